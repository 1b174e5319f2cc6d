/*
 * Turns a table of strings into the bytes of a one-sheet .xlsx package, all in memory. xlsx_bytes
 * checks the size limits and builds the row XML in one pass, gathering column widths and the list
 * of distinct strings on the way, then writes the other parts around it and hands them to
 * zip_bytes, which packs them with libzip. The parts refer to each other by position or Id: a
 * cell's s counts into the cellXfs of styles_xml, its v into the shared strings, and r:id into the
 * workbook's relationships. A change to one side of such a link needs the same change on the
 * other.
 */
#include "sheets/xlsx_writer.h"

#include "common/unicode_text.h"

#include <unicode/uchar.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_map>

namespace sheets {
namespace {

// The last row and column (XFD) of an .xlsx sheet. Larger tables are refused before any XML is
// built, and kMaxColumns also closes the trailing range of Text columns.
constexpr std::size_t kMaxRows = 1048576;
constexpr std::size_t kMaxColumns = 16384;
constexpr std::size_t kMaxCellUnits = 32767; // UTF-16 code units Excel keeps in one cell
constexpr double kMinWidth = 8.43;             // Excel's default column width, in characters
// Caps a column's width: a line of 200 characters still gets a column 60 wide.
constexpr double kMaxWidth = 60;
// Cell styles of styles.xml below: plain, Text, bold (the header), bold Text.
constexpr int kTextStyle = 1, kHeaderStyle = 2, kHeaderTextStyle = 3;

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char kMainNamespace[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Bound to the prefix r in the worksheet and the workbook; the workbook's r:id attribute needs it.
const char kRelNamespace[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Escapes the double quote as well, so the result fits both element text and a double-quoted
// attribute such as the sheet name. Going byte by byte is correct for UTF-8, because the bytes of
// a multi-byte character are all 0x80 or above and match no case. Control characters pass through
// unchanged, so cell text must go through encode_excel_escapes first.
void append_escaped_xml(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out.push_back(c);
        }
    }
}

// Tests the seven characters from `at` for the form _xHHHH_, as in "_x000D_". The length check
// comes first and keeps the indexes after it in range.
bool is_escape_at(const std::string& text, std::size_t at) {
    if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
        return false;
    // The hex digits, of either case, stand at offsets 2 to 5; the end iterator at offset 6 is
    // exclusive. The cast matters because isxdigit is undefined for negative char values.
    return std::all_of(text.begin() + static_cast<long>(at) + 2, text.begin() + static_cast<long>(at) + 6,
                       [](char h) { return std::isxdigit(static_cast<unsigned char>(h)) != 0; });
}

// Display width of one line: East Asian wide and full-width characters count twice.
std::size_t display_width(std::string_view line) {
    std::size_t width = 0;
    text::for_each_code_point(line, [&](UChar32 c, std::string_view) {
        // A negative value is no code point, so it counts as neutral, one column, without asking
        // ICU. "ab中" gives 1 + 1 + 2 = 4.
        const int ea = c < 0 ? U_EA_NEUTRAL : u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
        width += (ea == U_EA_WIDE || ea == U_EA_FULLWIDTH) ? 2 : 1;
        return true;
    });
    return width;
}

// Measures each line between newlines and keeps the largest: "ab\n中文字" has lines of 2 and 6 and
// gives 6. Empty text gives 0.
std::size_t widest_line(const std::string& text) {
    std::size_t widest = 0, start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        // On the last line `end` is npos, so end - start is a huge count, which substr cuts to
        // what is left.
        widest = std::max(widest, display_width(std::string_view(text).substr(start, end - start)));
        if (end == std::string::npos)
            return widest;
        // After a trailing newline `start` equals the size, which substr accepts as an empty last
        // line of width 0.
        start = end + 1;
    }
}

// Counts as Excel's cell limit does: a code point above U+FFFF takes a surrogate pair, so "a"
// followed by U+1F600 is 3 units.
std::size_t utf16_units(const std::string& text) {
    std::size_t units = 0;
    text::for_each_code_point(text, [&](UChar32 c, std::string_view) {
        units += c > 0xFFFF ? 2 : 1;
        return true;
    });
    return units;
}

// Two decimals fit both bounds of the width: 8.43 gives "8.43" and 60 gives "60.00".
std::string width_text(double width) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", width);
    return buffer;
}

// Zips `entries` (name, content) in memory, each deflated.
std::string zip_bytes(const std::vector<std::pair<std::string, std::string>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    // An empty in-memory source that libzip grows as it writes.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        throw SheetError("生成 .xlsx 文件失败: 内存不足");
    // Owns one reference to the buffer and drops it on every way out, exceptions included.
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> source(buffer, &zip_source_free);
    // There are now two references: the archive takes over one when it opens, and `source` keeps
    // the other so that the finished bytes can still be read.
    zip_source_keep(buffer); // kept past zip_close, which writes into it
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        // Copied before zip_error_fini, because the message text belongs to the error object.
        const std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        zip_source_free(buffer); // the reference zip_open_from_source did not take
        throw SheetError("生成 .xlsx 文件失败: " + message);
    }
    zip_error_fini(&error);
    // Discards the archive when anything below throws. It is declared after `source`, so it is
    // destroyed before it.
    std::unique_ptr<zip_t, decltype(&zip_discard)> guard(archive, &zip_discard);
    for (const auto& [name, content] : entries) {
        // The last argument 0 means libzip neither copies nor frees the content; it reads it
        // during zip_close, so `entries` must stay alive and unchanged until then.
        zip_source_t* part = zip_source_buffer(archive, content.data(), content.size(), 0);
        const zip_int64_t index = part ? zip_file_add(archive, name.c_str(), part, ZIP_FL_ENC_UTF_8) : -1;
        // A successful zip_file_add hands `part` to the archive; after a failed one it still
        // belongs to this function and has to be freed here.
        if (index < 0) {
            if (part)
                zip_source_free(part);
            throw SheetError("生成 .xlsx 文件失败: 添加部件 " + name + ": " + zip_strerror(archive));
        }
        if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6) != 0)
            throw SheetError("生成 .xlsx 文件失败: 压缩部件 " + name + ": " + zip_strerror(archive));
    }
    // The compressing and writing happen here, so errors of any part can surface at this point. A
    // failed close leaves the archive open, and `guard` then discards it.
    if (zip_close(archive) != 0)
        throw SheetError(std::string("生成 .xlsx 文件失败: ") + zip_strerror(archive));
    // A successful zip_close has already freed the archive; discarding it again would be a double
    // free.
    guard.release();

    zip_stat_t st;
    zip_stat_init(&st);
    // The size counts only when its flag is set in st.valid, and the source must be opened before
    // it can be read.
    if (zip_source_stat(buffer, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0 || zip_source_open(buffer) != 0)
        throw SheetError("生成 .xlsx 文件失败: 无法读取压缩结果");
    std::string bytes(static_cast<std::size_t>(st.size), '\0');
    const zip_int64_t read = zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    // A read error returns -1, so this one comparison catches errors and short reads alike.
    if (read != static_cast<zip_int64_t>(bytes.size()))
        throw SheetError("生成 .xlsx 文件失败: 无法读取压缩结果");
    return bytes;
}

// The order of the xf entries in cellXfs defines the style numbers: entry 0 is plain, and 1 to 3
// are kTextStyle, kHeaderStyle and kHeaderTextStyle. Number format 49 is the built-in Text format
// and font 1 the bold one. Insert a new entry at the end, or renumber the constants, and keep each
// count attribute equal to its number of children.
std::string styles_xml() {
    const std::string font = "<sz val=\"11\"/><name val=\"等线\"/><family val=\"2\"/><charset val=\"134\"/>";
    return std::string(kDeclaration) + "<styleSheet xmlns=\"" + kMainNamespace + "\">" +
           "<fonts count=\"2\"><font>" + font + "</font><font><b/>" + font + "</font></fonts>" +
           "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
           "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
           "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
           "<cellXfs count=\"4\">"
           "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
           "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
           "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
           "<xf numFmtId=\"49\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\" "
           "applyFont=\"1\"/>"
           "</cellXfs>"
           "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
           "</styleSheet>";
}

} // namespace

std::string encode_excel_escapes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A carriage return is escaped because an XML parser turns a raw one into a newline. For a
        // literal "_x000D_" just the first underscore is replaced, giving "_x005F_x000D_", which
        // decodes to the original text.
        if ((c < 0x20 && c != '\t' && c != '\n') || (c == '_' && is_escape_at(text, i))) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "_x%04X_", c);
            out += buffer;
        } else if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xBE || static_cast<unsigned char>(text[i + 2]) == 0xBF)) {
            // The bytes EF BF BE and EF BF BF are U+FFFE and U+FFFF, which XML 1.0 does not allow.
            out += static_cast<unsigned char>(text[i + 2]) == 0xBE ? "_xFFFE_" : "_xFFFF_";
            // Skips two of the three bytes; the loop's own step skips the third.
            i += 2;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// Repairs the UTF-8 first, then replaces each refused character with an underscore: "a/b:c"
// becomes "a_b_c". A name with nothing left, such as "''", becomes "Sheet1".
std::string valid_sheet_name(const std::string& name) {
    std::string out;
    std::size_t count = 0;
    text::for_each_code_point(text::sanitize_utf8(name), [&](UChar32 c, std::string_view bytes) {
        // The limit counts code points, not bytes, so a multi-byte character is never cut in half.
        if (count == 31)
            return false;
        // The test for c < 0x80 must precede the cast: U+015B cut to one byte would be 0x5B, the
        // refused "[".
        if (c < 0x20 || (c < 0x80 && std::string_view("[]:*?/\\").find(static_cast<char>(c)) != std::string_view::npos))
            out.push_back('_');
        else
            out.append(bytes);
        ++count;
        return true;
    });
    // Excel refuses a name that begins or ends with an apostrophe.
    while (!out.empty() && out.front() == '\'')
        out.erase(out.begin());
    // Trimming comes after the cut to 31, so an apostrophe that the cut leaves at the end goes
    // too.
    while (!out.empty() && out.back() == '\'')
        out.pop_back();
    return out.empty() ? "Sheet1" : out;
}

std::string xlsx_bytes(const std::vector<std::vector<std::string>>& rows, const WriteOptions& options) {
    if (rows.size() > kMaxRows)
        throw SheetError("行数 " + std::to_string(rows.size()) + " 超过 .xlsx 文件的上限 " +
                         std::to_string(kMaxRows) + " 行");
    // Rows may differ in length; the longest one sets the number of columns.
    std::size_t columns = 0;
    for (const auto& row : rows)
        columns = std::max(columns, row.size());
    if (columns > kMaxColumns)
        throw SheetError("列数 " + std::to_string(columns) + " 超过 .xlsx 文件的上限 " +
                         std::to_string(kMaxColumns) + " 列");

    std::vector<std::size_t> widths(columns, 0);
    // Maps each distinct value to its shared string index, while `strings` lists pointers to the
    // keys in order of first use. The pointers survive rehashing because the map's nodes do not
    // move; no entry may be erased while they are in use.
    std::unordered_map<std::string, std::size_t> string_index;
    std::vector<const std::string*> strings;
    std::size_t references = 0;
    std::string data;
    data.reserve(rows.size() * 64);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string row_number = std::to_string(r + 1);
        data += "<row r=\"" + row_number + "\">";
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const std::string& value = rows[r][c];
            // An empty value gets no cell element and takes its look from the column's style.
            if (value.empty())
                continue;
            if (utf16_units(value) > kMaxCellUnits)
                throw SheetError("第" + row_number + "行 " + column_name(c) + "列的文本超过 Excel 单元格的上限 " +
                                 std::to_string(kMaxCellUnits) + " 个字符");
            widths[c] = std::max(widths[c], widest_line(value));
            // The offered index is the size before insertion, and a repeated value keeps its first
            // one. The cells "a", "b", "a" get 0, 1, 0, with 3 references to 2 strings.
            const auto [at, added] = string_index.emplace(value, strings.size());
            if (added)
                strings.push_back(&at->first);
            ++references;
            const bool text_column = c >= options.text_columns_from;
            // Row 0 is the header. With text_columns_from = 5, A1 gets style 2, F1 style 3, A2
            // style 0 and F2 style 1.
            const int style = r == 0 ? (text_column ? kHeaderTextStyle : kHeaderStyle) : (text_column ? kTextStyle : 0);
            data += "<c r=\"" + column_name(c) + row_number + "\" t=\"s\"";
            if (style != 0)
                data += " s=\"" + std::to_string(style) + "\"";
            data += "><v>" + std::to_string(at->second) + "</v></c>";
        }
        data += "</row>";
    }

    // The schema fixes the order of the worksheet's children and puts cols before sheetData. The
    // widths are known only after every cell has been seen, which is why the rows were built into
    // `data` first.
    std::string sheet = std::string(kDeclaration) + "<worksheet xmlns=\"" + kMainNamespace + "\" xmlns:r=\"" +
                        kRelNamespace + "\">";
    // Without columns there is no last column to name, and columns - 1 would wrap around. Ten rows
    // of three columns give "A1:C10".
    if (columns > 0)
        sheet += "<dimension ref=\"A1:" + column_name(columns - 1) + std::to_string(std::max<std::size_t>(rows.size(), 1)) +
                 "\"/>";
    sheet += "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">"
             "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
             "<selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/></sheetView></sheetViews>"
             "<sheetFormatPr defaultRowHeight=\"15\"/>";
    std::string cols;
    for (std::size_t c = 0; c < columns; ++c) {
        // Two characters of padding, then the bounds: a widest line of 4 gives 8.43, 20 gives
        // 22.00 and 100 gives 60.00.
        const double width = std::clamp(static_cast<double>(widths[c]) + 2, kMinWidth, kMaxWidth);
        const std::string n = std::to_string(c + 1);
        cols += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"" + width_text(width) + "\"";
        if (c >= options.text_columns_from)
            cols += " style=\"" + std::to_string(kTextStyle) + "\"";
        cols += " customWidth=\"1\"/>";
    }
    // Columns past the last one are Text too, so that values typed there later stay as typed.
    const std::size_t rest = std::max(columns, options.text_columns_from);
    // `rest` is zero-based and min is one-based. With 3 columns and text from 5, the range is 6 to
    // 16384, and columns 4 and 5 keep the default; with 8 columns it starts at 9. No range is
    // written when nothing is left, as min would exceed max.
    if (rest < kMaxColumns)
        cols += "<col min=\"" + std::to_string(rest + 1) + "\" max=\"" + std::to_string(kMaxColumns) +
                "\" width=\"" + width_text(kMinWidth) + "\" style=\"" + std::to_string(kTextStyle) + "\"/>";
    sheet += "<cols>" + cols + "</cols><sheetData>";
    sheet += data;
    // Releases the row text now that `sheet` holds a copy; clear() would be free to keep the
    // memory.
    std::string().swap(data);
    sheet += "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
             "footer=\"0.3\"/></worksheet>";

    std::string shared = std::string(kDeclaration) + "<sst xmlns=\"" + kMainNamespace + "\" count=\"" +
                         std::to_string(references) + "\" uniqueCount=\"" + std::to_string(strings.size()) + "\">";
    // Must follow the order of `strings`, since the cells already carry these positions as
    // numbers.
    for (const std::string* s : strings) {
        // Broken UTF-8 would make the whole part unreadable as XML, so it is repaired first; the
        // Excel escapes come next and the XML entities last.
        const std::string encoded = encode_excel_escapes(text::is_valid_utf8(*s) ? *s : text::sanitize_utf8(*s));
        // Without xml:space="preserve" a reader may trim blanks at the ends of the text.
        const bool keep_space = encoded.find_first_of(" \t\n") != std::string::npos;
        shared += keep_space ? "<si><t xml:space=\"preserve\">" : "<si><t>";
        append_escaped_xml(shared, encoded);
        shared += "</t></si>";
    }
    shared += "</sst>";

    std::string sheet_name;
    // The name is cleaned before it is escaped, so that entities do not count towards the 31
    // characters: "A&B" becomes "A&amp;B" here but is three characters long.
    append_escaped_xml(sheet_name, valid_sheet_name(options.sheet_name));
    const std::string workbook = std::string(kDeclaration) + "<workbook xmlns=\"" + kMainNamespace +
                                 "\" xmlns:r=\"" + kRelNamespace + "\"><bookViews><workbookView/></bookViews>" +
                                 "<sheets><sheet name=\"" + sheet_name +
                                 "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const std::string package_rel = "http://schemas.openxmlformats.org/package/2006/relationships";
    // Targets are relative to the folder of the part that owns the relationships, here xl/. rId1
    // must stay the worksheet, as the workbook's sheet element refers to it.
    const std::string workbook_rels =
        std::string(kDeclaration) + "<Relationships xmlns=\"" + package_rel + "\">" +
        "<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>" +
        "<Relationship Id=\"rId2\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/>" +
        "<Relationship Id=\"rId3\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>" +
        "</Relationships>";
    const std::string root_rels = std::string(kDeclaration) + "<Relationships xmlns=\"" + package_rel + "\">" +
                                  "<Relationship Id=\"rId1\" Type=\"" + rel +
                                  "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    const std::string ct = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    // Part names here begin with a slash, while the zip entry names do not. A new part needs an
    // entry here, a relationship and a zip entry.
    const std::string content_types =
        std::string(kDeclaration) +
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" + ct + "sheet.main+xml\"/>" +
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + ct + "worksheet+xml\"/>" +
        "<Override PartName=\"/xl/styles.xml\" ContentType=\"" + ct + "styles+xml\"/>" +
        "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" + ct + "sharedStrings+xml\"/>" + "</Types>";

    // The temporary list lives until zip_bytes returns, which keeps the contents in place for
    // libzip.
    return zip_bytes({{"[Content_Types].xml", content_types},
                      {"_rels/.rels", root_rels},
                      {"xl/workbook.xml", workbook},
                      {"xl/_rels/workbook.xml.rels", workbook_rels},
                      {"xl/styles.xml", styles_xml()},
                      {"xl/sharedStrings.xml", shared},
                      {"xl/worksheets/sheet1.xml", sheet}});
}

} // namespace sheets
