// Values with line breaks: generation writes each line feed as a line break, LibreOffice shows the lines, and the
// template check warns where a justified paragraph makes Word stretch the line before a break.

#include "docx/docx_fixture.h"
#include "generation/document_generation.h"
#include "generation/template_inspection.h"
#include "support/libreoffice.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using generation::VariableMap;
using testing_support::TempDir;

// Sets the alignment on the paragraph itself, where no style needs to be looked up.
std::string aligned(const std::string& jc, const std::string& text) {
    return "<w:p><w:pPr><w:jc w:val=\"" + jc + "\"/></w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// Gives no alignment of its own, so it has to be found through the style named here.
std::string styled(const std::string& style, const std::string& text) {
    return "<w:p><w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// BodyChild says nothing about alignment and gets "both" from Body, one step up, so a check that
// reads the paragraph's own style alone would miss it. Loop is based on itself and sets no
// alignment; a search without a stop would never end on it.
const std::string kStyles = fixture::kDeclaration + "<w:styles " + fixture::kNamespaces +
                            "><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
                            "w:val=\"Normal\"/></w:style><w:style w:type=\"paragraph\" w:styleId=\"Body\"><w:basedOn "
                            "w:val=\"Normal\"/><w:pPr><w:jc w:val=\"both\"/></w:pPr></w:style><w:style "
                            "w:type=\"paragraph\" w:styleId=\"BodyChild\"><w:basedOn w:val=\"Body\"/></w:style>"
                            "<w:style w:type=\"paragraph\" w:styleId=\"Loop\"><w:basedOn w:val=\"Loop\"/></w:style>"
                            "</w:styles>";

// Seven paragraphs, of which three should be named: "both", "distribute" and the one styled
// BodyChild. The plain, centred and Loop paragraphs are not justified, and the last one is
// justified but takes a value of one line.
void write_template(const fs::path& path, bool expand_setting_off) {
    const std::string body = fixture::paragraph("地址: «地址»") + aligned("both", "两端: «地址»") +
                             aligned("distribute", "分散: «地址»") + aligned("center", "居中: «地址»") +
                             styled("BodyChild", "样式: «地址»") + styled("Loop", "循环样式: «地址»") +
                             aligned("both", "单行: «电话»") + fixture::section_properties({});
    auto package = fixture::word_package(body);
    fixture::add_linked_part(package, "rS", "styles", "styles.xml", kStyles);
    // doNotExpandShiftReturn tells Word not to stretch a line that ends in a manual break, so the
    // same paragraphs then give no reason to warn.
    if (expand_setting_off)
        fixture::add_linked_part(package, "rT", "settings", "settings.xml",
                                 fixture::kDeclaration + "<w:settings " + fixture::kNamespaces +
                                     "><w:compat><w:doNotExpandShiftReturn/></w:compat></w:settings>");
    fixture::write_zip(path, package);
}

// The address has two line feeds and so three lines. The phone number has none, which shows that
// justification without a break is not reported.
const VariableMap kVariables = {{"«地址»", "北京市朝阳区\n建国路 1 号\n3 层"}, {"«电话»", "010-1234"}};

TEST(MultiLineValues, JustifiedParagraphsAreNamedByTheCheck) {
    TempDir dir;
    write_template(dir / "t.docx", false);
    const auto report = generation::inspect_template(dir / "t.docx", kVariables);
    std::vector<std::string> contexts;
    for (const auto& b : report.justified_breaks) {
        EXPECT_EQ(b.name, "«地址»");
        EXPECT_EQ(b.place, generation::Area::body);
        // The context is the filled text with each break shown as a space, so the three lines of
        // the address read as one.
        contexts.push_back(b.context);
    }
    // Set on the paragraph (both, distribute) or through a style and the style it is based on; not centred, not
    // the default style, and a style based on itself ends the search.
    EXPECT_EQ(contexts, (std::vector<std::string>{"两端: 北京市朝阳区 建国路 1 号 3 层", "分散: 北京市朝阳区 建国路 1 号 3 层",
                                                  "样式: 北京市朝阳区 建国路 1 号 3 层"}));

    write_template(dir / "off.docx", true);
    EXPECT_TRUE(generation::inspect_template(dir / "off.docx", kVariables).justified_breaks.empty());
}

TEST(MultiLineValues, LineFeedsBecomeLineBreaksThatLibreOfficeShows) {
    TempDir dir;
    write_template(dir / "t.docx", false);
    generation::GenerationRequest r;
    r.project_id = "P";
    r.template_name = "t.docx";
    r.template_path = dir / "t.docx";
    r.save_path = dir.path().string();
    r.project_name = "项目";
    r.variables = kVariables;
    std::ostringstream out;
    const Result result = generation::generate_document(r, out, [] { return std::time_t(1704164645); });
    ASSERT_TRUE(result.first) << result.second;
    const std::string xml = fixture::read_entry(result.second, "word/document.xml");
    // The text before the name stays with the first line, and two line feeds give two w:br
    // elements between three w:t elements. The search string has no run boundary in it, so the
    // breaks must stay within one run.
    EXPECT_NE(xml.find("<w:t>地址: 北京市朝阳区</w:t><w:br/><w:t>建国路 1 号</w:t><w:br/><w:t>3 层</w:t>"),
              std::string::npos)
        << xml;

    // Placed after the check of the XML, so that part is tested even where LibreOffice is missing.
    if (!testing_support::have_tool("soffice"))
        GTEST_SKIP() << "soffice not installed";
    ASSERT_TRUE(testing_support::libreoffice_convert({result.second}, "txt:Text", dir / "txt", dir.path()));
    const std::string txt = testing_support::converted(dir / "txt", result.second, ".txt");
    ASSERT_FALSE(txt.empty());
    // The optional carriage return accepts either line ending in the exported text.
    EXPECT_TRUE(std::regex_search(txt, std::regex("地址: 北京市朝阳区\r?\n建国路 1 号\r?\n3 层"))) << txt;
}

} // namespace
