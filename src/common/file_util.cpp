#include "common/file_util.h"

#include "common/file_util_platform.h"
#include "common/free_name.h"

#include <atomic>
#include <chrono>
#include <system_error>

namespace fs = std::filesystem;

namespace fileutil {
namespace {

constexpr char kTemporaryPrefix[] = ".quorvane-";
constexpr char kTemporarySuffix[] = ".tmp";
// Room left below the 255-byte name limit for the ".XXXXXX" the zip library appends to its own temporary.
constexpr std::size_t kTemporaryNameLimit = 240;
constexpr auto kStaleAge = std::chrono::hours(1);

std::atomic<unsigned long> temporary_counter{0};

} // namespace

fs::path path_from_utf8(const std::string& text) {
    return fs::u8path(text);
}

std::string utf8_of(const fs::path& path) {
    return path.u8string();
}

fs::path temporary_sibling(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    remove_stale_temporaries(folder, fs::file_time_type::clock::now());
    const std::string name = target.filename().string();
    for (;;) {
        const std::string head =
            kTemporaryPrefix + std::to_string(detail::process_id()) + "-" + std::to_string(++temporary_counter) + "-";
        const std::size_t room = kTemporaryNameLimit - head.size() - (sizeof kTemporarySuffix - 1);
        std::string kept = name;
        if (kept.size() > room) {
            // Cut before a character's first byte, so the name stays valid UTF-8.
            std::size_t cut = room;
            while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80)
                --cut;
            kept.resize(cut);
        }
        fs::path candidate = folder / path_from_utf8(head + kept + kTemporarySuffix);
        // Taken only when something is known to be there; creating the file exclusively catches the rest.
        std::error_code ec;
        const fs::file_type type = fs::symlink_status(candidate, ec).type();
        if (type == fs::file_type::not_found || type == fs::file_type::none)
            return candidate;
    }
}

bool is_temporary_name(const std::string& file_name) {
    const std::string prefix = kTemporaryPrefix;
    if (file_name.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string suffix = kTemporarySuffix;
    if (file_name.size() >= prefix.size() + suffix.size() &&
        file_name.compare(file_name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return true;
    // The zip library writes through "{our temporary}.XXXXXX" and renames it onto our name.
    const std::size_t at = file_name.size() >= 11 ? file_name.size() - 11 : std::string::npos;
    return at != std::string::npos && at > prefix.size() && file_name.compare(at, 5, ".tmp.") == 0;
}

void remove_stale_temporaries(const fs::path& folder, fs::file_time_type now) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!is_temporary_name(name))
            continue;
        std::error_code entry_ec;
        if (!it->is_regular_file(entry_ec) || it->is_symlink(entry_ec))
            continue;
        const auto changed = it->last_write_time(entry_ec);
        if (!entry_ec && now - changed > kStaleAge)
            fs::remove(it->path(), entry_ec);
    }
}

std::error_code move_to_new_name(const fs::path& from, const fs::path& to) {
    std::error_code ec = move_without_replacing(from, to);
    if (!ec || ec == std::errc::file_exists)
        return ec;
    // File systems without hard links: rename after a check (a narrow window, but nothing better is portable).
    const bool cannot_link = ec == std::errc::operation_not_permitted || ec == std::errc::not_supported ||
                             ec == std::errc::operation_not_supported || ec == std::errc::cross_device_link ||
                             ec == std::errc::too_many_links || ec == std::errc::function_not_supported;
    if (!cannot_link)
        return ec;
    if (is_taken(to))
        return std::make_error_code(std::errc::file_exists);
    fs::rename(from, to, ec);
    return ec;
}

} // namespace fileutil
