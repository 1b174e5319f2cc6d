// Generation on documents written by word processors, read back by LibreOffice.

#include "common/unicode_text.h"
#include "docx/document.h"
#include "docx/docx_fixture.h"
#include "generation/document_generation.h"
#include "support/libreoffice.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using generation::VariableMap;
using testing_support::TempDir;

// The path comes from a macro set at compile time, so the test finds its documents whatever
// directory it is started from.
const fs::path kData = QUORVANE_TEST_DATA_DIR;

// Runs one non-interactive generation. The callers read the result's first member as success and
// its second as the path written, or as the message when it failed.
Result generate(const fs::path& template_path, const fs::path& save, const VariableMap& variables, std::ostream& out) {
    generation::GenerationRequest r;
    r.project_id = "P";
    r.template_name = template_path.filename().string();
    r.template_path = template_path;
    r.save_path = save.string();
    r.project_name = "项目";
    r.variables = variables;
    r.cli_mode = false;
    // The clock is a constant, so nothing in the output can vary with the time of the run.
    return generation::generate_document(r, out, [] { return std::time_t(1704164645); });
}

bool have_soffice() {
    return testing_support::have_tool("soffice");
}

// A name taken from the first body paragraph with two characters or more: up to four of them, after trimming.
std::string name_from_body(const fs::path& docx_path) {
    // Both the length test and the cut count code points, not bytes, so a Chinese name is not
    // split inside a character. A document without such a paragraph yields an empty string, which
    // the caller takes as nothing to replace.
    auto doc = docx::Document::open(docx_path);
    for (const auto& p : doc.paragraphs()) {
        const std::string t = text::trim(p.text());
        if (text::code_point_count(t) >= 2)
            return text::first_code_points(t, 4);
    }
    return "";
}

// Each document is generated with one name taken from its own text, then checked in three ways:
// against the raw zip entries of the template, by opening the result again, and by LibreOffice.
TEST(RealDocuments, EveryTestDocumentGeneratesAndReopens) {
    TempDir dir;
    std::vector<fs::path> outputs;
    std::vector<std::string> values;
    for (const auto& entry : fs::directory_iterator(kData)) {
        if (entry.path().extension() != ".docx")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string before = testing_support::read_text(entry.path());
        // 61470.docx holds its only text in a ruby, which is no run text: nothing is replaced there.
        const std::string found = name_from_body(entry.path());
        const std::string name = found.empty() ? "{不存在}" : found;
        // The number is the count of outputs so far, so the first document gets «值0» and the next
        // «值1». A value found in the wrong output therefore cannot pass.
        const std::string value = found.empty() ? "" : "«值" + std::to_string(outputs.size()) + "»";
        std::ostringstream out;
        const Result result = generate(entry.path(), dir.path(), {{name, value}}, out);
        ASSERT_TRUE(result.first) << result.second << "\n" << out.str();
        EXPECT_NE(out.str().find(found.empty() ? "未找到可替换的占位符" : "已找到并替换占位符"), std::string::npos)
            << out.str();
        // Generation must leave the template itself untouched, byte for byte.
        EXPECT_EQ(testing_support::read_text(entry.path()), before);

        const auto original = fixture::read_raw(entry.path());
        const auto written = fixture::read_raw(result.second);
        // This stops the test on a mismatch because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(written.size(), original.size());
        for (std::size_t i = 0; i < original.size(); ++i) {
            EXPECT_EQ(written[i].name, original[i].name);
            // Entries not ending in .xml must keep their compressed bytes, which shows that they
            // were copied and not packed again. The .rels entries fall under this rule too. The
            // size check keeps the subtraction from wrapping on short names.
            const bool xml =
                original[i].name.size() >= 4 && original[i].name.substr(original[i].name.size() - 4) == ".xml";
            if (!xml) {
                EXPECT_EQ(written[i].compressed, original[i].compressed) << original[i].name;
            }
        }
        auto reopened = docx::Document::open(result.second);
        std::string body;
        for (const auto& p : reopened.paragraphs())
            body += p.text() + "\n";
        EXPECT_NE(body.find(value), std::string::npos);
        outputs.push_back(result.second);
        values.push_back(value);
    }
    // An empty or wrong directory would pass the loop without checking anything, so the number is
    // pinned. Adding a .docx to the data directory means changing it.
    EXPECT_EQ(outputs.size(), 10u);

    // The skip comes this late so that the checks above still run on a machine without
    // LibreOffice.
    if (!have_soffice())
        GTEST_SKIP() << "soffice not installed";
    ASSERT_TRUE(testing_support::libreoffice_convert(outputs, "txt:Text", dir / "txt", dir.path()));
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        SCOPED_TRACE(outputs[i].filename().string());
        // outputs and values are filled together, so index i names the same document in both.
        EXPECT_NE(testing_support::converted(dir / "txt", outputs[i], ".txt").find(values[i]), std::string::npos);
    }
}

TEST(RealDocuments, LibreOfficeFindsEveryValueInMultiSectionDocuments) {
    if (!have_soffice())
        GTEST_SKIP() << "soffice not installed";
    struct Case {
        const char* file;
        // Longer names stand before the names they contain: once "Page 1" had been replaced, "Page
        // 1 inside loop" could no longer be found.
        VariableMap variables;
        std::vector<std::string> body_values;
        std::vector<std::string> story_values;
        // Texts that must be absent. "NOT-REPLACED" is the value given to the first-page header
        // and the even-page footer, so its absence, with the old text still listed in
        // story_values, shows that those stories are left alone.
        std::vector<std::string> untouched;
    } cases[] = {
        {"expected-page-section-break.docx",
         {{"Page 1 inside loop", "循环内容 VAL-LOOP"},
          {"End on page 2", "结束 VAL-END"},
          {"Page 1", "第一页 VAL-P1"},
          {"Section 1", "页眉一 VAL-H1"},
          {"Section 2", "页眉二 VAL-H2"}},
         {"循环内容 VAL-LOOP", "结束 VAL-END", "第一页 VAL-P1"},
         {"页眉一 VAL-H1", "页眉二 VAL-H2"},
         {}},
        {"doc-add-section.docx",
         {{"First page", "首页 VAL-FIRST"},
          {"Third page", "第三页 VAL-THIRD"},
          {"Primary (Odd-Page) Header content", "主页眉 VAL-HDR"},
          {"Primary (Odd-Page) Footer content", "主页脚 VAL-FTR"},
          {"First-page header content", "NOT-REPLACED"},
          {"Even Page Footer content", "NOT-REPLACED"}},
         {"首页 VAL-FIRST", "Second page", "第三页 VAL-THIRD"},
         {"主页眉 VAL-HDR", "主页脚 VAL-FTR", "First-page header content", "Even Page Footer content"},
         {"NOT-REPLACED"}},
    };
    TempDir dir;
    std::vector<fs::path> outputs;
    for (const auto& c : cases) {
        std::ostringstream out;
        const Result result = generate(kData / c.file, dir / c.file, c.variables, out);
        ASSERT_TRUE(result.first) << result.second;
        outputs.push_back(result.second);
    }
    ASSERT_TRUE(testing_support::libreoffice_convert(outputs, "txt:Text", dir / "txt", dir.path()));
    // Plain text holds the body only; the flat OpenDocument export carries headers and footers too.
    ASSERT_TRUE(testing_support::libreoffice_convert(outputs, "fodt", dir / "fodt", dir.path()));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].file);
        const std::string txt = testing_support::converted(dir / "txt", outputs[i], ".txt");
        const std::string fodt = testing_support::converted(dir / "fodt", outputs[i], ".fodt");
        // An empty conversion has to stop the test here, because the search for untouched texts
        // would pass on it.
        ASSERT_FALSE(txt.empty());
        ASSERT_FALSE(fodt.empty());
        for (const auto& v : cases[i].body_values)
            EXPECT_NE(txt.find(v), std::string::npos) << v;
        for (const auto& v : cases[i].story_values)
            EXPECT_NE(fodt.find(v), std::string::npos) << v;
        for (const auto& v : cases[i].untouched)
            EXPECT_EQ(fodt.find(v), std::string::npos) << v;
    }
}

} // namespace
