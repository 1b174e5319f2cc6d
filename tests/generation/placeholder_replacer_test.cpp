/*
 * Replaces placeholder names in Word paragraphs given as XML text, and compares the return value,
 * the serialized XML and the printed diagnostics exactly. A name that lies inside one run is
 * replaced there, with the formatting kept. Only when no run holds a whole name is the paragraph's
 * text joined, replaced and written back as a single run. The two tables follow these two passes,
 * and plain string replacement is tested first because both build on its scanning rules.
 */
#include "generation/placeholder_replacer.h"

#include "docx/xml_literal.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using generation::VariableMap;

struct Case {
    const char* label;
    std::string paragraph;
    VariableMap variables;
    // The expected return value. It can be true for unchanged XML: a value equal to its name
    // counts when the name lies in one run.
    bool replaced;
    std::string expected; // "" when the paragraph must stay as it was
    std::string printed;
    bool cli_mode = false;
};

void check(const Case& c) {
    SCOPED_TRACE(c.label);
    // paragraph refers to nodes inside part, so part must outlive it, and serializing part
    // afterwards shows the replacement.
    auto part = fixture::literal(c.paragraph);
    docx::Paragraph paragraph(part.root(), &part);
    std::ostringstream out;
    EXPECT_EQ(generation::replace_placeholders_in_paragraph(paragraph, c.variables, c.cli_mode, out), c.replaced);
    EXPECT_EQ(part.serialize(), c.expected.empty() ? c.paragraph : c.expected);
    EXPECT_EQ(out.str(), c.printed);
}

std::string p(const std::string& inner) {
    return "<w:p>" + inner + "</w:p>";
}
std::string r(const std::string& text, const std::string& properties = "") {
    // The rPr element is left out when there are no properties, since the XML is compared as text.
    // The text is not escaped, so callers must pass it ready for XML.
    return "<w:r>" + (properties.empty() ? "" : "<w:rPr>" + properties + "</w:rPr>") + "<w:t>" + text + "</w:t></w:r>";
}

TEST(ReplaceAll, ScansLeftToRightWithoutOverlap) {
    // After a match the scan goes on behind it: in "aaa" the name "aa" matches at 0, the scan
    // resumes at 2, and the last "a" stays, giving "ba". Inserted text is skipped the same way, so
    // a value holding its own name cannot loop.
    struct Row {
        const char* label;
        const char* text;
        const char* name;
        const char* value;
        const char* result;
    } rows[] = {
        {"aa in aaa replaced once", "aaa", "aa", "b", "ba"},
        {"every occurrence", "x{a}y{a}", "{a}", "1", "x1y1"},
        {"inserted value is not scanned again", "{a}", "{a}", "{a}{a}", "{a}{a}"},
        {"empty value removes", "a{a}b", "{a}", "", "ab"},
        {"empty name changes nothing", "abc", "", "x", "abc"},
        {"full-width letters are other letters", "ＡＢＣ", "ABC", "x", "ＡＢＣ"},
        {"case-sensitive", "abc", "ABC", "x", "abc"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(generation::replace_all(row.text, row.name, row.value), row.result);
    }
}

TEST(ReplacePlaceholders, RunPass) {
    // Variables apply in the order listed, not sorted: {A} before {B} turns "{A}" into "x{B}" and
    // then "xy", while the reverse order stops at "x{B}". One hit in any run rules out the joined
    // pass, which is why a split name stays when another was found. A name found several times in
    // a run prints one line.
    const Case cases[] = {
        {"no name: untouched and silent", p(r("hello")), {{"{x}", "1"}}, false, "", ""},
        {"name inside one run keeps all formatting",
         p(r("a{x}b", "<w:color w:val=\"FF0000\"/><w:highlight w:val=\"yellow\"/>") + r("c", "<w:b/>")),
         {{"{x}", "1"}},
         true,
         p(r("a1b", "<w:color w:val=\"FF0000\"/><w:highlight w:val=\"yellow\"/>") + r("c", "<w:b/>")),
         "在run中找到并替换: {x} -> 1\n"},
        {"three occurrences, one line",
         p(r("{x}{x} {x}")),
         {{"{x}", "值"}},
         true,
         p("<w:r><w:t>值值 值</w:t></w:r>"),
         "在run中找到并替换: {x} -> 值\n"},
        {"split name stays when another lies in one run",
         p(r("{项") + r("目}") + r("{x}")),
         {{"{项目}", "甲"}, {"{x}", "1"}},
         true,
         p(r("{项") + r("目}") + r("1")),
         "在run中找到并替换: {x} -> 1\n"},
        {"value holds a later name",
         p(r("{A}")),
         {{"{A}", "x{B}"}, {"{B}", "y"}},
         true,
         p(r("xy")),
         "在run中找到并替换: {A} -> x{B}\n在run中找到并替换: {B} -> y\n"},
        {"value holds an earlier name, which stays",
         p(r("{A}")),
         {{"{B}", "y"}, {"{A}", "x{B}"}},
         true,
         p(r("x{B}")),
         "在run中找到并替换: {A} -> x{B}\n"},
        {"value equal to its name still counts",
         p(r("{x}")),
         {{"{x}", "{x}"}},
         true,
         "",
         "在run中找到并替换: {x} -> {x}\n"},
        {"earlier of two overlapping names wins",
         p(r("{ab}")),
         {{"{a", "2"}, {"{ab}", "1"}},
         true,
         p(r("2b}")),
         "在run中找到并替换: {a -> 2\n"},
        {"empty value leaves an empty run",
         p(r("{x}") + r("y")),
         {{"{x}", ""}},
         true,
         p("<w:r/>" + r("y")),
         "在run中找到并替换: {x} -> \n"},
        {"empty name has no effect", p(r("abc")), {{"", "z"}}, false, "", ""},
        {"console mode prints nothing", p(r("{x}")), {{"{x}", "1"}}, true, p(r("1")), "", true},
        {"full-width name does not match half-width text", p(r("ABC")), {{"ＡＢＣ", "x"}}, false, "", ""},
        {"tab in a value becomes a tab element",
         p(r("{x}")),
         {{"{x}", "a\tb"}},
         true,
         p("<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r>"),
         "在run中找到并替换: {x} -> a\tb\n"},
    };
    for (const auto& c : cases)
        check(c);
}

// The new run takes fonts, bold, italic, size and underline from the first run directly under the
// paragraph, even if that run holds only a picture. Colour is not taken over, and neither are
// settings of later runs or of runs inside a hyperlink. Paragraph properties stay, while
// bookmarks, links and pictures go.
TEST(ReplacePlaceholders, WholeParagraphPass) {
    // Longer than the 50 characters a diagnostic shows, so the replaced part lies behind the cut
    // and both quoted texts come out the same.
    const std::string long_text(60, 'a');
    // Exactly 50 characters of 3 bytes each, so the cut falls at byte 150. A cut after 50 bytes
    // would split the 17th character, as 16 of them take 48. The three dots follow even where
    // nothing was cut.
    const std::string long_chinese = "这是一个很长的段落文本用于检查诊断行在五十个字符处截断的规则是否正确执行并且"
                                     "不会在多字节字符中间截断";
    // Here the joined text before and after decides: a value equal to its name changes nothing and
    // returns false, unlike in the run pass. Chained values print one line with the first and the
    // last text, so "{A}" through "{B}" to "z" shows only '{A}...' and 'z...'.
    const Case cases[] = {
        {"split over two runs: one run with the first run's font",
         "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>" +
             r("名称:{项目", "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:eastAsia=\"宋体\" w:cs=\"Tahoma\"/><w:b/>"
                             "<w:i w:val=\"0\"/><w:color w:val=\"FF0000\"/><w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/>"
                             "<w:u w:val=\"double\"/>") +
             r("名}", "<w:i/>") + "<w:bookmarkStart w:id=\"0\" w:name=\"m\"/></w:p>",
         {{"{项目名}", "甲"}},
         true,
         "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" "
         "w:eastAsia=\"宋体\" w:cs=\"Tahoma\"/><w:b/><w:i w:val=\"0\"/><w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/>"
         "<w:u w:val=\"double\"/></w:rPr><w:t>名称:甲</w:t></w:r></w:p>",
         "在合并文本中找到并替换占位符，原始文本: '名称:{项目名}...' -> '名称:甲...'\n"},
        {"unset settings stay unset, empty name and zero size are not copied",
         p(r("{", "<w:rFonts w:ascii=\"\" w:eastAsia=\"黑体\"/><w:sz w:val=\"0\"/>") + r("x}")),
         {{"{x}", "1"}},
         true,
         p(r("1", "<w:rFonts w:eastAsia=\"黑体\"/>")),
         "在合并文本中找到并替换占位符，原始文本: '{x}...' -> '1...'\n"},
        {"name only inside a hyperlink becomes plain text",
         p(r("see ", "<w:i/>") + "<w:hyperlink r:id=\"rId4\">" + r("{url}", "<w:rStyle w:val=\"Hyperlink\"/>") +
           "</w:hyperlink>"),
         {{"{url}", "https://example.org"}},
         true,
         p("<w:r><w:rPr><w:i/></w:rPr><w:t>see https://example.org</w:t></w:r>"),
         "在合并文本中找到并替换占位符，原始文本: 'see {url}...' -> 'see https://example.org...'\n"},
        {"text only from hyperlinks: no font settings",
         p("<w:hyperlink>" + r("{x}", "<w:b/>") + "</w:hyperlink>"),
         {{"{x}", "1"}},
         true,
         p(r("1")),
         "在合并文本中找到并替换占位符，原始文本: '{x}...' -> '1...'\n"},
        {"first run holding only a picture gives the font and the picture goes",
         p("<w:r><w:rPr><w:b/></w:rPr><w:drawing/></w:r>" + r("{") + r("x}")),
         {{"{x}", "1"}},
         true,
         p(r("1", "<w:b/>")),
         "在合并文本中找到并替换占位符，原始文本: '{x}...' -> '1...'\n"},
        {"value equal to its name split over runs: untouched", p(r("{") + r("x}")), {{"{x}", "{x}"}}, false, "", ""},
        {"chained values apply over the joined text",
         p(r("{") + r("A}")),
         {{"{A}", "{B}"}, {"{B}", "z"}},
         true,
         p(r("z")),
         "在合并文本中找到并替换占位符，原始文本: '{A}...' -> 'z...'\n"},
        {"diagnostic cuts to 50 characters",
         p(r(long_text + "{") + r("x}")),
         {{"{x}", "1"}},
         true,
         p(r(long_text + "1")),
         "在合并文本中找到并替换占位符，原始文本: '" + long_text.substr(0, 50) + "...' -> '" + long_text.substr(0, 50) +
             "...'\n"},
        {"diagnostic cuts by code points",
         p(r(long_chinese + "{") + r("x}")),
         {{"{x}", ""}},
         true,
         p(r(long_chinese)),
         "在合并文本中找到并替换占位符，原始文本: '" + long_chinese.substr(0, 150) + "...' -> '" +
             long_chinese.substr(0, 150) + "...'\n"},
        {"console mode prints nothing", p(r("{") + r("x}")), {{"{x}", "1"}}, true, p(r("1")), "", true},
    };
    for (const auto& c : cases)
        check(c);
}

} // namespace
