#pragma once

#include "sheets/sheet_data.h"

#include <filesystem>
#include <string>
#include <vector>

namespace sheets {

// Reads a sheet from `file`, chosen by its ending: .xlsx (the first visible worksheet, or the one named
// `sheet_name`), .csv (comma), .txt and .tsv (tab; a delimited file is one sheet named after the file and
// `sheet_name` is not used); .xls, and an old binary workbook under any name, is refused. Throws SheetError.
Sheet read_sheet(const std::filesystem::path& file, const std::string& sheet_name = {});

// The names of the sheets `file` holds that read_sheet can read, in workbook order; a delimited text file has one,
// named after the file. Throws SheetError.
std::vector<std::string> sheet_names(const std::filesystem::path& file);

// Writes `rows` (every cell as text) to `file` as .xlsx or .csv (UTF-8 with a byte-order mark, CRLF), chosen by its
// ending, through a temporary file that is published whole. Throws SheetError.
void write_sheet(const std::filesystem::path& file, const std::vector<std::vector<std::string>>& rows,
                 const WriteOptions& options = {});

} // namespace sheets
