/*
 * Keeps the list of Word templates in step with the template folder: it scans the folder, copies
 * new files into it and prints the list. Adding a template ends with a fresh load_templates, so
 * the list comes from a scan rather than from patching in the new entry. In read-only mode adding
 * is refused before the folder is touched.
 */
#include "app/document_generator.h"

#include "common/file_util.h"
#include "common/new_file.h"
#include "common/system_error_text.h"

#include <cerrno>
#include <ostream>

namespace app {

namespace fs = std::filesystem;

template_library::TemplateList DocumentGenerator::load_templates() {
    template_library::TemplateScan scan = template_library::scan_template_folder(template_dir(), !read_only());
    // An empty text means the last scan reported no error.
    templates_problem_ = scan.error.value_or("");
    if (scan.error)
        out() << "加载模板时出错: " << *scan.error << std::endl;
    return std::move(scan.templates);
}

Result DocumentGenerator::add_word_template(std::optional<std::string> template_path, bool cli_mode) {
    const fs::path folder = fileutil::path_from_utf8(template_dir());
    if (read_only())
        return refusal("添加模板失败: 只读方式打开，不写入 " + folder.string(), cli_mode);
    std::error_code ec;
    std::optional<std::string> folder_error;
    // symlink_status looks at the link itself, so a dangling link counts as present and no folder
    // is created; the is_directory test below then refuses it. A creation error is only remembered
    // here, so that a bad source file is reported first.
    if (!fs::exists(fs::symlink_status(folder, ec))) {
        try {
            fileutil::create_folders(folder, "模板文件夹");
        } catch (const fileutil::FileError& e) {
            folder_error = e.what();
        }
    }
    if (cli_mode && !template_path) {
        out() << "请输入Word模板文件路径（.docx格式）: " << std::flush;
        template_path = read_line();
    }
    const std::string source = template_path.value_or("");
    if (source.empty() || !fs::exists(fileutil::path_from_utf8(source), ec) ||
        !template_library::is_template_name(source)) {
        return refusal("无效的Word模板文件，请确保文件存在且为.docx格式", cli_mode);
    }
    try {
        if (folder_error)
            throw fileutil::FileError(*folder_error);
        if (!fs::is_directory(folder))
            throw fileutil::FileError(fileutil::step_failed("打开模板文件夹 " + folder.string(), ENOTDIR));
        // The first free name, also when the name is taken between the choice and the copy's arrival.
        const fs::path from = fileutil::path_from_utf8(source);
        // The name is taken from the path the copy returned, since it can differ from the source's
        // file name when that one is taken.
        const std::string name =
            fileutil::utf8_of(fileutil::copy_new_file(from, folder, fileutil::utf8_of(from.filename()), "模板文件夹")
                                  .filename());
        templates = load_templates();
        if (cli_mode)
            out() << "模板 '" << name << "' 添加成功" << std::endl;
        return {true, name};
    } catch (const std::exception& e) {
        return refusal("添加模板失败: " + fileutil::describe_error(e), cli_mode);
    }
}

bool DocumentGenerator::list_templates() {
    // An empty list returns false, which ends batch_process_documents before any prompt.
    if (templates.empty()) {
        out() << "当前没有Word模板，请先添加模板" << std::endl;
        return false;
    }
    out() << "\n=== 模板列表 ===" << std::endl;
    std::size_t n = 1;
    for (const auto& [name, path] : templates)
        out() << n++ << ". " << name << std::endl;
    out() << "=============\n" << std::endl;
    return true;
}

} // namespace app
