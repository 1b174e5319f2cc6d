/*
 * Translates between the project table and the rows of a spreadsheet. On the way in,
 * read_sheet_layout sorts a sheet's columns into known fields and variables. On the way out,
 * export_rows settles the list of ids, has variable_names_in_order gather the variable columns for
 * them, and passes both to sheet_rows, which builds the header and one row per record. Both
 * directions take header texts and record keys from kSheetFields.
 */
#include "projects/project_sheet.h"

#include "common/unicode_text.h"
#include "projects/project_record.h"

#include <unordered_set>

namespace projects {

using nlohmann::ordered_json;

// The order matters: sheet_rows fills the first column from the table key and reads entries 1 to 4
// from the record, so the id entry has to stay first and the size has to equal
// kFirstVariableColumn.
const SheetField kSheetFields[5] = {
    {"项目编号", "id"}, {"项目名称", "name"}, {"项目描述", "description"}, {"项目经理", "manager"},
    {"创建时间", "create_time"},
};

std::size_t SheetLayout::column_of(const char* key) const {
    for (const FieldColumn& field : fields)
        if (std::string(field.key) == key)
            return field.column;
    return npos;
}

SheetLayout read_sheet_layout(const std::vector<std::string>& headers) {
    SheetLayout layout;
    std::size_t column = 0;
    for (; column < headers.size(); ++column) {
        const std::string header = text::trim(headers[column]);
        const SheetField* field = nullptr;
        for (const SheetField& f : kSheetFields)
            if (header == f.header)
                field = &f;
        // Breaking leaves `column` on the header that ended the block, and the second loop resumes
        // there. With 项目编号, 地址, 项目名称 the fields hold column 0 only; 项目名称 in column 2 becomes a
        // variable because the block is already over.
        if (!field || layout.column_of(field->key) != SheetLayout::npos)
            break;
        layout.fields.push_back({column, field->key});
    }
    for (; column < headers.size(); ++column)
        layout.variables.push_back({column, text::trim(headers[column])});
    return layout;
}

namespace {

std::vector<std::string> chosen_ids(const ProjectTable& table, const std::vector<std::string>& ids) {
    std::vector<std::string> chosen;
    if (ids.empty()) {
        chosen.reserve(table.size());
        for (auto it = table.begin(); it != table.end(); ++it)
            chosen.push_back(it.key());
        return chosen;
    }
    std::unordered_set<std::string> seen;
    // The ids B, A, B come out as B, A; one the table lacks is dropped before it reaches `seen`.
    for (const std::string& id : ids)
        if (table.contains(id) && seen.insert(id).second)
            chosen.push_back(id);
    return chosen;
}

} // namespace

std::vector<std::string> variable_names_in_order(const ProjectTable& table, const std::vector<std::string>& ids) {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const std::string& id : ids) {
        const ordered_json* record = table.find(id);
        if (!record)
            continue;
        const ordered_json& variables = record_variables(*record);
        // Names a, b in one record and b, c in the next give a, b, c.
        for (auto it = variables.begin(); it != variables.end(); ++it)
            if (seen.insert(it.key()).second)
                names.push_back(it.key());
    }
    return names;
}

std::vector<std::vector<std::string>> sheet_rows(const ProjectTable& table, const std::vector<std::string>& ids,
                                                 const std::vector<std::string>& variable_names) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(ids.size() + 1);
    std::vector<std::string> header;
    for (const SheetField& field : kSheetFields)
        header.emplace_back(field.header);
    header.insert(header.end(), variable_names.begin(), variable_names.end());
    rows.push_back(std::move(header));
    for (const std::string& id : ids) {
        const ordered_json* record = table.find(id);
        if (!record)
            continue;
        std::vector<std::string> row;
        row.reserve(kFirstVariableColumn + variable_names.size());
        // The id is the table's key: a record's own `id` field may disagree with it, the key is what imports match.
        row.push_back(id);
        for (std::size_t f = 1; f < kFirstVariableColumn; ++f)
            row.push_back(record_text(*record, kSheetFields[f].key));
        const ordered_json& variables = record_variables(*record);
        for (const std::string& name : variable_names) {
            // A missing name still gets an empty cell, which keeps the later columns under their
            // headers; a stored null differs from it and comes out as the text null.
            auto value = variables.find(name);
            row.push_back(value == variables.end() ? std::string() : value_text(*value));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::vector<std::string>> export_rows(const ProjectTable& table, const std::vector<std::string>& ids) {
    const std::vector<std::string> chosen = chosen_ids(table, ids);
    return sheet_rows(table, chosen, variable_names_in_order(table, chosen));
}

} // namespace projects
