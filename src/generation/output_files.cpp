#include "generation/document_generation.h"

#include "common/system_error_text.h"
#include "common/unicode_text.h"

#include <unicode/uchar.h>

#include <cstdint>
#include <cstring>

namespace fs = std::filesystem;

namespace generation {
namespace {

// Position where the extension of a file name starts, or npos.
std::size_t extension_start(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || name.find_first_not_of('.') >= dot)
        return std::string::npos;
    return dot;
}

bool refused_in_names(UChar32 c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c < 0x80 && std::strchr("<>:\"/\\|?*", static_cast<char>(c)));
}

fs::path with_number(const fs::path& path, unsigned n) {
    const std::string name = path.filename().string();
    const std::size_t dot = extension_start(name);
    const std::string suffix = "_" + std::to_string(n);
    const std::string numbered =
        dot == std::string::npos ? name + suffix : name.substr(0, dot) + suffix + name.substr(dot);
    return path.parent_path() / numbered;
}

bool occupied(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

} // namespace

std::string template_base_name(const std::string& template_name) {
    const std::size_t dot = extension_start(template_name);
    return dot == std::string::npos ? template_name : template_name.substr(0, dot);
}

std::string generated_output_name(const std::string& template_name, std::time_t now) {
    return template_base_name(template_name) + "_" + fileutil::format_local_time(now, "%Y%m%d_%H%M%S") + ".docx";
}

std::string safe_folder_name(const std::string& project_name) {
    std::string out;
    text::for_each_code_point(project_name, [&](UChar32 c, std::string_view bytes) {
        if (c < 0 || refused_in_names(c))
            out += '_';
        else
            out.append(bytes);
        return true;
    });
    while (!out.empty() && (out.back() == '.' || out.back() == ' '))
        out.pop_back();
    if (out.empty())
        return "_";
    return out;
}

ListIndex parse_list_index(std::string_view entry, std::size_t count) {
    const std::string trimmed = text::trim(entry);
    std::string_view digits = trimmed;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return {ListIndex::NotANumber, 0};

    // The value is only compared with `count`, so it saturates just above it: any length is a number.
    std::size_t value = 0;
    bool too_large = false;
    bool is_number = true;
    text::for_each_code_point(digits, [&](UChar32 c, std::string_view) {
        if (c < 0 || !u_isdigit(c))
            return is_number = false;
        const auto digit = static_cast<std::size_t>(u_charDigitValue(c));
        if (!too_large) {
            too_large = value > (SIZE_MAX - digit) / 10;
            value = too_large ? value : value * 10 + digit;
            too_large = too_large || value > count;
        }
        return true;
    });
    if (!is_number)
        return {ListIndex::NotANumber, 0};
    if (negative || too_large || value == 0 || value > count)
        return {ListIndex::OutOfRange, 0};
    return {ListIndex::Valid, value - 1};
}

fs::path first_free_path(const fs::path& path) {
    if (!occupied(path))
        return path;
    for (unsigned n = 1;; ++n)
        if (fs::path candidate = with_number(path, n); !occupied(candidate))
            return candidate;
}

fs::path publish_new_file(const fs::path& temporary, const fs::path& target) {
    for (fs::path candidate = first_free_path(target);; candidate = first_free_path(target)) {
        std::error_code ec;
        // A hard link fails when the name is taken, so no file is ever replaced.
        fs::create_hard_link(temporary, candidate, ec);
        if (!ec) {
            // The document is in place; a temporary that cannot be removed is a hidden leftover, cleaned up later.
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return candidate;
        }
        if (ec == std::errc::file_exists)
            continue;
        // File systems without hard links: rename after the check (a narrow window, but nothing better is portable).
        if (!occupied(candidate)) {
            fs::rename(temporary, candidate, ec);
            if (ec)
                throw fileutil::FileError(fileutil::step_failed("保存文件 " + candidate.string(), ec));
            return candidate;
        }
    }
}

} // namespace generation
