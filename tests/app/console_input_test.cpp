/*
 * Checks two parsers directly, without a console: one turns a typed number counted from 1 into an
 * index counted from 0 or a kind of refusal, the other splits "name=value" lines. Both tests walk
 * a table and trace the current row, so a failure names its case.
 */
#include "app/console_input.h"

#include <gtest/gtest.h>

namespace {

// The list has three entries, so "3" gives index 2 and "4" is out of range. A well-formed number
// too large for an integer type must also be OutOfRange, not NotANumber.
TEST(ParseListIndex, ReadsWholeDecimalNumbers) {
    struct Case {
        const char* label;
        const char* entry;
        app::ListIndex::Kind kind;
        std::size_t index;
    } cases[] = {
        {"one is the first", "1", app::ListIndex::Valid, 0},
        {"last", "3", app::ListIndex::Valid, 2},
        {"white space around", " \t2\u3000", app::ListIndex::Valid, 1},
        {"plus sign", "+2", app::ListIndex::Valid, 1},
        {"full-width digits", "\uFF12", app::ListIndex::Valid, 1},
        {"Arabic-Indic digits", "\u0663", app::ListIndex::Valid, 2},
        {"leading zeros", "0003", app::ListIndex::Valid, 2},
        {"zero", "0", app::ListIndex::OutOfRange, 0},
        {"negative", "-1", app::ListIndex::OutOfRange, 0},
        {"minus zero", "-0", app::ListIndex::OutOfRange, 0},
        {"past the end", "4", app::ListIndex::OutOfRange, 0},
        {"25 digits", "1234567890123456789012345", app::ListIndex::OutOfRange, 0},
        {"empty", "", app::ListIndex::NotANumber, 0},
        {"blank", "   ", app::ListIndex::NotANumber, 0},
        {"letters", "a", app::ListIndex::NotANumber, 0},
        {"decimal fraction", "1.0", app::ListIndex::NotANumber, 0},
        {"sign alone", "-", app::ListIndex::NotANumber, 0},
        {"inner blank", "1 2", app::ListIndex::NotANumber, 0},
        {"two signs", "+-1", app::ListIndex::NotANumber, 0},
        {"superscript two is not a decimal digit", "\u00B2", app::ListIndex::NotANumber, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const app::ListIndex result = app::parse_list_index(c.entry, 3);
        EXPECT_EQ(result.kind, c.kind);
        // For refused entries the index is not compared; the 0 in those rows is a filler.
        if (c.kind == app::ListIndex::Valid) {
            EXPECT_EQ(result.index, c.index);
        }
    }
}

// The first "=" splits, so a value may contain more of them. An empty value is accepted, an empty
// name is not. Trimming covers ideographic and no-break spaces too.
TEST(ConsoleInput, VariableLines) {
    struct Row {
        const char* line;
        const char* name; // nullptr: refused
        const char* value;
    };
    const Row rows[] = {
        {"a=b=c", "a", "b=c"},
        {" x = y ", "x", "y"},
        {"z=", "z", ""},
        {"w", nullptr, nullptr},
        {"=v", nullptr, nullptr},
        {"   ", nullptr, nullptr},
        {"\xE3\x80\x80名\xE3\x80\x80=\xC2\xA0值", "名", "值"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        const auto entry = app::parse_variable_line(r.line);
        // Stops on a mismatch, so r.name is not null inside the branch below.
        ASSERT_EQ(entry.has_value(), r.name != nullptr);
        if (entry) {
            EXPECT_EQ(entry->first, r.name);
            EXPECT_EQ(entry->second, r.value);
        }
    }
}

} // namespace
