/*
 * Builds small Word packages from XML strings and checks the report inspect_template gives for
 * them. The helpers compose paragraphs, cells and text boxes, package adds headers, footers and
 * linked parts, and inspect writes the result to a temporary directory and checks that inspection
 * adds no file there. The table-driven tests then cover what is counted as replaced, names lying
 * where generation does not look, placeholder-like text that remains, an empty map and damaged
 * input. Expected entries are compared by index, so the order of variables and findings is part of
 * what is tested.
 */
#include "generation/template_inspection.h"

#include "docx/docx_fixture.h"
#include "docx/errors.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

using fixture::Reference;
using fixture::Story;
using generation::Area;
using generation::UnvisitedPlace;
using generation::VariableMap;

// Linked::kind is appended to this prefix as it stands, so the closing slash belongs to it.
const std::string kWordMl = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// An extra part of the package, linked from the main part by a relationship of type `kind`.
struct Linked {
    std::string kind; // "footnotes", "comments", "glossaryDocument" ...
    // Relative to word/: the relationship holds the bare target, while package stores the part
    // under "word/" plus the target.
    std::string target;
    std::string xml; // the whole part without the declaration
};

// Takes the fixture's package and adds one relationship and one part per linked item. With nothing
// linked, the relationships stay as the fixture wrote them.
std::vector<fixture::Entry> package(const std::string& body, const std::vector<Story>& stories,
                                    const std::vector<Linked>& linked = {}) {
    std::vector<fixture::Entry> entries = fixture::word_package(body, stories);
    std::string extra;
    // The ids run rL0, rL1 and so on, apart from the rH1 and rF1 that the cases give their headers
    // and footers.
    for (std::size_t i = 0; i < linked.size(); ++i)
        extra += "<Relationship Id=\"rL" + std::to_string(i) + "\" Type=\"" + kWordMl + linked[i].kind +
                 "\" Target=\"" + linked[i].target + "\"/>";
    // This reference points into the vector, so the text must be inserted before the push_back
    // calls below, which may move the entries and leave it dangling.
    std::string& rels = fixture::entry_named(entries, "word/_rels/document.xml.rels").content;
    // The new elements go just before the closing tag to keep the XML well formed. If the tag were
    // absent, rfind would return npos and insert would throw.
    rels.insert(rels.rfind("</Relationships>"), extra);
    for (const auto& l : linked)
        entries.push_back({"word/" + l.target, fixture::kDeclaration + l.xml});
    return entries;
}

// Works byte by byte, which suits UTF-8 because no byte of a multi-byte character equals <, > or
// &. For example "<<客户>>" becomes "&lt;&lt;客户&gt;&gt;". Quotes are left as they are, so the result
// fits element text but not attribute values.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
    return out;
}

// A paragraph with one run per piece of text.
std::string runs(const std::vector<std::string>& pieces) {
    // xml:space="preserve" marks the blank at the end of a piece such as "名 " as text to keep.
    std::string out = "<w:p>";
    for (const auto& p : pieces)
        out += "<w:r><w:t xml:space=\"preserve\">" + escaped(p) + "</w:t></w:r>";
    return out + "</w:p>";
}

// One row on a grid of two columns. The row is filled either by two cells or by one cell with a
// gridSpan of 2.
std::string table(const std::string& cells_xml) {
    return "<w:tbl><w:tblGrid><w:gridCol/><w:gridCol/></w:tblGrid><w:tr>" + cells_xml + "</w:tr></w:tbl>";
}

// Properties come first inside the cell, where the format expects them. Without properties the
// w:tcPr element is left out.
std::string cell(const std::string& inner, const std::string& properties = "") {
    return "<w:tc>" + (properties.empty() ? "" : "<w:tcPr>" + properties + "</w:tcPr>") + inner + "</w:tc>";
}

// The namespaces are declared on the root because a linked part is parsed by itself; without them
// the w: prefix would be unbound.
std::string part_xml(const std::string& root, const std::string& inner) {
    return "<w:" + root + " " + fixture::kNamespaces + ">" + inner + "</w:" + root + ">";
}

// Holds the same content twice, as Word does: a drawing for readers that know the wps extension
// and a VML fallback for the others. A search that walked both branches would report one name two
// times.
std::string text_box(const std::string& inner) {
    return "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:txbx><w:txbxContent>" + inner +
           "</w:txbxContent></wps:txbx></w:drawing></mc:Choice><mc:Fallback><w:pict><v:textbox>" + "<w:txbxContent>" +
           inner + "</w:txbxContent></v:textbox></w:pict></mc:Fallback></mc:AlternateContent>" + "</w:r></w:p>";
}

// Runs the inspection on a package written to a fresh directory. The directory check is an EXPECT,
// so the report still reaches the caller when it fails.
generation::InspectionReport inspect(const std::vector<fixture::Entry>& entries, const VariableMap& variables) {
    testing_support::TempDir dir;
    fixture::write_zip(dir / "t.docx", entries);
    auto report = generation::inspect_template(dir / "t.docx", variables);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir.path()))
        files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"t.docx"}) << "inspection wrote a file";
    return report;
}

// Expected replacements of one variable by place. The total is not listed because the test derives
// it as the sum of the four.
struct Counts {
    std::string name;
    std::size_t body, tables, headers, footers;
};

// The expected counts stand in the order of the variable map, and the report must keep that order
// as well: index i is used for all three lists.
TEST(TemplateInspection, CountsWhatGenerationReplacesByPlace) {
    struct Case {
        const char* label;
        std::string body;
        // Header and footer parts by relationship id; the flag is true for a footer. In the
        // inherited-header case the second section has no reference of its own and shows the first
        // section's header, yet the part must count once.
        std::vector<Story> stories;
        // Order matters because a later variable sees the text earlier ones produced. With 附件
        // first, 见附件 becomes 见合同编号, and 编号 then turns it into 见合同A-1, so both count 1. With 编号
        // first it finds nothing and counts 0.
        VariableMap variables;
        // A cell over two grid columns is visited twice, which the chained case shows: the first
        // visit finds no 简称 and turns 客户名 into 简称, and the second turns that 简称 into 短. Both count
        // 1. With 张三 as the value, the second visit finds nothing more, so the count stays 1.
        std::vector<Counts> counts;
        // Names of the template still standing after replacement. A name split over runs is
        // replaced when it is alone in its paragraph, but stays when another variable was found
        // whole in one run there: with "客户", "名 " and "日期", 日期 is replaced and 客户名 is left. Text
        // that a value brought in, such as the 公司 inside 某公司, is not listed.
        std::vector<std::string> names_left;
    };
    // The ids must match those in the case's stories, or the section would refer to a part that is
    // not in the package.
    const std::string sect = fixture::section_properties({{"default", "hdr", "rH1"}, {"default", "ftr", "rF1"}});
    const Case cases[] = {
        {"name inside one run",
         runs({"甲方: 客户名。"}) + runs({"客户名与客户名"}),
         {},
         {{"客户名", "张三"}},
         {{"客户名", 3, 0, 0, 0}},
         {}},
        {"name split over runs", runs({"甲方: 客户", "名。"}), {}, {{"客户名", "张三"}}, {{"客户名", 1, 0, 0, 0}}, {}},
        {"split name beside a whole one stays",
         runs({"客户", "名 ", "日期"}),
         {},
         {{"客户名", "张三"}, {"日期", "今天"}},
         {{"客户名", 0, 0, 0, 0}, {"日期", 1, 0, 0, 0}},
         {"客户名"}},
        {"name in a hyperlink",
         "<w:p><w:hyperlink r:id=\"rX\"><w:r><w:t>客户名</w:t></w:r></w:hyperlink></w:p>",
         {},
         {{"客户名", "张三"}},
         {{"客户名", 1, 0, 0, 0}},
         {}},
        {"name in a cell merged over two columns",
         table(cell(runs({"客户名"}), "<w:gridSpan w:val=\"2\"/>")),
         {},
         {{"客户名", "张三"}},
         {{"客户名", 0, 1, 0, 0}},
         {}},
        {"merged cell visited again replaces a chained name",
         table(cell(runs({"客户名"}), "<w:gridSpan w:val=\"2\"/>")),
         {},
         {{"简称", "短"}, {"客户名", "简称"}},
         {{"简称", 0, 1, 0, 0}, {"客户名", 0, 1, 0, 0}},
         {}},
        {"header inherited by a later section counts once",
         "<w:p><w:pPr>" + fixture::section_properties({{"default", "hdr", "rH1"}}) + "</w:pPr></w:p>" + runs({"正文"}) +
             fixture::section_properties({}),
         {{"rH1", false, runs({"页眉 客户名"})}},
         {{"客户名", "张三"}},
         {{"客户名", 0, 0, 1, 0}},
         {}},
        {"header and footer with tables",
         runs({"x"}) + sect,
         {{"rH1", false, runs({"客户名"}) + table(cell(runs({"客户名"})) + cell(runs({"y"})))},
          {"rF1", true, runs({"客户名"})}},
         {{"客户名", "张三"}},
         {{"客户名", 0, 0, 2, 1}},
         {}},
        {"later name produced by an earlier value",
         runs({"见附件"}),
         {},
         {{"附件", "合同编号"}, {"编号", "A-1"}},
         {{"附件", 1, 0, 0, 0}, {"编号", 1, 0, 0, 0}},
         {}},
        {"earlier name produced by a later value stays as the value's text",
         runs({"见附件"}),
         {},
         {{"编号", "A-1"}, {"附件", "合同编号"}},
         {{"编号", 0, 0, 0, 0}, {"附件", 1, 0, 0, 0}},
         {}},
        {"value holding its own name is no name left",
         runs({"甲方: 公司"}),
         {},
         {{"公司", "某公司"}},
         {{"公司", 1, 0, 0, 0}},
         {}},
        {"name in a hyperlink beside a whole one stays",
         "<w:p><w:r><w:t>日期 </w:t></w:r><w:hyperlink r:id=\"rX\"><w:r><w:t>客户名</w:t></w:r></w:hyperlink></w:p>",
         {},
         {{"客户名", "张三"}, {"日期", "今天"}},
         {{"客户名", 0, 0, 0, 0}, {"日期", 1, 0, 0, 0}},
         {"客户名"}},
        {"value equal to its name in a run counts",
         runs({"客户名"}),
         {},
         {{"客户名", "客户名"}},
         {{"客户名", 1, 0, 0, 0}},
         {}},
        {"value equal to its name split over runs replaces nothing",
         runs({"客户", "名"}),
         {},
         {{"客户名", "客户名"}},
         {{"客户名", 0, 0, 0, 0}},
         {}},
        {"variable that is nowhere", runs({"正文"}), {}, {{"客户名", "张三"}}, {{"客户名", 0, 0, 0, 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto report = inspect(package("<w:p/>" + c.body, c.stories), c.variables);
        // A variable found nowhere still has an entry, with zeros, so the sizes must agree before
        // the loop indexes them.
        ASSERT_EQ(report.variables.size(), c.counts.size());
        for (std::size_t i = 0; i < c.counts.size(); ++i) {
            const auto& v = report.variables[i];
            SCOPED_TRACE(v.name);
            EXPECT_EQ(v.name, c.counts[i].name);
            EXPECT_EQ(v.value, c.variables[i].second);
            EXPECT_EQ(v.body, c.counts[i].body);
            EXPECT_EQ(v.tables, c.counts[i].tables);
            EXPECT_EQ(v.headers, c.counts[i].headers);
            EXPECT_EQ(v.footers, c.counts[i].footers);
            EXPECT_EQ(v.total, v.body + v.tables + v.headers + v.footers);
        }
        EXPECT_EQ(report.names_left, c.names_left);
        // The cases put their names just in places generation visits, and their maps are not
        // empty, so neither of these may be reported.
        EXPECT_TRUE(report.not_visited.empty());
        EXPECT_FALSE(report.copies_template);
    }
}

// Puts 请填写客户名 into places that replacement passes over. The report must name the place, the part
// and the surrounding text, and must not count the name as replaced.
TEST(TemplateInspection, NamesWhereGenerationNeverLooks) {
    struct Expected {
        UnvisitedPlace place;
        // Path inside the package. Story parts are named after their kind and relationship id, so
        // a header with id rH1 is word/headerrH1.xml.
        std::string part;
        // Text around the name, taken from the place itself: for the inline content control the 甲方
        // of the enclosing paragraph is not part of it.
        std::string context;
    };
    struct Case {
        const char* label;
        std::string body;
        // A story counts as a first-page or even-page one through the section's reference, not
        // through its content. The same header with no section referring to it is reported as
        // other.
        std::vector<Story> stories;
        std::vector<Linked> linked;
        std::vector<Expected> expected;
    };
    const std::string name_p = runs({"请填写客户名"});
    const Case cases[] = {
        {"text box in the body, its fallback not counted twice",
         text_box(name_p),
         {},
         {},
         {{UnvisitedPlace::textbox, "word/document.xml", "请填写客户名"}}},
        {"text box in a primary header",
         runs({"x"}) + fixture::section_properties({{"default", "hdr", "rH1"}}),
         {{"rH1", false, text_box(name_p)}},
         {},
         {{UnvisitedPlace::textbox, "word/headerrH1.xml", "请填写客户名"}}},
        {"footnote",
         runs({"x"}),
         {},
         {{"footnotes", "footnotes.xml", part_xml("footnotes", "<w:footnote w:id=\"1\">" + name_p + "</w:footnote>")}},
         {{UnvisitedPlace::footnote, "word/footnotes.xml", "请填写客户名"}}},
        {"endnote",
         runs({"x"}),
         {},
         {{"endnotes", "endnotes.xml", part_xml("endnotes", "<w:endnote w:id=\"1\">" + name_p + "</w:endnote>")}},
         {{UnvisitedPlace::endnote, "word/endnotes.xml", "请填写客户名"}}},
        {"comment",
         runs({"x"}),
         {},
         {{"comments", "comments.xml", part_xml("comments", "<w:comment w:id=\"0\">" + name_p + "</w:comment>")}},
         {{UnvisitedPlace::comment, "word/comments.xml", "请填写客户名"}}},
        {"first-page header",
         runs({"x"}) + fixture::section_properties({{"first", "hdr", "rH1"}}),
         {{"rH1", false, name_p}},
         {},
         {{UnvisitedPlace::first_header, "word/headerrH1.xml", "请填写客户名"}}},
        {"first-page footer",
         runs({"x"}) + fixture::section_properties({{"first", "ftr", "rF1"}}),
         {{"rF1", true, name_p}},
         {},
         {{UnvisitedPlace::first_footer, "word/footerrF1.xml", "请填写客户名"}}},
        {"even-page header",
         runs({"x"}) + fixture::section_properties({{"even", "hdr", "rH1"}}),
         {{"rH1", false, name_p}},
         {},
         {{UnvisitedPlace::even_header, "word/headerrH1.xml", "请填写客户名"}}},
        {"even-page footer",
         runs({"x"}) + fixture::section_properties({{"even", "ftr", "rF1"}}),
         {{"rF1", true, name_p}},
         {},
         {{UnvisitedPlace::even_footer, "word/footerrF1.xml", "请填写客户名"}}},
        {"header referenced by no section",
         runs({"x"}),
         {{"rH1", false, name_p}},
         {},
         {{UnvisitedPlace::other, "word/headerrH1.xml", "请填写客户名"}}},
        {"glossary",
         runs({"x"}),
         {},
         {{"glossaryDocument", "glossary/document.xml",
           part_xml("glossaryDocument",
                    "<w:docParts><w:docPart><w:docPartBody>" + name_p + "</w:docPartBody></w:docPart></w:docParts>")}},
         {{UnvisitedPlace::other, "word/glossary/document.xml", "请填写客户名"}}},
        {"table nested in a cell",
         table(cell("<w:tbl><w:tr>" + cell(name_p) + "</w:tr></w:tbl><w:p/>")),
         {},
         {},
         {{UnvisitedPlace::other, "word/document.xml", "请填写客户名"}}},
        {"block-level content control",
         "<w:sdt><w:sdtContent>" + name_p + "</w:sdtContent></w:sdt>",
         {},
         {},
         {{UnvisitedPlace::other, "word/document.xml", "请填写客户名"}}},
        {"inline content control in a filled paragraph",
         "<w:p><w:r><w:t>甲方</w:t></w:r><w:sdt><w:sdtContent><w:r><w:t>请填写客户名</w:t></w:r></w:sdtContent>"
         "</w:sdt></w:p>",
         {},
         {},
         {{UnvisitedPlace::other, "word/document.xml", "请填写客户名"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // 无关 occurs in none of the texts and must therefore add no entry. It stands first, so a
        // finding tied to the wrong variable would show in the name.
        const auto report = inspect(package(c.body, c.stories, c.linked), {{"无关", "x"}, {"客户名", "张三"}});
        ASSERT_EQ(report.not_visited.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(report.not_visited[i].name, "客户名");
            // json_name is found through the namespace of its argument, and its text is printed
            // just when the comparison fails.
            EXPECT_EQ(report.not_visited[i].place, c.expected[i].place) << json_name(report.not_visited[i].place);
            EXPECT_EQ(report.not_visited[i].part, c.expected[i].part);
            EXPECT_EQ(report.not_visited[i].context, c.expected[i].context);
        }
        // Index 1 is 客户名, the second variable of the map. Being reported as not visited must not
        // add to its replacements.
        EXPECT_EQ(report.variables[1].total, 0u);
    }
}

// Shows which bracket pairs count as a placeholder and which text does not, one paragraph per
// case.
TEST(TemplateInspection, LeftoverPlaceholdersAfterReplacement) {
    struct Case {
        const char* label;
        std::string body;
        std::vector<std::string> texts; // found in the body paragraph, in order
    };
    // Doubled brackets are reported as one placeholder with both pairs, not as the single pair
    // inside. The length limit applies to the text between the brackets: 40 letters in braces are
    // reported, 41 are not. Blank content, a line break inside, single angle or square brackets
    // and book title marks give nothing.
    const Case cases[] = {
        {"double braces", runs({"甲方 {{客户}} 签字"}), {"{{客户}}"}},
        {"single braces", runs({"{客户}"}), {"{客户}"}},
        {"dollar braces", runs({"${客户}"}), {"${客户}"}},
        {"double square brackets", runs({"[[客户]]"}), {"[[客户]]"}},
        {"lenticular brackets", runs({"【客户名称】"}), {"【客户名称】"}},
        {"white lenticular brackets", runs({"〖客户〗"}), {"〖客户〗"}},
        {"guillemets", runs({"«客户»"}), {"«客户»"}},
        {"double angle brackets", runs({"<<客户>>"}), {"<<客户>>"}},
        {"full-width double braces", runs({"｛｛客户｝｝"}), {"｛｛客户｝｝"}},
        {"full-width single braces", runs({"｛客户｝"}), {"｛客户｝"}},
        {"full-width dollar braces", runs({"＄｛客户｝"}), {"＄｛客户｝"}},
        {"full-width double square brackets", runs({"［［客户］］"}), {"［［客户］］"}},
        {"full-width double angle brackets", runs({"＜＜客户＞＞"}), {"＜＜客户＞＞"}},
        {"split over runs still found", runs({"{{客", "户}}"}), {"{{客户}}"}},
        {"two in one paragraph", runs({"{甲} 与 {乙}"}), {"{甲}", "{乙}"}},
        {"e-mail address in angle brackets is none", runs({"联系 <zhang@example.com> 或 [1]"}), {}},
        {"empty and blank brackets are none", runs({"{} {{ }} 【】"}), {}},
        {"longer than forty characters is none", runs({"{" + std::string(41, 'a') + "}"}), {}},
        {"forty characters is one", runs({"{" + std::string(40, 'a') + "}"}), {"{" + std::string(40, 'a') + "}"}},
        {"line break inside is none", "<w:p><w:r><w:t>{客</w:t><w:br/><w:t>户}</w:t></w:r></w:p>", {}},
        {"book title marks are none", runs({"《合同法》"}), {}},
        {"replaced name leaves nothing", runs({"{{客户名}}"}), {}},
        {"value that brings brackets is reported", runs({"编号"}), {"[[待定]]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The search runs on the text after replacement. That is why {{客户名}} leaves nothing once
        // it has become 张三, while 编号 is reported as [[待定]], the brackets its value brought in.
        const auto report = inspect(package(c.body, {}), {{"{{客户名}}", "张三"}, {"编号", "[[待定]]"}});
        std::vector<std::string> texts;
        for (const auto& l : report.leftovers) {
            texts.push_back(l.text);
            EXPECT_EQ(l.place, Area::body);
        }
        // Comparing the whole list also checks the order, as with {甲} before {乙} in one paragraph,
        // and that nothing extra is found.
        EXPECT_EQ(texts, c.texts);
    }
}

// One placeholder in each of the four areas, expected in the order body, table, header, footer.
TEST(TemplateInspection, LeftoversNameTheirPlaceWithContext) {
    const std::string body = runs({"这是一段很长的正文，用来检查前后各二十个字的上下文：{{客户}}"
                                   "之后还有二十多个字的文字，一直写到这里结束。"}) +
                             table(cell(runs({"示例: {\"编号\": 1}"})) + cell(runs({"y"}))) +
                             fixture::section_properties({{"default", "hdr", "rH1"}, {"default", "ftr", "rF1"}});
    // The name x occurs nowhere in the template, so no text changes and found() must be 0 at the
    // end.
    const auto report =
        inspect(package(body, {{"rH1", false, runs({"页眉【日期】"})}, {"rF1", true, runs({"«页码»"})}}), {{"x", "y"}});
    ASSERT_EQ(report.leftovers.size(), 4u);
    EXPECT_EQ(report.leftovers[0].text, "{{客户}}");
    EXPECT_EQ(report.leftovers[0].place, Area::body);
    // Up to twenty characters are kept on each side. Before the placeholder the first six, 这是一段很长,
    // are dropped and the context starts at 的正文; after it the context ends with 结, and 束。 is cut
    // off.
    EXPECT_EQ(report.leftovers[0].context,
              "的正文，用来检查前后各二十个字的上下文：{{客户}}之后还有二十多个字的文字，一直写到这里结");
    // A JSON example in a table looks like a placeholder and is reported all the same.
    EXPECT_EQ(report.leftovers[1].text, "{\"编号\": 1}");
    EXPECT_EQ(report.leftovers[1].place, Area::table);
    EXPECT_EQ(report.leftovers[2].text, "【日期】");
    EXPECT_EQ(report.leftovers[2].place, Area::header);
    EXPECT_EQ(report.leftovers[3].text, "«页码»");
    EXPECT_EQ(report.leftovers[3].place, Area::footer);
    EXPECT_EQ(report.found(), 0u);
}

// With no variables the report says that the template is copied, but placeholders are still looked
// for, so {{客户}} is listed.
TEST(TemplateInspection, EmptyMapCopiesTheTemplate) {
    const auto report = inspect(package(runs({"{{客户}}"}), {}), {});
    EXPECT_TRUE(report.copies_template);
    EXPECT_TRUE(report.variables.empty());
    ASSERT_EQ(report.leftovers.size(), 1u);
}

// Four kinds of bad input must all end in DocxError, so a caller needs to catch just that type: a
// zip without a Word part, broken XML, a file that is no zip, and a path that does not exist.
TEST(TemplateInspection, DamagedTemplateFailsLikeGeneration) {
    struct Case {
        const char* label;
        std::vector<fixture::Entry> entries;
    };
    // The first package has no relationships at all. The second has a valid one leading to
    // word/document.xml, so opening gets as far as the main part and fails on its unclosed tags.
    const Case cases[] = {
        {"not a word document", {{"a.txt", "x"}}},
        {"malformed main part",
         {{"_rels/.rels", fixture::kDeclaration +
                              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                              "<Relationship Id=\"rId1\" Type=\"" +
                              kWordMl + "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
          {"word/document.xml", "<w:document><w:body><w:p>"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testing_support::TempDir dir;
        fixture::write_zip(dir / "t.docx", c.entries);
        EXPECT_THROW(generation::inspect_template(dir / "t.docx", {{"a", "b"}}), docx::DocxError);
    }
    testing_support::TempDir dir;
    // Plain text under a .docx name: the content has to decide, not the extension.
    testing_support::write_text(dir / "t.docx", "not a zip");
    EXPECT_THROW(generation::inspect_template(dir / "t.docx", {{"a", "b"}}), docx::DocxError);
    EXPECT_THROW(generation::inspect_template(dir / "missing.docx", {{"a", "b"}}), docx::DocxError);
}

} // namespace
