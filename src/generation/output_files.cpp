/*
 * Builds names for the output side. A generated document name joins the template's base and the
 * local time, while a project name is rewritten code point by code point and then trimmed at its
 * end.
 */
#include "generation/output_files.h"

#include "common/clock.h"
#include "common/free_name.h"
#include "common/unicode_text.h"

#include <unicode/uchar.h>

#include <cstdint>
#include <cstring>

namespace generation {
namespace {

bool refused_in_names(UChar32 c) {
    // The test below 0x80 must precede the cast to char: U+4E2F would otherwise shrink to 0x2F and
    // be taken for "/".
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c < 0x80 && std::strchr("<>:\"/\\|?*", static_cast<char>(c)));
}

} // namespace

std::string template_base_name(const std::string& template_name) {
    const std::size_t dot = fileutil::extension_start(template_name);
    return dot == std::string::npos ? template_name : template_name.substr(0, dot);
}

std::string generated_output_name(const std::string& template_name, std::time_t now) {
    return template_base_name(template_name) + "_" + timeutil::format_local_time(now, "%Y%m%d_%H%M%S") + ".docx";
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
    // Runs after the replacement and can empty the name: ".." loses both dots and ends as "_".
    while (!out.empty() && (out.back() == '.' || out.back() == ' '))
        out.pop_back();
    if (out.empty())
        return "_";
    return out;
}

} // namespace generation
