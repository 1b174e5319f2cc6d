#pragma once

#include "common/clock.h"
#include "common/file_util.h"
#include "common/json_store.h"
#include "common/result.h"
#include "generation/document_generation.h"
#include "generation/output_name_rule.h"
#include "generation/template_inspection.h"
#include "projects/project_import.h"
#include "projects/project_store.h"
#include "projects/variable_sync.h"
#include "template_library/template_folder.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace app {

// A template check: (true, the template's path) with the report, or (false, message) with an empty report.
struct TemplateCheck {
    Result result;
    generation::InspectionReport report;
};

// A tidy of a template: (true, message) when it went through, written or not, (false, message) when it was refused
// or failed; the report says what was joined and what stays.
struct TemplateTidy {
    Result result;
    generation::TidyReport report;
    // The new template's name in the template folder; empty when nothing was written.
    std::string new_template;
};

// One line per split name that a tidy left as it was: "{name}（{place}）: {reason}".
std::vector<std::string> tidy_refusal_lines(const generation::TidyReport& report);

// The core object: holds the settings, the project table and the template list, and forwards each operation to
// the layer that owns its rules. Both front ends use one instance for the life of the process.
class DocumentGenerator {
public:
    // Runs the window; returns the event loop's exit code, throws when the window cannot be started.
    using WindowRunner = std::function<int(DocumentGenerator&)>;

    // ReadOnly never writes, renames or creates anything in the application data: loading leaves a missing template
    // folder missing and every store change fails. Generated documents are still written under the save folder.
    enum class StoreAccess { ReadWrite, ReadOnly };

    // Production: the application directory of the running program, std::cin/std::cout, the system clock.
    DocumentGenerator();
    // Tests and tools: an explicit application directory, streams and clock.
    DocumentGenerator(std::string app_dir, std::istream& in, std::ostream& out,
                      timeutil::Clock clock = timeutil::system_clock(), StoreAccess access = StoreAccess::ReadWrite);

    DocumentGenerator(const DocumentGenerator&) = delete;
    DocumentGenerator& operator=(const DocumentGenerator&) = delete;

    std::string app_dir;
    std::string config_file;
    nlohmann::ordered_json config;
    projects::ProjectTable projects;
    template_library::TemplateList templates;

    // The application directory: the folder of the running executable, absolute; for an installed build the
    // per-user data folder, seeded from the shipped files on first use. Asks nothing; prints warnings only when
    // that folder cannot be prepared.
    static std::string get_app_dir();

    // Settings.
    // Reads config.json; asks nothing, prints a warning for an unusable file, returns the map (defaults when the
    // file is missing or unusable). Writes nothing.
    nlohmann::ordered_json load_config();
    // Writes the whole settings map; asks and prints nothing, throws fileutil::FileError when it cannot.
    void save_config();
    // Sets the save folder: in console mode asks for it and prints the outcome; returns (true, folder) or (false,
    // message).
    Result set_save_path(std::optional<std::string> new_path = std::nullopt, bool cli_mode = true);
    // The save folder as stored, or its default when the key is missing or not text. Asks and prints nothing.
    std::string save_path() const;
    // The template folder as stored, or its default when the key is missing or not text. Asks and prints nothing.
    std::string template_dir() const;
    // True when the settings turn the wider fill on (`extended_fill` is true): first-page and even-page headers and
    // footers, text boxes, footnotes, endnotes and nested tables are filled too. Asks and prints nothing.
    bool extended_fill() const;
    // Turns the wider fill on or off and saves the settings; the key keeps its place when present. Asks and prints
    // nothing; returns (true, "") or (false, "保存配置失败: {error}") with the settings as they were.
    Result set_extended_fill(bool on);

    // Projects.
    // Reads projects.json; asks nothing, prints a warning for an unusable file, returns the table (empty when the
    // file is missing or unusable).
    projects::ProjectTable load_projects();
    // Writes the whole table; asks nothing, prints "保存项目时出错: {error}" on failure, returns whether it wrote.
    bool save_projects();
    // Adds a project: in console mode asks for what was not given and for the variables and prints the outcome;
    // returns (true, name) or (false, message).
    Result add_project_info(std::optional<std::string> project_id = std::nullopt,
                            std::optional<std::string> project_name = std::nullopt,
                            std::optional<std::string> project_desc = std::nullopt,
                            std::optional<std::string> project_manager = std::nullopt,
                            std::optional<nlohmann::ordered_json> variables = std::nullopt, bool cli_mode = true);
    // Changes a project's fields: asks nothing, prints the outcome in console mode; returns (true, "项目 '{name}'
    // 更新成功") or (false, message).
    Result update_project_info(const std::string& project_id, const std::string& project_name,
                               std::optional<std::string> project_desc, std::optional<std::string> project_manager,
                               std::optional<nlohmann::ordered_json> variables, bool cli_mode = false);
    // Deletes a project: asks nothing, prints the outcome in console mode; returns (true, "项目删除成功") or (false,
    // message).
    Result delete_project(const std::string& project_id, bool cli_mode = false);
    // Prints the numbered project list (or that there is none); asks nothing; returns whether there is a project.
    bool list_projects();
    // Replaces a project's variable map and carries the changes over to every other project; asks nothing, prints
    // only a failed save; returns Saved, NoSuchProject or WriteFailed with its message.
    projects::SaveOutcome update_variables(const std::string& project_id, const nlohmann::ordered_json& variables);
    // Replaces a project's variable map and nothing else: no other project changes. Asks nothing, prints only a
    // failed save.
    projects::SaveOutcome update_own_variables(const std::string& project_id, const nlohmann::ordered_json& variables);
    // What update_variables would overwrite or remove in other projects for this new map; empty when it would only
    // add names they lack or write values they hold (or the project is unknown). Asks and prints nothing.
    std::vector<projects::Overwrite> variable_overwrites(const std::string& project_id,
                                                         const nlohmann::ordered_json& variables) const;

    // Project sheets (.xlsx, .csv, .txt, .tsv).
    // Reads a sheet (the first, or the one named) and plans its import into the table without changing anything;
    // a file that cannot be read gives a plan whose `failure` says why. Asks and prints nothing.
    projects::ImportPlan plan_project_import(const std::string& file, const std::string& sheet_name = {});
    // Applies a plan made by plan_project_import on the present table and writes projects.json once; a failed write
    // leaves the table as it was. Asks nothing, prints only a failed save.
    projects::SaveOutcome apply_project_import(const projects::ImportPlan& plan);
    // Writes the projects (every one when `project_ids` is empty) as a sheet that imports back unchanged; never
    // replaces an existing file unless `replace_existing`. Returns (true, file) or (false, "导出项目表失败: ...").
    Result export_projects(const std::string& file, const std::vector<std::string>& project_ids = {},
                           bool replace_existing = false, const std::string& sheet_name = {});
    // Writes a sheet to fill in: the projects' fields and, as variable columns, the placeholder names the templates
    // hold, with each project's known values and empty cells elsewhere. Returns (true, file) or (false, message).
    Result export_fill_in_sheet(const std::string& file, const std::vector<std::string>& project_ids,
                                const std::vector<std::string>& template_names, bool replace_existing = false);

    // Templates.
    // Scans the template folder (creating it when missing); asks nothing, prints a line when it cannot be listed;
    // returns the template list.
    template_library::TemplateList load_templates();
    // Copies a .docx file into the template folder under a free name: in console mode asks for the path and prints
    // the outcome; returns (true, template name) or (false, message).
    Result add_word_template(std::optional<std::string> template_path = std::nullopt, bool cli_mode = true);
    // Prints the numbered template list (or that there is none); asks nothing; returns whether there is a template.
    bool list_templates();

    // Generation.
    // Makes one document of a project and a template: asks nothing, prints the outcome in console mode and
    // diagnostic lines in window mode; returns (true, path written) or (false, message).
    Result generate_document(const std::string& project_id, const std::string& template_name,
                             std::optional<std::string> output_name = std::nullopt, bool cli_mode = true);
    // The same, with what the generation did (a copied template, names left, replacement counts).
    generation::GenerationOutcome generate_document_outcome(const std::string& project_id,
                                                            const std::string& template_name,
                                                            std::optional<std::string> output_name = std::nullopt,
                                                            bool cli_mode = true);
    // The same for document `sequence` (from 1) of a run, named by `rule` (nothing: the rule in the settings; with
    // neither, the engine's own name); a variable of the rule the project lacks gives a name warning.
    generation::GenerationOutcome generate_named(const std::string& project_id, const std::string& template_name,
                                                 int sequence, const std::optional<std::string>& rule,
                                                 bool cli_mode = false);
    // The file name `rule` gives for a project and a template as document `sequence` of a run, now; asks and prints
    // nothing. An unknown project gives the fields it can.
    generation::OutputName output_name_for(const std::string& project_id, const std::string& template_name,
                                           int sequence, const std::string& rule) const;
    // The file name rule as stored (key "output_name_rule"), or nothing when it is missing, not text or empty.
    std::optional<std::string> stored_output_name_rule() const;
    // The rule in force: the stored one, or the default rule.
    std::string output_name_rule() const;
    // Stores the file name rule (empty: back to the default); refuses a rule with an unknown field with
    // "文件名规则中有未知字段: {field}" and a failed save with "保存配置失败: {error}", changing nothing. Asks and prints
    // nothing; returns (true, rule) or (false, message).
    Result set_output_name_rule(const std::string& rule);
    // What generating the template for the project would replace and leave, without writing anything; asks and
    // prints nothing. Refuses an unknown project or template as generate_document does; an unreadable template
    // gives "检查模板失败: {error}".
    TemplateCheck check_template(const std::string& project_id, const std::string& template_name);
    // Joins the names Word split over runs (every project's variable names and the bracketed texts the template
    // check recognises) and saves the result beside the template as "{name}_整理.docx" under the first free name;
    // the template itself is never written. Nothing is written when nothing could be joined. Asks and prints
    // nothing; an unknown template is refused as generation does, a failure gives "整理模板失败: {error}".
    TemplateTidy tidy_template(const std::string& template_name);
    // The refusals of generation and the template check for a project id or template name that is not known;
    // nothing when it is known. Asks and prints nothing.
    std::optional<std::string> unknown_project(const std::string& project_id) const;
    std::optional<std::string> unknown_template(const std::string& template_name) const;
    // Console choice 4: prints both lists, asks for a project and a template by number, prints the outcome; returns
    // nothing.
    void batch_process_documents();

    // Runs the window (when use_gui and a window runner is installed) or the console menu, which asks for choices
    // until the exit choice or the end of input. use_gui absent means: the window when one is available. Returns the
    // window's exit code, or 0.
    int run(std::optional<bool> use_gui = std::nullopt);
    // Installs how the window is run; asks and prints nothing.
    void set_window_runner(WindowRunner runner) { window_runner_ = std::move(runner); }
    // True when a window runner is installed; asks and prints nothing.
    bool has_gui() const { return static_cast<bool>(window_runner_); }

    // The stream that console dialogues and diagnostic lines are written to.
    std::ostream& out() { return *out_; }
    // Why the last load of a store could not use it, one "{file}: {reason}" per store; empty when every store was
    // read or simply absent. Asks and prints nothing.
    std::vector<std::string> load_problems() const;
    // True when the core was opened read-only; asks and prints nothing.
    bool read_only() const { return access_ == StoreAccess::ReadOnly; }

private:
    void run_console_menu();
    // A refusal: (false, message), the message printed as well in console mode.
    Result refusal(const std::string& message, bool cli_mode);
    // Reads one console line without its line ending; throws InputClosed at the end of input.
    std::string read_line();
    // Applies a change to the project table and saves it; a failed save gives (false, its message) and leaves the
    // table as it was.
    template <class Change> Result change_projects(Change&& change);

    std::istream* in_;
    std::ostream* out_;
    timeutil::Clock clock_;
    WindowRunner window_runner_;
    std::string default_save_path_;
    std::string default_template_dir_;
    StoreAccess access_;
    jsonstore::JsonStore config_store_;
    projects::ProjectStore project_store_;
    std::string templates_problem_;
};

} // namespace app
