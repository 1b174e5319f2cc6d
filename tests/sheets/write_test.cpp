/*
 * Writes small tables with sheets::write_sheet and checks the result by reading it back, by
 * looking at the raw bytes or package XML, and by having LibreOffice open it. Round trips share
 * kTable, a set of texts that are easily changed on the way, and compare through trimmed() so that
 * blank ends do not count. The last two tests turn to writes that are refused or fail: the
 * SheetError must carry the expected words and the folder must be as it was. Tables are written
 * into a fresh TempDir, so a look at the folder also shows leftover files.
 */
#include "sheets/sheet.h"

#include "docx/docx_fixture.h"
#include "sheet_fixture.h"
#include "support/libreoffice.h"
#include "support/temp_dir.h"

#include <pugixml.hpp>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using sheet_fixture::texts;
using testing_support::TempDir;
using Rows = std::vector<std::vector<std::string>>;

// Rows without the empty cells at their ends and without empty rows at the end: what a reader cannot tell apart.
Rows trimmed(Rows rows) {
    // Rows are shortened first, so that a row of blank cells becomes an empty row which the second
    // loop can drop: {{"a", ""}, {"", ""}} ends as {{"a"}}.
    for (auto& row : rows)
        while (!row.empty() && row.back().empty())
            row.pop_back();
    // Only the end is cut. The empty fifth row of kTable has a filled row after it and must
    // survive, or a reader that loses blank rows would pass.
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    return rows;
}

// Texts that a number, a formula or an escape would change: leading zeros, 18 digits, a leading
// "=", outer spaces, a lone CR and the last zero of 1.50. "_x0041_" has the form of an XLSX escape
// for "A", so it comes back literally only if the writer escapes its underscore.
const Rows kTable = {
    {"项目编号", "项目名称", "甲方", "身份证号", "备注"},
    {"0012", "滨江一期", "张三", "110101199003071234", "第一行\n第二行"},
    {"P-2", "He said \"hi\", then left", "", "=1+1", " 前后空格 "},
    {"P-3", "_x0041_ stays literal", "a\rb", "\t制表", "1.50"},
    {},
    {"P-5", "", "", "", "最后"},
};

TEST(WriteSheet, WhatIsWrittenReadsBackToTheSameTexts) {
    for (const char* file : {"表.xlsx", "表.csv"}) {
        SCOPED_TRACE(file);
        TempDir dir;
        sheets::WriteOptions options;
        options.text_columns_from = 2;
        sheets::write_sheet(dir / file, kTable, options);
        Rows expected = kTable;
        if (fs::path(file).extension() == ".csv")
            expected[3][2] = "a\nb"; // a line break in CSV is a line break: CR becomes LF as for any CSV
        const sheets::Sheet back = sheets::read_sheet(dir / file);
        EXPECT_EQ(trimmed(texts(back)), trimmed(expected));
        // Equal texts are not enough: a note would mean that the reader took a cell for something
        // other than plain text, such as a long number or a formula.
        for (const auto& row : back.rows)
            for (const auto& cell : row)
                EXPECT_EQ(cell.note, sheets::CellNote::none) << cell.text;
        EXPECT_EQ(fs::directory_iterator(dir.path())->path().filename(), file) << "no temporary file is left";
    }
}

TEST(WriteSheet, CsvIsUtf8WithAMarkAndCrlf) {
    TempDir dir;
    sheets::write_sheet(dir / "t.csv", {{"编号", "名称"}, {"001", "a,b"}, {"x\"y", "第一\n第二"}});
    // Only cells with a comma, a quote or a line break are quoted, and a quote inside is doubled.
    // Rows end in CRLF while the break within a cell stays a bare LF.
    EXPECT_EQ(testing_support::read_text(dir / "t.csv"),
              "\xEF\xBB\xBF编号,名称\r\n001,\"a,b\"\r\n\"x\"\"y\",\"第一\n第二\"\r\n");
}

TEST(WriteSheet, XlsxHasTextColumnsAFrozenHeaderAndReadableWidths) {
    TempDir dir;
    sheets::WriteOptions options;
    // Columns count from 0, so 1 leaves column A General and makes B and the columns after it
    // Text.
    options.text_columns_from = 1;
    options.sheet_name = "项目/2026";
    sheets::write_sheet(dir / "t.xlsx", {{"编号", "说明"}, {"1", "一二三四五六七八九十一二三四五"}, {"22", "abc"}},
                        options);

    pugi::xml_document sheet, styles, workbook;
    ASSERT_TRUE(sheet.load_string(fixture::read_entry(dir / "t.xlsx", "xl/worksheets/sheet1.xml").c_str()));
    ASSERT_TRUE(styles.load_string(fixture::read_entry(dir / "t.xlsx", "xl/styles.xml").c_str()));
    ASSERT_TRUE(workbook.load_string(fixture::read_entry(dir / "t.xlsx", "xl/workbook.xml").c_str()));
    // Follows a style index to its number format: the index is a position in cellXfs, and numFmtId
    // there is 0 for General and 49 for Text. A missing style attribute reads as 0 and so means
    // the first xf.
    auto xf_format = [&](int style) {
        return styles.select_nodes("/styleSheet/cellXfs/xf")[static_cast<std::size_t>(style)]
            .node()
            .attribute("numFmtId")
            .as_int();
    };

    // Without a pane, pugixml gives an empty node whose attributes read as "", so the checks below
    // fail without a crash.
    const pugi::xml_node pane = sheet.select_node("//sheetView/pane").node();
    EXPECT_STREQ(pane.attribute("state").value(), "frozen");
    EXPECT_STREQ(pane.attribute("ySplit").value(), "1");
    EXPECT_STREQ(pane.attribute("topLeftCell").value(), "A2");

    const auto cols = sheet.select_nodes("//cols/col");
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(xf_format(cols[0].node().attribute("style").as_int()), 0) << "a field column is General";
    EXPECT_EQ(xf_format(cols[1].node().attribute("style").as_int()), 49) << "a variable column is Text";
    EXPECT_STREQ(cols[2].node().attribute("min").value(), "3") << "columns added later are Text too";
    EXPECT_STREQ(cols[2].node().attribute("max").value(), "16384");
    EXPECT_EQ(xf_format(cols[2].node().attribute("style").as_int()), 49);
    EXPECT_DOUBLE_EQ(cols[0].node().attribute("width").as_double(), 8.43) << "short texts keep the default width";
    EXPECT_DOUBLE_EQ(cols[1].node().attribute("width").as_double(), 32) << "15 Chinese characters count 30";

    for (const auto& c : sheet.select_nodes("//c")) {
        SCOPED_TRACE(c.node().attribute("r").value());
        EXPECT_STREQ(c.node().attribute("t").value(), "s") << "every cell is a string";
        // The first letter is enough to tell the column because this table has only columns A and
        // B.
        const bool text_column = c.node().attribute("r").value()[0] == 'B';
        EXPECT_EQ(xf_format(c.node().attribute("s").as_int()), text_column ? 49 : 0);
    }
    // Excel does not allow "/" in a sheet name, so it is written as "_", and the reader must
    // report the changed name.
    EXPECT_STREQ(workbook.select_node("//sheet").node().attribute("name").value(), "项目_2026");
    EXPECT_EQ(sheets::read_sheet(dir / "t.xlsx").name, "项目_2026");
}

TEST(WriteSheet, LibreOfficeOpensTheWrittenWorkbook) {
    if (!testing_support::have_tool("soffice"))
        GTEST_SKIP() << "LibreOffice is not installed";
    TempDir dir;
    sheets::WriteOptions options;
    options.text_columns_from = 2;
    sheets::write_sheet(dir / "book.xlsx", kTable, options);
    fs::create_directory(dir / "out");
    // The filter name has spaces and parentheses and goes into a shell command as it stands, so it
    // carries its own double quotes.
    ASSERT_TRUE(testing_support::libreoffice_convert({dir / "book.xlsx"},
                                                     "csv:\"Text - txt - csv (StarCalc)\":44,34,76,1,,0,false,true",
                                                     dir / "out", dir.path()))
        << testing_support::read_text(dir / "soffice.log");
    Rows expected = kTable;
    expected[3][2] = "a\nb"; // LibreOffice writes the carriage return as a line break
    EXPECT_EQ(trimmed(texts(sheets::read_sheet(dir / "out" / "book.csv"))), trimmed(expected));
}

TEST(WriteSheet, AnExistingFileIsReplacedOnlyWhenTheUserChoseSo) {
    for (const char* file : {"t.xlsx", "t.csv"}) {
        SCOPED_TRACE(file);
        TempDir dir;
        testing_support::write_text(dir / file, "earlier");
        try {
            sheets::write_sheet(dir / file, {{"new"}});
            ADD_FAILURE() << "written";
        } catch (const sheets::SheetError& e) {
            EXPECT_NE(std::string(e.what()).find("已存在，未覆盖"), std::string::npos) << e.what();
        }
        // The refused write must not have emptied or changed the file. Its content is no workbook,
        // so the later read succeeds only if the file was replaced as a whole.
        EXPECT_EQ(testing_support::read_text(dir / file), "earlier");

        sheets::WriteOptions replace;
        replace.replace_existing = true;
        sheets::write_sheet(dir / file, {{"new"}}, replace);
        EXPECT_EQ(texts(sheets::read_sheet(dir / file)), (Rows{{"new"}}));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
}

TEST(WriteSheet, AFailedWriteLeavesNothingBehind) {
    TempDir dir;
    // A folder at the target name cannot be replaced by a file. With replace_existing set, the
    // write gets past the check for an existing name and fails only at the replacing step.
    fs::create_directory(dir / "folder.xlsx");
    sheets::WriteOptions replace;
    replace.replace_existing = true;
    struct Case {
        const char* label;
        fs::path file;
        Rows rows;
        sheets::WriteOptions options;
        const char* message;
    } cases[] = {
        {"folder that does not exist", dir / "absent" / "t.xlsx", {{"x"}}, {}, "写入文件"},
        {"a folder stands at the name", dir / "folder.xlsx", {{"x"}}, replace, "替换文件"},
        {"a cell longer than Excel holds", dir / "long.xlsx", {{"x", std::string(32768, 'a')}}, {},
         "第1行 B列的文本超过 Excel 单元格的上限 32767 个字符"},
        {"an ending that is no sheet", dir / "t.docx", {{"x"}}, {}, "不支持保存为 .docx 文件"},
    };
    // Taken after the folder is made and compared after each case, so neither a partial target nor
    // a temporary file may remain.
    const auto before = testing_support::snapshot(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            sheets::write_sheet(c.file, c.rows, c.options);
            ADD_FAILURE() << "written";
        } catch (const sheets::SheetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(testing_support::snapshot(dir.path()), before);
    }
}

} // namespace
