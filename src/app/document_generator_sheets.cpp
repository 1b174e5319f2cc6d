/*
 * Moves project data to and from spreadsheet files. Import takes two steps: plan_project_import
 * reads a sheet and works out a plan without saving, and apply_project_import carries a plan out
 * inside a store change. The exports check the given project ids and template names before
 * writing, then build rows and write them with shared options. Two further methods serve the
 * editing of one project's variables: one saves them for that project alone, the other lists what
 * passing them on would overwrite.
 */
#include "app/document_generator.h"

#include "common/clock.h"
#include "common/system_error_text.h"
#include "generation/template_inspection.h"
#include "projects/project_record.h"
#include "projects/project_sheet.h"
#include "sheets/sheet.h"

#include <unordered_set>

namespace app {

using nlohmann::ordered_json;

namespace {

// The bracketed names a template holds, in order of first appearance: the texts the template check reports as
// placeholders left unfilled when no variable is set.
std::vector<std::string> names_in_template(const std::filesystem::path& template_path) {
    const generation::InspectionReport report = generation::inspect_template(template_path, {});
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    // The second part of insert's result is false for a repeat, so a name used five times in a
    // template is listed once.
    for (const generation::Leftover& leftover : report.leftovers)
        if (seen.insert(leftover.text).second)
            names.push_back(leftover.text);
    return names;
}

sheets::WriteOptions sheet_options(bool replace_existing, const std::string& sheet_name) {
    sheets::WriteOptions options;
    // An empty name leaves the default of WriteOptions in place; export_fill_in_sheet relies on
    // this.
    if (!sheet_name.empty())
        options.sheet_name = sheet_name;
    options.text_columns_from = projects::kFirstVariableColumn;
    options.replace_existing = replace_existing;
    return options;
}

} // namespace

projects::SaveOutcome DocumentGenerator::update_own_variables(const std::string& project_id,
                                                              const ordered_json& variables) {
    if (!projects.contains(project_id))
        return {projects::SaveOutcome::NoSuchProject, {}};
    // No differences are computed here, so other projects keep their own values even for variables
    // of the same name.
    return project_store_.change(projects, [&](projects::ProjectTable& table) {
        projects::variables_for_update(table[project_id]) = variables;
    });
}

// Compares the given variables with those still stored, so it has to be asked before they are
// saved. An unknown project gives an empty list.
std::vector<projects::Overwrite> DocumentGenerator::variable_overwrites(const std::string& project_id,
                                                                        const ordered_json& variables) const {
    const ordered_json* record = projects.find(project_id);
    if (!record)
        return {};
    return projects::propagation_overwrites(projects, project_id, projects::record_variables(*record), variables);
}

// A sheet that cannot be read comes back as a plan carrying the failure text instead of an
// exception. The timestamp is that of planning, not of applying.
projects::ImportPlan DocumentGenerator::plan_project_import(const std::string& file, const std::string& sheet_name) {
    sheets::Sheet sheet;
    try {
        sheet = sheets::read_sheet(fileutil::path_from_utf8(file), sheet_name);
    } catch (const std::exception& e) {
        projects::ImportPlan failed;
        failed.failure = "读取表格失败: " + fileutil::describe_error(e);
        return failed;
    }
    return projects::plan_import(projects, sheet, timeutil::format_local_time(clock_(), "%Y-%m-%d %H:%M:%S"));
}

projects::SaveOutcome DocumentGenerator::apply_project_import(const projects::ImportPlan& plan) {
    return project_store_.change(projects,
                                 [&](projects::ProjectTable& table) { projects::apply_import(table, plan); });
}

Result DocumentGenerator::export_projects(const std::string& file, const std::vector<std::string>& project_ids,
                                          bool replace_existing, const std::string& sheet_name) {
    // One unknown id refuses the whole export before the file is touched.
    for (const std::string& id : project_ids)
        if (auto refused = unknown_project(id))
            return {false, *refused};
    try {
        sheets::write_sheet(fileutil::path_from_utf8(file), projects::export_rows(projects, project_ids),
                            sheet_options(replace_existing, sheet_name));
    } catch (const std::exception& e) {
        return {false, "导出项目表失败: " + fileutil::describe_error(e)};
    }
    return {true, file};
}

Result DocumentGenerator::export_fill_in_sheet(const std::string& file, const std::vector<std::string>& project_ids,
                                               const std::vector<std::string>& template_names,
                                               bool replace_existing) {
    for (const std::string& id : project_ids)
        if (auto refused = unknown_project(id))
            return {false, *refused};
    for (const std::string& name : template_names)
        if (auto refused = unknown_template(name))
            return {false, *refused};
    // Names are collected over the templates in the order given, each kept once: templates holding
    // A, B and B, C give A, B, C. A template that cannot be read ends the export before anything
    // is written.
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const std::string& name : template_names) {
        try {
            // insert copies the text into seen first, so it can then be moved into names. at()
            // finds each name because unknown templates were refused above.
            for (std::string& held : names_in_template(fileutil::path_from_utf8(templates.at(name))))
                if (seen.insert(held).second)
                    names.push_back(std::move(held));
        } catch (const std::exception& e) {
            return {false, "读取模板 '" + name + "' 失败: " + fileutil::describe_error(e)};
        }
    }
    try {
        sheets::write_sheet(fileutil::path_from_utf8(file), projects::sheet_rows(projects, project_ids, names),
                            sheet_options(replace_existing, {}));
    } catch (const std::exception& e) {
        return {false, "导出填写表失败: " + fileutil::describe_error(e)};
    }
    return {true, file};
}

} // namespace app
