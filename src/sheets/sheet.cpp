/*
 * Picks a reader or writer by the file's ending and passes failures on as SheetError. Reading goes
 * from ending to bytes to parser: readable_bytes makes the refusals common to read_sheet and
 * sheet_names, then .xlsx bytes go to the workbook reader and the rest are decoded and split at a
 * comma or a tab. Writing builds the complete contents in memory before it publishes them, so the
 * target is not touched while rows are being formatted.
 */
#include "sheets/sheet.h"

#include "common/file_util.h"
#include "common/free_name.h"
#include "common/system_error_text.h"
#include "sheets/csv.h"
#include "sheets/xlsx_reader.h"
#include "sheets/xlsx_writer.h"

#include <algorithm>
#include <cstdint>

namespace fs = std::filesystem;

namespace sheets {
namespace {

// Files larger than this are not read: no project table comes near it, and reading it whole would cost as much.
constexpr std::uint64_t kMaxFileSize = 256ull * 1024 * 1024;

const char kOldFormat[] = ".xls 为旧格式，请在 Excel/WPS 中另存为 .xlsx 或 CSV 后再导入";

enum class Kind { xlsx, csv, tsv, xls, other };

// The ending with its dot and in lower case, or empty when there is none: "Plan.XLSX" gives
// ".xlsx". tolower is given an unsigned char because a negative char, as in a UTF-8 name, is
// outside its domain.
std::string lower_extension(const fs::path& file) {
    const std::string name = file.filename().string();
    const std::size_t dot = fileutil::extension_start(name);
    std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

Kind kind_of(const fs::path& file) {
    const std::string ext = lower_extension(file);
    if (ext == ".xlsx")
        return Kind::xlsx;
    if (ext == ".csv")
        return Kind::csv;
    if (ext == ".txt" || ext == ".tsv")
        return Kind::tsv;
    if (ext == ".xls")
        return Kind::xls;
    return Kind::other;
}

SheetError unsupported(const fs::path& file) {
    const std::string ext = lower_extension(file);
    return SheetError("不支持的文件类型" + (ext.empty() ? std::string() : " " + ext) +
                      ": 请使用 .xlsx、.csv、.txt 或 .tsv 文件");
}

// The whole file, refused when it is not a regular file or too large to be a sheet.
std::string read_bytes(const fs::path& file) {
    fileutil::EntryInfo entry;
    // Checked before opening: opening a named pipe would wait for a writer.
    if (const std::error_code err = fileutil::look_up(file, entry))
        throw SheetError(fileutil::step_failed("读取文件 " + file.string(), err));
    if (entry.kind == fileutil::EntryInfo::Kind::folder)
        throw SheetError("读取文件 " + file.string() + " 失败: 这是一个文件夹");
    if (entry.kind != fileutil::EntryInfo::Kind::regular)
        throw SheetError("读取文件 " + file.string() + " 失败: 不是普通文件");
    if (static_cast<std::uint64_t>(entry.size) > kMaxFileSize)
        throw SheetError("文件 " + file.string() + " 过大（" + std::to_string(entry.size / (1024 * 1024)) +
                         " MB），超过上限 " + std::to_string(kMaxFileSize / (1024 * 1024)) + " MB");
    try {
        return fileutil::read_file(file);
    } catch (const fileutil::FileError& e) {
        throw SheetError(e.what());
    }
}

// An OLE2 compound file: the old binary workbook, or an .xlsx that Excel encrypted with a password.
void refuse_compound_file(const std::string& bytes) {
    // A file shorter than eight bytes simply compares unequal and goes on to its parser.
    if (bytes.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") != 0)
        return;
    // Names inside a compound file are stored as UTF-16LE, so a zero byte follows each ASCII
    // letter: "En" is searched for as 45 00 6E 00.
    static const std::string encrypted = [] {
        std::string utf16;
        for (const char c : std::string("EncryptedPackage")) {
            utf16.push_back(c);
            utf16.push_back('\0');
        }
        return utf16;
    }();
    if (bytes.find(encrypted) != std::string::npos)
        throw SheetError("文件已设置打开密码（已加密），请在 Excel/WPS 中取消密码并另存后再导入");
    throw SheetError(kOldFormat);
}

// The bytes of `file`, after the refusals every reading shares: the old binary format, a kind no reader takes, a
// compound file (encrypted or old).
std::string readable_bytes(const fs::path& file, Kind kind) {
    // The ending is judged before the read, so a refused type costs no I/O. The signature check
    // after it covers every accepted ending: an old workbook renamed to .csv is refused instead of
    // being parsed as text.
    if (kind == Kind::xls)
        throw SheetError(kOldFormat);
    if (kind == Kind::other)
        throw unsupported(file);
    std::string bytes = read_bytes(file);
    refuse_compound_file(bytes);
    return bytes;
}

Sheet read_delimited(const fs::path& file, const std::string& bytes, char delimiter) {
    Sheet sheet;
    sheet.name = file.stem().string();
    for (auto& row : parse_delimited(decode_text_file(bytes), delimiter)) {
        std::vector<Cell> cells;
        cells.reserve(row.size());
        // Delimited text carries no cell types, so the note is none even for a 20-digit number,
        // whose digits are all still there.
        for (auto& text : row)
            cells.push_back({std::move(text), CellNote::none});
        sheet.rows.push_back(std::move(cells));
    }
    return sheet;
}

} // namespace

Sheet read_sheet(const fs::path& file, const std::string& sheet_name) {
    const Kind kind = kind_of(file);
    std::string bytes = readable_bytes(file, kind);
    if (kind == Kind::xlsx)
        return read_xlsx(file, std::move(bytes), sheet_name);
    return read_delimited(file, bytes, kind == Kind::csv ? ',' : '\t');
}

// A delimited file is read here too, although its name alone gives the answer, so that an
// unreadable one fails now and not first in read_sheet.
std::vector<std::string> sheet_names(const fs::path& file) {
    const Kind kind = kind_of(file);
    std::string bytes = readable_bytes(file, kind);
    if (kind == Kind::xlsx)
        return xlsx_sheet_names(file, std::move(bytes));
    return {file.stem().string()};
}

void write_sheet(const fs::path& file, const std::vector<std::vector<std::string>>& rows,
                 const WriteOptions& options) {
    const Kind kind = kind_of(file);
    // Narrower than reading: .txt and .tsv can be read but not written.
    if (kind != Kind::xlsx && kind != Kind::csv) {
        const std::string ext = lower_extension(file);
        throw SheetError("不支持保存为" + (ext.empty() ? std::string("无扩展名的文件") : " " + ext + " 文件") +
                         ": 请使用 .xlsx 或 .csv");
    }
    // Refuses early, before the rows are turned into bytes. The choice of write function below
    // applies the rule again, because a file can appear at the path in between.
    if (!options.replace_existing && fileutil::is_taken(file))
        throw SheetError("文件 " + file.string() + " 已存在，未覆盖");
    const std::string bytes = kind == Kind::xlsx ? xlsx_bytes(rows, options) : csv_text(rows);
    try {
        if (options.replace_existing)
            fileutil::write_file_atomically(file, bytes);
        else
            fileutil::write_new_file_atomically(file, bytes);
    } catch (const fileutil::FileError& e) {
        throw SheetError(e.what());
    }
}

} // namespace sheets
