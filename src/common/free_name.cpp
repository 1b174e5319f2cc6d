/*
 * Finds an unused name by probing: first_free_path tests the path itself and then counts up from 1
 * until is_taken says no. The answer describes only the moment of the check, since nothing is
 * reserved.
 */
#include "common/free_name.h"

#include "common/file_util.h"

#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace fileutil {
namespace {

// With n = 2, "a.tar.gz" becomes "a.tar_2.gz", while ".docx" has no ending and becomes ".docx_2".
fs::path with_number(const fs::path& path, unsigned long n) {
    const std::string name = path.filename().string();
    const std::size_t dot = extension_start(name);
    const std::string suffix = "_" + std::to_string(n);
    const std::string numbered =
        dot == std::string::npos ? name + suffix : name.substr(0, dot) + suffix + name.substr(dot);
    return path.parent_path() / path_from_utf8(numbered);
}

} // namespace

bool is_taken(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

std::size_t extension_start(std::string_view name) {
    const auto dot = name.rfind('.');
    // For "..docx" the last dot is at 1 and the first other character at 2, so there is no ending;
    // a name of dots alone gives npos, which also passes the test.
    if (dot == std::string_view::npos || name.find_first_not_of('.') >= dot)
        return std::string_view::npos;
    return dot;
}

fs::path first_free_path(const fs::path& path) {
    if (!is_taken(path))
        return path;
    for (unsigned long n = 1;; ++n)
        if (fs::path candidate = with_number(path, n); !is_taken(candidate))
            return candidate;
}

} // namespace fileutil
