#include "template_library/template_folder.h"

#include "common/system_error_text.h"

namespace fs = std::filesystem;

bool is_template_name(const std::string& name) {
    static const std::string suffix = ".docx";
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

TemplateScan scan_template_folder(const std::string& folder, bool create_missing) {
    TemplateScan scan;
    const fs::path dir(folder);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(dir, ec))) {
        if (!create_missing)
            return scan;
        fs::create_directories(dir, ec);
        if (ec && !fs::is_directory(dir))
            scan.error = fileutil::step_failed("创建模板文件夹 " + folder, ec);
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
        scan.error = folder + ": " + fileutil::error_reason(ec);
    }
    return scan;
}

std::string free_template_name(const fs::path& folder, const std::string& file_name) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(folder / file_name, ec)))
        return file_name;
    // Dots at the very start of a name do not begin an ending.
    const auto first_non_dot = file_name.find_first_not_of('.');
    const auto dot = file_name.rfind('.');
    std::string base = file_name, ext;
    if (first_non_dot != std::string::npos && dot != std::string::npos && dot > first_non_dot) {
        base = file_name.substr(0, dot);
        ext = file_name.substr(dot);
    }
    for (unsigned long n = 1;; ++n) {
        std::string candidate = base + "_" + std::to_string(n) + ext;
        if (!fs::exists(fs::symlink_status(folder / candidate, ec)))
            return candidate;
    }
}
