// quorvane-tool generate --pdf through the real binary: stand-in converters on a temporary PATH for the set-up error,
// the failures and the output order, the real LibreOffice for PDFs whose text holds the values.
#include "tool_data.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>

#include <sys/stat.h>

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using namespace testing_support;

namespace {

// An executable `soffice` in `folder` running `script`; returns the PATH assignment that finds it.
std::string converter_on_path(const fs::path& folder, const std::string& script) {
    write_text(folder / "soffice", "#!/bin/sh\n" + script);
    ::chmod((folder / "soffice").c_str(), 0755);
    return "PATH=" + folder.string() + ":/usr/bin:/bin";
}

// Writes, for each document argument, a complete stand-in PDF into the --outdir folder.
const char kWritesPdfs[] = "for a in \"$@\"; do [ \"$p\" = --outdir ] && o=\"$a\"; p=\"$a\"; done\n"
                           "for a in \"$@\"; do case \"$a\" in *.docx) "
                           "printf '%%PDF-1.4\\n%%%%EOF\\n' > \"$o/$(basename \"$a\" .docx).pdf\";; esac; done\n";

bool have(const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(ToolPdf, WithoutLibreOfficeNothingIsGenerated) {
    ToolData d;
    // An empty folder as the whole PATH hides any LibreOffice that is installed on the machine.
    fs::create_directory(d.root / "empty-bin");
    const SplitRunResult run = d.run({"-d", d.data.string(), "generate", "--pdf", "P1", "合同.docx"},
                                     {"PATH=" + (d.root / "empty-bin").string()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "quorvane-tool: 未找到 LibreOffice (soffice 或 libreoffice)，无法导出 PDF\n");
    // The converter is looked for before any document is made, so a missing one leaves nothing
    // half done: no output and no save folder.
    EXPECT_FALSE(fs::exists(d.out));
}

// The damaged template fails for both projects and 合同.docx succeeds for both, so two documents
// remain to be converted.
TEST(ToolPdf, PdfPathsFollowTheDocumentsAndFailedDocumentsAreNotConverted) {
    ToolData d;
    const std::string path = converter_on_path(d.root / "bin", kWritesPdfs);
    const SplitRunResult run =
        d.run({"-d", d.data.string(), "generate", "--pdf", "P1", "P2", "坏.docx", "合同.docx"}, {path});
    EXPECT_EQ(run.exit_code, 2);
    const std::vector<std::string> lines = lines_of(run.out);
    // Both documents come first and then both PDFs, so the PDF of line i is at line i + 2.
    ASSERT_EQ(lines.size(), 4u) << run.out;
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(fs::path(lines[i]).extension(), ".docx");
        EXPECT_EQ(fs::path(lines[i + 2]), fs::path(lines[i]).replace_extension(".pdf"));
        EXPECT_TRUE(fs::is_regular_file(lines[i + 2]));
    }
    // One line for each failed document and none about a conversion, so the failed ones were not
    // handed to the converter.
    EXPECT_EQ(lines_of(run.err).size(), 2u) << run.err;
}

TEST(ToolPdf, AFailedConversionIsReportedAndKeepsTheDocument) {
    ToolData d;
    const std::string path = converter_on_path(d.root / "bin", "echo boom >&2\nexit 2\n");
    const SplitRunResult run = d.run({"-d", d.data.string(), "generate", "--pdf", "--json", "P1", "合同.docx"}, {path});
    // A failed conversion gives status 2 just as a failed document does, although "ok" stays true
    // for the document that was made.
    EXPECT_EQ(run.exit_code, 2);
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 1u);
    const ordered_json line = ordered_json::parse(lines[0]);
    EXPECT_EQ(line["ok"], true);
    EXPECT_TRUE(fs::is_regular_file(line["path"].get<std::string>()));
    EXPECT_EQ(line["pdf_error"], "LibreOffice 转换失败（退出码 2）");
    // The line holds either pdf or pdf_error, so a reader can tell the outcome by which key is
    // present.
    EXPECT_FALSE(line.contains("pdf"));
    // The failure is also written to standard error in JSON mode, with the path of the document it
    // belongs to.
    EXPECT_EQ(run.err, "quorvane-tool: PDF 导出失败: " + line["path"].get<std::string>() +
                           ": LibreOffice 转换失败（退出码 2）\n");
}

TEST(ToolPdf, RealLibreOfficeWritesPdfsHoldingTheValues) {
    // pdftotext is needed as well, because the check reads the text back out of the PDF.
    if (!have("soffice") || !have("pdftotext"))
        GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
    ToolData d;
    // LibreOffice keeps its user profile below HOME. Pointing that at the temporary folder keeps
    // the test away from the profile of whoever runs it.
    const SplitRunResult run = d.run({"-d", d.data.string(), "generate", "--pdf", "--json", "P1", "P2", "合同.docx"},
                                     {"HOME=" + d.root.path().string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const ordered_json line = ordered_json::parse(lines[i]);
        SCOPED_TRACE(lines[i]);
        const fs::path pdf = line["pdf"].get<std::string>();
        // The PDF lies beside its document and differs only in the extension.
        EXPECT_EQ(pdf, fs::path(line["path"].get<std::string>()).replace_extension(".pdf"));
        const fs::path text = d.root / ("text" + std::to_string(i) + ".txt");
        // Stops the test on failure, since the text file read next would be missing or incomplete.
        ASSERT_EQ(std::system(("pdftotext '" + pdf.string() + "' '" + text.string() + "'").c_str()), 0);
        const std::string content = read_text(text);
        // The body's and the header's values; the other two names are not in this template.
        for (const auto& [name, value] : project_variables(static_cast<int>(i) + 1)) {
            if (name == "Page 1" || name == "Section 1") {
                EXPECT_NE(content.find(value), std::string::npos) << value << " missing in:\n" << content;
            }
        }
    }
}

} // namespace
