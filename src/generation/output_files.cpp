#include "generation/output_files.h"

#include "common/clock.h"
#include "common/file_util.h"
#include "common/free_name.h"
#include "common/system_error_text.h"
#include "common/unicode_text.h"

#include <unicode/uchar.h>

#include <cstdint>
#include <cstring>

namespace fs = std::filesystem;

namespace generation {
namespace {

bool refused_in_names(UChar32 c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c < 0x80 && std::strchr("<>:\"/\\|?*", static_cast<char>(c)));
}

// Removes a temporary file that a failed step may have left.
struct TemporaryFile {
    fs::path path;
    ~TemporaryFile() {
        if (!path.empty()) {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    }
};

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
    while (!out.empty() && (out.back() == '.' || out.back() == ' '))
        out.pop_back();
    if (out.empty())
        return "_";
    return out;
}

fs::path publish_new_file(const fs::path& temporary, const fs::path& target) {
    for (fs::path candidate = fileutil::first_free_path(target);; candidate = fileutil::first_free_path(target)) {
        // Fails when the name is taken, so no file is ever replaced. A temporary left behind (when its name cannot be
        // removed) is a hidden leftover, cleaned up later.
        std::error_code ec = fileutil::move_without_replacing(temporary, candidate);
        if (!ec)
            return candidate;
        if (ec == std::errc::file_exists)
            continue;
        // File systems that cannot: rename after the check (a narrow window, but nothing better is portable).
        if (!fileutil::is_taken(candidate)) {
            fs::rename(temporary, candidate, ec);
            if (ec)
                throw fileutil::FileError(fileutil::step_failed("保存文件 " + candidate.string(), ec));
            return candidate;
        }
    }
}

fs::path write_new_file(const fs::path& folder, const std::string& name, const WriteTemporary& write) {
    fileutil::create_folders(folder, "项目文件夹");
    const fs::path target = fileutil::first_free_path(folder / fileutil::path_from_utf8(name));
    TemporaryFile temporary{fileutil::temporary_sibling(target)};
    write(target, temporary.path);
    const fs::path written = publish_new_file(temporary.path, target);
    temporary.path.clear();
    return written;
}

} // namespace generation
