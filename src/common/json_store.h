#pragma once

#include "common/clock.h"
#include "common/file_util.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>

namespace jsonstore {

// What reading a JSON store file gave: the top-level object, or a description of why it could not be used.
struct StoreLoad {
    nlohmann::ordered_json value = nlohmann::ordered_json::object();
    bool missing = false;             // no file at the path
    bool not_object = false;          // valid JSON whose top level is not an object
    std::optional<std::string> error; // unreadable, not UTF-8, a byte-order mark, or not JSON
    bool unusable() const { return not_object || error.has_value(); }
};

// Reads a JSON file whose top level must be an object, in time linear in the number of its members. Never throws.
StoreLoad load_json_object_file(const std::filesystem::path& path);

// JSON text with the given indentation, non-ASCII as itself, no line break after the last brace.
std::string dump_store_json(const nlohmann::ordered_json& value, int indent);

// The warnings printed when a store file cannot be used: `not_object` as it is, `read_error` followed by the
// error's description.
struct StoreWarnings {
    std::string not_object;
    std::string read_error;
};

// One JSON file of the program's state. Loading prints a warning for a file that cannot be used and remembers it,
// so that the file is renamed to "{name}.broken-{date}_{time}" before it is first replaced; saving replaces the
// file through a temporary one, so a failed save leaves the previous file whole. A read-only store never writes,
// renames or creates anything: each save fails.
class JsonStore {
public:
    // A non-empty `folder` (the data folder) is created, with its missing parents, before each save.
    JsonStore(std::filesystem::path file, int indent, StoreWarnings warnings, std::filesystem::path folder,
              std::ostream& out, timeutil::Clock clock, bool read_only = false);

    const std::filesystem::path& file() const { return file_; }
    // Reads the file; an unusable one gives an empty object and a warning on the output stream.
    StoreLoad load();
    // Why the last load could not use the file, "{file}: {reason}"; empty when it was read or simply absent.
    const std::string& problem() const { return problem_; }
    // Writes the whole value. Throws fileutil::FileError.
    void save(const nlohmann::ordered_json& value);
    // Applies `change` to `value` and saves the result; when the save fails `value` returns to its state before and
    // the error is thrown on.
    template <class Change> void change(nlohmann::ordered_json& value, Change&& change) {
        nlohmann::ordered_json previous = value;
        std::forward<Change>(change)(value);
        try {
            save(value);
        } catch (...) {
            value = std::move(previous);
            throw;
        }
    }

private:
    // Renames an unusable file aside before it is first replaced.
    void keep_broken_file();

    std::filesystem::path file_;
    int indent_;
    StoreWarnings warnings_;
    std::filesystem::path folder_;
    std::ostream* out_;
    timeutil::Clock clock_;
    bool read_only_;
    bool broken_ = false;
    std::string problem_;
};

} // namespace jsonstore
