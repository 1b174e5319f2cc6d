#pragma once

// Workbooks and text files for the sheet tests, made in the tests: packages from parts written here, workbooks by
// openpyxl (make_workbooks.py) and by LibreOffice.

#include "sheets/sheet.h"

#include <filesystem>
#include <string>
#include <vector>

namespace sheet_fixture {

// The texts of a sheet's cells, row by row.
std::vector<std::vector<std::string>> texts(const sheets::Sheet& sheet);

// The cell at an A1 reference ("B3"); an empty cell when the sheet has none there.
sheets::Cell cell_at(const sheets::Sheet& sheet, const std::string& reference);

// Parts of a hand-made workbook: one or more sheets, shared strings and styles (empty: the part is left out).
struct WorksheetPart {
    std::string name;
    std::string sheet_data; // the inner XML of <sheetData>
    std::string state;      // "" or "hidden"
};
struct Workbook {
    std::vector<WorksheetPart> sheets;
    std::string shared_strings; // inner XML of <sst>
    std::string styles;         // inner XML of <styleSheet>
    bool date1904 = false;
};
// Writes the workbook as an .xlsx package, its parts at names no program would guess (xl/book.xml,
// xl/tables/s1.xml...), found only by following the relationships.
void write_workbook(const std::filesystem::path& path, const Workbook& workbook);

// True when python3 with openpyxl is there to write workbooks.
bool have_openpyxl();
// Runs make_workbooks.py with `out` as its folder; false when it fails.
bool make_workbooks(const std::filesystem::path& out);

// `utf8` in the character set `charset` (iconv names: "GBK", "UTF-16LE"...).
std::string encode(const std::string& utf8, const char* charset);
// Whether the system can encode text in `charset` (Wine, for one, has no GB18030).
bool can_encode(const char* charset);

} // namespace sheet_fixture
