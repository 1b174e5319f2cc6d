#pragma once

#include "projects/project_table.h"

#include <cstddef>
#include <string>
#include <vector>

namespace projects {

// The project fields a sheet can carry, in the order an export writes them: the header text and the record key.
struct SheetField {
    const char* header;
    const char* key;
};
extern const SheetField kSheetFields[5];

// The header of a sheet split into its two blocks: the leading block of field columns (each of 项目编号, 项目名称,
// 项目描述, 项目经理, 创建时间 at most once), then, from the first column that is not a field or repeats one, every
// column is a variable named by its header trimmed at both ends.
struct SheetLayout {
    struct FieldColumn {
        std::size_t column;
        const char* key; // "id", "name", "description", "manager" or "create_time"
    };
    struct VariableColumn {
        std::size_t column;
        std::string name; // trimmed; empty for an empty header
    };
    std::vector<FieldColumn> fields;
    std::vector<VariableColumn> variables;
    // The column of a field key, or npos.
    std::size_t column_of(const char* key) const;
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
};

// Reads the layout from the header texts of row 1.
SheetLayout read_sheet_layout(const std::vector<std::string>& headers);

// The variable names of the given projects in order of first appearance (projects in table order).
std::vector<std::string> variable_names_in_order(const ProjectTable& table, const std::vector<std::string>& ids);

// The rows of an export: the five field headers, then `variable_names`; one row per project in `ids` with its
// fields and its values (empty where the project lacks a name). Ids that the table lacks are left out.
std::vector<std::vector<std::string>> sheet_rows(const ProjectTable& table, const std::vector<std::string>& ids,
                                                 const std::vector<std::string>& variable_names);

// The rows of an export of `ids` in the order given (every project in table order when empty; an id given twice
// counts once), so that it imports back unchanged.
std::vector<std::vector<std::string>> export_rows(const ProjectTable& table, const std::vector<std::string>& ids = {});

// The column from which an exported sheet holds variables (formatted as text in an .xlsx).
constexpr std::size_t kFirstVariableColumn = 5;

} // namespace projects
