#include "app/document_generator.h"

#include <ostream>

namespace fs = std::filesystem;

TemplateList DocumentGenerator::load_templates() {
    TemplateScan scan = scan_template_folder(template_dir());
    if (scan.error)
        out() << "加载模板时出错: " << *scan.error << std::endl;
    return std::move(scan.templates);
}

Result DocumentGenerator::add_word_template(std::optional<std::string> template_path, bool cli_mode) {
    const fs::path folder(template_dir());
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(folder, ec)))
        fs::create_directories(folder, ec);
    if (cli_mode && !template_path) {
        out() << "请输入Word模板文件路径（.docx格式）: " << std::flush;
        template_path = read_line();
    }
    const std::string source = template_path.value_or("");
    if (source.empty() || !fs::exists(source, ec) || !is_template_name(source)) {
        return refusal("无效的Word模板文件，请确保文件存在且为.docx格式", cli_mode);
    }
    try {
        if (!fs::is_directory(folder))
            throw fileutil::FileError("模板文件夹 " + folder.string() + " 不存在且无法创建");
        const std::string name = free_template_name(folder, fs::path(source).filename().string());
        fileutil::copy_file_with_times(source, folder / name);
        templates = load_templates();
        if (cli_mode)
            out() << "模板 '" << name << "' 添加成功" << std::endl;
        return {true, name};
    } catch (const std::exception& e) {
        return refusal(std::string("添加模板失败: ") + e.what(), cli_mode);
    }
}

bool DocumentGenerator::list_templates() {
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
