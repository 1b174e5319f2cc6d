/*
 * Edits the project table: adds, updates and deletes projects, replaces their variables and lists
 * them on the console. An edit first checks the in-memory projects, then passes a callback to the
 * store's change, which hands it a table to work on and reports how the save went. Adding,
 * updating and deleting get that report as a Result through change_projects; update_variables
 * returns it unchanged.
 */
#include "app/console_input.h"
#include "app/document_generator.h"
#include "projects/project_record.h"
#include "projects/variable_sync.h"

#include <ostream>
#include <utility>

namespace app {

using nlohmann::ordered_json;

namespace {

constexpr const char* kNoSuchProject = "项目不存在";

} // namespace

projects::ProjectTable DocumentGenerator::load_projects() {
    return project_store_.load();
}

bool DocumentGenerator::save_projects() {
    return static_cast<bool>(project_store_.save(projects));
}

// Carries the success flag and the store's message over into a Result. The template's body sits in
// this source file, so the methods that use it live here too.
template <class Change> Result DocumentGenerator::change_projects(Change&& change) {
    const projects::SaveOutcome outcome = project_store_.change(projects, std::forward<Change>(change));
    return {static_cast<bool>(outcome), outcome.message};
}

Result DocumentGenerator::add_project_info(std::optional<std::string> project_id,
                                           std::optional<std::string> project_name,
                                           std::optional<std::string> project_desc,
                                           std::optional<std::string> project_manager,
                                           std::optional<ordered_json> variables, bool cli_mode) {
    if (cli_mode) {
        // Only fields the caller left out are asked for; an empty string passed in counts as given
        // and brings no prompt.
        auto ask = [&](std::optional<std::string>& field, const char* prompt) {
            if (!field) {
                out() << prompt << std::flush;
                field = read_line();
            }
        };
        ask(project_id, "请输入项目编号: ");
        ask(project_name, "请输入项目名称: ");
        ask(project_desc, "请输入项目描述: ");
        ask(project_manager, "请输入项目经理: ");
    }
    // Without cli_mode nothing was asked, so an absent id or name becomes empty here and is
    // refused like a blank one.
    const std::string id = project_id.value_or("");
    const std::string name = project_name.value_or("");
    std::string refused;
    if (id.empty())
        refused = "项目编号不能为空";
    else if (name.empty())
        refused = "项目名称不能为空";
    else if (projects.contains(id))
        refused = "项目编号已存在，请使用其他编号";
    if (!refused.empty())
        return refusal(refused, cli_mode);
    if (!variables) {
        variables = ordered_json::object();
        if (cli_mode) {
            out() << "请添加项目变量（格式：变量名=变量值，直接回车结束）" << std::endl;
            for (;;) {
                out() << "变量: " << std::flush;
                const std::string line = read_line();
                if (line.empty())
                    break;
                // Assigning through the key means that a name entered twice keeps its place and
                // takes the later value. A malformed line is reported and the loop goes on.
                if (auto entry = parse_variable_line(line))
                    (*variables)[entry->first] = entry->second;
                else
                    out() << "无效的变量格式，请使用 '变量名=变量值' 格式" << std::endl;
            }
        }
    }
    ordered_json record = projects::make_project_record(
        id, name, project_desc.value_or(""), project_manager.value_or(""),
        timeutil::format_local_time(clock_(), "%Y-%m-%d %H:%M:%S"), std::move(*variables));
    // The record is moved into the table, so the callback can deliver it just once.
    if (Result saved = change_projects([&](projects::ProjectTable& table) { table[id] = std::move(record); });
        !saved.first)
        return saved;
    if (cli_mode)
        out() << "项目 '" << name << "' 添加成功" << std::endl;
    return {true, name};
}

Result DocumentGenerator::update_project_info(const std::string& project_id, const std::string& project_name,
                                              std::optional<std::string> project_desc,
                                              std::optional<std::string> project_manager,
                                              std::optional<ordered_json> variables, bool cli_mode) {
    if (!projects.contains(project_id))
        return refusal(kNoSuchProject, cli_mode);
    // table[project_id] would create a missing entry, as adding a project relies on, hence the
    // check beforehand. Omitted description, manager and variables go on as empty values, so
    // update_project_record cannot tell them from ones given as empty.
    const Result saved = change_projects([&](projects::ProjectTable& table) {
        projects::update_project_record(table[project_id], project_name, project_desc.value_or(""),
                                        project_manager.value_or(""), variables.value_or(ordered_json::object()));
    });
    if (!saved.first)
        return saved;
    const std::string message = "项目 '" + project_name + "' 更新成功";
    if (cli_mode)
        out() << message << std::endl;
    return {true, message};
}

Result DocumentGenerator::delete_project(const std::string& project_id, bool cli_mode) {
    if (!projects.contains(project_id))
        return refusal(kNoSuchProject, cli_mode);
    if (Result saved = change_projects([&](projects::ProjectTable& table) { table.erase(project_id); }); !saved.first)
        return saved;
    if (cli_mode)
        out() << "项目删除成功" << std::endl;
    return {true, "项目删除成功"};
}

// False means there is nothing to choose from, and batch_process_documents stops on it before
// prompting.
bool DocumentGenerator::list_projects() {
    if (projects.empty()) {
        out() << "当前没有项目信息，请先添加项目" << std::endl;
        return false;
    }
    out() << "\n=== 项目列表 ===" << std::endl;
    std::size_t n = 1;
    for (auto it = projects.begin(); it != projects.end(); ++it, ++n)
        out() << n << ". ID: " << it.key() << ", 名称: " << projects::record_text(*it, "name") << std::endl;
    out() << "=============\n" << std::endl;
    return true;
}

// Replaces the whole variable map, so a name absent from the new map is gone from this project.
// The differences then go to the other projects, a step that update_own_variables leaves out.
projects::SaveOutcome DocumentGenerator::update_variables(const std::string& project_id,
                                                          const ordered_json& variables) {
    if (!projects.contains(project_id))
        return {projects::SaveOutcome::NoSuchProject, {}};
    return project_store_.change(projects, [&](projects::ProjectTable& table) {
        ordered_json& stored = projects::variables_for_update(table[project_id]);
        // The differences have to be taken before the assignment. If b is stored as 2 and arrives
        // as 3, comparing afterwards would see 3 on both sides and find no change to pass on.
        const projects::VariableChanges changes = projects::compute_variable_changes(stored, variables);
        stored = variables;
        if (!changes.empty() && table.size() > 1)
            projects::sync_variables_to_other_projects(table, project_id, changes);
    });
}

} // namespace app
