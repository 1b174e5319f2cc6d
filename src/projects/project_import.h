#pragma once

#include "projects/project_table.h"
#include "sheets/sheet.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace projects {

// One value an import sets: a field (`field` is its header, such as 项目名称) or a variable.
struct ImportedValue {
    bool variable = false;
    std::string name;                     // the field's header or the variable's name
    std::optional<std::string> old_value; // absent for a new project or a variable the project lacks
    std::string new_value;
};

// What an import does to one project: a new project at the end of the table, or changes to an existing one. A row
// whose values equal the table's is not listed.
struct ProjectImport {
    std::size_t row = 0; // as Excel numbers it (1 = the header row)
    std::string id;
    bool is_new = false;
    std::vector<ImportedValue> values; // fields first, then variables in column order
    std::size_t variable_changes() const;
};

// A cell or a row the import leaves alone, or a value it imports with a warning; `text` is the line the preview
// shows, beginning with its position ("第5行 D列: ...").
struct ImportNote {
    std::size_t row = 0;
    std::optional<std::size_t> column; // absent for a whole row
    bool row_skipped = false;
    std::string text;
};

// Everything an import of one sheet would do; nothing is changed until it is applied.
struct ImportPlan {
    // Why the whole sheet cannot be imported; the rest of the plan is then empty.
    std::optional<std::string> failure;
    std::vector<ProjectImport> projects; // in row order
    std::vector<ImportNote> notes;       // in row and column order, header notes first
    std::string create_time;             // given to every new project
    std::size_t new_count() const;
    std::size_t updated_count() const;
    // Variable values that change in existing projects.
    std::size_t changed_value_count() const;
    std::size_t skipped_row_count() const;
    bool has_changes() const { return !projects.empty(); }
};

// The message when a sheet brings nothing that differs from the table.
extern const char kNothingToImport[];

// Plans the import of a sheet into the table. Row 1 holds the headers (see read_sheet_layout); each later row
// belongs to the project named by its 项目编号: an existing project takes the row's non-empty name, description,
// manager and variable cells (an existing name keeps its place, a new one is appended); a new id becomes a new
// project at the end, which needs a 项目名称, created at `create_time`. 创建时间 is never imported, empty cells change
// nothing, and a row's values go to that row's project only. Never throws.
ImportPlan plan_import(const ProjectTable& table, const sheets::Sheet& sheet, const std::string& create_time);

// Applies a plan made against this table (in its present state).
void apply_import(ProjectTable& table, const ImportPlan& plan);

// "将新增 {a} 个项目，更新 {b} 个项目（{c} 个变量值有变化），{d} 行被跳过", or kNothingToImport.
std::string import_summary(const ImportPlan& plan);
// One line per change and per note, in row order: what the preview lists under the summary.
std::vector<std::string> import_lines(const ImportPlan& plan);
// The plan as JSON: {"new", "updated", "changed_values", "skipped_rows", "projects": [{"row", "id", "new",
// "values": [{"kind": "field"|"variable", "name", "old"?, "new"}]}], "notes": [{"row", "column"?, "skipped_row",
// "text"}]}.
nlohmann::ordered_json import_json(const ImportPlan& plan);

} // namespace projects
