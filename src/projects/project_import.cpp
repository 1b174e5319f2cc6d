/*
 * Turns a sheet into a plan of project changes, then applies or renders that plan. plan_import
 * only reads the table: it walks the rows, compares usable cells with the stored text, and records
 * differences as values and problems as notes. apply_import replays those values later, so it
 * needs the table the plan was made from. The summary, preview lines and JSON are derived from the
 * plan alone. Fields travel under their header text, not their record key, and are mapped back
 * through kSheetFields when applied.
 */
#include "projects/project_import.h"

#include "common/unicode_text.h"
#include "projects/project_record.h"
#include "projects/project_sheet.h"

#include <unordered_map>

namespace projects {

using nlohmann::ordered_json;

const char kNothingToImport[] = "没有需要导入的变化";

std::size_t ProjectImport::variable_changes() const {
    std::size_t n = 0;
    for (const ImportedValue& value : values)
        n += value.variable ? 1 : 0;
    return n;
}

std::size_t ImportPlan::new_count() const {
    std::size_t n = 0;
    for (const ProjectImport& p : projects)
        n += p.is_new ? 1 : 0;
    return n;
}

// A planned project is either new or an update, so the rest after the new ones are updates.
std::size_t ImportPlan::updated_count() const {
    return projects.size() - new_count();
}

// Variables of new projects are left out here, although variable_changes counts them for the
// preview line.
std::size_t ImportPlan::changed_value_count() const {
    std::size_t n = 0;
    for (const ProjectImport& p : projects)
        if (!p.is_new)
            n += p.variable_changes();
    return n;
}

// plan_import gives a skipped row exactly one note with row_skipped set, so counting notes counts
// rows.
std::size_t ImportPlan::skipped_row_count() const {
    std::size_t n = 0;
    for (const ImportNote& note : notes)
        n += note.row_skipped ? 1 : 0;
    return n;
}

namespace {

const sheets::Cell kEmptyCell{};

// Rows may be shorter than the header row; a column past the end reads as the shared empty cell.
// The result refers into the row, so it must not outlive it.
const sheets::Cell& cell_at(const std::vector<sheets::Cell>& row, std::size_t column) {
    return column < row.size() ? row[column] : kEmptyCell;
}

// The row is the number Excel shows, while the column is the index that cell_at takes.
std::string position(std::size_t row, std::optional<std::size_t> column = std::nullopt) {
    std::string text = "第" + std::to_string(row) + "行";
    if (column)
        text += " " + sheets::column_name(*column) + "列";
    return text;
}

// A cell with a note is not blank even when its text is empty, so a formula without a value is
// still reported and keeps its row from being passed over.
bool blank(const sheets::Cell& cell) {
    return cell.note == sheets::CellNote::none && text::trim(cell.text).empty();
}

bool row_is_blank(const std::vector<sheets::Cell>& row) {
    for (const sheets::Cell& cell : row)
        if (!blank(cell))
            return false;
    return true;
}

// Why a cell's value cannot be imported; empty when it can.
std::string unusable_reason(const sheets::Cell& cell) {
    switch (cell.note) {
    case sheets::CellNote::long_number:
        return "16 位或更多位的数字 (" + cell.text +
               ")：Excel 已丢失其末尾的数字，未导入；请将该列设为文本格式后重新输入";
    case sheets::CellNote::formula_without_value:
        return "公式没有计算结果，未导入；请在 Excel 中重新计算并保存后再导入";
    case sheets::CellNote::error_value:
        return "单元格为错误值 " + cell.text + "，未导入";
    case sheets::CellNote::none:
    // An unknown date format does not block the value: value_of imports the text as it stands and
    // adds a warning.
    case sheets::CellNote::unknown_date_format:
        break;
    }
    return {};
}

// Counts code points rather than bytes, so a cut never splits a UTF-8 character. A value of 60 is
// shown whole; one of 61 shows its first 60 and "…".
std::string shown(const std::string& value) {
    constexpr std::size_t kLongest = 60;
    if (text::code_point_count(value) <= kLongest)
        return "“" + value + "”";
    return "“" + text::first_code_points(value, kLongest) + "…”";
}

// The stored text of a value, or nothing when the record lacks it.
std::optional<std::string> stored_text(const ordered_json& map, const std::string& key) {
    // A JSON null counts as lacking, so the preview shows such a value as newly added. Values that
    // are not strings are compared through their value_text form.
    if (!map.is_object())
        return std::nullopt;
    auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return std::nullopt;
    return value_text(*it);
}

const char* header_of(const char* key) {
    for (const SheetField& field : kSheetFields)
        if (std::string(field.key) == key)
            return field.header;
    return key;
}

// Columns of the variable block that hold a usable name: an empty or repeated header ignores its column, which the
// plan reports only when the column holds something that would be lost.
struct VariableColumns {
    std::vector<SheetLayout::VariableColumn> used;
    std::vector<std::pair<std::size_t, std::string>> ignored; // column, reason
};

VariableColumns variable_columns(const SheetLayout& layout) {
    VariableColumns columns;
    std::unordered_map<std::string, std::size_t> first;
    for (const SheetLayout::VariableColumn& column : layout.variables) {
        if (column.name.empty()) {
            columns.ignored.emplace_back(column.column, "表头为空，该列被忽略");
            continue;
        }
        // The first column with a name wins. If columns C and E share a header, C is used and E is
        // ignored, with a reason that names C.
        auto [it, inserted] = first.emplace(column.name, column.column);
        if (!inserted) {
            columns.ignored.emplace_back(column.column, "表头 " + shown(column.name) + " 与 " +
                                                            sheets::column_name(it->second) +
                                                            "列重复，该列被忽略");
            continue;
        }
        columns.used.push_back(column);
    }
    return columns;
}

// Starts at index 1 so that the header itself does not count as data.
bool column_holds_data(const sheets::Sheet& sheet, std::size_t column) {
    for (std::size_t r = 1; r < sheet.rows.size(); ++r)
        if (!blank(cell_at(sheet.rows[r], column)))
            return true;
    return false;
}

} // namespace

// Checks the sheet as a whole first and returns with only failure and create_time set when it is
// unusable. After that, problems cost a single cell or row. The table is never modified, so a plan
// can be previewed and dropped.
ImportPlan plan_import(const ProjectTable& table, const sheets::Sheet& sheet, const std::string& create_time) {
    ImportPlan plan;
    plan.create_time = create_time;
    if (sheet.rows.empty() || row_is_blank(sheet.rows.front())) {
        plan.failure = "表格没有表头行：第1行应为列名 (项目编号、项目名称、…、变量名)";
        return plan;
    }
    std::vector<std::string> headers;
    for (const sheets::Cell& cell : sheet.rows.front())
        headers.push_back(cell.text);
    const SheetLayout layout = read_sheet_layout(headers);
    const std::size_t id_column = layout.column_of("id");
    if (id_column == SheetLayout::npos) {
        plan.failure = "表头中没有“项目编号”列 (它须在变量列之前)";
        return plan;
    }
    bool any_data = false;
    for (std::size_t r = 1; r < sheet.rows.size() && !any_data; ++r)
        any_data = !row_is_blank(sheet.rows[r]);
    if (!any_data) {
        plan.failure = "表格没有数据行";
        return plan;
    }

    const VariableColumns columns = variable_columns(layout);
    // These notes carry row 1 and go in before the data rows, which keeps the notes sorted by row
    // as import_lines needs.
    for (const auto& [column, reason] : columns.ignored)
        if (column_holds_data(sheet, column))
            plan.notes.push_back({1, column, false, position(1, column) + ": " + reason});

    const char* const imported_fields[] = {"name", "description", "manager"};
    std::unordered_map<std::string, std::size_t> first_row_of; // id to the row that imports it
    for (std::size_t r = 1; r < sheet.rows.size(); ++r) {
        const std::vector<sheets::Cell>& row = sheet.rows[r];
        // Index 1 is the first data row, which Excel numbers 2.
        const std::size_t excel_row = r + 1;
        // Blank rows pass without a note and so do not count as skipped.
        if (row_is_blank(row))
            continue;
        auto skip_row = [&](const std::string& reason) {
            plan.notes.push_back({excel_row, std::nullopt, true, position(excel_row) + ": " + reason + "，该行被跳过"});
        };

        const sheets::Cell& id_cell = cell_at(row, id_column);
        // Checked before the id is looked up: an id whose last digits Excel has lost could
        // otherwise match a different project or create a wrong one.
        if (const std::string reason = unusable_reason(id_cell); !reason.empty()) {
            plan.notes.push_back({excel_row, id_column, true,
                                  position(excel_row, id_column) + ": 项目编号" + reason + "，该行被跳过"});
            continue;
        }
        const std::string trimmed_id = text::trim(id_cell.text);
        if (trimmed_id.empty()) {
            skip_row("项目编号为空");
            continue;
        }
        // An id stored with blanks around it still matches its own exported cell.
        const std::string id = table.contains(id_cell.text) ? id_cell.text : trimmed_id;
        if (auto first = first_row_of.find(id); first != first_row_of.end()) {
            skip_row("项目编号与第" + std::to_string(first->second) + "行重复");
            continue;
        }
        const ordered_json* record = table.find(id);

        ProjectImport change;
        change.row = excel_row;
        change.id = id;
        change.is_new = record == nullptr;
        // Held back until the row is accepted. If a new project turns out to lack a name, these
        // are dropped and the row leaves only its skip note.
        std::vector<ImportNote> cell_notes;
        // A usable, non-empty cell's trimmed text; a cell that cannot be imported gets its note.
        auto value_of = [&](std::size_t column) -> std::optional<std::string> {
            const sheets::Cell& cell = cell_at(row, column);
            if (const std::string reason = unusable_reason(cell); !reason.empty()) {
                cell_notes.push_back({excel_row, column, false, position(excel_row, column) + ": " + reason});
                return std::nullopt;
            }
            std::string value = text::trim(cell.text);
            // Empty means "leave the stored value alone", so an import cannot clear a value.
            if (value.empty())
                return std::nullopt;
            if (cell.note == sheets::CellNote::unknown_date_format)
                cell_notes.push_back({excel_row, column, false,
                                      position(excel_row, column) + ": 日期格式无法识别，已按 " + shown(value) +
                                          " 导入"});
            return value;
        };

        for (const char* key : imported_fields) {
            const std::size_t column = layout.column_of(key);
            if (column == SheetLayout::npos)
                continue;
            const std::optional<std::string> value = value_of(column);
            if (!value)
                continue;
            const std::optional<std::string> old = record ? stored_text(*record, key) : std::nullopt;
            // Cell values are trimmed, so the stored text is also compared trimmed. A stored " 张三
            // " and a cell "张三" count as equal, and the stored blanks stay.
            if (old && (*old == *value || text::trim(*old) == *value))
                continue;
            change.values.push_back({false, header_of(key), old, *value});
        }
        if (change.is_new) {
            // Only fields have been collected so far, so a variable that happens to be called 项目名称
            // cannot satisfy this check.
            bool named = false;
            for (const ImportedValue& value : change.values)
                named = named || value.name == header_of("name");
            if (!named) {
                skip_row("新项目缺少项目名称");
                continue;
            }
        }
        // Static, so that the reference below can bind to it for a new project without a copy.
        static const ordered_json kNoVariables = ordered_json::object();
        const ordered_json& variables = record ? record_variables(*record) : kNoVariables;
        for (const SheetLayout::VariableColumn& column : columns.used) {
            const std::optional<std::string> value = value_of(column.column);
            if (!value)
                continue;
            const std::optional<std::string> old = stored_text(variables, column.name);
            if (old && (*old == *value || text::trim(*old) == *value))
                continue;
            change.values.push_back({true, column.name, old, *value});
        }
        // Registered only now, so a rejected row does not block its id. If row 3 is skipped for
        // want of a name, row 5 with the same id and a name is still imported. An unchanged row
        // does register, and a later repeat of it is skipped.
        first_row_of.emplace(id, excel_row);
        plan.notes.insert(plan.notes.end(), cell_notes.begin(), cell_notes.end());
        // An existing project without differences is left out, which makes has_changes false for a
        // sheet that equals the table.
        if (change.is_new || !change.values.empty())
            plan.projects.push_back(std::move(change));
    }
    return plan;
}

// Trusts the plan and compares nothing again: the new values overwrite whatever the table holds
// now.
void apply_import(ProjectTable& table, const ImportPlan& plan) {
    for (const ProjectImport& change : plan.projects) {
        if (change.is_new) {
            // Name, description and manager, in the argument order of make_project_record. Slot f
            // belongs to kSheetFields[f + 1], so the name lands in slot 0; a field without a value
            // stays an empty string.
            std::string fields[3];
            ordered_json variables = ordered_json::object();
            for (const ImportedValue& value : change.values) {
                if (value.variable)
                    variables[value.name] = value.new_value;
                else
                    for (std::size_t f = 0; f < 3; ++f)
                        if (value.name == kSheetFields[f + 1].header)
                            fields[f] = value.new_value;
            }
            table[change.id] = make_project_record(change.id, fields[0], fields[1], fields[2], plan.create_time,
                                                   std::move(variables));
            continue;
        }
        ordered_json* record = table.find(change.id);
        // A project that is no longer in the table is passed over, not created again.
        if (!record)
            continue;
        for (const ImportedValue& value : change.values) {
            if (value.variable) {
                variables_for_update(*record)[value.name] = value.new_value;
                continue;
            }
            // Writing a string key into a JSON array or scalar would throw, so a malformed record
            // is replaced by an empty object first.
            if (!record->is_object())
                *record = ordered_json::object();
            // Here f indexes kSheetFields directly, so entries 1 to 3 are the same three fields as
            // above.
            for (std::size_t f = 1; f < 4; ++f)
                if (value.name == kSheetFields[f].header)
                    (*record)[kSheetFields[f].key] = value.new_value;
        }
    }
}

std::string import_summary(const ImportPlan& plan) {
    if (plan.failure)
        return *plan.failure;
    // Skipped rows are mentioned even when nothing changes: two of them give "没有需要导入的变化，2 行被跳过".
    if (!plan.has_changes()) {
        const std::size_t skipped = plan.skipped_row_count();
        return skipped ? std::string(kNothingToImport) + "，" + std::to_string(skipped) + " 行被跳过"
                       : std::string(kNothingToImport);
    }
    return "将新增 " + std::to_string(plan.new_count()) + " 个项目，更新 " + std::to_string(plan.updated_count()) +
           " 个项目（" + std::to_string(plan.changed_value_count()) + " 个变量值有变化），" +
           std::to_string(plan.skipped_row_count()) + " 行被跳过";
}

namespace {

// A new project gets this one line with its variable count; an updated one is followed by a
// value_line for each change.
std::string project_line(const ProjectImport& change) {
    if (change.is_new) {
        std::string name;
        for (const ImportedValue& value : change.values)
            if (!value.variable && value.name == kSheetFields[1].header)
                name = value.new_value;
        return position(change.row) + ": 新增项目 " + change.id + " " + shown(name) + "，" +
               std::to_string(change.variable_changes()) + " 个变量";
    }
    return position(change.row) + ": 更新项目 " + change.id;
}

// Variable names are quoted because they come from the sheet; field headers stand bare.
std::string value_line(const ImportedValue& value) {
    const std::string what = value.variable ? "变量 " + shown(value.name) : value.name;
    if (!value.old_value)
        return "    " + what + ": 新增 " + shown(value.new_value);
    return "    " + what + ": " + shown(*value.old_value) + " → " + shown(value.new_value);
}

} // namespace

// Merges two lists that are both in row order. Notes on rows 1, 3 and 5 with a project on row 3
// give note 1, note 3, the project, then note 5: a row's notes precede its project line.
std::vector<std::string> import_lines(const ImportPlan& plan) {
    std::vector<std::string> lines;
    if (plan.failure)
        return lines;
    auto note = plan.notes.begin();
    auto flush_notes = [&](std::size_t up_to_row) {
        for (; note != plan.notes.end() && note->row <= up_to_row; ++note)
            lines.push_back(note->text);
    };
    for (const ProjectImport& change : plan.projects) {
        flush_notes(change.row);
        lines.push_back(project_line(change));
        if (!change.is_new)
            for (const ImportedValue& value : change.values)
                lines.push_back(value_line(value));
    }
    // The largest size_t is above any row number, so this writes out the notes after the last
    // project.
    flush_notes(static_cast<std::size_t>(-1));
    return lines;
}

// Optional values are left out rather than written as null: "old" when nothing was stored,
// "column" when a note concerns a whole row. The failure text is not part of the object, and a
// failed plan gives zero counts and empty arrays.
ordered_json import_json(const ImportPlan& plan) {
    ordered_json json = ordered_json::object();
    json["new"] = plan.new_count();
    json["updated"] = plan.updated_count();
    json["changed_values"] = plan.changed_value_count();
    json["skipped_rows"] = plan.skipped_row_count();
    json["projects"] = ordered_json::array();
    for (const ProjectImport& change : plan.projects) {
        ordered_json project = ordered_json::object();
        project["row"] = change.row;
        project["id"] = change.id;
        project["new"] = change.is_new;
        project["values"] = ordered_json::array();
        for (const ImportedValue& value : change.values) {
            ordered_json entry = ordered_json::object();
            entry["kind"] = value.variable ? "variable" : "field";
            entry["name"] = value.name;
            if (value.old_value)
                entry["old"] = *value.old_value;
            entry["new"] = value.new_value;
            project["values"].push_back(std::move(entry));
        }
        json["projects"].push_back(std::move(project));
    }
    json["notes"] = ordered_json::array();
    for (const ImportNote& note : plan.notes) {
        ordered_json entry = ordered_json::object();
        entry["row"] = note.row;
        // Written as Excel's column letters, while the row stays a number.
        if (note.column)
            entry["column"] = sheets::column_name(*note.column);
        entry["skipped_row"] = note.row_skipped;
        entry["text"] = note.text;
        json["notes"].push_back(std::move(entry));
    }
    return json;
}

} // namespace projects
