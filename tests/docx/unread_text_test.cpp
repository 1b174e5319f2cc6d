/*
 * Checks docx::unread_text, which lists the paragraphs of a part with the text that a reader of
 * some of them has not seen. Each case wraps a body in a document, collects paragraph ids by
 * XPath, marks some as read by position, and compares the returned entries with those ids one by
 * one. The same id links the three steps, so Paragraph::id() and the ids in the result must agree.
 */
#include "docx/unread_text.h"

#include "docx/paragraph.h"
#include "docx/xml_literal.h"

#include <gtest/gtest.h>

#include <unordered_set>
#include <vector>

namespace {

// The expected text and text box flag of one entry; its paragraph is checked by position against
// the collected ids.
struct Expected {
    std::string text;
    bool textbox;
};

// A body paragraph holding a text box, in the DrawingML shape and again in its VML fallback copy.
std::string with_text_box(const std::string& before, const std::string& inner) {
    // The inner XML is written twice, so a search that also entered mc:Fallback would report the
    // boxed paragraph twice.
    return "<w:p><w:r><w:t>" + before +
           "</w:t><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:txbx><w:txbxContent>" + inner +
           "</w:txbxContent></wps:txbx></w:drawing></mc:Choice><mc:Fallback><w:pict><v:textbox><w:txbxContent>" +
           inner + "</w:txbxContent></v:textbox></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>";
}

TEST(UnreadText, OneEntryPerParagraphWithTheTextItsReadingLeaves) {
    struct Case {
        const char* label;
        std::string body;
        std::vector<std::size_t> read; // positions of the read paragraphs, in document order outside mc:Fallback
        std::vector<Expected> expected;
    };
    // Unread, this gives "aibs1". Reading it through Paragraph covers the direct run "a" and the
    // hyperlink "b", which leaves "is1" from the insertion, the content control and the field.
    const std::string mixed = "<w:p><w:r><w:t>a</w:t></w:r><w:ins><w:r><w:t>i</w:t></w:r></w:ins>"
                              "<w:hyperlink r:id=\"rX\"><w:r><w:t>b</w:t></w:r></w:hyperlink>"
                              "<w:sdt><w:sdtContent><w:r><w:t>s</w:t></w:r></w:sdtContent></w:sdt>"
                              "<w:fldSimple w:instr=\"PAGE\"><w:r><w:t>1</w:t></w:r></w:fldSimple></w:p>";
    const std::string box = with_text_box("a", "<w:p><w:r><w:t>框</w:t></w:r></w:p>");
    // The inner table sits between two paragraphs of the outer cell, so the expected order 外, 内,
    // "" shows that nested tables are entered where they stand and that an empty w:p still gets an
    // entry.
    const std::string nested = "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>外</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p><w:r>"
                               "<w:t>内</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/></w:tc></w:tr></w:tbl>";
    const Case cases[] = {
        {"a paragraph not read gives all its text", mixed, {}, {{"aibs1", false}}},
        {"a read paragraph gives what lies outside its runs and hyperlinks", mixed, {0}, {{"is1", false}}},
        {"text box after the paragraph holding it, its fallback copy left out", box, {}, {{"a", false}, {"框", true}}},
        {"a read paragraph does not read its text box", box, {0}, {{"", false}, {"框", true}}},
        {"tables at any depth in document order, empty paragraphs counted",
         nested,
         {},
         {{"外", false}, {"内", false}, {"", false}}},
        {"text outside any paragraph is no entry",
         "<w:sdt><w:sdtContent><w:r><w:t>x</w:t></w:r></w:sdtContent></w:sdt><w:p><w:r><w:t>y</w:t></w:r></w:p>",
         {},
         {{"y", false}}},
        {"character data sections are text", "<w:p><w:r><w:t><![CDATA[<c>]]></w:t></w:r></w:p>", {}, {{"<c>", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto part = fixture::literal("<w:document><w:body>" + c.body + "</w:body></w:document>");
        std::vector<std::size_t> ids;
        // Gathers the ids independently of unread_text, with the same exclusion of fallback
        // copies. For the text box body this gives two ids: the outer paragraph and the boxed one.
        for (const pugi::xpath_node& p : part.root().select_nodes("//w:p[not(ancestor::mc:Fallback)]"))
            ids.push_back(docx::Paragraph(p.node(), &part).id());
        std::unordered_set<std::size_t> read;
        // A position outside the collected ids throws, so a mistyped case fails and is not
        // silently ignored.
        for (std::size_t i : c.read)
            read.insert(ids.at(i));

        const std::vector<docx::UnreadText> unread = docx::unread_text(part, read);
        // Reading a paragraph does not drop its entry; it only shrinks the text, down to "" if
        // nothing is left. The count therefore equals the number of paragraphs for any set of read
        // ones.
        ASSERT_EQ(unread.size(), c.expected.size());
        // Guards the indexing of ids below.
        ASSERT_EQ(ids.size(), c.expected.size());
        for (std::size_t i = 0; i < unread.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(unread[i].paragraph, ids[i]);
            EXPECT_EQ(unread[i].text, c.expected[i].text);
            EXPECT_EQ(unread[i].textbox, c.expected[i].textbox);
        }
    }
}

} // namespace
