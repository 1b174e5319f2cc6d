#pragma once

#include <ctime>
#include <string>

namespace generation {

// A project name as one plain folder name: separators, characters Windows or Linux refuse and control characters
// become "_", trailing dots and blanks go, and an empty result, "." or ".." becomes "_".
std::string safe_folder_name(const std::string& project_name);

// The template name without its extension (the part from the last dot on, unless only dots stand before it).
std::string template_base_name(const std::string& template_name);

// "{base}_{%Y%m%d_%H%M%S}.docx" for `template_name` at local time `now`.
std::string generated_output_name(const std::string& template_name, std::time_t now);

} // namespace generation
