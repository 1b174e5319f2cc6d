/*
 * Checks how docx::Paragraph reads and edits a single w:p element. Each test parses an inline
 * literal into a part and hands the part's root and address to a Paragraph. It then compares the
 * text, the run count or the serialized XML with what is expected. The edits go straight into the
 * part, so serializing it shows their effect.
 */
#include "docx/paragraph.h"

#include "docx/xml_literal.h"

#include <gtest/gtest.h>

namespace {

using docx::Paragraph;

TEST(ParagraphText, JoinsDirectRunsAndHyperlinks) {
    struct Case {
        const char* label;
        const char* xml;
        const char* text;
        // Counts only w:r elements directly under w:p: the hyperlink case reads "abc" from three
        // runs, yet expects 2.
        std::size_t runs;
    } cases[] = {
        {"runs in order", "<w:p><w:r><w:t>{项目</w:t></w:r><w:r><w:t>名称}</w:t></w:r></w:p>", "{项目名称}", 2},
        {"hyperlink text counts, its runs are not direct",
         "<w:p><w:r><w:t>a</w:t></w:r><w:hyperlink r:id=\"rId1\"><w:r><w:t>b</w:t></w:r></w:hyperlink>"
         "<w:r><w:t>c</w:t></w:r></w:p>",
         "abc", 2},
        {"insertion, content control, field and smart tag are left out",
         "<w:p><w:ins><w:r><w:t>i</w:t></w:r></w:ins><w:sdt><w:sdtContent><w:r><w:t>s</w:t></w:r></w:sdtContent>"
         "</w:sdt><w:fldSimple w:instr=\"PAGE\"><w:r><w:t>1</w:t></w:r></w:fldSimple><w:smartTag><w:r><w:t>t</w:t>"
         "</w:r></w:smartTag><w:r><w:t>d</w:t></w:r></w:p>",
         "d", 1},
        {"text box text is left out",
         "<w:p><w:r><w:t>a</w:t><w:pict><v:shape><v:textbox><w:txbxContent><w:p><w:r><w:t>box</w:t></w:r></w:p>"
         "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>",
         "a", 1},
        {"white space between elements is not text", "<w:p>\n  <w:r>\n    <w:t>a</w:t>\n  </w:r>\n</w:p>", "a", 1},
        {"empty paragraph", "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr></w:p>", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto part = fixture::literal(c.xml);
        Paragraph p(part.root(), &part);
        EXPECT_EQ(p.text(), c.text);
        EXPECT_EQ(p.runs().size(), c.runs);
    }
}

TEST(ParagraphEdit, ClearKeepsOnlyProperties) {
    auto part = fixture::literal("<w:p><w:pPr><w:pStyle w:val=\"Title\"/></w:pPr><w:bookmarkStart w:id=\"0\"/>"
                                 "<w:r><w:t>a</w:t></w:r><w:hyperlink><w:r><w:t>b</w:t></w:r></w:hyperlink></w:p>");
    Paragraph p(part.root(), &part);
    // The bookmark, the run and the hyperlink all go; w:pPr stays because it carries the
    // paragraph's style.
    p.clear();
    EXPECT_EQ(part.serialize(), "<w:p><w:pPr><w:pStyle w:val=\"Title\"/></w:pPr></w:p>");
    EXPECT_TRUE(part.dirty());
}

TEST(ParagraphEdit, AppendRunAddsPlainRunAtTheEnd) {
    auto part = fixture::literal("<w:p><w:pPr/></w:p>");
    Paragraph p(part.root(), &part);
    // One string gives one run: the tab splits it into w:t, w:tab and w:t, and text() joins them
    // back to the same string.
    p.append_run("x\ty");
    EXPECT_EQ(part.serialize(), "<w:p><w:pPr/><w:r><w:t>x</w:t><w:tab/><w:t>y</w:t></w:r></w:p>");
    EXPECT_EQ(p.text(), "x\ty");
}

TEST(ParagraphText, OtherPrefixForTheWordNamespace) {
    // Elements are matched by namespace, not by prefix. Here x is bound to the word namespace, so
    // the w:r run adds nothing to the text.
    auto part = fixture::literal("<x:p xmlns:x=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                                 "<x:r><x:t>a</x:t></x:r><w:r><w:t>not ours</w:t></w:r></x:p>");
    Paragraph p(part.root(), &part);
    EXPECT_EQ(p.text(), "a");
    // The new run has to take the paragraph's own prefix x; with w it would be skipped like the
    // run above and the text would stay "a".
    p.append_run("b");
    EXPECT_EQ(p.text(), "ab");
}

} // namespace
