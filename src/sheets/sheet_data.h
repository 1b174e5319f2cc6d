#pragma once

// What a sheet holds and how one is written: shared by the file readers and writers and by read_sheet and
// write_sheet, which choose among them.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace sheets {

// What a cell holds beyond the text it shows; the projects layer decides what each means for an import.
enum class CellNote {
    none,
    long_number,           // a number of 16 or more digits: Excel has already lost its last digits
    formula_without_value, // a formula with no cached value; text is empty
    error_value,           // an Excel error value such as #N/A; text is the error's text
    unknown_date_format,   // a date in a format not understood; text is the ISO date (2026-03-01)
};

// One cell: the text as Excel shows it (UTF-8) and a note.
struct Cell {
    std::string text;
    CellNote note = CellNote::none;
};

// One sheet's cells, row by row; rows[0] is Excel's row 1 and rows[r][c] is column c (0 = "A"). Rows may differ in
// length; a missing cell reads as empty.
struct Sheet {
    std::string name;
    std::vector<std::vector<Cell>> rows;
};

// A whole file that cannot be read as a sheet; the message says why in our words.
class SheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Column letters as Excel shows them: 0 -> "A", 25 -> "Z", 26 -> "AA".
std::string column_name(std::size_t index);

// How a written sheet looks: the first row is a header row and frozen; columns from `text_columns_from` on are
// formatted as Text in an .xlsx. `sheet_name` names the sheet of an .xlsx.
struct WriteOptions {
    std::string sheet_name = "项目";
    std::size_t text_columns_from = 0;
    // True when the user chose to replace an existing file (a save dialog's overwrite question); otherwise an
    // existing file at the path is never replaced and the write fails.
    bool replace_existing = false;
};

} // namespace sheets
