/*
 * Lists the templates of a folder, finds free names for new ones and deletes single ones. Each
 * call looks at the disk afresh and keeps no state between calls. Scans and removals report file
 * system errors in their result, as text or as an error code, for the caller to show.
 */
#include "template_library/template_folder.h"

#include "common/file_util.h"
#include "common/free_name.h"
#include "common/system_error_text.h"

namespace template_library {

namespace fs = std::filesystem;

bool is_template_name(const std::string& name) {
    static const std::string suffix = ".docx";
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

TemplateScan scan_template_folder(const std::string& folder, bool create_missing) {
    TemplateScan scan;
    const fs::path dir = fileutil::path_from_utf8(folder);
    std::error_code ec;
    // Does not follow links, so a dangling link counts as present and is not replaced by a new
    // folder.
    if (!fs::exists(fs::symlink_status(dir, ec))) {
        if (!create_missing)
            return scan;
        fs::create_directories(dir, ec);
        // An error does not matter if the folder stands there after all, for example made by
        // another process meanwhile.
        if (ec && !fs::is_directory(dir))
            scan.error = fileutil::step_failed("创建模板文件夹 " + folder, ec);
        return scan;
    }
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (is_template_name(name))
            scan.templates[name] = (dir / it->path().filename()).string();
    }
    if (ec) {
        // Drops a partial list, so a result holds either the full listing or an error.
        scan.templates.clear();
        scan.error = folder + ": " + fileutil::error_reason(ec);
    }
    return scan;
}

std::string free_template_name(const fs::path& folder, const std::string& file_name) {
    return fileutil::utf8_of(fileutil::first_free_path(folder / fileutil::path_from_utf8(file_name)).filename());
}

std::string TemplateRemoval::message() const {
    return "无法删除文件 " + file.string() + ": " + fileutil::error_reason(error);
}

std::string TemplateRemoval::reason() const {
    return status == Missing ? "文件不存在" : fileutil::error_reason(error);
}

TemplateRemoval remove_template_file(const fs::path& folder, const std::string& name) {
    TemplateRemoval removal;
    removal.file = folder / fileutil::path_from_utf8(name);
    const fs::file_status status = fs::symlink_status(removal.file, removal.error);
    // Tested before the error code, which a missing name may set as well.
    if (status.type() == fs::file_type::not_found) {
        removal.status = TemplateRemoval::Missing;
        removal.error = std::make_error_code(std::errc::no_such_file_or_directory);
        return removal;
    }
    if (removal.error) {
        removal.status = TemplateRemoval::Failed;
        return removal;
    }
    // remove returns false without an error when the file vanished after the check above; that
    // counts as Failed, not Missing.
    if (!fs::remove(removal.file, removal.error) && !removal.error)
        removal.error = std::make_error_code(std::errc::no_such_file_or_directory);
    if (removal.error)
        removal.status = TemplateRemoval::Failed;
    return removal;
}

} // namespace template_library
