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

TEST(VariableRows, TableRowsGiveTheSavedMap) {
    struct Case {
        const char* label;
        std::vector<projects::VariableRow> rows;
        const char* map;
    };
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
