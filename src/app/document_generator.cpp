/*
 * Sets up the core object and looks after its settings. The constructor fixes the default folders,
 * then loads settings, projects and templates; the getters read the settings map in memory and
 * fall back to a default when a value is missing or of the wrong type. Changes go to that map and
 * through the config store to disk, and failed saves come back as results with a message.
 */
#include "app/document_generator.h"

#include "app/console_input.h"
#include "app/user_data.h"
#include "common/file_util.h"
#include "common/system_error_text.h"

#include <iostream>

namespace app {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

DocumentGenerator::DocumentGenerator() : DocumentGenerator(get_app_dir(), std::cin, std::cout) {}

// Members are initialised in the order the class declares them. `access_` and `clock_` must stay
// declared before the two stores, whose initialisers use them, and `app_dir` before `config_file`.
DocumentGenerator::DocumentGenerator(std::string dir, std::istream& in, std::ostream& out, timeutil::Clock clock,
                                     StoreAccess access)
    : app_dir(std::move(dir)), config_file((fileutil::path_from_utf8(app_dir) / "config.json").string()), in_(&in),
      out_(&out), clock_(std::move(clock)), access_(access),
      config_store_(config_store(fileutil::path_from_utf8(app_dir), out, clock_, read_only())),
      project_store_(app_dir, out, clock_, read_only()) {
    // When the current folder cannot be determined the path is empty, and the default becomes the
    // relative "output". Both defaults must be set before load_config, which copies them into a
    // fresh map.
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    default_save_path_ = (cwd / "output").string();
    default_template_dir_ = (fileutil::path_from_utf8(app_dir) / "templates").string();
    config = load_config();
    projects = load_projects();
    templates = load_templates();
}

std::string DocumentGenerator::get_app_dir() {
    const AppDirLocation location = locate_app_dir();
    // Without a shipped folder the location is used as it is; otherwise the user's data folder is
    // prepared from the shipped one first.
    if (!location.shipped)
        return location.folder.string();
    return prepare_user_data_folder(*location.shipped, location.folder, base_of_relative_save_path(), std::cout)
        .string();
}

Result DocumentGenerator::refusal(const std::string& message, bool cli_mode) {
    if (cli_mode)
        out() << message << std::endl;
    return {false, message};
}

std::vector<std::string> DocumentGenerator::load_problems() const {
    std::vector<std::string> problems;
    for (const std::string& problem : {config_store_.problem(), project_store_.problem(), templates_problem_})
        if (!problem.empty())
            problems.push_back(problem);
    return problems;
}

std::string DocumentGenerator::read_line() {
    return read_console_line(*in_);
}

ordered_json DocumentGenerator::load_config() {
    jsonstore::StoreLoad loaded = config_store_.load();
    if (loaded.missing || loaded.unusable()) {
        ordered_json defaults = ordered_json::object();
        defaults["save_path"] = default_save_path_;
        defaults["template_dir"] = default_template_dir_;
        return defaults;
    }
    return std::move(loaded.value);
}

void DocumentGenerator::save_config() {
    config_store_.save(config);
}

std::string DocumentGenerator::save_path() const {
    auto it = config.find("save_path");
    // The type is tested before get, which would throw on a value that is not text.
    return it != config.end() && it->is_string() ? it->get<std::string>() : default_save_path_;
}

std::string DocumentGenerator::template_dir() const {
    auto it = config.find("template_dir");
    return it != config.end() && it->is_string() ? it->get<std::string>() : default_template_dir_;
}

bool DocumentGenerator::extended_fill() const {
    auto it = config.find("extended_fill");
    return it != config.end() && it->is_boolean() && it->get<bool>();
}

Result DocumentGenerator::set_extended_fill(bool on) {
    // The copy allows a rollback: if the save throws, memory goes back to the earlier settings,
    // including a key that was absent.
    ordered_json previous = config;
    config["extended_fill"] = on;
    try {
        save_config();
    } catch (const std::exception& e) {
        config = std::move(previous);
        return {false, "保存配置失败: " + fileutil::describe_error(e)};
    }
    return {true, std::string()};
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
    // The overload with an error code does not throw, so a path that cannot be examined simply
    // counts as no folder.
    const bool is_folder = !path.empty() && fs::is_directory(fileutil::path_from_utf8(path), ec);
    if (!is_folder) {
        // An empty entry means "keep" only in console mode and counts as success; elsewhere it is
        // refused like any other invalid path.
        if (cli_mode && path.empty()) {
            out() << "保存路径保持不变" << std::endl;
            return {true, "保存路径保持不变"};
        }
        return refusal(cli_mode ? "无效的路径，请输入一个存在的目录" : "无效的路径，请选择一个存在的目录", cli_mode);
    }
    try {
        config_store_.change(config, [&](ordered_json& settings) { settings["save_path"] = path; });
    } catch (const std::exception& e) {
        return refusal("保存配置失败: " + fileutil::describe_error(e), cli_mode);
    }
    if (cli_mode)
        out() << "保存路径已更新为: " << path << std::endl;
    return {true, path};
}

} // namespace app
