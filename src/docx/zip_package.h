#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct zip;

namespace docx {

// Bytes of one inflated entry, allocated with pugixml's allocator so an XML parser can take ownership of them.
struct EntryBytes {
    struct Free {
        void operator()(char* p) const;
    };
    std::unique_ptr<char, Free> data;
    std::size_t size = 0;
};

// Limits on an entry that is inflated into memory; larger or more compressed entries are refused.
struct InflateLimits {
    std::uint64_t max_size = 256ull * 1024 * 1024;
    std::uint64_t max_ratio = 1000;
};

// The zip side of a package: entries keyed by name, read from a copy of the file held in memory. Saving writes a
// new archive in which replaced entries are deflated anew and every other entry is copied raw (same name, order,
// compressed bytes and modification time).
class ZipPackage {
public:
    // Reads `path` whole and opens it as a zip archive, read-only. Throws PackageError.
    static ZipPackage open(const std::filesystem::path& path);
    // Opens an archive held in `bytes`. `label` names it in error messages. Throws PackageError.
    static ZipPackage from_bytes(std::string bytes, std::string label);

    ZipPackage(ZipPackage&&) noexcept;
    ZipPackage& operator=(ZipPackage&&) noexcept;
    ~ZipPackage();

    // Entry names in archive order.
    const std::vector<std::string>& entry_names() const { return names_; }
    // The exact name of the entry matching `name` (part names compare case-insensitively), if any.
    std::optional<std::string> find_entry(const std::string& name) const;
    // Inflates one entry within `limits`. Throws PackageError.
    EntryBytes read(const std::string& name, const InflateLimits& limits = {}) const;

    // Writes a new archive at `path`, which must not exist yet: entries named in `replacements` get the given
    // content, all others are copied raw. A failure leaves no file at `path`. Throws PackageError.
    void save(const std::filesystem::path& path, const std::map<std::string, std::string>& replacements) const;

private:
    struct Closer {
        void operator()(zip* archive) const;
    };
    ZipPackage() = default;
    std::int64_t index_of(const std::string& name) const;
    void check_entries() const;

    std::unique_ptr<std::string> bytes_; // libzip reads from this buffer until the archive is closed
    std::unique_ptr<zip, Closer> archive_;
    std::string label_;
    std::vector<std::string> names_;
};

} // namespace docx
