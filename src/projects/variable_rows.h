#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace projects {

// One row of the variable editor, or of pasted table text: a name and a value.
using VariableRow = std::pair<std::string, std::string>;

// Reads tab-separated rows as copied from a spreadsheet or a word-processor table: in each line the name stands
// before the first tab and the value is the rest of the line, both trimmed; lines without a tab or with an empty
// name are skipped. The whole text is trimmed first, so blank lines around it do not count.
// A cell holding line breaks arrives quoted, as spreadsheets copy it: it starts with a quotation mark, ends with one
// before a tab, a line end or the end of the text, and doubles the quotation marks inside. Such a cell is one cell
// with its line breaks (a carriage return before a line feed dropped) and its quotes undoubled. Any other text is
// taken as it stands, quotation marks included.
std::vector<VariableRow> parse_pasted_rows(const std::string& text);

// The variable map that a table of rows saves as: names and values trimmed, rows with an empty name or value
// dropped, a repeated name keeping its first place and taking the later value.
nlohmann::ordered_json variables_from_rows(const std::vector<VariableRow>& rows);

} // namespace projects
