#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace fileutil {

// Where the ending of a file name starts (its last dot), or npos; dots at the very start of a name do not begin an
// ending, so ".docx" and "..docx" have none.
std::size_t extension_start(std::string_view name);

// True when anything (a file, a folder, a link, even a dangling one) stands at `path`.
bool is_taken(const std::filesystem::path& path);

// `path` when nothing is there, else the same name with "_1", "_2", ... before its ending, the smallest free.
std::filesystem::path first_free_path(const std::filesystem::path& path);

} // namespace fileutil
