#pragma once

#include "sheets/sheet_data.h"

#include <string>
#include <vector>

namespace sheets {

// The bytes of an .xlsx workbook of one sheet holding `rows` as text (shared strings): the header row bold and
// frozen, columns from `options.text_columns_from` on (to the sheet's last column) formatted as Text, each column
// as wide as its longest line. Throws SheetError for what Excel cannot hold (too many rows or columns, a cell longer
// than 32,767 characters).
std::string xlsx_bytes(const std::vector<std::vector<std::string>>& rows, const WriteOptions& options);

// `text` for a cell of SpreadsheetML: characters XML cannot hold, and a carriage return, as _xHHHH_, and text that
// reads as such an escape with its underscore escaped, so that a reader gets back exactly `text`.
std::string encode_excel_escapes(const std::string& text);

// A sheet name Excel accepts: at most 31 characters, none of []:*?/\, not empty.
std::string valid_sheet_name(const std::string& name);

} // namespace sheets
