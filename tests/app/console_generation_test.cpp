// The console road of one document: a real multi-section template filled through `quorvane --cli`, then opened
// by LibreOffice, which must show every value where the placeholders stood.
#include "support/libreoffice.h"
#include "support/program_binary.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <regex>

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

// The document's text as LibreOffice lays it out (headers and footers included), through a PDF.
std::string rendered_text(const fs::path& docx, const fs::path& work) {
    if (!libreoffice_convert({docx}, "pdf", work, work))
        return "<conversion failed>";
    const std::string cmd =
        "pdftotext -layout '" + (work / docx.stem()).string() + ".pdf' '" + (work / "out.txt").string() + "'";
    if (std::system(cmd.c_str()) != 0)
        return "<conversion failed>";
    return read_text(work / "out.txt");
}

TEST(ConsoleGeneration, FilledTemplateOpensInLibreOfficeWithEveryValue) {
    if (!have_tool("soffice") || !have_tool("pdftotext"))
        GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
    TempDir dir;
    const fs::path binary = install_binary(dir.path());
    fs::create_directory(dir / "文档");
    const std::string input = "1\n文档\n2\n" + std::string(QUORVANE_TEST_DATA_DIR) +
                              "/expected-page-section-break.docx\n3\nP-01\n滨江/一期\n\n\n"
                              "Section 1=第一节页眉\nSection 2=SECOND-HEADER\nPage 1=首页正文\n"
                              "End on page 2=结束语\n\n4\n１\n1\n5\n";
    const RunResult run = run_program(binary, dir.path(), {"--cli"}, input);
    ASSERT_EQ(run.exit_code, 0) << run.output;

    std::smatch m;
    const std::regex success("文档生成成功！保存路径: (.*)\n文档生成成功！保存路径: (.*)\n");
    ASSERT_TRUE(std::regex_search(run.output, m, success)) << run.output;
    EXPECT_EQ(m[1], m[2]);
    const fs::path output = m[1].str();
    // The project name's slash cannot become a folder level: the folder stays directly in the save folder.
    EXPECT_EQ(output.parent_path(), utf8_path("文档") / "滨江_一期");
    EXPECT_TRUE(
        std::regex_match(output.filename().string(), std::regex(R"(expected-page-section-break_\d{8}_\d{6}\.docx)")));
    EXPECT_NE(run.output.find("正在为项目 '滨江/一期' 生成文档...\n"), std::string::npos);

    TempDir work;
    const std::string text = rendered_text(dir / output, work.path());
    for (const char* value : {"第一节页眉", "SECOND-HEADER", "首页正文", "结束语"})
        EXPECT_NE(text.find(value), std::string::npos) << value << " missing in:\n" << text;
    for (const char* name : {"Section 1", "Section 2", "End on page 2"})
        EXPECT_EQ(text.find(name), std::string::npos) << name << " left in:\n" << text;
}

} // namespace
