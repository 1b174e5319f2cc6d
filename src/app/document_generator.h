#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/file_util.h"
#include "common/result.h"
#include "projects/project_store.h"
#include "template_library/template_folder.h"

// The core object: holds the settings, the project table and the template list, and forwards each operation to
// the layer that owns its rules. Both front ends use one instance for the life of the process.
class DocumentGenerator {
public:
    // Runs the window; returns the event loop's exit code, throws when the window cannot be started.
    using WindowRunner = std::function<int(DocumentGenerator&)>;

    // Production: the application directory of the running program, std::cin/std::cout, the system clock.
    DocumentGenerator();
    // Tests and tools: an explicit application directory, streams and clock.
    DocumentGenerator(std::string app_dir, std::istream& in, std::ostream& out,
                      fileutil::Clock clock = fileutil::system_clock());

    DocumentGenerator(const DocumentGenerator&) = delete;
    DocumentGenerator& operator=(const DocumentGenerator&) = delete;

    std::string app_dir;
    std::string config_file;
    nlohmann::ordered_json config;
    nlohmann::ordered_json projects;
    TemplateList templates;

    // The application directory: the folder of the running executable, absolute.
    static std::string get_app_dir();

    // Settings. load_config reads config.json (defaults when absent, with a warning when unreadable) and writes
    // nothing.
    nlohmann::ordered_json load_config();
    // Writes the whole settings map; throws fileutil::FileError when it cannot.
    void save_config();
    Result set_save_path(std::optional<std::string> new_path = std::nullopt, bool cli_mode = true);
    // The save folder and template folder as stored, or their defaults when the key is missing or not text.
    std::string save_path() const;
    std::string template_dir() const;

    // Projects.
    nlohmann::ordered_json load_projects();
    bool save_projects();
    Result add_project_info(std::optional<std::string> project_id = std::nullopt,
                            std::optional<std::string> project_name = std::nullopt,
                            std::optional<std::string> project_desc = std::nullopt,
                            std::optional<std::string> project_manager = std::nullopt,
                            std::optional<nlohmann::ordered_json> variables = std::nullopt, bool cli_mode = true);
    Result update_project_info(const std::string& project_id, const std::string& project_name,
                               std::optional<std::string> project_desc, std::optional<std::string> project_manager,
                               std::optional<nlohmann::ordered_json> variables, bool cli_mode = false);
    Result delete_project(const std::string& project_id, bool cli_mode = false);
    bool list_projects();
    // Replaces a project's variable map and carries the changes over to every other project.
    bool update_variables(const std::string& project_id, const nlohmann::ordered_json& variables);

    // Templates.
    TemplateList load_templates();
    Result add_word_template(std::optional<std::string> template_path = std::nullopt, bool cli_mode = true);
    bool list_templates();

    // Generation.
    Result generate_document(const std::string& project_id, const std::string& template_name,
                             std::optional<std::string> output_name = std::nullopt, bool cli_mode = true);
    void batch_process_documents();

    // Runs the window (when use_gui and a window runner is installed) or the console menu.
    // use_gui absent means: the window when one is available.
    int run(std::optional<bool> use_gui = std::nullopt);
    void set_window_runner(WindowRunner runner) { window_runner_ = std::move(runner); }
    bool has_gui() const { return static_cast<bool>(window_runner_); }

    // The stream that console dialogues and diagnostic lines are written to.
    std::ostream& out() { return *out_; }
    // The message of the last failed project save, "保存项目时出错: {error}".
    const std::string& last_save_error() const { return last_save_error_; }
    const fileutil::Clock& clock() const { return clock_; }

private:
    void run_console_menu();
    // A refusal: (false, message), the message printed as well in console mode.
    Result refusal(const std::string& message, bool cli_mode);
    // Reads one console line without its line ending; throws InputClosed at the end of input.
    std::string read_line();
    // Renames an unreadable store file aside before it is first replaced.
    void keep_broken_file(const std::filesystem::path& file, bool& broken);
    Result save_projects_or_rollback(nlohmann::ordered_json previous);

    std::istream* in_;
    std::ostream* out_;
    fileutil::Clock clock_;
    WindowRunner window_runner_;
    std::string default_save_path_;
    std::string default_template_dir_;
    bool config_broken_ = false;
    bool projects_broken_ = false;
    std::string last_save_error_;
};
