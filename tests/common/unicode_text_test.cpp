/*
 * Checks text helpers that work on UTF-8 by character instead of by byte: trimming, counting,
 * cutting, measuring columns and repairing. Ill-formed bytes appear among the inputs because such
 * text must still give a defined result.
 */
#include "common/unicode_text.h"

#include <gtest/gtest.h>

namespace {

struct TrimCase {
    const char* label;
    const char* input;
    const char* expected;
};

TEST(UnicodeText, TrimRemovesUnicodeWhiteSpaceOnly) {
    // Zero-width space is not white space in Unicode despite its name, so it stays.
    const TrimCase cases[] = {
        {"ascii blanks and tabs", " \t a b \r\n", "a b"},
        {"no-break space", "\xC2\xA0x\xC2\xA0", "x"},
        {"ideographic space", "\xE3\x80\x80项目\xE3\x80\x80", "项目"},
        {"zero-width space is kept", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},
        {"only white space", " \xE3\x80\x80 ", ""},
        {"empty", "", ""},
        {"ill-formed byte is not white space", " \xFF ", "\xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(text::trim(c.input), c.expected);
    }
}

TEST(UnicodeText, CountsAndCutsByCodePoint) {
    EXPECT_EQ(text::code_point_count("a中文😀"), 4u);
    // Four code points are 1 + 3 + 3 + 4 = 11 bytes here, so a cut by bytes would split a
    // character. A limit beyond the end returns the whole text.
    EXPECT_EQ(text::first_code_points("a中文😀b", 4), "a中文😀");
    EXPECT_EQ(text::first_code_points("ab", 50), "ab");
}

TEST(UnicodeText, TerminalWidthCountsColumns) {
    struct Case {
        const char* label;
        std::string text;
        std::size_t width;
    } cases[] = {
        {"ASCII", "--data", 6u},
        {"Chinese takes two columns", "-d, --data 目录", 15u},
        {"fullwidth forms", "ＡＢ（", 6u},
        {"emoji", "😀", 2u},
        {"combining mark and zero width joiner", "e\u0301\u200D", 1u},
        {"ill-formed byte", "a\xFF", 2u},
        {"empty", "", 0u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(text::terminal_width(c.text), c.width);
    }
}

TEST(UnicodeText, SanitizeReplacesBadBytes) {
    // The last two bytes begin a three-byte character that is cut short, and together they become
    // one replacement character. The literal is split because "b" would otherwise be read as part
    // of the hex escape.
    EXPECT_EQ(text::sanitize_utf8("a\xFF"
                                  "b\xE4\xB8"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    EXPECT_TRUE(text::is_valid_utf8("中文"));
    // An overlong form of the zero character, which UTF-8 forbids.
    EXPECT_FALSE(text::is_valid_utf8("\xC0\x80"));
}

} // namespace
