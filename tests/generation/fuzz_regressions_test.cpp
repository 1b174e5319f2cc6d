// Every input in fuzz/regressions (each once made the fuzz target fail) goes through generation as the fuzz target
// feeds it: an input that starts like a zip file is the template, any other becomes word/document.xml of a small
// package with a header and a footer. Each must generate a package that parses, or be refused and leave nothing.

#include "docx/docx_fixture.h"
#include "generation/document_generation.h"
#include "generation/package_check.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace fs = std::filesystem;

namespace {

using testing_support::TempDir;

const fs::path kRegressions = QUORVANE_FUZZ_REGRESSIONS;

std::vector<fixture::Entry> wrapped(const std::string& document) {
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const std::string w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    return {
        {"_rels/.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
         "Id=\"rId1\" Type=\"" +
             rel + "officeDocument\" Target=\"word/document.xml\"/></Relationships>",
         true},
        {"word/document.xml", document, true},
        {"word/_rels/document.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
         "Id=\"rH\" Type=\"" +
             rel + "header\" Target=\"header1.xml\"/><Relationship Id=\"rF\" Type=\"" + rel +
             "footer\" Target=\"footer1.xml\"/></Relationships>",
         true},
        {"word/header1.xml", "<w:hdr " + w + "><w:p><w:r><w:t>{x}</w:t></w:r></w:p></w:hdr>", true},
        {"word/footer1.xml", "<w:ftr " + w + "><w:p><w:r><w:t>{</w:t></w:r><w:r><w:t>x}</w:t></w:r></w:p></w:ftr>",
         true},
    };
}

TEST(FuzzRegressions, EachInputGeneratesAParsingPackageOrIsRefusedCleanly) {
    std::vector<fs::path> inputs;
    for (const auto& e : fs::directory_iterator(kRegressions))
        if (e.is_regular_file() && e.path().extension() != ".md")
            inputs.push_back(e.path());
    ASSERT_FALSE(inputs.empty());
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.filename().string());
        TempDir dir;
        const std::string bytes = testing_support::read_text(input);
        if (bytes.rfind("PK", 0) == 0)
            testing_support::write_text(dir / "template.docx", bytes);
        else
            fixture::write_zip(dir / "template.docx", wrapped(bytes));
        generation::GenerationRequest r;
        r.project_id = "P";
        r.template_name = "template.docx";
        r.template_path = dir / "template.docx";
        r.save_path = (dir / "out").string();
        r.project_name = "项目";
        r.variables = {{"{x}", "值\t\n"}, {"a", "b"}, {"e", ""}, {"b", "{x}"}};
        r.cli_mode = false;
        std::ostringstream out;
        const Result result = generation::generate_document(r, out, [] { return std::time_t(0); });
        if (result.first) {
            EXPECT_EQ(testing_support::files_in(dir / "out").size(), 2u); // the project folder and the document
            EXPECT_EQ(testing_support::xml_problems(testing_support::utf8_path(result.second)),
                      std::vector<std::string>{});
        } else {
            EXPECT_EQ(result.second.rfind("生成文档失败: ", 0), 0u) << result.second;
            for (const auto& f : testing_support::files_in(dir / "out"))
                EXPECT_TRUE(fs::is_directory(dir / "out" / f)) << f;
        }
    }
}

} // namespace
