// The wider fill: first-page and even-page headers and footers, nested tables, text boxes (both copies), footnotes
// and endnotes, filled only when the setting is on; with it off generation leaves every one of them as it was.

#include "docx/document.h"
#include "docx/docx_fixture.h"
#include "generation/document_generation.h"
#include "generation/template_inspection.h"
#include "support/libreoffice.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using generation::VariableMap;
using testing_support::TempDir;

// These declarations are written on the mc:AlternateContent element itself, so the same text box
// paragraph parses in the body and in a header whether or not their root elements declare the
// drawing prefixes. Dropping one that the markup uses would leave a prefix undeclared and the part
// unreadable for a namespace-aware parser.
const std::string kDrawingNamespaces =
    " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";

// A paragraph anchoring a text box written as Word writes it: the DrawingML shape, and in mc:Fallback its VML copy.
std::string text_box_paragraph(const std::string& text, int id) {
    // Both copies take this one string, so the tests can expect equal text from each. The label
    // and the name sit in separate runs, and xml:space keeps the space after 框 that the expected
    // "框 文本框值-C3" contains.
    const std::string content = "<w:txbxContent><w:p><w:r><w:t xml:space=\"preserve\">框 </w:t></w:r><w:r><w:t>" +
                                text + "</w:t></w:r></w:p></w:txbxContent>";
    // The id is appended as digits to fixed numbers and names: id 1 gives relativeHeight and
    // z-index 251659261, id 2 gives 251659262. A further box in the same package needs another id,
    // because docPr and the VML shape use it to identify themselves.
    const std::string n = std::to_string(id);
    return "<w:p><w:r><w:t>锚</w:t></w:r><w:r><mc:AlternateContent" + kDrawingNamespaces +
           "><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"114300\" "
           "distR=\"114300\" simplePos=\"0\" relativeHeight=\"25165926" +
           n +
           "\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>"
           "<wp:positionH relativeFrom=\"column\"><wp:posOffset>0</wp:posOffset></wp:positionH>"
           "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset></wp:positionV>"
           "<wp:extent cx=\"2400000\" cy=\"500000\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>"
           "<wp:wrapSquare wrapText=\"bothSides\"/><wp:docPr id=\"" +
           n + "\" name=\"文本框 " + n +
           "\"/><wp:cNvGraphicFramePr/><a:graphic><a:graphicData "
           "uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:wsp><wps:cNvSpPr "
           "txBox=\"1\"/><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"2400000\" cy=\"500000\"/></a:xfrm>"
           "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></wps:spPr><wps:txbx>" +
           content +
           "</wps:txbx><wps:bodyPr rot=\"0\" vert=\"horz\" wrap=\"square\" lIns=\"91440\" tIns=\"45720\" "
           "rIns=\"91440\" bIns=\"45720\" anchor=\"t\" anchorCtr=\"0\"><a:noAutofit/></wps:bodyPr></wps:wsp>"
           "</a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice><mc:Fallback><w:pict><v:shape id=\"框" +
           n +
           "\" type=\"#_x0000_t202\" style=\"position:absolute;margin-left:0;margin-top:0;width:189pt;height:39.4pt;"
           "z-index:25165926" +
           n + "\"><v:textbox>" + content +
           "</v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>";
}

// The root and note arguments are element names without a prefix, such as "footnotes" and
// "footnote"; the mark w:footnoteRef is built from the second. The two separators take ids -1 and
// 0, so the note with text gets id 1, which is the id the references in the template's body carry.
// With another id those references would point to no note.
std::string notes_part(const char* root, const char* note, const std::string& text) {
    const std::string r(root);
    const std::string n(note);
    return fixture::kDeclaration + "<w:" + r + " " + fixture::kNamespaces + "><w:" + n +
           " w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:" + n + "><w:" + n +
           " w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:" + n +
           "><w:" + n + " w:id=\"1\"><w:p><w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:" + n +
           "Ref/></w:r><w:r><w:t xml:space=\"preserve\"> 注 </w:t></w:r><w:r><w:t>" + text + "</w:t></w:r></w:p></w:" +
           n + "></w:" + r + ">";
}

// One variable in each place, with the part that holds it.
struct Place {
    const char* label;
    // The marks « » are part of the name. They keep «页眉» from matching inside «首页页眉», which
    // matters when one string holds several places, as the flat export does.
    const char* name;
    // Each value ends in its own letter and number, so a hit in a part with several places tells
    // which of them was filled.
    const char* value;
    // Several rows can share a part: word/document.xml holds four and word/header1.xml two, with
    // primary and wider places side by side.
    const char* part;
    bool primary; // filled whether or not the wider fill is on
};
// The row order is relied on: the tests read the counts of a generation by the same index. Three
// of the thirteen rows are primary, which is the 3 expected from the check with the setting off,
// so a new primary row changes that number too. A new row also needs its name in the template.
const Place kPlaces[] = {
    {"body paragraph", "«正文»", "正文值-A1", "word/document.xml", true},
    {"nested table", "«嵌套表格»", "嵌套值-B2", "word/document.xml", false},
    {"table nested twice", "«二层嵌套»", "二层值-B3", "word/document.xml", false},
    {"text box in the body", "«正文文本框»", "文本框值-C3", "word/document.xml", false},
    {"primary header", "«页眉»", "页眉值-D4", "word/header1.xml", true},
    {"text box in the header", "«页眉文本框»", "页眉框值-E5", "word/header1.xml", false},
    {"first-page header", "«首页页眉»", "首页页眉值-F6", "word/header2.xml", false},
    {"even-page header", "«偶数页页眉»", "偶数页眉值-G7", "word/header3.xml", false},
    {"primary footer", "«页脚»", "页脚值-H8", "word/footer1.xml", true},
    {"first-page footer", "«首页页脚»", "首页页脚值-I9", "word/footer2.xml", false},
    {"even-page footer", "«偶数页页脚»", "偶数页脚值-J10", "word/footer3.xml", false},
    {"footnote", "«脚注»", "脚注值-K11", "word/footnotes.xml", false},
    {"endnote", "«尾注»", "尾注值-L12", "word/endnotes.xml", false},
};

VariableMap place_variables() {
    VariableMap variables;
    for (const Place& p : kPlaces)
        variables.emplace_back(p.name, p.value);
    return variables;
}

// WordprocessingML wants a cell to end with a paragraph and this adds none, so content that ends
// in a table has to bring its own empty w:p.
std::string cell(const std::string& content) {
    return "<w:tc><w:tcPr><w:tcW w:w=\"4000\" w:type=\"dxa\"/></w:tcPr>" + content + "</w:tc>";
}

// One row of two cells, with grid columns that repeat the width 4000 set in cell(). A nested table
// is passed in as the content of a cell, so the depth comes from how the calls are stacked.
std::string table(const std::string& first_cell, const std::string& second_cell) {
    return "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"4000\"/>"
           "<w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr>" +
           cell(first_cell) + cell(second_cell) + "</w:tr></w:tbl>";
}

// All four tests start from this template, whichever way the setting is. Each name of kPlaces is
// put in one place, so a count of 1 means that place was filled; in the markup a text box name
// occurs twice, once in each copy.
void write_every_place_template(const fs::path& path) {
    // Built from the inside out: the table with «二层嵌套» goes into the second cell of the table with
    // «嵌套表格», which the body below puts into the first cell of an outer table. The outer table has
    // no name of its own, so the two table rows of kPlaces depend on nesting.
    const std::string nested = table(fixture::paragraph("内层 «嵌套表格»"),
                                     table(fixture::paragraph("«二层嵌套»"), fixture::paragraph("二")) + "<w:p/>");
    // The ids in this text must agree with the parts added below: both notes have id 1, and rH1 to
    // rF3 are the ids given to the headers and footers. titlePg makes the first-page pair apply;
    // without it the first page would show the default header and footer.
    const std::string body =
        "<w:p><w:r><w:t xml:space=\"preserve\">甲方 «正文» </w:t></w:r><w:r><w:rPr><w:vertAlign "
        "w:val=\"superscript\"/></w:rPr><w:footnoteReference w:id=\"1\"/></w:r><w:r><w:rPr><w:vertAlign "
        "w:val=\"superscript\"/></w:rPr><w:endnoteReference w:id=\"1\"/></w:r></w:p>" +
        table(fixture::paragraph("外层") + nested + "<w:p/>", fixture::paragraph("右")) +
        text_box_paragraph("«正文文本框»", 1) +
        "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rH1\"/><w:headerReference w:type=\"first\" "
        "r:id=\"rH2\"/><w:headerReference w:type=\"even\" r:id=\"rH3\"/><w:footerReference w:type=\"default\" "
        "r:id=\"rF1\"/><w:footerReference w:type=\"first\" r:id=\"rF2\"/><w:footerReference w:type=\"even\" "
        "r:id=\"rF3\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:titlePg/></w:sectPr>";
    // The flag is false for headers and true for footers. header1.xml gets a primary name in its
    // paragraph and a wider one in its text box, so with the setting off one part must be filled
    // in one spot and left alone in the other.
    auto package = fixture::word_package(
        body, {{"rH1", false, fixture::paragraph("页眉 «页眉»") + text_box_paragraph("«页眉文本框»", 2), "header1.xml"},
               {"rH2", false, fixture::paragraph("首页 «首页页眉»"), "header2.xml"},
               {"rH3", false, fixture::paragraph("偶数 «偶数页页眉»"), "header3.xml"},
               {"rF1", true, fixture::paragraph("页脚 «页脚»"), "footer1.xml"},
               {"rF2", true, fixture::paragraph("首页 «首页页脚»"), "footer2.xml"},
               {"rF3", true, fixture::paragraph("偶数 «偶数页页脚»"), "footer3.xml"}});
    fixture::add_linked_part(package, "rN1", "footnotes", "footnotes.xml",
                             notes_part("footnotes", "footnote", "«脚注»"));
    fixture::add_linked_part(package, "rN2", "endnotes", "endnotes.xml", notes_part("endnotes", "endnote", "«尾注»"));
    // evenAndOddHeaders is the document-wide switch for even pages; without it the even references
    // in the section properties have no effect on the layout.
    fixture::add_linked_part(package, "rS1", "settings", "settings.xml",
                             fixture::kDeclaration + "<w:settings " + fixture::kNamespaces +
                                 "><w:evenAndOddHeaders/></w:settings>");
    fixture::write_zip(path, package);
}

// On success result.second is the path of the written document, on failure the error message,
// which is why the tests print it when result.first is false. The clock is a constant, so the
// output name does not depend on when the test runs.
generation::GenerationOutcome generate(const fs::path& template_path, const fs::path& save, bool extended_fill,
                                       const VariableMap& variables) {
    generation::GenerationRequest r;
    r.project_id = "P";
    r.template_name = template_path.filename().string();
    r.template_path = template_path;
    r.save_path = save.string();
    r.project_name = extended_fill ? "开" : "关";
    r.variables = variables;
    r.cli_mode = true;
    r.extended_fill = extended_fill;
    std::ostringstream out;
    return generation::generate_document_outcome(r, out, [] { return std::time_t(1704164645); });
}

// The text of every text box of a list, in order.
std::vector<std::string> box_texts(const std::vector<docx::TextBox>& boxes) {
    std::vector<std::string> texts;
    for (const docx::TextBox& box : boxes) {
        std::string text;
        // Paragraphs are joined with no separator. The boxes of this template hold one paragraph
        // each, so the text is its two runs: "框 " and "文本框值-C3" give "框 文本框值-C3".
        for (const docx::Paragraph& p : box.content.paragraphs())
            text += p.text();
        texts.push_back(text);
    }
    return texts;
}

TEST(ExtendedFill, OffLeavesEveryWiderPlaceAsItWas) {
    TempDir dir;
    write_every_place_template(dir / "t.docx");
    const auto outcome = generate(dir / "t.docx", dir.path(), false, place_variables());
    ASSERT_TRUE(outcome.result.first) << outcome.result.second;
    const fs::path out = outcome.result.second;

    // These six parts hold no primary place, so they must equal the template's byte for byte. The
    // body, header1.xml and footer1.xml are not compared this way, because each has a place that
    // is filled even with the setting off.
    for (const char* part : {"word/header2.xml", "word/header3.xml", "word/footer2.xml", "word/footer3.xml",
                             "word/footnotes.xml", "word/endnotes.xml"}) {
        SCOPED_TRACE(part);
        EXPECT_EQ(fixture::read_entry(out, part), fixture::read_entry(dir / "t.docx", part));
    }
    for (const Place& p : kPlaces) {
        SCOPED_TRACE(p.label);
        const std::string part = fixture::read_entry(out, p.part);
        // Comparing with the flag checks both directions: a primary place must hold its value and
        // have lost its name, a wider one must lack the value and still show the name.
        EXPECT_EQ(part.find(p.value) != std::string::npos, p.primary);
        EXPECT_EQ(part.find(p.name) == std::string::npos, p.primary);
    }
    // The size is asserted first because the loop reads by index. A variable that filled nothing
    // still has its entry, with a total of 0.
    ASSERT_EQ(outcome.counts.size(), std::size(kPlaces));
    for (std::size_t i = 0; i < std::size(kPlaces); ++i)
        EXPECT_EQ(outcome.counts[i].total(), kPlaces[i].primary ? 1u : 0u) << kPlaces[i].label;
}

TEST(ExtendedFill, OnFillsEveryPlaceAndBothCopiesOfTextBoxes) {
    TempDir dir;
    write_every_place_template(dir / "t.docx");
    const auto outcome = generate(dir / "t.docx", dir.path(), true, place_variables());
    ASSERT_TRUE(outcome.result.first) << outcome.result.second;
    const fs::path out = outcome.result.second;

    for (const Place& p : kPlaces) {
        SCOPED_TRACE(p.label);
        const std::string part = fixture::read_entry(out, p.part);
        EXPECT_NE(part.find(p.value), std::string::npos);
        // One filled copy of a text box would satisfy the search for the value, but the name left
        // in the other copy fails here.
        EXPECT_EQ(part.find(p.name), std::string::npos);
    }
    // Each place counted once: the second copy of a text box is filled but not counted again.
    ASSERT_EQ(outcome.counts.size(), std::size(kPlaces));
    for (std::size_t i = 0; i < std::size(kPlaces); ++i)
        EXPECT_EQ(outcome.counts[i].total(), 1u) << kPlaces[i].label;
    EXPECT_TRUE(outcome.names_left.empty());

    // Reading the result back as a document shows what a text search cannot: the DrawingML box
    // comes first and its fallback second, and both hold the whole text, label included.
    docx::Document document = docx::Document::open(out);
    const auto body_boxes = document.text_boxes();
    ASSERT_EQ(body_boxes.size(), 2u);
    EXPECT_FALSE(body_boxes[0].fallback);
    EXPECT_TRUE(body_boxes[1].fallback);
    EXPECT_EQ(box_texts(body_boxes), (std::vector<std::string>{"框 文本框值-C3", "框 文本框值-C3"}));
    const auto sections = document.sections(true);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(box_texts(sections[0].header->text_boxes()),
              (std::vector<std::string>{"框 页眉框值-E5", "框 页眉框值-E5"}));
}

TEST(ExtendedFill, CheckCountsWhatEachSettingFillsAndMarksWhatTheSettingWouldAdd) {
    TempDir dir;
    write_every_place_template(dir / "t.docx");
    const auto on = generation::inspect_template(dir / "t.docx", place_variables(), true);
    EXPECT_TRUE(on.extended_fill);
    EXPECT_EQ(on.found(), std::size(kPlaces));
    EXPECT_TRUE(on.not_visited.empty());

    const auto off = generation::inspect_template(dir / "t.docx", place_variables(), false);
    EXPECT_FALSE(off.extended_fill);
    // The three are the body paragraph, the default header and the default footer; the other ten
    // names must turn up in not_visited.
    EXPECT_EQ(off.found(), 3u);
    std::vector<std::string> names;
    for (const auto& n : off.not_visited) {
        names.push_back(n.name);
        EXPECT_TRUE(n.extended_fill) << n.name;
    }
    std::vector<std::string> expected;
    for (const Place& p : kPlaces)
        if (!p.primary)
            expected.push_back(p.name);
    // Both lists are sorted, so the order of the report is not tested. A repeated name would still
    // fail, so a text box must be reported once and not once for each copy.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

TEST(ExtendedFill, LibreOfficeShowsEveryValue) {
    if (!testing_support::have_tool("soffice"))
        GTEST_SKIP() << "soffice not installed";
    TempDir dir;
    write_every_place_template(dir / "t.docx");
    const auto outcome = generate(dir / "t.docx", dir.path(), true, place_variables());
    ASSERT_TRUE(outcome.result.first) << outcome.result.second;
    const fs::path out = outcome.result.second;
    ASSERT_TRUE(testing_support::libreoffice_convert({out}, "txt:Text", dir / "txt", dir.path()));
    // Plain text holds the body only; the flat OpenDocument export carries every story.
    ASSERT_TRUE(testing_support::libreoffice_convert({out}, "fodt", dir / "fodt", dir.path()));
    const std::string txt = testing_support::converted(dir / "txt", out, ".txt");
    const std::string fodt = testing_support::converted(dir / "fodt", out, ".fodt");
    ASSERT_FALSE(txt.empty());
    ASSERT_FALSE(fodt.empty());
    // The text box value is not looked for in the plain text; it is checked in the flat export
    // below with the rest.
    for (const char* value : {"正文值-A1", "嵌套值-B2", "二层值-B3"})
        EXPECT_NE(txt.find(value), std::string::npos) << value;
    for (const Place& p : kPlaces) {
        SCOPED_TRACE(p.label);
        EXPECT_NE(fodt.find(p.value), std::string::npos);
        EXPECT_EQ(fodt.find(p.name), std::string::npos);
    }
}

} // namespace
