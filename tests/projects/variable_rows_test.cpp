/*
 * Checks the two steps between pasted text and a project's variable map. parse_pasted_rows turns
 * tab-separated text into name and value rows, and variables_from_rows turns rows into the ordered
 * map that is saved. The first step keeps repeated names and empty values, while the second merges
 * or drops them.
 */
#include "projects/variable_rows.h"

#include <gtest/gtest.h>

using nlohmann::ordered_json;

namespace {

TEST(VariableRows, PastedTextGivesTrimmedRows) {
    struct Case {
        const char* label;
        std::string text;
        std::vector<projects::VariableRow> rows;
    };
    // A line is split at its first tab, so "a\t1\t2" gives the value "1\t2". The text as a whole
    // is trimmed before that: "a\t" shrinks to "a", has no tab left and yields no row, whereas in
    // "a\t\nb\t2" the tab is inside the text and "a" keeps its empty value.
    const Case cases[] = {
        {"two rows", "a\t1\nb\t2", {{"a", "1"}, {"b", "2"}}},
        {"Windows line ends", "a\t1\r\nb\t2\r\n", {{"a", "1"}, {"b", "2"}}},
        {"value keeps later tabs", "a\t1\t2", {{"a", "1\t2"}}},
        {"names and values trimmed, ideographic space too", "\u3000a \t 1\u00A0", {{"a", "1"}}},
        {"line without a tab skipped", "a 1\nb\t2", {{"b", "2"}}},
        {"empty name skipped", "\t1\n \t2\nc\t3", {{"c", "3"}}},
        {"empty value kept", "a\t\nb\t2", {{"a", ""}, {"b", "2"}}},
        {"a tab at the very end goes with the trimming of the whole text", "a\t", {}},
        {"blank lines skipped", "\n\na\t1\n\n\nb\t2\n\n", {{"a", "1"}, {"b", "2"}}},
        {"repeated name comes twice", "a\t1\na\t2", {{"a", "1"}, {"a", "2"}}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(projects::parse_pasted_rows(c.text), c.rows);
    }
}

TEST(VariableRows, QuotedCellsKeepTheirLineBreaks) {
    struct Case {
        const char* label;
        std::string text;
        std::vector<projects::VariableRow> rows;
    };
    const Case cases[] = {
        {"value over two lines, as a spreadsheet copies it", "地址\t\"北京市\n朝阳区\"\r\n电话\t123\r\n",
         {{"地址", "北京市\n朝阳区"}, {"电话", "123"}}},
        {"doubled quotes inside become one", "a\t\"说\"\"好\"\"\n吧\"\nb\t2", {{"a", "说\"好\"\n吧"}, {"b", "2"}}},
        {"carriage return inside the cell dropped before its line feed", "a\t\"1\r\n2\"\r\nb\t3",
         {{"a", "1\n2"}, {"b", "3"}}},
        {"quoted name and a third column", "\"名\n称\"\t\"x\ny\"\tz", {{"名\n称", "x\ny\tz"}}},
        {"blank lines inside the cell stay, the ends are trimmed", "a\t\"\n1\n\n2\n\"", {{"a", "1\n\n2"}}},
        {"quotes on one line are text", "a\t\"1\"\nb\t\"x\"\"y\"", {{"a", "\"1\""}, {"b", "\"x\"\"y\""}}},
        {"a quote that does not close the cell is text", "a\t\"1\n2\"x\nb\t3", {{"a", "\"1"}, {"b", "3"}}},
        {"a quote never closed is text", "a\t\"1\nb\t2", {{"a", "\"1"}, {"b", "2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(projects::parse_pasted_rows(c.text), c.rows);
    }
}

TEST(VariableRows, TableRowsGiveTheSavedMap) {
    struct Case {
        const char* label;
        std::vector<projects::VariableRow> rows;
        const char* map;
    };
    // Trimming comes before the test for empty, so the value " " is dropped as well. For a=1, b=2,
    // a=3 the second a overwrites the first in its place, giving a=3 and then b=2.
    const Case cases[] = {
        {"rows in order", {{"b", "2"}, {"a", "1"}}, R"({"b":"2","a":"1"})"},
        {"trimmed", {{" a ", "\t1\u3000"}}, R"({"a":"1"})"},
        {"empty value dropped", {{"a", " "}, {"b", "2"}}, R"({"b":"2"})"},
        {"empty name dropped", {{"", "1"}, {"b", "2"}}, R"({"b":"2"})"},
        {"repeated name keeps first place, later value", {{"a", "1"}, {"b", "2"}, {"a", "3"}}, R"({"a":"3","b":"2"})"},
        {"no rows", {}, "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(projects::variables_from_rows(c.rows).dump(), c.map);
    }
}

} // namespace
