// Stand-in for the spreadsheet layer until its .xlsx reader and writer land: UTF-8 CSV and tab-separated text only.
#include "sheets/sheet.h"

#include "common/file_util.h"

#include <system_error>

namespace sheets {

namespace fs = std::filesystem;

namespace {

// Lowers A to Z only, so the bytes of a non-ASCII ending pass through unchanged.
std::string ending(const fs::path& file) {
    std::string e = file.extension().string();
    for (char& c : e)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return e;
}

// Quotes a cell only when it holds a quote, a line break or the separator, and doubles the quotes
// inside: a"b becomes "a""b".
std::string quoted(const std::string& text, char separator) {
    if (text.find_first_of(std::string("\"\r\n") + separator) == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

} // namespace

// The letters act as digits from 1 to 26 with no zero, hence n - 1 in both places. For index 27, n
// = 28 gives 'B', then n = 1 gives 'A', so "AB".
std::string column_name(std::size_t index) {
    std::string name;
    for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    return name;
}

Sheet read_sheet(const fs::path& file, const std::string&) {
    const std::string e = ending(file);
    if (e == ".xls")
        throw SheetError(".xls 为旧格式，请在 Excel/WPS 中另存为 .xlsx 或 CSV 后再导入");
    if (e != ".csv" && e != ".txt" && e != ".tsv")
        throw SheetError("不支持的表格格式: " + file.filename().string());
    std::string bytes;
    try {
        bytes = fileutil::read_file(file);
    } catch (const std::exception& ex) {
        throw SheetError(ex.what());
    }
    // Left in place, the byte-order mark would become part of the first cell and keep a quote
    // right after it from opening a quoted cell.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    const char separator = e == ".csv" ? ',' : '\t';
    Sheet sheet;
    sheet.name = file.stem().string();
    std::vector<Cell> row;
    std::string cell;
    // `any` means that the current line has begun: a last line without a line break is still added
    // after the loop, while a break at the end of the file adds no empty row.
    bool in_quotes = false, any = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        any = true;
        if (in_quotes) {
            // Inside quotes a doubled quote stands for one, separators and line breaks are text,
            // and CRLF is kept as a bare LF.
            if (c == '"' && i + 1 < bytes.size() && bytes[i + 1] == '"')
                cell += '"', ++i;
            else if (c == '"')
                in_quotes = false;
            else if (!(c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
                cell += c;
        } else if (c == '"' && cell.empty()) {
            // A quote opens quoting only at the start of a cell; in 5" it is plain text.
            in_quotes = true;
        } else if (c == separator) {
            row.push_back({cell});
            cell.clear();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            row.push_back({cell});
            cell.clear();
            sheet.rows.push_back(std::move(row));
            // The move leaves `row` in an unspecified state; clear makes it empty for the next
            // line.
            row.clear();
            any = false;
        } else {
            cell += c;
        }
    }
    if (any) {
        row.push_back({cell});
        sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

void write_sheet(const fs::path& file, const std::vector<std::vector<std::string>>& rows, const WriteOptions& options) {
    const std::string e = ending(file);
    if (e != ".csv" && e != ".txt" && e != ".tsv")
        throw SheetError("不支持的表格格式: " + file.filename().string());
    std::error_code ec;
    if (!options.replace_existing && fs::exists(file, ec))
        throw SheetError("文件已存在: " + file.string());
    const char separator = e == ".csv" ? ',' : '\t';
    // The same byte-order mark that read_sheet strips; with it Excel takes the text as UTF-8.
    std::string text = "\xEF\xBB\xBF";
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c)
            text += (c ? std::string(1, separator) : std::string()) + quoted(row[c], separator);
        text += "\r\n";
    }
    try {
        fileutil::write_file_atomically(file, text);
    } catch (const std::exception& ex) {
        throw SheetError(ex.what());
    }
}

} // namespace sheets
