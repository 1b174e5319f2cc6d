/*
 * Checks how docx::Run turns the children of a w:r element into a string and back, and how it
 * reads and writes the direct font settings in w:rPr. The cases are tables: each row is parsed
 * into a fresh part, a Run is placed on its root, and the result is compared as text, as a RunFont
 * or as serialized XML. The write tests also look at the part's dirty flag, which has to follow
 * real changes only.
 */
#include "docx/run.h"

#include "docx/xml_literal.h"

#include <gtest/gtest.h>

namespace {

using docx::RunFont;

// Covers the mapping from elements to characters: w:tab gives a tab, while w:cr and a w:br that is
// untyped or of type textWrapping give a line feed. Page and column breaks give nothing, so "a"
// followed by both still reads "a".
TEST(RunText, ReadsTextTabsAndLineBreaks) {
    struct Case {
        const char* label;
        const char* xml;
        const char* text;
    } cases[] = {
        {"plain text", "<w:r><w:t>abc</w:t></w:r>", "abc"},
        {"tab, line break and carriage return", "<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:cr/></w:r>",
         "a\tb\nc\n"},
        {"text-wrapping break is a line feed", "<w:r><w:br w:type=\"textWrapping\"/></w:r>", "\n"},
        {"page and column breaks are not text",
         "<w:r><w:t>a</w:t><w:br w:type=\"page\"/><w:br w:type=\"column\"/></w:r>", "a"},
        {"one space is kept", "<w:r><w:t xml:space=\"preserve\"> </w:t></w:r>", " "},
        {"properties, field code and deleted text are not text",
         "<w:r><w:rPr><w:b/></w:rPr><w:instrText>PAGE</w:instrText><w:delText>x</w:delText></w:r>", ""},
        {"escaped characters", "<w:r><w:t>&lt;a&amp;b&gt;</w:t></w:r>", "<a&b>"},
        {"CDATA section", "<w:r><w:t><![CDATA[x<y]]></w:t></w:r>", "x<y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto part = fixture::literal(c.xml);
        EXPECT_EQ(docx::Run(part.root(), &part).text(), c.text);
    }
}

// set_text replaces the text-bearing children as a group. The new elements go where the first of
// them stood, and the others are removed: with fldChar, "a", tab, "b" and drawing, writing "c"
// leaves fldChar, "c", drawing. Properties, pictures and page breaks keep their places, and a run
// without text gets it at the end.
TEST(RunText, WritesTextElementsOnly) {
    struct Case {
        const char* label;
        const char* xml;
        // Takes control characters too. That case is written as two adjacent literals because
        // \x01b would be read as one hex escape; its four bytes a, 01, b and 1f come out as "ab".
        std::string text;
        const char* expected;
    } cases[] = {
        {"properties stay", "<w:r><w:rPr><w:b/></w:rPr><w:t>old</w:t></w:r>", "new",
         "<w:r><w:rPr><w:b/></w:rPr><w:t>new</w:t></w:r>"},
        {"tabs and line feeds become elements", "<w:r><w:t>x</w:t></w:r>", "a\tb\nc",
         "<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t></w:r>"},
        {"CR LF is one break", "<w:r><w:t>x</w:t></w:r>", "a\r\nb", "<w:r><w:t>a</w:t><w:br/><w:t>b</w:t></w:r>"},
        {"leading and trailing blanks are preserved", "<w:r><w:t>x</w:t></w:r>", " x ",
         "<w:r><w:t xml:space=\"preserve\"> x </w:t></w:r>"},
        {"double blank is preserved", "<w:r><w:t>x</w:t></w:r>", "a  b",
         "<w:r><w:t xml:space=\"preserve\">a  b</w:t></w:r>"},
        {"picture and page break stay in place", "<w:r><w:t>A</w:t><w:drawing/><w:br w:type=\"page\"/></w:r>", "B",
         "<w:r><w:t>B</w:t><w:drawing/><w:br w:type=\"page\"/></w:r>"},
        {"text goes where the first text element was",
         "<w:r><w:fldChar w:fldCharType=\"begin\"/><w:t>a</w:t><w:tab/><w:t>b</w:t><w:drawing/></w:r>", "c",
         "<w:r><w:fldChar w:fldCharType=\"begin\"/><w:t>c</w:t><w:drawing/></w:r>"},
        {"empty text leaves an empty run", "<w:r><w:rPr><w:i/></w:rPr><w:t>x</w:t></w:r>", "",
         "<w:r><w:rPr><w:i/></w:rPr></w:r>"},
        {"run without text gets it at the end", "<w:r><w:drawing/></w:r>", "z", "<w:r><w:drawing/><w:t>z</w:t></w:r>"},
        {"markup characters are escaped", "<w:r><w:t>x</w:t></w:r>", "<&>", "<w:r><w:t>&lt;&amp;&gt;</w:t></w:r>"},
        {"characters XML cannot hold are dropped", "<w:r><w:t>x</w:t></w:r>",
         std::string("a\x01"
                     "b\x1f",
                     4),
         "<w:r><w:t>ab</w:t></w:r>"},
        {"ill-formed UTF-8 becomes U+FFFD", "<w:r><w:t>x</w:t></w:r>", "a\xff", "<w:r><w:t>a\xEF\xBF\xBD</w:t></w:r>"},
        {"Chinese text", "<w:r><w:t>x</w:t></w:r>", "项目名称", "<w:r><w:t>项目名称</w:t></w:r>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto part = fixture::literal(c.xml);
        docx::Run run(part.root(), &part);
        run.set_text(c.text);
        EXPECT_EQ(part.serialize(), c.expected);
        // Holds for each row because the new text differs from the old one in all of them; equal
        // text is tested separately below.
        EXPECT_TRUE(part.dirty());
    }
}

TEST(RunText, EqualTextLeavesThePartUntouched) {
    auto part = fixture::literal("<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r>");
    // The run already reads "a\tb", so set_text must leave the XML alone. Rewriting it would give
    // the same markup but mark the part as changed.
    docx::Run(part.root(), &part).set_text("a\tb");
    EXPECT_FALSE(part.dirty());
    EXPECT_EQ(part.serialize(), "<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r>");
}

TEST(RunFontSettings, ReadsDirectSettings) {
    // The expected RunFont is filled by position: the ascii, hAnsi, eastAsia and cs fonts, then sz
    // and szCs, then bold, italic and underline. Sizes and underline are compared as the attribute
    // strings found, so w:val="28" is expected as "28" and not converted to points.
    struct Case {
        const char* label;
        const char* xml;
        // Bold and italic have three states: {} when the element is absent, true when it is
        // present without a value or with "true", and false for "0" or "false". Absent and false
        // must stay apart, because a direct "off" can override a style that turns the setting on.
        RunFont expected;
    } cases[] = {
        {"no properties", "<w:r><w:t>x</w:t></w:r>", {}},
        {"all settings",
         "<w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:eastAsia=\"宋体\" w:cs=\"Tahoma\"/><w:b/>"
         "<w:i w:val=\"0\"/><w:sz w:val=\"28\"/><w:szCs w:val=\"24\"/><w:u w:val=\"double\"/></w:rPr></w:r>",
         {"Arial", "Arial", "宋体", "Tahoma", "28", "24", true, false, "double"}},
        {"only the East Asian slot",
         "<w:r><w:rPr><w:rFonts w:eastAsia=\"黑体\"/></w:rPr></w:r>",
         {{}, {}, "黑体", {}, {}, {}, {}, {}, {}}},
        {"bold off spelled false, italic on spelled true",
         "<w:r><w:rPr><w:b w:val=\"false\"/><w:i w:val=\"true\"/></w:rPr></w:r>",
         {{}, {}, {}, {}, {}, {}, false, true, {}}},
        {"underline none is kept as found",
         "<w:r><w:rPr><w:u w:val=\"none\"/></w:rPr></w:r>",
         {{}, {}, {}, {}, {}, {}, {}, {}, "none"}},
        {"underline without style", "<w:r><w:rPr><w:u/></w:rPr></w:r>", {{}, {}, {}, {}, {}, {}, {}, {}, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto part = fixture::literal(c.xml);
        EXPECT_TRUE(docx::Run(part.root(), &part).font() == c.expected);
    }
}

// Child order inside w:rPr is fixed by the schema, so a new element has to be inserted at its rank
// and not appended. In the third case w:i lands between the kept w:rStyle and w:color.
TEST(RunFontSettings, WritesInSchemaOrder) {
    struct Case {
        const char* label;
        const char* xml;
        RunFont font;
        const char* expected;
    } cases[] = {
        {"new run gets properties first",
         "<w:r><w:t>x</w:t></w:r>",
         {"Arial", {}, "宋体", {}, "28", "28", true, true, "single"},
         "<w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:eastAsia=\"宋体\"/><w:b/><w:i/><w:sz w:val=\"28\"/>"
         "<w:szCs w:val=\"28\"/><w:u w:val=\"single\"/></w:rPr><w:t>x</w:t></w:r>"},
        {"off values are written as val 0",
         "<w:r/>",
         {{}, {}, {}, {}, {}, {}, false, false, "none"},
         "<w:r><w:rPr><w:b w:val=\"0\"/><w:i w:val=\"0\"/><w:u w:val=\"none\"/></w:rPr></w:r>"},
        {"unset settings are removed, others kept in order",
         "<w:r><w:rPr><w:rStyle w:val=\"S\"/><w:b/><w:color w:val=\"FF0000\"/><w:sz w:val=\"20\"/></w:rPr></w:r>",
         {{}, {}, {}, {}, {}, {}, {}, true, {}},
         "<w:r><w:rPr><w:rStyle w:val=\"S\"/><w:i/><w:color w:val=\"FF0000\"/></w:rPr></w:r>"},
        {"nothing set leaves no properties", "<w:r><w:t>x</w:t></w:r>", {}, "<w:r><w:t>x</w:t></w:r>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto part = fixture::literal(c.xml);
        docx::Run run(part.root(), &part);
        // Sets the complete font state and does not merge: {} removes the element, so the third
        // case loses w:b and w:sz although the caller names neither. Children that RunFont does
        // not cover, such as w:color, survive.
        run.set_font(c.font);
        EXPECT_EQ(part.serialize(), c.expected);
        // Reading back must give the same value, which ties the writer to the reader: false is
        // written as w:val="0" and has to come back as false, not as unset.
        EXPECT_TRUE(run.font() == c.font);
    }
}

} // namespace
