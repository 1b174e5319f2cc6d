/*
 * Loads and saves a JSON file whose top level is an object, and moves an unusable one aside before
 * it is replaced. load_json_object_file runs the file's bytes through ObjectBuilder and reports
 * the result as a StoreLoad. JsonStore::load keeps the verdict in broken_, and save acts on it
 * through keep_broken_file, so an unusable file is preserved only if load has seen it first.
 */
#include "common/json_store.h"

#include "common/json_error_text.h"
#include "common/system_error_text.h"

#include <ostream>
#include <unordered_map>
#include <utility>
#include <vector>

namespace jsonstore {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// Builds the parsed value like nlohmann's own parser, except that the members of a top-level object are gathered
// with a hash index: ordered_json finds keys by linear search, which makes a large table quadratic to load. A key
// given twice keeps its first place and takes the later value, as the library's parser does.
class ObjectBuilder {
public:
    // Values without members go straight to add; returning true tells the library's parser to go
    // on.
    bool null() { return add(nullptr); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(ordered_json::number_integer_t value) { return add(value); }
    bool number_unsigned(ordered_json::number_unsigned_t value) { return add(value); }
    bool number_float(ordered_json::number_float_t value, const ordered_json::string_t&) { return add(value); }
    bool string(ordered_json::string_t& value) { return add(std::move(value)); }
    bool binary(ordered_json::binary_t& value) { return add(ordered_json::binary(std::move(value))); }
    bool start_object(std::size_t) { return open(ordered_json::object()); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(ordered_json::array()); }
    bool end_array() { return close(); }
    // Waits in the frame of the enclosing object until add receives its value, which may be a
    // container that closes much later.
    bool key(ordered_json::string_t& key) {
        frames_.back().key = std::move(key);
        return true;
    }
    // The text is copied because the exception may not outlive this call. Returning false ends the
    // parse and makes sax_parse return false.
    template <class Exception> bool parse_error(std::size_t byte, const std::string&, const Exception& error) {
        error_byte_ = byte;
        error_message_ = error.what();
        return false;
    }

    ordered_json take() { return std::move(root_); }
    // The library's message of the parse error and where it was met.
    const std::string& error_message() const { return error_message_; }
    std::size_t error_byte() const { return error_byte_; }

private:
    // One container still being read. The key is used only when the container is an object.
    struct Frame {
        ordered_json value;
        std::string key;
    };

    bool open(ordered_json container) {
        frames_.push_back({std::move(container), {}});
        return true;
    }

    // The frame is popped before add runs, so add sees the parent as the innermost container, or
    // no frame at all for the root.
    bool close() {
        ordered_json value = std::move(frames_.back().value);
        frames_.pop_back();
        if (frames_.empty() && value.is_object()) {
            // The cast reaches the vector beneath ordered_json's map, whose emplace_back does no
            // key search. That is correct only because top_ already holds each key once.
            auto& members = static_cast<ordered_json::object_t::Container&>(value.get_ref<ordered_json::object_t&>());
            members.reserve(top_.size());
            for (auto& [key, member] : top_)
                members.emplace_back(std::move(key), std::move(member));
            top_.clear();
        }
        return add(std::move(value));
    }

    // A value goes to the root when no container is open, else to the end of an array or under the
    // waiting key of an object.
    bool add(ordered_json value) {
        if (frames_.empty()) {
            root_ = std::move(value);
            return true;
        }
        Frame& frame = frames_.back();
        if (frame.value.is_array()) {
            frame.value.push_back(std::move(value));
        } else if (frames_.size() == 1) {
            // The index copies the key, so it can still be moved into top_ afterwards. For
            // {"a":1,"b":2,"a":3} the index holds a at 0 and b at 1; the second a is not inserted
            // and overwrites place 0, giving {"a":3,"b":2}.
            const auto [at, inserted] = top_index_.emplace(frame.key, top_.size());
            if (inserted)
                top_.emplace_back(std::move(frame.key), std::move(value));
            else
                top_[at->second].second = std::move(value);
        } else {
            // Nested objects use the library's own linear lookup, which also lets a later
            // duplicate overwrite the earlier value.
            frame.value[frame.key] = std::move(value);
        }
        return true;
    }

    std::vector<Frame> frames_;
    // Members of a top-level object in order of first appearance; top_index_ maps each key to its
    // position here. They move into the root value when it closes.
    std::vector<std::pair<std::string, ordered_json>> top_;
    std::unordered_map<std::string, std::size_t> top_index_;
    ordered_json root_;
    std::string error_message_;
    std::size_t error_byte_ = 0;
};

} // namespace

StoreLoad load_json_object_file(const fs::path& path) {
    StoreLoad result;
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        // Absence counts as missing only when the check itself succeeded; a missing file is not
        // unusable, so a later save has nothing to set aside.
        result.missing = !ec;
        if (ec)
            result.error = fileutil::error_reason(ec);
        return result;
    }
    std::string bytes;
    try {
        bytes = fileutil::read_file(path);
    } catch (const std::exception& e) {
        result.error = e.what();
        return result;
    }
    // Checked before parsing because the library skips a leading UTF-8 mark without complaint.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        result.error = "文件以字节顺序标记 (BOM) 开头，不是有效的 JSON";
        return result;
    }
    ObjectBuilder builder;
    if (!ordered_json::sax_parse(bytes, &builder)) {
        result.error = json_parse_reason(builder.error_message(), bytes, builder.error_byte());
        return result;
    }
    ordered_json parsed = builder.take();
    if (!parsed.is_object()) {
        result.not_object = true;
        return result;
    }
    result.value = std::move(parsed);
    return result;
}

std::string dump_store_json(const ordered_json& value, int indent) {
    // With the replace handler, invalid UTF-8 inside a string is written as the replacement
    // character instead of making dump throw.
    return fileutil::with_native_line_ends(value.dump(indent, ' ', false, ordered_json::error_handler_t::replace));
}

JsonStore::JsonStore(fs::path file, int indent, StoreWarnings warnings, fs::path folder, std::ostream& out,
                     timeutil::Clock clock, bool read_only)
    : file_(std::move(file)), indent_(indent), warnings_(std::move(warnings)), folder_(std::move(folder)), out_(&out),
      clock_(std::move(clock)), read_only_(read_only) {}

StoreLoad JsonStore::load() {
    StoreLoad loaded = load_json_object_file(file_);
    // Recomputed on each load, so a file that has since been repaired or removed is no longer set
    // aside.
    broken_ = loaded.unusable();
    problem_.clear();
    if (broken_)
        problem_ = file_.string() + ": " + (loaded.error ? *loaded.error : std::string("顶层不是 JSON 对象"));
    if (loaded.not_object)
        *out_ << warnings_.not_object << std::endl;
    else if (loaded.error)
        *out_ << warnings_.read_error << *loaded.error << std::endl;
    return loaded;
}

void JsonStore::save(const ordered_json& value) {
    // Comes first, so a read-only store fails before a folder is created or a file renamed.
    if (read_only_)
        throw fileutil::FileError("只读方式打开，不写入 " + file_.string());
    if (!folder_.empty())
        fileutil::create_folders(folder_, "数据文件夹");
    // Must precede the write: if the rename fails this throws, and the unusable file stays where
    // it is instead of being overwritten.
    keep_broken_file();
    fileutil::write_file_atomically(file_, dump_store_json(value, indent_));
}

void JsonStore::keep_broken_file() {
    if (!broken_)
        return;
    std::error_code ec;
    if (!fs::exists(file_, ec)) {
        broken_ = false;
        return;
    }
    const std::string stamp = ".broken-" + timeutil::format_local_time(clock_(), "%Y%m%d_%H%M%S");
    fs::path kept = file_;
    kept += stamp;
    // A name already used in the same second gets "_1", then "_2", and so on after the time.
    for (int n = 1; fs::exists(kept, ec); ++n) {
        kept = file_;
        kept += stamp + "_" + std::to_string(n);
    }
    fs::rename(file_, kept, ec);
    if (ec)
        throw fileutil::FileError(fileutil::step_failed("保留无法读取的文件 " + file_.string(), ec));
    // Cleared only once the rename has worked, so a save after a failed one tries again to keep
    // the file.
    broken_ = false;
    *out_ << "提示: 无法读取的原文件已保留为: " << kept.string() << std::endl;
}

} // namespace jsonstore
