#include "docx/document.h"

#include "common/system_error_text.h"
#include "docx/docx_fixture.h"
#include "docx/errors.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

using fixture::Reference;
using fixture::Story;
using testing_support::TempDir;

std::string header_text(const std::optional<docx::HeaderFooter>& story) {
    if (!story)
        return "-";
    std::string out;
    for (const auto& p : story->paragraphs())
        out += p.text();
    return out;
}

docx::Document open_package(const TempDir& dir, const std::vector<fixture::Entry>& entries) {
    fixture::write_zip(dir / "t.docx", entries);
    return docx::Document::open(dir / "t.docx");
}

TEST(DocumentStructure, BodyParagraphsAndTablesInOrder) {
    TempDir dir;
    auto doc = open_package(dir, fixture::word_package(fixture::paragraph("one") + "<w:tbl><w:tr><w:tc>" +
                                                       fixture::paragraph("cell") + "</w:tc></w:tr></w:tbl>" +
                                                       fixture::paragraph("two") + "<w:sdt><w:sdtContent>" +
                                                       fixture::paragraph("control") + "</w:sdtContent></w:sdt>"));
    const auto paragraphs = doc.paragraphs();
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_EQ(paragraphs[0].text(), "one");
    EXPECT_EQ(paragraphs[1].text(), "two");
    ASSERT_EQ(doc.tables().size(), 1u);
    EXPECT_EQ(doc.tables()[0].rows()[0].cells()[0].paragraphs()[0].text(), "cell");
}

TEST(DocumentStructure, PrimaryHeadersAndFootersWithInheritance) {
    const std::vector<Story> stories = {
        {"rH1", false, fixture::paragraph("H1")},    {"rH2", false, fixture::paragraph("H2")},
        {"rF1", true, fixture::paragraph("F1")},     {"rFirst", false, fixture::paragraph("first")},
        {"rEven", true, fixture::paragraph("even")},
    };
    auto section_break = [](const std::vector<Reference>& refs) {
        return "<w:p><w:pPr>" + fixture::section_properties(refs) + "</w:pPr></w:p>";
    };
    struct Case {
        const char* label;
        std::string body;
        std::vector<std::string> headers;
        std::vector<std::string> footers;
    } cases[] = {
        {"one section with its own header and footer",
         fixture::section_properties({{"default", "hdr", "rH1"}, {"default", "ftr", "rF1"}}),
         {"H1"},
         {"F1"}},
        {"later sections inherit, a new header replaces",
         section_break({{"default", "hdr", "rH1"}}) + section_break({}) +
             section_break({{"default", "hdr", "rH2"}, {"default", "ftr", "rF1"}}) + fixture::section_properties({}),
         {"H1", "H1", "H2", "H2"},
         {"-", "-", "F1", "F1"}},
        {"first-page and even headers are not primary",
         fixture::section_properties({{"first", "hdr", "rFirst"}, {"even", "ftr", "rEven"}}),
         {"-"},
         {"-"}},
        {"no body-level properties still makes a last section",
         section_break({{"default", "hdr", "rH1"}}),
         {"H1", "H1"},
         {"-", "-"}},
        {"no section properties at all", fixture::paragraph("x"), {"-"}, {"-"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        auto doc = open_package(dir, fixture::word_package(c.body, stories));
        std::vector<std::string> headers, footers;
        for (const auto& s : doc.sections()) {
            headers.push_back(header_text(s.header));
            footers.push_back(header_text(s.footer));
        }
        EXPECT_EQ(headers, c.headers);
        EXPECT_EQ(footers, c.footers);
    }
}

TEST(DocumentStructure, EveryKindOfHeaderAndFooterInheritsOnItsOwn) {
    const std::vector<Story> stories = {
        {"rH1", false, fixture::paragraph("H1")},       {"rFirst1", false, fixture::paragraph("first1")},
        {"rFirst2", false, fixture::paragraph("first2")}, {"rEven", false, fixture::paragraph("even")},
        {"rEvenF", true, fixture::paragraph("evenF")},
    };
    const std::string body =
        "<w:p><w:pPr>" +
        fixture::section_properties({{"default", "hdr", "rH1"}, {"first", "hdr", "rFirst1"}, {"even", "ftr", "rEvenF"}}) +
        "</w:pPr></w:p>" + "<w:p><w:pPr>" + fixture::section_properties({{"even", "hdr", "rEven"}}) + "</w:pPr></w:p>" +
        fixture::section_properties({{"first", "hdr", "rFirst2"}});
    TempDir dir;
    auto doc = open_package(dir, fixture::word_package(body, stories));
    std::vector<std::string> seen;
    for (const auto& s : doc.sections(true))
        seen.push_back(header_text(s.header) + "|" + header_text(s.first_header) + "|" + header_text(s.even_header) +
                       "|" + header_text(s.footer) + "|" + header_text(s.first_footer) + "|" +
                       header_text(s.even_footer));
    EXPECT_EQ(seen, (std::vector<std::string>{"H1|first1|-|-|-|evenF", "H1|first1|even|-|-|evenF",
                                              "H1|first2|even|-|-|evenF"}));
    // Asked for primary ones only, the others stay unread.
    for (const auto& s : doc.sections())
        EXPECT_FALSE(s.first_header || s.even_header || s.first_footer || s.even_footer);
}

TEST(DocumentStructure, NestedTablesTextBoxesAndNotes) {
    const std::string mc = "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"";
    const std::string box = "<w:txbxContent>" + fixture::paragraph("box") + "</w:txbxContent>";
    const std::string body =
        "<w:tbl><w:tr><w:tc>" + fixture::paragraph("outer") + "<w:tbl><w:tr><w:tc>" + fixture::paragraph("inner") +
        "</w:tc></w:tr></w:tbl><w:p/></w:tc></w:tr></w:tbl>" + "<w:p><w:r><mc:AlternateContent " + mc +
        "><mc:Choice Requires=\"wps\"><w:drawing>" + box + "</w:drawing></mc:Choice><mc:Fallback><w:pict>" + box +
        "</w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>" + "<w:p><w:r><w:pict><w:txbxContent>" +
        fixture::paragraph("vml") + "<w:p><w:r><w:pict><w:txbxContent>" + fixture::paragraph("deeper") +
        "</w:txbxContent></w:pict></w:r></w:p></w:txbxContent></w:pict></w:r></w:p>";
    auto entries = fixture::word_package(body);
    fixture::add_linked_part(entries, "rN", "footnotes", "footnotes.xml",
                             "<w:footnotes " + fixture::kNamespaces + "><w:footnote w:id=\"0\"/><w:footnote w:id=\"1\">" +
                                 fixture::paragraph("note") + "</w:footnote></w:footnotes>");
    TempDir dir;
    auto doc = open_package(dir, entries);

    const auto cells = doc.tables()[0].rows()[0].cells();
    ASSERT_EQ(cells[0].tables().size(), 1u);
    EXPECT_EQ(cells[0].tables()[0].rows()[0].cells()[0].paragraphs()[0].text(), "inner");

    std::vector<std::string> boxes;
    for (const auto& b : doc.text_boxes()) {
        boxes.push_back(b.content.paragraphs()[0].text() + (b.fallback ? " (fallback)" : ""));
        for (const auto& inner : b.content.text_boxes(b.fallback))
            boxes.push_back("inside " + inner.content.paragraphs()[0].text());
    }
    EXPECT_EQ(boxes, (std::vector<std::string>{"box", "box (fallback)", "vml", "inside deeper"}));

    const auto notes = doc.footnotes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_TRUE(notes[0].paragraphs().empty());
    EXPECT_EQ(notes[1].paragraphs()[0].text(), "note");
    EXPECT_TRUE(doc.endnotes().empty());
}

TEST(DocumentStructure, PartsAreFoundThroughRelationships) {
    TempDir dir;
    const std::string ns = fixture::kNamespaces;
    const std::vector<fixture::Entry> entries = {
        {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"a\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/"
                        "metadata/core-properties\" Target=\"docProps/core.xml\"/>"
                        "<Relationship Id=\"b\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                        "relationships/officeDocument\" Target=\"/content/Main%20Doc.xml\"/></Relationships>"},
        {"content/Main Doc.xml", "<w:document " + ns + "><w:body>" + fixture::paragraph("body") +
                                     fixture::section_properties({{"default", "hdr", "h"}}) + "</w:body></w:document>"},
        {"content/_rels/Main Doc.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"h\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" "
         "Target=\"../parts/./top.xml\"/></Relationships>"},
        {"parts/top.xml", "<w:hdr " + ns + ">" + fixture::paragraph("top") + "</w:hdr>"},
    };
    auto doc = open_package(dir, entries);
    EXPECT_EQ(doc.main_part_name(), "content/Main Doc.xml");
    EXPECT_EQ(doc.paragraphs().at(0).text(), "body");
    EXPECT_EQ(header_text(doc.sections().at(0).header), "top");
}

TEST(DocumentStructure, TargetsResolveAgainstTheSourcePart) {
    struct Case {
        const char* label;
        const char* source;
        const char* target;
        const char* part;
    } cases[] = {
        {"relative", "word/document.xml", "header1.xml", "word/header1.xml"},
        {"parent folder", "word/document.xml", "../customXml/item1.xml", "customXml/item1.xml"},
        {"absolute", "word/document.xml", "/word/footer1.xml", "word/footer1.xml"},
        {"package relationship", "", "word/document.xml", "word/document.xml"},
        {"escaped blank", "", "a%20b.xml", "a b.xml"},
        {"cannot climb above the package", "", "../../x.xml", "x.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(docx::resolve_target(c.source, c.target), c.part);
    }
}

TEST(DocumentStructure, StoryReferencesOfEveryTypeAndLinkedStories) {
    TempDir dir;
    const std::string body =
        "<w:p><w:pPr>" + fixture::section_properties({{"default", "hdr", "rH1"}, {"first", "hdr", "rH2"}}) +
        "</w:pPr></w:p>" + fixture::section_properties({{"even", "ftr", "rF1"}, {"default", "hdr", "rGone"}});
    auto entries = fixture::word_package(body, {{"rH1", false, fixture::paragraph("a")},
                                                {"rH2", false, fixture::paragraph("b")},
                                                {"rF1", true, fixture::paragraph("c")}});
    for (auto& e : entries)
        if (e.name == "word/_rels/document.xml.rels")
            e.content.insert(e.content.rfind("</Relationships>"),
                             "<Relationship Id=\"rN\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                             "relationships/footnotes\" Target=\"notes/footnotes.xml\"/>"
                             "<Relationship Id=\"rS\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                             "relationships/styles\" Target=\"styles.xml\"/>"
                             "<Relationship Id=\"rH9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                             "relationships/header\" Target=\"headerrH1.xml\"/>");
    docx::Document doc = open_package(dir, entries);

    const auto references = doc.story_references();
    ASSERT_EQ(references.size(), 3u); // the reference to a missing relationship is left out
    const std::tuple<std::size_t, bool, std::string, std::string> expected[] = {
        {0, false, "default", "word/headerrH1.xml"},
        {0, false, "first", "word/headerrH2.xml"},
        {1, true, "even", "word/footerrF1.xml"}};
    for (std::size_t i = 0; i < references.size(); ++i)
        EXPECT_EQ(std::tie(references[i].section, references[i].footer, references[i].type, references[i].part_name),
                  std::tie(std::get<0>(expected[i]), std::get<1>(expected[i]), std::get<2>(expected[i]),
                           std::get<3>(expected[i])));

    std::vector<std::string> links;
    for (const auto& link : doc.story_links())
        links.push_back(link.kind + " " + link.part_name);
    // Styles hold no document text; a part linked twice comes once.
    EXPECT_EQ(links, (std::vector<std::string>{"header word/headerrH1.xml", "header word/headerrH2.xml",
                                               "footer word/footerrF1.xml", "footnotes word/notes/footnotes.xml"}));
    EXPECT_THROW(doc.xml_part("word/notes/footnotes.xml"), docx::FormatError);
    EXPECT_EQ(&doc.xml_part("word/headerrH1.xml"), &doc.xml_part("WORD/headerrH1.xml"));
}

TEST(DocumentOpen, DamagedPackagesAreErrorsThatNameTheProblem) {
    const std::string ns = fixture::kNamespaces;
    const auto with_document = fixture::package_with_document;
    auto without = [](const std::string& name) {
        auto entries = fixture::word_package("");
        entries.erase(std::remove_if(entries.begin(), entries.end(), [&](auto& e) { return e.name == name; }),
                      entries.end());
        return entries;
    };
    struct Case {
        const char* label;
        std::vector<fixture::Entry> entries;
        std::string raw; // used instead of entries when not empty
        const char* message_part;
    } cases[] = {
        {"not a zip", {}, "plain text, not a package", "不是有效的 .docx"},
        {"no package relationships", without("_rels/.rels"), "", "_rels/.rels"},
        {"no main document", without("word/document.xml"), "", "缺少主文档部件 word/document.xml"},
        {"malformed XML", with_document("<w:document " + ns + "><w:body></w:document>"), "",
         "解析部件 word/document.xml 失败"},
        {"not a word-processing document", with_document("<workbook/>"), "", "根元素不是 w:document"},
        {"no body", with_document("<w:document " + ns + "/>"), "", "缺少 w:body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        if (!c.raw.empty())
            testing_support::write_text(dir / "t.docx", c.raw);
        else
            fixture::write_zip(dir / "t.docx", c.entries);
        try {
            docx::Document::open(dir / "t.docx");
            ADD_FAILURE() << "opened";
        } catch (const docx::DocxError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
    }
}

TEST(DocumentOpen, MissingFileIsAnError) {
    TempDir dir;
    EXPECT_THROW(docx::Document::open(dir / "absent.docx"), docx::PackageError);
}

TEST(DocumentOpen, BrokenHeaderReferenceFailsWhenSectionsAreRead) {
    TempDir dir;
    auto doc = open_package(dir, fixture::word_package(fixture::section_properties({{"default", "hdr", "rMissing"}})));
    EXPECT_THROW(doc.sections(), docx::FormatError);
}

TEST(DocumentSave, OnlyChangedPartsAreWrittenAnew) {
    TempDir dir;
    auto entries =
        fixture::word_package(fixture::paragraph("hello") + fixture::section_properties({{"default", "hdr", "rH"}}),
                              {{"rH", false, fixture::paragraph("header")}});
    fixture::document_part(entries).content =
        fixture::kDeclaration + "<w:document " + fixture::kNamespaces +
        " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
        "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" mc:Ignorable=\"w14\">"
        "<w:body>\n  " +
        fixture::paragraph("hello") + "\n</w:body></w:document>";
    entries.push_back({"word/media/image1.png", std::string(3000, 'p'), true});
    entries.push_back({"docProps/app.xml", "<Properties>" + std::string(500, 'x') + "</Properties>"});
    fixture::write_zip(dir / "t.docx", entries);
    const std::string template_bytes = testing_support::read_text(dir / "t.docx");

    auto doc = docx::Document::open(dir / "t.docx");
    doc.paragraphs()[0].runs()[0].set_text("world");
    doc.sections(); // loads the header part without changing it
    doc.save(dir / "out.docx");

    EXPECT_EQ(testing_support::read_text(dir / "t.docx"), template_bytes);
    const auto before = fixture::read_raw(dir / "t.docx");
    const auto after = fixture::read_raw(dir / "out.docx");
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].name);
        EXPECT_EQ(after[i].name, before[i].name);
        if (before[i].name == "word/document.xml")
            continue;
        EXPECT_EQ(after[i].method, before[i].method);
        EXPECT_EQ(after[i].crc, before[i].crc);
        EXPECT_EQ(after[i].compressed, before[i].compressed);
    }
    EXPECT_EQ(fixture::read_entry(dir / "out.docx", "word/document.xml"),
              fixture::kDeclaration + "<w:document " + fixture::kNamespaces +
                  " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                  "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" mc:Ignorable=\"w14\">"
                  "<w:body>\n  <w:p><w:r><w:t>world</w:t></w:r></w:p>\n</w:body></w:document>");
}

TEST(DocumentSave, NeverWritesOverAnExistingFile) {
    TempDir dir;
    auto doc = open_package(dir, fixture::word_package(fixture::paragraph("x")));
    testing_support::write_text(dir / "out.docx", "keep");
    EXPECT_THROW(doc.save(dir / "out.docx"), docx::PackageError);
    EXPECT_EQ(testing_support::read_text(dir / "out.docx"), "keep");
}

TEST(DocumentSave, FailedSaveLeavesNoFile) {
    TempDir dir;
    auto doc = open_package(dir, fixture::word_package(fixture::paragraph("x")));
    EXPECT_THROW(doc.save(dir / "missing-folder" / "out.docx"), docx::PackageError);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing-folder"));
}

// Opening the new archive succeeds in both cases (libzip creates nothing before closing); the failure comes when
// closing writes the file, and what it began must be discarded.
TEST(DocumentSave, FailureWhenClosingTheArchiveIsDiscarded) {
    struct Case {
        const char* label;
        std::string folder; // below the test folder; created unless it starts with "missing"
        std::string name;
        std::errc cause;
    };
    const Case cases[] = {
        {"folder missing", "missing-folder", "out.docx", std::errc::no_such_file_or_directory},
        // A legal name that leaves no room for libzip's temporary "{name}.XXXXXX" beside it.
        {"no room for the temporary name", "out", std::string(250, 'n') + ".docx",
#ifdef _WIN32
         // Windows refuses a path over 260 characters before it looks at the name, as a path not found.
         std::errc::no_such_file_or_directory},
#else
         std::errc::filename_too_long},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        auto doc = open_package(dir, fixture::word_package(fixture::paragraph("x")));
        const std::filesystem::path folder = dir / c.folder;
        if (c.folder.rfind("missing", 0) != 0)
            std::filesystem::create_directories(folder);
        try {
            doc.save(folder / c.name);
            ADD_FAILURE() << "saving succeeded";
        } catch (const docx::PackageError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find((folder / c.name).string()), std::string::npos) << message;
            EXPECT_NE(message.find(fileutil::error_reason(std::make_error_code(c.cause))), std::string::npos)
                << message;
        }
        if (std::filesystem::exists(folder))
            EXPECT_TRUE(std::filesystem::is_empty(folder));
        else
            EXPECT_FALSE(std::filesystem::exists(folder / c.name));
    }
}

} // namespace
