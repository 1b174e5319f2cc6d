/*
 * Checks that delimited text files are read into the same rows whatever their encoding, separator
 * or quoting, and that undecodable bytes are refused with a message naming the cause. Each case
 * writes its bytes to a file in a temporary directory and reads it back through read_sheet, the
 * entry point that takes only a path.
 */
#include "sheets/sheet.h"

#include "sheet_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using sheet_fixture::encode;
using sheet_fixture::texts;
using testing_support::TempDir;
using Rows = std::vector<std::vector<std::string>>;

// The UTF-8 byte order mark, which must be recognised and must not end up in the first cell.
const std::string kBom = "\xEF\xBB\xBF";

TEST(DelimitedText, ReadsEveryEncodingAndQuotingExcelAndWpsWrite) {
    // The commas inside the quoted cells must not split them, and the leading zeros of 0012 must
    // survive.
    const std::string table = "项目编号,项目名称,金额\r\n0012,\"华东,一期\",\"1,000\"\r\n";
    const Rows expected = {{"项目编号", "项目名称", "金额"}, {"0012", "华东,一期", "1,000"}};
    // The same table as above; with tabs as separators the commas need no quotes.
    const std::string tabbed = "项目编号\t项目名称\t金额\r\n0012\t华东,一期\t1,000\r\n";
    struct Case {
        const char* label;
        const char* file;
        std::string bytes;
        Rows rows;
    };
    // An empty line between others gives a row without cells, but the line break that ends the
    // last line adds no row: "a\rb\r" gives two rows. The file name matters too, as its ending
    // varies in case and between .csv, .txt and .tsv.
    std::vector<Case> cases = {
        {"UTF-8 without a mark", "t.csv", table, expected},
        {"UTF-8 with a mark (CSV UTF-8)", "t.csv", kBom + table, expected},
        {"GBK without a mark (CSV 逗号分隔)", "t.csv", encode(table, "GBK"), expected},
        {"UTF-16LE with a mark and tabs (Unicode 文本)", "t.txt", "\xFF\xFE" + encode(tabbed, "UTF-16LE"), expected},
        {"UTF-16BE with a mark, .tsv", "t.tsv", "\xFE\xFF" + encode(tabbed, "UTF-16BE"), expected},
        {"tab-separated UTF-8 .tsv", "t.TSV", tabbed, expected},
        {"quoted line breaks: CRLF becomes LF", "t.csv", "备注,值\r\n\"第一行\r\n第二行\",\"a\nb\"\r\n",
         {{"备注", "值"}, {"第一行\n第二行", "a\nb"}}},
        {"doubled quotes", "t.csv", "\"他说\"\"好\"\"\",x\n", {{"他说\"好\"", "x"}}},
        {"no type guessing", "t.csv", "00123,1.50,2026-03-01,123456789012345678,=1+1\n",
         {{"00123", "1.50", "2026-03-01", "123456789012345678", "=1+1"}}},
        {"empty cells and an empty line", "t.csv", "a,,c\n\n,b\n", {{"a", "", "c"}, {}, {"", "b"}}},
        {"last line without a line break", "t.csv", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"lone CR line ends", "t.csv", "a\rb\r", {{"a"}, {"b"}}},
        {"text after a closing quote is kept", "t.csv", "\"ab\"c,d\n", {{"abc", "d"}}},
        {"quote inside an unquoted field is literal", "t.csv", "5\"3,x\n", {{"5\"3", "x"}}},
        {"empty file", "t.csv", "", {}},
        {"only a mark", "t.csv", kBom, {}},
    };
    // A system without GB18030 (Wine) reads GBK only.
    if (sheet_fixture::can_encode("GB18030"))
        cases.push_back({"GB18030 beyond GBK", "t.csv", encode("𠀀,㐀\n", "GB18030"), {{"𠀀", "㐀"}}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        testing_support::write_text(dir / c.file, c.bytes);
        const sheets::Sheet sheet = sheets::read_sheet(dir / c.file);
        EXPECT_EQ(texts(sheet), c.rows);
        // The only sheet is named after the file without its ending, and sheet_names must agree
        // with read_sheet.
        EXPECT_EQ(sheet.name, "t");
        EXPECT_EQ(sheets::sheet_names(dir / c.file), std::vector<std::string>{"t"});
        for (const auto& row : sheet.rows)
            for (const auto& cell : row)
                EXPECT_EQ(cell.note, sheets::CellNote::none);
    }
}

TEST(DelimitedText, RefusesTextInNoKnownEncoding) {
    struct Case {
        const char* label;
        // The odd-length case is built from a plain literal, so it ends at the zero byte and
        // leaves FF FE 61, three bytes. The surrogate case gives its length of 6 because it
        // contains zero bytes: after the mark comes the unit D800, followed by 0041 instead of a
        // low surrogate. In C3 28 the second byte cannot continue the first.
        std::string bytes;
        const char* message_part;
    } cases[] = {
        {"bytes that are neither UTF-8 nor GB18030", "a,\x80\xFF\n", "既不是 UTF-8，也不是 GBK/GB18030"},
        {"a UTF-8 mark before other bytes", kBom + "a,\xC3\x28\n", "标明为 UTF-8"},
        {"UTF-16 cut in the middle of a character", "\xFF\xFE" "a\0b", "不是偶数"},
        {"UTF-16 with an unpaired surrogate", std::string("\xFF\xFE\x00\xD8\x41\x00", 6), "代理项"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        testing_support::write_text(dir / "bad.csv", c.bytes);
        try {
            // Reaching the next line means nothing was thrown, which fails the test.
            sheets::read_sheet(dir / "bad.csv");
            ADD_FAILURE() << "read";
        } catch (const sheets::SheetError& e) {
            // Only a telling part of the message is compared, so the rest of its wording may
            // change.
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
    }
}

} // namespace
