// PDF copies: stand-in converters on a temporary PATH for the failures and the naming, the real LibreOffice for the
// content.

#include "generation/pdf_export.h"

#include "common/process.h"
#include "docx/docx_fixture.h"
#include "support/stand_in.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using testing_support::names_in;
using testing_support::read_text;
using testing_support::ScopedPath;
using testing_support::TempDir;
using testing_support::write_script;
using testing_support::write_text;
using testing_support::utf8_path;
using namespace std::chrono_literals;

// A converter that writes for each document "{outdir}/{base}.pdf" holding the document's bytes, and records its
// arguments, one per line, in `log` (one line "RUN" per run).
std::string fake_converter(const fs::path& log) {
    // The first loop logs each argument and remembers the one before it, so the value after
    // --outdir is known before the second loop writes. For "/x/a.docx" the expansions strip the
    // folder and then the extension, giving "$outdir/a.pdf". printf turns each %% into one percent
    // sign. Since echo and printf are normally shell builtins and cat has an absolute path, the
    // script still works when PATH holds nothing but the test's own folder.
    return "echo RUN >> '" + log.string() +
           "'\n"
           "outdir=\n"
           "prev=\n"
           "for a in \"$@\"; do\n"
           "  echo \"$a\" >> '" +
           log.string() +
           "'\n"
           "  [ \"$prev\" = --outdir ] && outdir=\"$a\"\n"
           "  prev=\"$a\"\n"
           "done\n"
           "for a in \"$@\"; do\n"
           "  case \"$a\" in *.docx) b=\"${a##*/}\"; b=\"${b%.docx}\";"
           " { printf '%%PDF-1.4\\n'; /bin/cat \"$a\"; printf '\\n%%%%EOF\\n'; } > \"$outdir/$b.pdf\";; esac\n"
           "done\n";
}

TEST(FindLibreOffice, SofficeFirstThenLibreoffice) {
    struct Case {
        const char* label;
        std::vector<std::string> programs;
        const char* found; // nullptr: none
    } cases[] = {
        {"both", {"soffice", "libreoffice"}, "soffice"},
        {"only libreoffice", {"libreoffice"}, "libreoffice"},
        {"only soffice", {"soffice"}, "soffice"},
        {"neither", {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        for (const auto& program : c.programs)
            write_script(dir / "bin" / program, "exit 0\n");
        // Creates the folder for the row without programs too, so PATH names an existing but empty
        // folder there.
        fs::create_directories(dir / "bin");
        // The last row expects nothing to be found, so PATH must not lead to a LibreOffice
        // installed on the machine while this object lives.
        const ScopedPath path((dir / "bin").string());
        const auto found = generation::find_libreoffice();
        if (c.found)
            EXPECT_EQ(found, dir / "bin" / c.found);
        else
            EXPECT_EQ(found, std::nullopt);
    }
}

TEST(PdfTimeLimit, GrowsWithTheNumberOfDocuments) {
    // Both values fit 60 seconds plus 10 for each document: 60 + 10 = 70 and 60 + 120 = 180. The
    // comparison below adds that the limit still grows from 10 to 11 documents.
    EXPECT_EQ(generation::pdf_time_limit(1), 70s);
    EXPECT_EQ(generation::pdf_time_limit(12), 180s);
    EXPECT_LT(generation::pdf_time_limit(10), generation::pdf_time_limit(11));
}

// Whatever goes wrong in the converter, each document gets its own failed result with a reason and
// no PDF path, and the output folder ends with the same two files and the same bytes.
TEST(ExportPdfs, ConvertersThatFailLeaveEveryDocumentAsItWas) {
    struct Case {
        const char* label;
        std::string script; // empty: no converter at that path
        // The hanging row allows 300 ms, which its message gives as 1 second: a part of a second
        // is not shown as 0.
        std::chrono::milliseconds limit;
        // Compared as a prefix, so the actual reason may go on with further detail.
        std::string reason_start;
    } cases[] = {
        {"exits with an error", "echo boom >&2\nexit 2\n", 60s, "LibreOffice 转换失败（退出码 2）"},
        {"hangs past the limit", "sleep 30\n", 300ms, "LibreOffice 超过 1 秒仍未完成，已终止"},
        {"writes nothing", "exit 0\n", 60s, "LibreOffice 未生成 PDF 文件"},
        {"writes half a PDF",
         "for a in \"$@\"; do [ \"$p\" = --outdir ] && o=\"$a\"; p=\"$a\"; done\n"
         "for a in \"$@\"; do case \"$a\" in *.docx) printf '%%PDF-1.4\\n' > \"$o/$(basename \"$a\" .docx).pdf\";; "
         "esac; done\n",
         60s, "LibreOffice 生成的 PDF 不完整"},
        {"cannot be started", "", 60s, "无法启动 LibreOffice: 文件或文件夹不存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const fs::path converter = dir / "bin" / "soffice";
        // With no script the path names a file that does not exist, so the process cannot start.
        if (!c.script.empty())
            write_script(converter, c.script);
        write_text(dir / "out" / "a.docx", "document a");
        write_text(dir / "out" / "b.docx", "document b");
        generation::PdfExportOptions options;
        // The converter is given by path, so PATH stays as it is and the half-PDF script can call
        // basename. That script writes the PDF header without the %%EOF that fake_converter puts
        // at the end.
        options.converter = converter;
        options.time_limit = c.limit;
        const auto start = std::chrono::steady_clock::now();
        const auto results = generation::export_pdfs({dir / "out" / "a.docx", dir / "out" / "b.docx"}, options);
        // Far below the 30 seconds the hanging script sleeps, so this holds only if export_pdfs
        // stops waiting once the limit has passed.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        ASSERT_EQ(results.size(), 2u);
        for (const auto& result : results) {
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.reason.rfind(c.reason_start, 0), 0u) << result.reason;
            EXPECT_TRUE(result.pdf.empty());
        }
        // The full listing also catches partial PDFs or working files left beside the documents.
        EXPECT_EQ(names_in(dir / "out"), (std::vector<std::string>{"a.docx", "b.docx"}));
        EXPECT_EQ(read_text(dir / "out" / "a.docx"), "document a");
        EXPECT_EQ(read_text(dir / "out" / "b.docx"), "document b");
    }
}

TEST(ExportPdfs, OneRunPdfsBesideTheirDocumentsNeverReplacingAFile) {
    TempDir dir;
    const fs::path log = dir / "converter.log";
    const fs::path converter = write_script(dir / "bin" / "soffice", fake_converter(log));
    const fs::path p1 = dir / "save" / utf8_path("项目一");
    const fs::path p2 = dir / "save" / utf8_path("项目二");
    write_text(p1 / "合同_20240102_030405.docx", "contract one");
    write_text(p2 / "合同_20240102_030405.docx", "contract two");
    write_text(p1 / "报告.docx", "report");
    // This name and the one with _1 are both taken, so the new PDF has to become 报告_2.pdf.
    write_text(p1 / "报告.pdf", "an older PDF");
    write_text(p1 / "报告_1.pdf", "another older PDF");
    // gone.docx is never created. It stands in the middle to show that a missing document keeps
    // its place in the results and does not stop those after it.
    const std::vector<fs::path> documents = {p1 / "合同_20240102_030405.docx", p2 / "合同_20240102_030405.docx",
                                             dir / "save" / "gone.docx", p1 / "报告.docx"};

    generation::PdfExportOptions options;
    options.converter = converter;
    // A single process, so that the log can be expected to hold exactly one run.
    options.processes = 1;
    const auto results = generation::export_pdfs(documents, options);

    struct Expected {
        bool ok;
        fs::path pdf;
        // The document's text when ok is true, otherwise the complete reason.
        std::string content_or_reason;
    } expected[] = {
        {true, p1 / "合同_20240102_030405.pdf", "contract one"},
        {true, p2 / "合同_20240102_030405.pdf", "contract two"},
        {false, {}, "文档不存在"},
        {true, p1 / "报告_2.pdf", "report"},
    };
    // The loop indexes expected by position, so a different size has to end the test here.
    ASSERT_EQ(results.size(), std::size(expected));
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(documents[i].string());
        EXPECT_EQ(results[i].docx, documents[i]);
        EXPECT_EQ(results[i].ok, expected[i].ok);
        EXPECT_EQ(results[i].pdf, expected[i].pdf);
        if (expected[i].ok)
            EXPECT_EQ(read_text(results[i].pdf), "%PDF-1.4\n" + expected[i].content_or_reason + "\n%%EOF\n");
        else
            EXPECT_EQ(results[i].reason, expected[i].content_or_reason);
    }
    EXPECT_EQ(read_text(p1 / "报告.pdf"), "an older PDF");
    EXPECT_EQ(read_text(p1 / "报告_1.pdf"), "another older PDF");
    EXPECT_EQ(names_in(p1), (std::vector<std::string>{"合同_20240102_030405.docx", "合同_20240102_030405.pdf",
                                                      "报告.docx", "报告.pdf", "报告_1.pdf", "报告_2.pdf"}));

    // One headless run with a profile of its own, not the user's.
    const std::string args = read_text(log);
    // The first and the last match are at the same position only when there is no second one.
    EXPECT_EQ(args.find("RUN"), args.rfind("RUN"));
    // The log has one argument per line, so the leading line break shows that the argument starts
    // with this text.
    EXPECT_NE(args.find("\n-env:UserInstallation=file:///"), std::string::npos);
    EXPECT_NE(args.find("\n--headless\n"), std::string::npos);
    // The line break between the two shows that option and value are passed as separate arguments,
    // one directly after the other.
    EXPECT_NE(args.find("\n--convert-to\npdf:writer_pdf_Export\n"), std::string::npos);
    // getenv returns null when HOME is unset, and a string must not be built from null. A home
    // path brings its own leading slash, so two slashes here make up the three of the file URL.
    if (const char* home = std::getenv("HOME")) {
        EXPECT_EQ(args.find(std::string("UserInstallation=file://") + home), std::string::npos);
    }
}

TEST(ExportPdfs, WithoutAConverterGivenTheOneOnPathRuns) {
    TempDir dir;
    const fs::path log = dir / "converter.log";
    write_script(dir / "bin" / "libreoffice", fake_converter(log));
    write_text(dir / "a.docx", "document a");
    generation::PdfExportOptions options;
    {
        // The inner braces end this object's life before the next block sets its own PATH.
        const ScopedPath path((dir / "bin").string());
        const auto results = generation::export_pdfs({dir / "a.docx"}, options);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_TRUE(results[0].ok) << results[0].reason;
        EXPECT_EQ(results[0].pdf, dir / "a.pdf");
    }
    {
        // This folder is never created, so the search finds no program and the document gets a
        // reason instead of a PDF.
        const ScopedPath path((dir / "empty").string());
        const auto results = generation::export_pdfs({dir / "a.docx"}, options);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].reason, "未找到 LibreOffice");
    }
}

// With an empty list, or with only missing documents, the converter must not be started at all.
// The missing document still gets its result.
TEST(ExportPdfs, NothingToConvertRunsNothing) {
    TempDir dir;
    const fs::path log = dir / "converter.log";
    generation::PdfExportOptions options;
    options.converter = write_script(dir / "bin" / "soffice", fake_converter(log));
    EXPECT_TRUE(generation::export_pdfs({}, options).empty());
    const auto results = generation::export_pdfs({dir / "missing.docx"}, options);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].reason, "文档不存在");
    // The script's first command creates the log, so no log means no run.
    EXPECT_FALSE(fs::exists(log));
}

std::string pdf_text(const fs::path& pdf) {
    const auto pdftotext = process::find_on_path("pdftotext");
    if (!pdftotext)
        return "";
    // The final "-" sends the text to standard output, which run returns in out. UTF-8 is
    // requested so that the result can be compared with the literals in this source.
    return process::run(*pdftotext, {"-enc", "UTF-8", pdf.string(), "-"}, {}).out;
}

TEST(ExportPdfs, RealLibreOfficeWritesPdfsHoldingTheText) {
    const auto soffice = generation::find_libreoffice();
    // pdf_text returns an empty string without pdftotext, which would look like a PDF without its
    // text, so the test is skipped instead.
    if (!soffice || !process::find_on_path("pdftotext"))
        GTEST_SKIP() << "LibreOffice or pdftotext not installed";
    TempDir dir;
    // The two documents share a file name, and the first folder has a blank in it, so paths must
    // survive both the command line and the profile of a real run.
    const fs::path one = dir / "项目 一" / utf8_path("合同.docx");
    const fs::path two = dir / "项目二" / utf8_path("合同.docx");
    fs::create_directories(one.parent_path());
    fs::create_directories(two.parent_path());
    fixture::write_zip(one, fixture::word_package(fixture::paragraph("甲方：华东建设 VAL-ONE")));
    fixture::write_zip(two, fixture::word_package(fixture::paragraph("甲方：西南工程 VAL-TWO")));
    // Kept to show at the end that converting leaves the source document's bytes unchanged.
    const std::string before = read_text(one);

    generation::PdfExportOptions options;
    options.converter = *soffice;
    const auto results = generation::export_pdfs({one, two}, options);
    ASSERT_EQ(results.size(), 2u);
    ASSERT_TRUE(results[0].ok) << results[0].reason;
    ASSERT_TRUE(results[1].ok) << results[1].reason;
    EXPECT_EQ(results[0].pdf, dir / "项目 一" / utf8_path("合同.pdf"));
    EXPECT_EQ(results[1].pdf, dir / "项目二" / utf8_path("合同.pdf"));
    EXPECT_NE(pdf_text(results[0].pdf).find("甲方：华东建设 VAL-ONE"), std::string::npos);
    EXPECT_NE(pdf_text(results[1].pdf).find("甲方：西南工程 VAL-TWO"), std::string::npos);
    EXPECT_EQ(read_text(one), before);
}

} // namespace

// Runs the same five documents with different process counts. Results and on_result reports must
// follow the order of the input however the work is divided, and no two runs may share a profile
// folder.
TEST(ExportPdfs, ProcessesShareTheDocumentsInOrderEachWithItsOwnProfile) {
    TempDir dir;
    const fs::path log = dir / "converter.log";
    const fs::path converter = write_script(dir / "bin" / "soffice", fake_converter(log));
    std::vector<fs::path> documents;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        documents.push_back(dir / "save" / (std::string(name) + ".docx"));
        write_text(documents.back(), std::string("document ") + name);
    }
    struct Case {
        std::size_t processes;
        // The smaller of the process count and the five documents: 9 processes give 5 runs, as a
        // run without a document is not started. With 4, some run takes more than one document.
        std::size_t runs;
    } cases[] = {{1, 1}, {2, 2}, {4, 4}, {9, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.processes);
        fs::remove(log);
        // Existing PDFs are not replaced, so those of the previous row would push the new ones to
        // numbered names.
        for (const auto& entry : fs::directory_iterator(dir / "save"))
            if (entry.path().extension() == ".pdf")
                fs::remove(entry.path());
        generation::PdfExportOptions options;
        options.converter = converter;
        options.processes = c.processes;
        // The callbacks fill these vectors through references and without a lock, so export_pdfs
        // must not call them concurrently, nor after the vectors are gone.
        std::vector<fs::path> reported;
        std::vector<std::size_t> progress;
        options.on_result = [&](const generation::PdfResult& r) { reported.push_back(r.docx); };
        options.on_progress = [&](std::size_t done, std::size_t total) {
            EXPECT_EQ(total, documents.size());
            progress.push_back(done);
        };
        const auto results = generation::export_pdfs(documents, options);
        EXPECT_EQ(reported, documents);
        // back() on an empty vector is undefined, so the test has to stop here if no progress was
        // reported.
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), documents.size());
        // Equal neighbours count as sorted, so a count may be reported twice but must not go down.
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        for (std::size_t i = 0; i < results.size(); ++i) {
            ASSERT_TRUE(results[i].ok) << results[i].reason;
            // The letter follows the position: i = 2 gives 'c' and so "document c". A PDF attached
            // to the wrong document would fail here.
            EXPECT_EQ(read_text(results[i].pdf), "%PDF-1.4\ndocument " + std::string(1, char('a' + i)) + "\n%%EOF\n");
        }
        std::set<std::string> profiles;
        std::size_t runs = 0;
        // Runs write to this log at the same time, so their lines may be mixed. Counting whole
        // lines does not depend on their order.
        std::istringstream lines(read_text(log));
        for (std::string line; std::getline(lines, line);) {
            runs += line == "RUN";
            if (line.rfind("-env:UserInstallation=", 0) == 0)
                profiles.insert(line);
        }
        EXPECT_EQ(runs, c.runs);
        // The set drops repeats, so its size equals the number of runs only when each run had a
        // different profile.
        EXPECT_EQ(profiles.size(), c.runs);
    }
}
