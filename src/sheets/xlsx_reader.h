#pragma once

#include "sheets/sheet_data.h"

#include <filesystem>
#include <string>
#include <vector>

namespace sheets {

// Reads the worksheet named `sheet_name` (the first visible one when empty) of the .xlsx file held in `bytes`;
// `file` names it in messages. Throws SheetError.
Sheet read_xlsx(const std::filesystem::path& file, std::string bytes, const std::string& sheet_name);

// The worksheet names of the .xlsx file held in `bytes`, in workbook order. Throws SheetError.
std::vector<std::string> xlsx_sheet_names(const std::filesystem::path& file, std::string bytes);

// Text with Excel's _xHHHH_ escapes (characters XML cannot hold) decoded; "_x005F_" is a literal underscore.
std::string decode_excel_escapes(std::string text);

} // namespace sheets
