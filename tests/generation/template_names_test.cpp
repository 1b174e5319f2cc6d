/*
 * Checks that names which editing has split over several runs are found, and joined into one run
 * when the pieces look alike. The helpers write runs with chosen properties, package wraps them,
 * and Opened saves and opens the result. The tests call find_names for the verdict on an
 * occurrence, then join_split_names, which changes the open document and reports what it joined or
 * refused. Later tests save the tidied document and pass it to inspection, filling and
 * LibreOffice, to show that each joined name can be replaced in its run.
 */
#include "generation/template_names.h"

#include "docx/document.h"
#include "docx/docx_fixture.h"
#include "generation/document_fill.h"
#include "generation/template_inspection.h"
#include "support/libreoffice.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace fs = std::filesystem;

namespace {

using docx::RunJoin;

const std::string kRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Builds the input as well as the text expected after tidying, so the comparisons are exact on the
// order of attributes and properties. Attributes must start with a blank, since they follow the
// tag name directly. The text is not escaped, so it must hold no < or &.
std::string run(const std::string& text, const std::string& properties = "", const std::string& attributes = "") {
    return "<w:r" + attributes + ">" + (properties.empty() ? "" : "<w:rPr>" + properties + "</w:rPr>") + "<w:t>" +
           text + "</w:t></w:r>";
}

std::string para(const std::string& inner) {
    return "<w:p>" + inner + "</w:p>";
}

// Counts matches that do not overlap, going on behind each one. The text looked for must not be
// empty, or the search would stay at the same position and not end.
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// The package with `body`, and a footnotes part holding `footnote` when given.
std::vector<fixture::Entry> package(const std::string& body, const std::vector<fixture::Story>& stories = {},
                                    const std::string& footnote = "") {
    std::vector<fixture::Entry> entries = fixture::word_package(body, stories);
    // Without a footnote there is no relationship to add either, so the package stays as the
    // fixture made it.
    if (footnote.empty())
        return entries;
    // The relationship is added to the existing part before the footnotes part is appended;
    // without it nothing would link the new part to the document.
    for (auto& e : entries)
        if (e.name == "word/_rels/document.xml.rels")
            e.content.insert(e.content.rfind("</Relationships>"),
                             "<Relationship Id=\"rFn\" Type=\"" + kRels + "footnotes\" Target=\"footnotes.xml\"/>");
    entries.push_back({"word/footnotes.xml", fixture::kDeclaration + "<w:footnotes " + fixture::kNamespaces +
                                                 "><w:footnote w:id=\"1\">" + footnote +
                                                 "</w:footnote></w:footnotes>"});
    return entries;
}

// A package written to disk and opened from there. Members are destroyed in reverse order, so the
// document is gone before the directory that holds its file. The untouched t.docx stays available
// for comparison with a saved copy.
struct Opened {
    testing_support::TempDir dir;
    // Optional because the file must exist before a document can be opened from it, which happens
    // in the constructor's body.
    std::optional<docx::Document> document;
    explicit Opened(const std::vector<fixture::Entry>& entries) {
        fixture::write_zip(dir / "t.docx", entries);
        document.emplace(docx::Document::open(dir / "t.docx"));
    }
};

const std::string kBold = "<w:b/>";
// Spell-check marks are siblings of the runs, so they stand between two pieces of a name without
// adding text.
const std::string kSpellStart = "<w:proofErr w:type=\"spellStart\"/>";
const std::string kSpellEnd = "<w:proofErr w:type=\"spellEnd\"/>";

// Each paragraph holds one name. The verdict comes first from find_names, then the same search is
// given to join_split_names and the XML is checked. Differences in language, noProof, font hint or
// rsid do not prevent joining; bold, colour, size, a field or a hyperlink do.
TEST(SplitNames, JoinsWhatDiffersOnlyInvisiblyAndRefusesTheRest) {
    struct Case {
        const char* label;
        std::string paragraph;
        std::vector<std::string> names;
        RunJoin verdict;
        std::string name;  // the occurrence found
        // The whole name moves into the run of its first piece and takes that run's properties and
        // attributes, while text outside the name stays where it was. So "合同【客户" and "名称】签字"
        // become "合同【客户名称】" and "签字".
        std::string after; // a piece of document.xml after tidying
        // Runs emptied by joining disappear, but a run that was empty before stays: the _GoBack
        // case starts with four runs and ends with two, the joined one and the empty italic one. A
        // refused paragraph keeps its number, such as six with the field.
        int runs_after;    // runs in the body after tidying
    };
    // A complete field made of four runs and no result text. The name's text therefore reads on
    // across it, and the refusal must come from the field itself.
    const std::string field = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText>"
                              "</w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:fldChar "
                              "w:fldCharType=\"end\"/></w:r>";
    const Case cases[] = {
        {"spell-check marks and a language between bracket pieces",
         para(run("{{甲", kBold) + kSpellStart + run("方}}", kBold + "<w:lang w:val=\"en-US\"/>") + kSpellEnd),
         {},
         RunJoin::joinable,
         "{{甲方}}",
         run("{{甲方}}", kBold),
         1},
        {"rsid attributes, noProof and the font hint differ",
         para(run("合同【客户", "<w:rFonts w:hint=\"eastAsia\"/><w:sz w:val=\"24\"/>", " w:rsidR=\"00A1\"") +
              run("名称】签字", "<w:noProof/><w:sz w:val=\"24\"/>", " w:rsidR=\"00B2\" w:rsidRPr=\"00B2\"")),
         {},
         RunJoin::joinable,
         "【客户名称】",
         run("合同【客户名称】", "<w:rFonts w:hint=\"eastAsia\"/><w:sz w:val=\"24\"/>", " w:rsidR=\"00A1\""),
         2},
        {"a _GoBack bookmark and an empty run between three pieces",
         para(run("${项") + "<w:bookmarkStart w:id=\"0\" w:name=\"_GoBack\"/><w:bookmarkEnd w:id=\"0\"/>" +
              "<w:r><w:rPr><w:i/></w:rPr></w:r>" + run("目名") + run("称}")),
         {},
         RunJoin::joinable,
         "${项目名称}",
         run("${项目名称}"),
         2},
        {"a variable name without brackets, split by an edit",
         para(run("甲方客户", "", " w:rsidR=\"1\"") + run("名称为", "", " w:rsidR=\"2\"")),
         {"客户名称"},
         RunJoin::joinable,
         "客户名称",
         run("甲方客户名称", "", " w:rsidR=\"1\"") + run("为", "", " w:rsidR=\"2\""),
         2},
        {"half of the name bold",
         para(run("{{甲") + run("方}}", kBold)),
         {},
         RunJoin::visible_difference,
         "{{甲方}}",
         run("{{甲") + run("方}}", kBold),
         2},
        {"another colour",
         para(run("{{甲", "<w:color w:val=\"FF0000\"/>") + run("方}}")),
         {},
         RunJoin::visible_difference,
         "{{甲方}}",
         run("方}}"),
         2},
        {"another size",
         para(run("{{甲", "<w:sz w:val=\"24\"/>") + run("方}}", "<w:sz w:val=\"28\"/>")),
         {},
         RunJoin::visible_difference,
         "{{甲方}}",
         run("方}}", "<w:sz w:val=\"28\"/>"),
         2},
        {"a field between the pieces",
         para(run("{{甲") + field + run("方}}")),
         {},
         RunJoin::field,
         "{{甲方}}",
         run("{{甲"),
         6},
        {"a simple field holds a piece",
         para(run("{{甲") + "<w:fldSimple w:instr=\" MERGEFIELD x \">" + run("方}}") + "</w:fldSimple>"),
         {},
         RunJoin::field,
         "{{甲方}}",
         run("{{甲"),
         2},
        {"a hyperlink holds a piece",
         para(run("{{甲") + "<w:hyperlink r:id=\"rX\">" + run("方}}") + "</w:hyperlink>"),
         {},
         RunJoin::hyperlink,
         "{{甲方}}",
         run("{{甲"),
         2},
        {"a hyperlink between the pieces",
         para(run("{{甲") + "<w:hyperlink r:id=\"rX\"><w:r><w:rPr><w:b/></w:rPr></w:r></w:hyperlink>" + run("方}}")),
         {},
         RunJoin::hyperlink,
         "{{甲方}}",
         run("{{甲"),
         3},
        {"a name whole in one run", para(run("{{甲方}}")), {}, RunJoin::single_run, "{{甲方}}", run("{{甲方}}"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Opened opened(package(c.paragraph));
        // With the flag set, names in brackets are found even when the list is empty. A name
        // without brackets, such as 客户名称, has to be listed.
        generation::NameSearch search{c.names, true};
        const auto found = generation::find_names(*opened.document, search);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].name, c.name);
        EXPECT_EQ(found[0].split, c.verdict);
        EXPECT_STREQ(found[0].place, "正文");
        EXPECT_TRUE(found[0].filled);

        // Has to be read before joining, which changes the document in place.
        const std::string text_before = docx::RunLayout(opened.document->paragraphs().front()).text();
        const generation::TidyReport report = generation::join_split_names(*opened.document, search);
        // A name already whole in one run goes into neither list: there was nothing to join and
        // nothing to refuse.
        EXPECT_EQ(report.joined.size(), c.verdict == RunJoin::joinable ? 1u : 0u);
        const bool refused = c.verdict != RunJoin::joinable && c.verdict != RunJoin::single_run;
        EXPECT_EQ(report.not_joined.size(), refused ? 1u : 0u);
        // Counts just the refusals caused by a different look. Fields and hyperlinks are in
        // not_joined but not in this number.
        EXPECT_EQ(report.format_refusals(), c.verdict == RunJoin::visible_difference ? 1u : 0u);
        const std::string xml = opened.document->main_part().serialize();
        EXPECT_NE(xml.find(c.after), std::string::npos) << xml;
        // The two searches cover runs without and with attributes. A search for "<w:r" alone would
        // also count w:rPr and w:rFonts.
        EXPECT_EQ(count(xml, "<w:r>") + count(xml, "<w:r "), c.runs_after) << xml;
        // Joined or not, the text reads the same.
        EXPECT_EQ(docx::RunLayout(opened.document->paragraphs().front()).text(), text_before);
    }
}

// Puts the same split name in six places and checks that tidying reaches them, including those
// that generation does not fill.
TEST(SplitNames, EveryStoryIsTidiedAndNamedByItsPlace) {
    const std::string split = run("{{甲") + kSpellStart + run("方}}") + kSpellEnd;
    const std::string text_box =
        "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:txbx><w:txbxContent>" +
        para(split) + "</w:txbxContent></wps:txbx></w:drawing></mc:Choice><mc:Fallback><w:pict><v:textbox>" +
        "<w:txbxContent>" + para(split) + "</w:txbxContent></v:textbox></w:pict></mc:Fallback></mc:AlternateContent>" +
        "</w:r></w:p>";
    // The name lies in a table inside a cell, which is reported as another place and not as part
    // of the body that is filled.
    const std::string nested =
        "<w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc>" + para(split) + "</w:tc></w:tr></w:tbl><w:p/></w:tc></w:tr></w:tbl>";
    const std::string body = para(split) + nested + text_box +
                             fixture::section_properties({{"default", "hdr", "rH1"}, {"first", "hdr", "rH2"}});
    Opened opened(package(body, {{"rH1", false, para(split)}, {"rH2", false, para(split)}}, para(split)));
    const generation::TidyReport report = generation::join_split_names(*opened.document, {{}, true});
    std::vector<std::string> places;
    // Places that generation does not fill get a suffix, so one list of strings checks the order,
    // the place and the flag together.
    for (const auto& o : report.joined)
        places.push_back(std::string(o.place) + (o.filled ? "" : " (not filled)"));
    EXPECT_EQ(places, (std::vector<std::string>{"正文", "其他位置 (not filled)", "文本框或图形 (not filled)", "页眉",
                                                "首页页眉 (not filled)", "脚注 (not filled)"}));
    EXPECT_TRUE(report.not_joined.empty());
    // Both copies of the text box are joined alike; nothing split is left anywhere.
    const std::string xml = opened.document->main_part().serialize();
    // Four in the main part: one in the body, one in the nested table and two in the text box,
    // whose drawing and fallback must stay alike. The report lists the text box once, and the
    // headers and the footnote are in other parts.
    EXPECT_EQ(count(xml, "<w:t>{{甲方}}</w:t>"), 4) << xml;
    // The second search must find the same six names, now each in a single run, so tidying loses
    // none and leaves none split.
    EXPECT_TRUE(generation::find_names(*opened.document, {{}, true}).size() == 6u);
    for (const auto& o : generation::find_names(*opened.document, {{}, true}))
        EXPECT_EQ(o.split, RunJoin::single_run) << o.place;
}

// A template as Word leaves it after edits: names split by spell-check marks, rsids and a bookmark, in the body, a
// table and the header, one of them bold.
std::vector<fixture::Entry> edited_template() {
    // Both pieces of the name share this look and differ just in language and rsid, so they can be
    // joined, and the value should later appear in bold at this size.
    const std::string bold = "<w:b/><w:sz w:val=\"28\"/>";
    const std::string body =
        para(run("甲方：", "", " w:rsidR=\"00A1\"") + run("{{客户", bold, " w:rsidR=\"00A1\"") + kSpellStart +
             run("名称}}", bold + "<w:lang w:val=\"en-US\"/>", " w:rsidR=\"00C3\"") + kSpellEnd) +
        "<w:tbl><w:tr><w:tc>" +
        para(run("金额【合同") + "<w:bookmarkStart w:id=\"0\" w:name=\"_GoBack\"/><w:bookmarkEnd w:id=\"0\"/>" +
             run("金额】元")) +
        "</w:tc></w:tr></w:tbl>" + para(run("项目经理", "<w:i/>") + run("姓名", "<w:i/><w:noProof/>")) +
        fixture::section_properties({{"default", "hdr", "rH1"}});
    return package(body, {{"rH1", false,
                           para(run("{{客", "<w:u w:val=\"single\"/>") +
                                run("户名称}}", "<w:u w:val=\"single\"/><w:lang w:val=\"zh-CN\"/>"))}});
}

// Follows a template through the whole sequence: tidy, save, inspect, open again and fill. It then
// compares the saved package with the first one.
TEST(SplitNames, AfterTidyingGenerationFillsEachJoinedNameInItsRun) {
    Opened opened(edited_template());
    // 项目经理姓名 has no brackets and would not be found unless listed. The four joins are this name,
    // 【合同金额】 in the table, and {{客户名称}} in the body and again in the header.
    const generation::TidyReport report = generation::join_split_names(*opened.document, {{"项目经理姓名"}, true});
    EXPECT_EQ(report.joined.size(), 4u);
    EXPECT_TRUE(report.not_joined.empty());
    // Saved under another name, so that t.docx remains for the entry comparison below.
    opened.document->save(opened.dir / "tidy.docx");

    const generation::VariableMap variables = {
        {"{{客户名称}}", "华东建设"}, {"【合同金额】", "120万"}, {"项目经理姓名", "李四"}};
    const generation::InspectionReport check = generation::inspect_template(opened.dir / "tidy.docx", variables);
    EXPECT_FALSE(check.has_joinable_split());
    EXPECT_TRUE(check.split_names.empty());
    EXPECT_TRUE(check.names_left.empty());

    // Opened from the saved file, so what is filled is what a later generation would read, not the
    // document still in memory.
    docx::Document tidy = docx::Document::open(opened.dir / "tidy.docx");
    std::ostringstream silent;
    const generation::FillResult fill = generation::fill_document(tidy, variables, true, silent);
    EXPECT_TRUE(fill.names_left.empty());
    const std::string body = tidy.main_part().serialize();
    // Each value sits in the run that held the name, with that run's look; the text around stays in its runs.
    EXPECT_NE(body.find(run("华东建设", "<w:b/><w:sz w:val=\"28\"/>", " w:rsidR=\"00A1\"")), std::string::npos) << body;
    EXPECT_NE(body.find(run("甲方：", "", " w:rsidR=\"00A1\"")), std::string::npos) << body;
    // The run held "金额【合同金额】" after joining, so the value comes to stand behind the 金额 that was
    // there, and 元 keeps a run of its own.
    EXPECT_NE(body.find(run("金额120万")), std::string::npos) << body;
    EXPECT_NE(body.find(run("元")), std::string::npos) << body;
    EXPECT_NE(body.find(run("李四", "<w:i/>")), std::string::npos) << body;
    const std::string header = tidy.xml_part("word/headerrH1.xml").serialize();
    EXPECT_NE(header.find(run("华东建设", "<w:u w:val=\"single\"/>")), std::string::npos) << header;

    // Entries the tidy did not touch are copied byte for byte.
    const auto before = fixture::read_raw(opened.dir / "t.docx");
    const auto after = fixture::read_raw(opened.dir / "tidy.docx");
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].name);
        EXPECT_EQ(before[i].name, after[i].name);
        // The main part and the header held split names and may differ. Every other entry must
        // keep its compressed bytes.
        if (before[i].name != "word/document.xml" && before[i].name != "word/headerrH1.xml")
            EXPECT_EQ(before[i].compressed, after[i].compressed);
    }

    if (!testing_support::have_tool("soffice"))
        GTEST_SKIP() << "soffice not installed";
    ASSERT_TRUE(testing_support::libreoffice_convert({opened.dir / "tidy.docx"}, "txt:Text", opened.dir / "txt",
                                                     opened.dir.path()));
    // The filled document was not saved, so LibreOffice reads the tidied template, and the text
    // must show the joined names and not the values.
    const std::string text = testing_support::converted(opened.dir / "txt", opened.dir / "tidy.docx", ".txt");
    EXPECT_NE(text.find("甲方：{{客户名称}}"), std::string::npos) << text;
    EXPECT_NE(text.find("金额【合同金额】元"), std::string::npos) << text;
}

} // namespace

namespace {

// Repeats the sequence on documents from a shared corpus, with the number of joins pinned for each
// file.
TEST(SplitNames, RealWordDocumentsSplitBySpellCheckAndRsids) {
    const fs::path corpus = fs::path(QUORVANE_SHARED_DIR) / "corpus";
    struct Case {
        const char* file;
        generation::VariableMap variables; // names in places generation fills
        std::size_t joined;                // every story, text boxes and footers included
    };
    const Case cases[] = {
        {"dxt-tag-example.docx", {{"{last_name}", "王"}, {"{first_name}", "小明"}, {"{phone}", "010-1234"}}, 9},
        {"dxt-angular-example.docx",
         {{"{person.first_name}", "小明"}, {"{person.last_name}", "王"}, {"{phone}", "010-1234"}},
         5},
        {"dxt-office365.docx", {{"{test}", "值一"}, {"{test2}", "值二"}}, 2},
    };
    testing_support::TempDir dir;
    std::vector<fs::path> tidied;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The skip ends the whole test at the first file that is absent, including the LibreOffice
        // part, so the remaining files are not tried.
        if (!fs::exists(corpus / c.file))
            GTEST_SKIP() << "corpus not found: " << corpus;
        docx::Document document = docx::Document::open(corpus / c.file);
        // The names come from the case's variables, so the search and the later inspection work
        // with the same ones.
        generation::NameSearch search{{}, true};
        for (const auto& v : c.variables)
            search.names.push_back(v.first);
        const generation::TidyReport report = generation::join_split_names(document, search);
        EXPECT_EQ(report.joined.size(), c.joined);
        EXPECT_TRUE(report.not_joined.empty());
        tidied.push_back(dir / c.file);
        document.save(tidied.back());

        // The check finds nothing left to join, and generation replaces every name in place.
        const generation::InspectionReport check = generation::inspect_template(tidied.back(), c.variables);
        EXPECT_FALSE(check.has_joinable_split());
        EXPECT_TRUE(check.names_left.empty());
        for (const generation::VariableUse& use : check.variables)
            EXPECT_GT(use.total, 0u) << use.name;
        // The file before tidying must report a joinable split. Otherwise the check above would
        // pass without tidying having done anything.
        const generation::InspectionReport before = generation::inspect_template(corpus / c.file, c.variables);
        EXPECT_TRUE(before.has_joinable_split());
    }
    if (!testing_support::have_tool("soffice"))
        GTEST_SKIP() << "soffice not installed";
    ASSERT_TRUE(testing_support::libreoffice_convert(tidied, "txt:Text", dir / "txt", dir.path()));
    for (const fs::path& file : tidied) {
        SCOPED_TRACE(file.filename().string());
        const std::string text = testing_support::converted(dir / "txt", file, ".txt");
        EXPECT_FALSE(text.empty());
        // The tidied files are still templates, so their text must contain the opening brace of a
        // name.
        EXPECT_NE(text.find("{"), std::string::npos);
    }
}

} // namespace
