#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

namespace generation {

// A project name as one plain folder name: separators, characters Windows or Linux refuse and control characters
// become "_", trailing dots and blanks go, and an empty result, "." or ".." becomes "_".
std::string safe_folder_name(const std::string& project_name);

// The template name without its extension (the part from the last dot on, unless only dots stand before it).
std::string template_base_name(const std::string& template_name);

// "{base}_{%Y%m%d_%H%M%S}.docx" for `template_name` at local time `now`.
std::string generated_output_name(const std::string& template_name, std::time_t now);

// Moves the finished file `temporary` to `target`, or to the next free name when `target` exists meanwhile, without
// ever replacing a file. Returns the path written. Throws fileutil::FileError.
std::filesystem::path publish_new_file(const std::filesystem::path& temporary, const std::filesystem::path& target);

// Fills a temporary file through `write(target, temporary)`, `target` being the first free path for `name` in
// `folder`, then publishes it without replacing anything. Creates the project folder; a failure removes the
// temporary file.
// Returns the path written. Throws what `write` or the file system throws.
using WriteTemporary = std::function<void(const std::filesystem::path& target, const std::filesystem::path& temporary)>;
std::filesystem::path write_new_file(const std::filesystem::path& folder, const std::string& name,
                                     const WriteTemporary& write);

} // namespace generation
