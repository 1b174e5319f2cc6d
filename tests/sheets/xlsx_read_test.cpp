/*
 * Reads workbooks from openpyxl, from LibreOffice and from hand-written XML, and checks the text
 * and note of cells against tables of expected values. expect_cells() does the comparing for the
 * reading tests, and kOpenpyxlCells serves twice: for the file as openpyxl wrote it and again
 * after LibreOffice saved it anew. The hand-made workbook covers forms that need exact XML, such
 * as absent references and style-only cells. The last test goes the other way: it damages a good
 * package one part at a time, or writes raw bytes, and expects a SheetError with a given message.
 */
#include "sheets/sheet.h"

#include "docx/docx_fixture.h"
#include "sheet_fixture.h"
#include "support/libreoffice.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using sheet_fixture::cell_at;
using sheet_fixture::texts;
using sheets::CellNote;
using testing_support::TempDir;

// One cell to check. The note defaults to none, so a row that names no note also demands that the
// reader raised none.
struct Expected {
    const char* label;
    const char* cell;
    std::string text;
    CellNote note = CellNote::none;
};

// Failures do not stop the loop, and the trace names the label and reference, so one run shows
// each cell that differs.
void expect_cells(const sheets::Sheet& sheet, const std::vector<Expected>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " (" + c.cell + ")");
        // A cell the sheet does not have comes back empty, so an expected "" does not tell an
        // absent cell from an empty one. The tests check row and column counts separately for
        // that.
        const sheets::Cell cell = cell_at(sheet, c.cell);
        EXPECT_EQ(cell.text, c.text);
        EXPECT_EQ(cell.note, c.note);
    }
}

// The column-B value of each row of cells.xlsx; see make_workbooks.py for how each was written.
const std::vector<Expected> kOpenpyxlCells = {
    {"shared string", "B1", "项目名称"},
    {"leading zeros stay text", "B2", "00123"},
    {"general integer", "B3", "42"},
    {"general float sum", "B4", "0.3"},
    {"general no trailing .0", "B5", "3"},
    {"format 0", "B6", "3"},
    {"format 0.00", "B7", "2.68"},
    {"format #,##0", "B8", "1,234,567"},
    {"format #,##0.00", "B9", "-1,234,567.89"},
    {"format 0%", "B10", "26%"},
    {"format 0.00%", "B11", "12.35%"},
    {"18 digits", "B12", "123456789012346000", CellNote::long_number},
    {"date iso", "B13", "2026-03-01"},
    {"date built-in 14", "B14", "2026/3/1"},
    {"date chinese", "B15", "2026年3月1日"},
    {"date and time", "B16", "2026/03/01 14:05:09"},
    {"time", "B17", "8:30"},
    {"date unknown format", "B18", "2026-03-01", CellNote::unknown_date_format},
    {"boolean", "B19", "TRUE"},
    {"error value", "B20", "#N/A", CellNote::error_value},
    {"formula without value", "B21", "", CellNote::formula_without_value},
    {"a gap before a later column", "C2", ""},
    {"after the gap", "D2", "间隔之后"},
    {"label column", "A1", "shared string"},
};

TEST(XlsxRead, WorkbooksWrittenByOpenpyxlReadAsExcelShowsThem) {
    if (!sheet_fixture::have_openpyxl())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    TempDir dir;
    ASSERT_TRUE(sheet_fixture::make_workbooks(dir.path())) << testing_support::read_text(dir / "python.log");

    const sheets::Sheet first = sheets::read_sheet(dir / "cells.xlsx");
    EXPECT_EQ(first.name, "数据");
    // Numbers must appear as their format shows them, not as stored. The 18-digit number keeps 15
    // significant digits followed by zeros and is marked long_number, and a date in an unknown
    // format falls back to the ISO form with a note.
    expect_cells(first, kOpenpyxlCells);
    EXPECT_EQ(first.rows.size(), 21u);

    const sheets::Sheet second = sheets::read_sheet(dir / "cells.xlsx", "第二页");
    // Compares the whole grid, so a stray extra row or cell in the second sheet would fail too.
    EXPECT_EQ(texts(second), (std::vector<std::vector<std::string>>{{"第二页的值"}}));
    EXPECT_EQ(sheets::sheet_names(dir / "cells.xlsx"), (std::vector<std::string>{"数据", "第二页"}));

    // Day numbers in a 1904 workbook are 1462 lower than in a 1900 one. 2026-03-01 is 44620 there,
    // and read with the 1900 base it would come out as 2022-02-28.
    const sheets::Sheet mac = sheets::read_sheet(dir / "date1904.xlsx");
    expect_cells(mac, {{"1904 workbook, Chinese date", "A1", "2026年3月1日"},
                       {"1904 workbook, iso date", "A2", "2026-03-01"}});
}

TEST(XlsxRead, FormulasComputedByLibreOfficeGiveTheirCachedValues) {
    // Both programs are needed: openpyxl stores formulas without computing them, and LibreOffice
    // fills in the results when it converts the file.
    if (!sheet_fixture::have_openpyxl() || !testing_support::have_tool("soffice"))
        GTEST_SKIP() << "python3-openpyxl or LibreOffice is not installed";
    TempDir dir;
    ASSERT_TRUE(sheet_fixture::make_workbooks(dir.path())) << testing_support::read_text(dir / "python.log");
    fs::create_directory(dir / "out");
    ASSERT_TRUE(testing_support::libreoffice_convert({dir / "formulas.xlsx", dir / "cells.xlsx"},
                                                     "xlsx:\"Calc MS Excel 2007 XML\"", dir / "out", dir.path()))
        << testing_support::read_text(dir / "soffice.log");

    const sheets::Sheet computed = sheets::read_sheet(dir / "out" / "formulas.xlsx");
    expect_cells(computed, {{"number", "A1", "2"},
                            {"sum", "A3", "5"},
                            {"text result", "A4", "2年"},
                            {"error result", "A5", "#DIV/0!", CellNote::error_value},
                            {"date result in a Chinese format", "A6", "2026年3月1日"},
                            {"fifteen significant digits", "A7", "0.666666666666667"}});

    // The same cells after LibreOffice wrote them anew (its own styles, its own shared strings).
    std::vector<Expected> resaved;
    // The formula without a value is left out because LibreOffice computes it while converting, so
    // the note would no longer apply.
    for (const auto& c : kOpenpyxlCells)
        if (c.note != CellNote::formula_without_value)
            resaved.push_back(c);
    // LibreOffice stores the built-in short date as a code of its own, "m/d/yyyy", which Excel shows as written.
    for (auto& c : resaved)
        if (std::string(c.cell) == "B14")
            c.text = "3/1/2026";
    expect_cells(sheets::read_sheet(dir / "out" / "cells.xlsx"), resaved);
}

TEST(XlsxRead, PartsAreFoundThroughRelationshipsAndEveryCellKindIsRead) {
    sheet_fixture::Workbook book;
    // Cells refer to these by position from 0. In the last one, _x000D_ and _x000A_ give CR and
    // LF, and _x005F_ gives an underscore, after which "x0041_" must stay as it is and not be
    // decoded a second time into "A". _xD83D_ and _xDE00_ are two halves of one character and must
    // be joined into a single emoji. The phonetic text in the third string is no part of the
    // cell's text.
    book.shared_strings =
        "<si><t>共享</t></si>"
        "<si><r><rPr><b/></rPr><t>富</t></r><r><t xml:space=\"preserve\"> 文本</t></r></si>"
        "<si><t>東京</t><rPh sb=\"0\" eb=\"2\"><t>トウキョウ</t></rPh><phoneticPr fontId=\"1\"/></si>"
        "<si><t>a_x000D__x000A_b_x005F_x0041_c_xD83D__xDE00_</t></si>";
    // A cell's s attribute is a position in cellXfs: 1 leads to the custom Chinese date code 164,
    // and 2 to the built-in format 31, which has no numFmt entry and must be known to the reader.
    book.styles = "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
                  "</numFmts><cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"31\"/>"
                  "</cellXfs>";
    // Positions are partly left out on purpose. The cell after B4 has no reference and so becomes
    // C4. The row after row 4 has no number and so becomes row 5, with its two cells at A5 and B5.
    // Rows 3, 6 and 8 are absent, and XFD9 is the last possible column with only a style.
    book.sheets = {
        {"隐藏", "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>hidden</t></is></c></row>", "hidden"},
        {"项目",
         "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>1</v></c></row>"
         "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\" t=\"s\"><v>3</v></c></row>"
         "<row r=\"4\"><c r=\"B4\" t=\"inlineStr\"><is><r><t>内</t></r><r><t>联</t></r></is></c>"
         "<c t=\"inlineStr\"><is><t>no reference</t></is></c></row>"
         "<row><c t=\"n\" s=\"1\"><v>46082</v></c><c s=\"2\"><v>46082</v></c></row>"
         "<row r=\"7\"><c r=\"A7\" t=\"str\"><f>A1&amp;\"x\"</f><v>共享x</v></c>"
         "<c r=\"B7\"><f>1+1</f><v>2</v></c><c r=\"C7\"><f>1+1</f></c>"
         "<c r=\"D7\" t=\"e\"><f>NA()</f><v>#N/A</v></c><c r=\"E7\" t=\"b\"><v>0</v></c>"
         "<c r=\"F7\" s=\"1\"/><c r=\"G7\" t=\"str\"><f>\"\"</f><v></v></c>"
         "<c r=\"H7\" t=\"d\" s=\"1\"><v>2026-03-01T00:00:00</v></c><c r=\"I7\" t=\"e\"><f>X()</f></c></row>"
         "<row r=\"9\"><c r=\"XFD9\" s=\"1\"/></row>",
         ""},
        {"第三", "<row r=\"2\"><c r=\"B2\"><v>1E+16</v></c></row>", ""},
    };
    TempDir dir;
    sheet_fixture::write_workbook(dir / "hand.xlsx", book);

    const sheets::Sheet sheet = sheets::read_sheet(dir / "hand.xlsx");
    EXPECT_EQ(sheet.name, "项目") << "the hidden first sheet is passed over";
    // C7 and G7 differ in one point: C7 has no <v> and gets the note, while G7 has an empty <v>,
    // which is a computed empty text and gets none. I7 is declared an error but has no value
    // either, so it counts as not computed.
    expect_cells(sheet, {{"shared string", "A1", "共享"},
                         {"rich text runs joined", "C1", "富 文本"},
                         {"phonetic run skipped", "A2", "東京"},
                         {"escapes decoded", "B2", "a\r\nb_x0041_c😀"},
                         {"empty row in a gap", "A3", ""},
                         {"inline rich string", "B4", "内联"},
                         {"cell without a reference follows the one before", "C4", "no reference"},
                         {"row without a number follows the one before", "A5", "2026年3月1日"},
                         {"built-in 31", "B5", "2026年3月1日"},
                         {"string formula with a cached value", "A7", "共享x"},
                         {"number formula with a cached value", "B7", "2"},
                         {"formula without a cached value", "C7", "", CellNote::formula_without_value},
                         {"error value", "D7", "#N/A", CellNote::error_value},
                         {"FALSE", "E7", "FALSE"},
                         {"style only", "F7", ""},
                         {"formula with an empty text result", "G7", ""},
                         {"date cell in ISO form", "H7", "2026年3月1日"},
                         {"error formula without a cached value", "I7", "", CellNote::formula_without_value}});
    // Row 7 is the last with content. If XFD9 counted, there would be 9 rows and one of them would
    // be 16384 cells wide.
    EXPECT_EQ(sheet.rows.size(), 7u) << "cells that only carry a style make no rows";
    // Columns A to I. I7 has no text but still counts, because its formula gives it a note.
    EXPECT_EQ(sheet.rows[6].size(), 9u) << "nor columns";
    // Row 3 is not in the XML, yet it takes its place as an empty row, so that index n always
    // holds row n + 1.
    EXPECT_TRUE(sheet.rows[2].empty());

    // The exponent is written out in full: 1E+16 becomes a 1 and sixteen zeros, and such a length
    // is marked long_number.
    expect_cells(sheets::read_sheet(dir / "hand.xlsx", "第三"),
                 {{"seventeen digits", "B2", "10000000000000000", CellNote::long_number}});
    // A hidden sheet is skipped only as the default. It can be read by name, and sheet_names()
    // lists it in workbook order.
    EXPECT_EQ(texts(sheets::read_sheet(dir / "hand.xlsx", "隐藏")),
              (std::vector<std::vector<std::string>>{{"hidden"}}));
    EXPECT_EQ(sheets::sheet_names(dir / "hand.xlsx"), (std::vector<std::string>{"隐藏", "项目", "第三"}));

    book.date1904 = true;
    sheet_fixture::write_workbook(dir / "mac.xlsx", book);
    // With the 1904 flag the same number 46082 lies 1462 days later: 2026-03-01 becomes
    // 2030-03-02. H7 stores a written date and no day number, so the flag must not touch it.
    expect_cells(sheets::read_sheet(dir / "mac.xlsx"), {{"1904 flag moves the dates", "A5", "2030年3月2日"},
                                                        {"ISO date cells stay", "H7", "2026年3月1日"}});
}

TEST(XlsxRead, DamagedAndForeignFilesGiveAClearMessage) {
    TempDir dir;
    sheet_fixture::Workbook good;
    good.sheets = {{"S", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", ""}};
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    // Takes the package apart into names and unpacked contents, so that a case can drop or change
    // one part and leave the others as they were.
    auto entries_of = [&](const sheet_fixture::Workbook& book) {
        sheet_fixture::write_workbook(dir / "tmp.zip", book);
        std::vector<fixture::Entry> entries;
        for (const auto& raw : fixture::read_raw(dir / "tmp.zip"))
            entries.push_back({raw.name, fixture::read_entry(dir / "tmp.zip", raw.name)});
        return entries;
    };
    // The name must be one that write_workbook() uses. With any other, nothing is removed and the
    // case would read a good workbook.
    auto without = [&](const std::string& name) {
        auto entries = entries_of(good);
        entries.erase(std::remove_if(entries.begin(), entries.end(), [&](auto& e) { return e.name == name; }),
                      entries.end());
        return entries;
    };
    // Changes the content only and keeps the part in the package, so relationships still lead to
    // it and the reader gets as far as parsing it. An unknown name changes nothing.
    auto replaced = [&](const std::string& name, const std::string& content) {
        auto entries = entries_of(good);
        for (auto& e : entries)
            if (e.name == name)
                e.content = content;
        return entries;
    };
    struct Case {
        const char* label;
        // The ending matters: old.xls is refused for its name although its content is plain text,
        // while a.csv and a.xlsx with old binary content are recognised by their first bytes.
        const char* file;
        std::vector<fixture::Entry> entries; // written as a zip unless `bytes` is given
        std::string bytes;
        // Searched for within the error text, so it may be just the part that identifies the case.
        const char* message;
        // Empty reads the default sheet. Only the case of the missing sheet name sets it.
        std::string sheet = "";
    } cases[] = {
        {"not a zip", "a.xlsx", {}, "plain text, not a workbook", "不是有效的 .xlsx 文件: 无法作为 zip 压缩包打开"},
        {"cut-off zip", "a.xlsx", {}, "PK\x03\x04garbage", "不是有效的 .xlsx 文件: 无法作为 zip 压缩包打开"},
        {"zip without package relationships", "a.xlsx", {{"x.txt", "x"}}, "",
         "不是有效的 .xlsx 文件: 缺少包关系部件 _rels/.rels"},
        {"zip without the workbook", "a.xlsx", without("xl/book.xml"), "", "不是有效的 .xlsx 文件: 缺少部件 xl/book.xml"},
        {"a word-processing document renamed", "a.xlsx", fixture::word_package(fixture::paragraph("x")), "",
         "不是有效的 .xlsx 文件: 主部件 word/document.xml 不是 Excel 工作簿"},
        {"malformed sheet XML", "a.xlsx", replaced("xl/tables/s1.xml", declaration + "<worksheet><sheetData>"), "",
         "不是有效的 .xlsx 文件: 解析部件 xl/tables/s1.xml 失败: XML 格式错误"},
        {"malformed workbook XML", "a.xlsx", replaced("xl/book.xml", "<workbook"), "",
         "不是有效的 .xlsx 文件: 解析部件 xl/book.xml 失败"},
        {"bad cell reference", "a.xlsx",
         replaced("xl/tables/s1.xml", "<worksheet><sheetData><row><c r=\"1A\"><v>1</v></c></row></sheetData></worksheet>"),
         "", "不是有效的 .xlsx 文件: 工作表 S 中的单元格引用 1A 无效"},
        {"missing shared string", "a.xlsx",
         replaced("xl/tables/s1.xml", "<worksheet><sheetData><row><c r=\"B3\" t=\"s\"><v>9</v></c></row></sheetData></worksheet>"),
         "", "不是有效的 .xlsx 文件: 单元格 B3 引用的共享字符串不存在"},
        {"zip bomb", "a.xlsx", replaced("xl/tables/s1.xml", std::string(4'000'000, ' ')), "", "疑似压缩炸弹"},
        {"far corners claim too many cells", "a.xlsx",
         replaced("xl/tables/s1.xml",
                  [] {
                      std::string rows;
                      // Each row holds one cell in the last column, XFD. The XML is short, but as
                      // a full grid it would need 1300 x 16384 = 21,299,200 cells, so the limit
                      // has to go by the extent and not by the number of cells stored.
                      for (int r = 1; r <= 1300; ++r)
                          rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"XFD" + std::to_string(r) +
                                  "\"><v>1</v></c></row>";
                      return "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
                  }()),
         "", "过大"},
        {"no sheet of that name", "a.xlsx", entries_of(good), "", "工作簿中没有名为“缺”的工作表（现有工作表: S）", "缺"},
        {".xls by its name", "old.xls", {}, "anything", ".xls 为旧格式，请在 Excel/WPS 中另存为 .xlsx 或 CSV 后再导入"},
        {"old binary workbook named .xlsx", "a.xlsx", {}, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "rest",
         ".xls 为旧格式，请在 Excel/WPS 中另存为 .xlsx 或 CSV 后再导入"},
        {"old binary workbook named .csv", "a.csv", {}, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "rest",
         ".xls 为旧格式"},
        {"password-protected workbook", "a.xlsx", {},
         std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32),
         "文件已设置打开密码"},
        {"another kind of file", "a.ods", {}, "x", "不支持的文件类型 .ods"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path file = dir / c.file;
        // Cases share file names, so the file of the case before is removed first.
        fs::remove(file);
        // Empty bytes mean a zip made from the entries, so a case that gives bytes leaves its
        // entries empty.
        if (c.bytes.empty())
            fixture::write_zip(file, c.entries);
        else
            testing_support::write_text(file, c.bytes);
        // Only SheetError is caught. An exception of another type leaves the test body and fails
        // it, so library errors must not reach the caller as they are.
        try {
            sheets::read_sheet(file, c.sheet);
            ADD_FAILURE() << "read";
        } catch (const sheets::SheetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }

    // Stands apart from the table because the loop creates a file for each case, and here there
    // must be none.
    try {
        sheets::read_sheet(dir / "absent.xlsx");
        ADD_FAILURE() << "read";
    } catch (const sheets::SheetError& e) {
        EXPECT_NE(std::string(e.what()).find("读取文件"), std::string::npos) << e.what();
    }
}

} // namespace
