#include "app/document_generator.h"

#include <cstdlib>
#include <iostream>

#include "app/console_input.h"
#include "app/user_data.h"

namespace fs = std::filesystem;
using nlohmann::ordered_json;

DocumentGenerator::DocumentGenerator() : DocumentGenerator(get_app_dir(), std::cin, std::cout) {}

DocumentGenerator::DocumentGenerator(std::string dir, std::istream& in, std::ostream& out, fileutil::Clock clock)
    : app_dir(std::move(dir)), config_file((fs::path(app_dir) / "config.json").string()), in_(&in), out_(&out),
      clock_(std::move(clock)) {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    default_save_path_ = (cwd / "output").string();
    default_template_dir_ = (fs::path(app_dir) / "templates").string();
    config = load_config();
    projects = load_projects();
    templates = load_templates();
}

std::string DocumentGenerator::get_app_dir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty())
        exe = fs::current_path(ec) / "quorvane";
    const fs::path exe_dir = exe.parent_path();
    const fs::path shipped = (exe_dir / ".." / "share" / "quorvane").lexically_normal();
    if (!fs::is_directory(shipped, ec))
        return exe_dir.string();
    // An installed build: its shipped folder is read-only for users, so each user works in a data folder of
    // their own, seeded once from the shipped files.
    const char* home = std::getenv("HOME");
    return prepare_user_data_folder(shipped, user_data_folder(std::getenv("XDG_DATA_HOME"), home ? home : ""),
                                    fs::current_path(ec), std::cout)
        .string();
}

Result DocumentGenerator::refusal(const std::string& message, bool cli_mode) {
    if (cli_mode)
        out() << message << std::endl;
    return {false, message};
}

std::string DocumentGenerator::read_line() {
    return read_console_line(*in_);
}

void DocumentGenerator::keep_broken_file(const fs::path& file, bool& broken) {
    if (!broken)
        return;
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        broken = false;
        return;
    }
    fs::path kept = file;
    kept += ".broken-" + fileutil::format_local_time(clock_(), "%Y%m%d_%H%M%S");
    for (int n = 1; fs::exists(kept, ec); ++n) {
        kept = file;
        kept += ".broken-" + fileutil::format_local_time(clock_(), "%Y%m%d_%H%M%S") + "_" + std::to_string(n);
    }
    fs::rename(file, kept, ec);
    if (ec)
        throw fileutil::FileError("无法保留无法读取的文件 " + file.string() + ": " + ec.message());
    broken = false;
    out() << "提示: 无法读取的原文件已保留为: " << kept.string() << std::endl;
}

ordered_json DocumentGenerator::load_config() {
    StoreLoad loaded = load_json_object_file(config_file);
    config_broken_ = loaded.unusable();
    if (config_broken_)
        out() << "警告: 配置文件读取错误: " << (loaded.error ? *loaded.error : std::string("顶层不是 JSON 对象"))
              << std::endl;
    if (loaded.missing || config_broken_) {
        ordered_json defaults = ordered_json::object();
        defaults["save_path"] = default_save_path_;
        defaults["template_dir"] = default_template_dir_;
        return defaults;
    }
    return std::move(loaded.value);
}

void DocumentGenerator::save_config() {
    keep_broken_file(config_file, config_broken_);
    fileutil::write_file_atomically(config_file, dump_store_json(config, 4));
}

std::string DocumentGenerator::save_path() const {
    auto it = config.find("save_path");
    return it != config.end() && it->is_string() ? it->get<std::string>() : default_save_path_;
}

std::string DocumentGenerator::template_dir() const {
    auto it = config.find("template_dir");
    return it != config.end() && it->is_string() ? it->get<std::string>() : default_template_dir_;
}

Result DocumentGenerator::set_save_path(std::optional<std::string> new_path, bool cli_mode) {
    if (cli_mode) {
        out() << "当前保存路径: " << save_path() << std::endl;
        if (!new_path) {
            out() << "请输入新的保存路径（直接回车保持当前路径）: " << std::flush;
            new_path = read_line();
        }
    }
    const std::string path = new_path.value_or("");
    std::error_code ec;
    const bool is_folder = !path.empty() && fs::is_directory(path, ec);
    if (!is_folder) {
        if (cli_mode && path.empty()) {
            out() << "保存路径保持不变" << std::endl;
            return {true, "保存路径保持不变"};
        }
        return refusal(cli_mode ? "无效的路径，请输入一个存在的目录" : "无效的路径，请选择一个存在的目录", cli_mode);
    }
    ordered_json previous = config;
    config["save_path"] = path;
    try {
        save_config();
    } catch (const std::exception& e) {
        config = std::move(previous);
        return refusal(std::string("保存配置失败: ") + e.what(), cli_mode);
    }
    if (cli_mode)
        out() << "保存路径已更新为: " << path << std::endl;
    return {true, path};
}
