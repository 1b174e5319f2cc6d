#include "template_library/template_folder.h"

#include "common/free_name.h"

namespace fs = std::filesystem;

bool is_template_name(const std::string& name) {
    static const std::string suffix = ".docx";
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

TemplateScan scan_template_folder(const std::string& folder) {
    TemplateScan scan;
    const fs::path dir(folder);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(dir, ec))) {
        fs::create_directories(dir, ec);
        if (ec && !fs::is_directory(dir))
            scan.error = "无法创建模板文件夹 " + folder + ": " + ec.message();
        return scan;
    }
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (is_template_name(name))
            scan.templates[name] = (dir / name).string();
    }
    if (ec) {
        scan.templates.clear();
        scan.error = folder + ": " + ec.message();
    }
    return scan;
}

std::string free_template_name(const fs::path& folder, const std::string& file_name) {
    return fileutil::first_free_path(folder / file_name).filename().string();
}
