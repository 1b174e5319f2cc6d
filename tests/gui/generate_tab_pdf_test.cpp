// The generation tab's additions: PDF copies after a run (stand-in converters on a temporary PATH, and the real
// LibreOffice), the batch's progress bar and cancel button, and the buttons that are off while a run goes on.

#include "common/process.h"
#include "docx/docx_fixture.h"
#include "generation/pdf_export.h"
#include "gui/generate_tab.h"
#include "gui_fixture.h"
#include "support/stand_in.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QtTest/QTest>

#include <algorithm>
#include <set>
#include <tuple>

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing_support::read_text;
using testing_support::ScopedPath;
using testing_support::write_script;
using testing_support::write_text;
using namespace std::chrono_literals;

namespace {

// The log's lines as one text, one line each, for readable failures.
std::string lines_text(const QStringList& lines) {
    return lines.join('\n').toStdString();
}

// Writes "{outdir}/{base}.pdf" for each document, holding the document's bytes; waits `sleep` seconds first.
std::string converter_writing_pdfs(const std::string& sleep = "0") {
    // The variable p holds the previous argument, so the one that follows --outdir lands in o. The
    // expansions strip the folder and the ending: /x/t1.docx becomes t1.pdf in the output folder.
    // Programs are called by full path so that the script does not depend on PATH, and %% is
    // printf's way to print one percent sign.
    return "/bin/sleep " + sleep +
           "\n"
           "for a in \"$@\"; do [ \"$p\" = --outdir ] && o=\"$a\"; p=\"$a\"; done\n"
           "for a in \"$@\"; do case \"$a\" in *.docx) b=\"${a##*/}\"; b=\"${b%.docx}\";"
           " { printf '%%PDF-1.4\\n'; /bin/cat \"$a\"; printf '\\n%%%%EOF\\n'; } > \"$o/$b.pdf\";; esac; done\n";
}

// Converts the documents one by one: each PDF is first written without its end, completed `pause` seconds later.
// A document named 0.docx (the first of a run) waits `first_wait` seconds before anything. Each run leaves its
// profile argument in "{log}/{pid}".
std::string slow_converter(const std::string& pause, const std::string& first_wait, const fs::path& log) {
    // $$ is the shell's process id, so processes running side by side write separate files into
    // the log folder, which must exist already. Between the two writes the PDF is on disk without
    // its %%EOF, and that is the state a cancel can catch it in.
    return "for a in \"$@\"; do [ \"$p\" = --outdir ] && o=\"$a\"; p=\"$a\"; done\n"
           "echo \"$1\" > '" +
           log.string() +
           "'/$$\n"
           "for a in \"$@\"; do case \"$a\" in */0.docx) /bin/sleep " +
           first_wait +
           ";; esac; done\n"
           "for a in \"$@\"; do case \"$a\" in *.docx) b=\"${a##*/}\"; b=\"${b%.docx}\";"
           " printf '%%PDF-1.4\\n' > \"$o/$b.pdf\"; /bin/sleep " +
           pause +
           "; { /bin/cat \"$a\"; printf '\\n%%%%EOF\\n'; } >> \"$o/$b.pdf\";; esac; done\n";
}

// Sets TMPDIR for the lifetime of the object.
class ScopedTmpdir {
public:
    explicit ScopedTmpdir(const fs::path& folder) {
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may no longer be valid after the variable changes.
        if (const char* old = std::getenv("TMPDIR"))
            old_ = old;
        // Temporary files can only be made under TMPDIR if the folder exists.
        fs::create_directories(folder);
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    // A variable that was not set before is removed again, since leaving it as an empty string
    // would be a different state for later tests.
    ~ScopedTmpdir() {
        if (old_)
            ::setenv("TMPDIR", old_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    // Holds nothing when TMPDIR was unset, which is distinct from set but empty.
    std::optional<std::string> old_;
};

// Counts folders as well as files at every depth, so an empty leftover folder also makes the
// result non-zero. A folder that does not exist counts as 0 rather than throwing.
std::size_t files_in(const fs::path& folder) {
    std::error_code ec;
    return fs::exists(folder, ec) ? static_cast<std::size_t>(std::distance(fs::recursive_directory_iterator(folder),
                                                                           fs::recursive_directory_iterator()))
                                  : 0;
}

} // namespace

// Drives a GenerateTab whose document generation is replaced by a small lambda, with converters
// looked up in a private bin folder. Tests write their script into bin first, then call build(),
// then set selections and queue the dialog answers before they start a run, because the run only
// returns after its closing question.
class GenerateTabPdfTest : public GuiTest {
protected:
    // Members are initialised in declaration order, so PATH is pointed at bin before the body
    // creates the folder. It is in place before a test body runs.
    GenerateTabPdfTest() : bin(dir / "bin"), path((dir / "bin").string()) { fs::create_directories(bin); }

    // Projects P1.. and templates t1.docx..; documents are made as small files "{save}/{name}/{template}.docx".
    void build(int project_count, int template_count) {
        write_numbered(project_count, template_count);
        // Calling build() again replaces the tab, which the tests that loop over cases use to
        // start with an empty log.
        tab = std::make_unique<GenerateTab>(make_generator(), *dialogs);
        tab->resize(700, 500);
        // isVisible() is true only if the parents are shown too, so without this the checks on the
        // progress bar and cancel button would fail even when the tab shows them.
        tab->show();
        // The call is recorded first, so calls.size() is the number of the current document,
        // counted from 1. The hook runs next, and a failing number returns before anything is
        // written: with failing = {2} the second document leaves neither file nor folder.
        tab->set_generate_function([this](const std::string& id, const std::string& template_name) -> Result {
            calls.emplace_back(id, template_name);
            if (on_generate)
                on_generate(static_cast<int>(calls.size()));
            if (failing.count(static_cast<int>(calls.size())))
                return {false, "坏文档"};
            const fs::path made = save_dir / ("名" + id) / template_name;
            write_text(made, "document " + id + " " + template_name);
            return {true, made.string()};
        });
        // Replaces the folder opener by one that does nothing, so a Yes to the closing question
        // would open no window.
        tab->set_folder_opener([](const std::string&) { return std::nullopt; });
    }
    QStringList log_lines() const { return tab->log_text()->toPlainText().split('\n'); }
    // Gives the path that the generate function above uses, with the template's ending swapped:
    // id3, t1.docx and "_1.pdf" give "{save}/名id3/t1_1.pdf". The two must stay in step, or the log
    // comparisons break.
    QString doc(const std::string& id, const std::string& template_name, const char* extension = ".docx") const {
        const std::string base = template_name.substr(0, template_name.rfind('.'));
        return QString::fromStdString((save_dir / ("名" + id) / (base + extension)).string());
    }

    fs::path bin;
    ScopedPath path;
    std::unique_ptr<GenerateTab> tab;
    // Project id and template name of each generation, in the order they were asked for, failed
    // ones included.
    std::vector<std::pair<std::string, std::string>> calls;
    // Document numbers that are to fail, counted from 1 over the calls of the whole test unless it
    // clears calls.
    std::set<int> failing;
    // Optional hook that gets the document's number while it is being generated, before its file
    // is written.
    std::function<void(int)> on_generate;
};

TEST_F(GenerateTabPdfTest, CheckBoxFollowsLibreOfficeOnThePath) {
    struct Case {
        const char* label;
        std::vector<std::string> programs;
        bool enabled;
        QString tooltip;
    } cases[] = {
        {"soffice", {"soffice"}, true, ""},
        {"libreoffice", {"libreoffice"}, true, ""},
        {"neither", {}, false, "未找到 LibreOffice，无法导出 PDF"},
        {"not executable", {"-soffice"}, false, "未找到 LibreOffice，无法导出 PDF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A program left over from the previous case would still be found, so each case starts
        // with an empty folder.
        fs::remove_all(bin);
        fs::create_directories(bin);
        for (const auto& program : c.programs) {
            // A leading '-' marks a program that is written as plain text without being made
            // executable, so "-soffice" tests that a file of the right name is not enough.
            if (program[0] == '-')
                write_text(bin / program.substr(1), "#!/bin/sh\n");
            else
                write_script(bin / program, "exit 0\n");
        }
        build(1, 1);
        EXPECT_EQ(tab->pdf_check()->text(), "同时导出 PDF");
        EXPECT_FALSE(tab->pdf_check()->isChecked());
        EXPECT_EQ(tab->pdf_check()->isEnabled(), c.enabled);
        EXPECT_EQ(tab->pdf_check()->toolTip(), c.tooltip);
        EXPECT_FALSE(tab->batch_progress()->isVisible());
        EXPECT_FALSE(tab->cancel_button()->isVisible());
    }
}

TEST_F(GenerateTabPdfTest, UncheckedBoxMakesNoPdf) {
    // The script's only effect is to leave a file, so its absence afterwards shows that the
    // converter was not started.
    write_script(bin / "soffice", "/bin/touch '" + (dir / "ran").string() + "'\n");
    build(1, 1);
    tab->project_list()->item(0)->setSelected(true);
    dialogs->answers.push_back(QMessageBox::No);
    tab->generate_single();
    // The start line, the success line and the closing count, with no PDF lines after them.
    EXPECT_EQ(log_lines().size(), 3);
    EXPECT_FALSE(fs::exists(dir / "ran"));
}

TEST_F(GenerateTabPdfTest, SingleRunConvertsWhatItMadeBeforeItsQuestionNeverReplacingAFile) {
    write_script(bin / "soffice", converter_writing_pdfs());
    build(3, 1);
    for (int row = 0; row < 3; ++row)
        tab->project_list()->item(row)->setSelected(true);
    // The second of three documents fails, so only id1 and id3 are left to convert.
    failing = {2};
    // Occupies the name that the third document's PDF would take, which forces the numbered name
    // t1_1.pdf.
    write_text(save_dir / testing_support::utf8_path("名id3") / "t1.pdf", "older PDF");
    tab->pdf_check()->setChecked(true);
    int lines_at_question = 0;
    // Notes how long the log is at the moment a box appears, which is the only way to tell
    // afterwards whether the conversion came before the question.
    dialogs->on_show = [&](const ShownMessage&) { lines_at_question = log_lines().size(); };
    dialogs->answers.push_back(QMessageBox::No);
    QTest::mouseClick(tab->generate_single_button(), Qt::LeftButton);

    EXPECT_EQ(lines_text(log_lines()), lines_text(QStringList({
                                           "开始生成文档: 项目='P1', 模板='t1.docx'",
                                           "✓ 文档生成成功: " + doc("id1", "t1.docx"),
                                           "开始生成文档: 项目='P2', 模板='t1.docx'",
                                           "✗ 文档生成失败: 坏文档",
                                           "开始生成文档: 项目='P3', 模板='t1.docx'",
                                           "✓ 文档生成成功: " + doc("id3", "t1.docx"),
                                           "文档生成完成！成功: 2, 失败: 1",
                                           "开始导出 PDF，共 2 个文档...",
                                           "✓ PDF: " + doc("id1", "t1.docx", ".pdf"),
                                           "✓ PDF: " + doc("id3", "t1.docx", "_1.pdf"),
                                           "PDF 导出完成！成功: 2, 失败: 0",
                                       })));
    // Six lines for three documents, one closing line and four PDF lines make 11, so the whole
    // conversion had been logged when the question came up.
    EXPECT_EQ(lines_at_question, 11);
    EXPECT_EQ(dialogs->shown.back().title, "成功");
    EXPECT_EQ(read_text(save_dir / testing_support::utf8_path("名id3") / "t1.pdf"), "older PDF");
    EXPECT_EQ(read_text(save_dir / testing_support::utf8_path("名id3") / "t1_1.pdf"),
              "%PDF-1.4\ndocument id3 t1.docx\n%%EOF\n");
    EXPECT_FALSE(fs::exists(save_dir / testing_support::utf8_path("名id2")));
}

TEST_F(GenerateTabPdfTest, FailingConvertersAreLoggedAndChangeNothingElse) {
    struct Case {
        const char* label;
        std::string script;
        QString reason;
    } cases[] = {
        {"exits with an error", "exit 1\n", "LibreOffice 转换失败（退出码 1）"},
        {"hangs past the limit", "/bin/sleep 30\n", "LibreOffice 超过 1 秒仍未完成，已终止"},
        {"writes nothing", "exit 0\n", "LibreOffice 未生成 PDF 文件"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write_script(bin / "soffice", c.script);
        // Documents of the previous case would otherwise be counted in the folder check below.
        fs::remove_all(save_dir);
        dialogs->shown.clear();
        calls.clear();
        build(1, 1);
        // Far below the 30 seconds that the hanging script sleeps, so that case ends quickly. The
        // expected message gives this limit of 300 ms as 1 second.
        tab->set_pdf_time_limit(300ms);
        tab->project_list()->item(0)->setSelected(true);
        tab->pdf_check()->setChecked(true);
        dialogs->answers.push_back(QMessageBox::No);
        tab->generate_single();
        // The first two lines, start and success of the document, are skipped, because the
        // document itself is made normally in all three cases.
        EXPECT_EQ(lines_text(log_lines().mid(2)), lines_text(QStringList({
                                                      "文档生成完成！成功: 1, 失败: 0",
                                                      "开始导出 PDF，共 1 个文档...",
                                                      "✗ PDF 导出失败: " + doc("id1", "t1.docx") + ": " + c.reason,
                                                      "PDF 导出完成！成功: 0, 失败: 1",
                                                  })));
        // A failed conversion is only logged: the one box shown is the usual closing question, and
        // it still counts the document as a success.
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_EQ(dialogs->shown[0].text, "文档生成完成！\n成功: 1, 失败: 0\n是否打开第一个成功的保存目录？");
        EXPECT_EQ(read_text(save_dir / testing_support::utf8_path("名id1") / "t1.docx"), "document id1 t1.docx");
        // One entry, the document itself, so no partial or empty PDF was left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(save_dir / testing_support::utf8_path("名id1")),
                                fs::directory_iterator()),
                  1);
        EXPECT_TRUE(tab->generate_single_button()->isEnabled());
    }
}

TEST_F(GenerateTabPdfTest, ButtonsAreOffWhileTheConversionRuns) {
    // Half a second of conversion leaves room for the timer below, which fires after 150 ms.
    write_script(bin / "soffice", converter_writing_pdfs("0.5"));
    build(1, 1);
    tab->project_list()->item(0)->setSelected(true);
    tab->pdf_check()->setChecked(true);
    std::vector<bool> enabled_meanwhile;
    // generate_single() returns only after the conversion, so this can run in between only if the
    // tab handles events while it waits. If it did not fire in time, the vector would stay empty
    // and the comparison below would fail.
    QTimer::singleShot(150, tab.get(), [&] {
        enabled_meanwhile = {tab->generate_single_button()->isEnabled(), tab->batch_generate_button()->isEnabled(),
                             tab->pdf_check()->isEnabled()};
        // A click now must not start a second run.
        QTest::mouseClick(tab->generate_single_button(), Qt::LeftButton);
    });
    dialogs->answers.push_back(QMessageBox::No);
    tab->generate_single();
    EXPECT_EQ(enabled_meanwhile, std::vector<bool>({false, false, false}));
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_TRUE(tab->generate_single_button()->isEnabled());
    EXPECT_TRUE(tab->batch_generate_button()->isEnabled());
    EXPECT_TRUE(tab->pdf_check()->isEnabled());
    EXPECT_TRUE(tab->pdf_check()->isChecked());
}

TEST_F(GenerateTabPdfTest, BatchShowsProgressAndCancelStopsBeforeTheNextDocument) {
    // No project is selected, so the batch covers all of them: 4 projects times 3 templates make
    // 12 documents. It also takes one Yes more than the batches that have a selection.
    build(4, 3);
    struct Seen {
        int made;
        bool bar_visible;
        int value;
        int maximum;
        bool cancel_visible;
        bool single_enabled;
        bool batch_enabled;
        bool check_enabled;
    };
    std::vector<Seen> seen;
    // A direct click would happen inside the third generation, before that document is counted.
    // Queued, it is handled once the generation has returned, when the bar stands at 3 of 12.
    on_generate = [&](int document) {
        if (document != 3)
            return;
        // Runs at the event pass after the third document.
        QMetaObject::invokeMethod(
            tab.get(),
            [&, document] {
                seen.push_back({document, tab->batch_progress()->isVisible(), tab->batch_progress()->value(),
                                tab->batch_progress()->maximum(), tab->cancel_button()->isVisible(),
                                tab->generate_single_button()->isEnabled(), tab->batch_generate_button()->isEnabled(),
                                tab->check_template_button()->isEnabled()});
                QTest::mouseClick(tab->cancel_button(), Qt::LeftButton);
                // A click on either button meanwhile starts nothing.
                QTest::mouseClick(tab->batch_generate_button(), Qt::LeftButton);
            },
            Qt::QueuedConnection);
    };
    dialogs->answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::No};
    tab->batch_generate();

    // The cancel took effect before a fourth document, and the click on the batch button added no
    // calls.
    EXPECT_EQ(calls.size(), 3u);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].made, 3);
    EXPECT_TRUE(seen[0].bar_visible);
    EXPECT_EQ(seen[0].value, 3);
    EXPECT_EQ(seen[0].maximum, 12);
    EXPECT_TRUE(seen[0].cancel_visible);
    EXPECT_FALSE(seen[0].single_enabled);
    EXPECT_FALSE(seen[0].batch_enabled);
    EXPECT_FALSE(seen[0].check_enabled);
    EXPECT_EQ(lines_text(log_lines()), lines_text(QStringList({
                                           "开始批量生成文档，共 12 个文档...",
                                           "批量生成已取消: 已处理 3/12",
                                           "批量生成已取消：已生成 3 个，失败 0 个，未处理 9 个",
                                       })));
    EXPECT_EQ(dialogs->shown.back(),
              question_box("已取消", "批量生成已取消：已生成 3 个，失败 0 个，未处理 9 个\n是否打开保存目录？",
                           QMessageBox::Yes));
    // Folders count here too: three documents plus the one project folder they share, as the batch
    // finishes all templates of a project before the next one.
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(save_dir), fs::recursive_directory_iterator()), 4);
    EXPECT_FALSE(tab->batch_progress()->isVisible());
    EXPECT_FALSE(tab->cancel_button()->isVisible());
    EXPECT_TRUE(tab->generate_single_button()->isEnabled());
    EXPECT_TRUE(tab->batch_generate_button()->isEnabled());
    EXPECT_TRUE(tab->check_template_button()->isEnabled());
}

TEST_F(GenerateTabPdfTest, CancelAtTheLastPassChangesNothing) {
    build(1, 3);
    // The click is queued during the last document and so handled only after it, when there is
    // nothing left to stop. The run must then end as an ordinary complete one.
    on_generate = [&](int document) {
        if (document == 3)
            QMetaObject::invokeMethod(
                tab.get(), [&] { QTest::mouseClick(tab->cancel_button(), Qt::LeftButton); }, Qt::QueuedConnection);
    };
    tab->project_list()->item(0)->setSelected(true);
    dialogs->answers = {QMessageBox::Yes, QMessageBox::No};
    tab->batch_generate();
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(log_lines().filter("取消").size(), 0);
    EXPECT_EQ(log_lines().back(), "批量生成完成！成功: 3, 失败: 0");
}

TEST_F(GenerateTabPdfTest, BatchConvertsAfterItsClosingLine) {
    write_script(bin / "soffice", converter_writing_pdfs());
    build(2, 2);
    // The fourth document is the second template of id2, so three remain for conversion and id2
    // has a single PDF line.
    failing = {4};
    tab->pdf_check()->setChecked(true);
    dialogs->answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::No};
    tab->batch_generate();
    // Compares everything from the closing line to the end of the log, which pins the order of the
    // two phases and that nothing follows the PDF summary.
    EXPECT_EQ(lines_text(log_lines().mid(log_lines().indexOf("批量生成完成！成功: 3, 失败: 1"))),
              lines_text(QStringList({
                  "批量生成完成！成功: 3, 失败: 1",
                  "开始导出 PDF，共 3 个文档...",
                  "✓ PDF: " + doc("id1", "t1.docx", ".pdf"),
                  "✓ PDF: " + doc("id1", "t2.docx", ".pdf"),
                  "✓ PDF: " + doc("id2", "t1.docx", ".pdf"),
                  "PDF 导出完成！成功: 3, 失败: 0",
              })));
    EXPECT_EQ(dialogs->shown.back().title, "完成");
}

TEST_F(GenerateTabPdfTest, PdfPhaseShowsItsProgressAndACancelKeepsOnlyFinishedPdfs) {
    const fs::path runs = dir / "runs";
    fs::create_directories(runs);
    // Four documents at 0.4 seconds each take about 1.6 seconds, long enough for a poll every 20
    // ms to see the bar move and to cancel midway.
    write_script(bin / "soffice", slow_converter("0.4", "0", runs));
    ScopedTmpdir tmp(dir / "tmp");
    build(1, 4);
    // With one process the PDFs are finished in document order, so those kept after a cancel are
    // the first ones in the list.
    tab->set_pdf_processes(1);
    tab->pdf_check()->setChecked(true);
    tab->project_list()->item(0)->setSelected(true);
    struct Seen {
        bool visible;
        QString text;
        int maximum;
        bool cancel_visible;
    };
    std::vector<Seen> seen;
    QTimer poll;
    // Samples the bar while batch_generate() is still running, and clicks cancel once two PDFs are
    // done. The click may repeat on later ticks until the bar disappears.
    QObject::connect(&poll, &QTimer::timeout, tab.get(), [&] {
        // The same bar serves the document phase with another format, so samples from that phase
        // are dropped.
        if (!tab->batch_progress()->isVisible() || tab->batch_progress()->format() != "正在导出 PDF: %v/%m")
            return;
        seen.push_back({true, tab->batch_progress()->text(), tab->batch_progress()->maximum(),
                        tab->cancel_button()->isVisible()});
        if (tab->batch_progress()->value() >= 2)
            QTest::mouseClick(tab->cancel_button(), Qt::LeftButton);
    });
    poll.start(20);
    dialogs->answers = {QMessageBox::Yes, QMessageBox::No};
    tab->batch_generate();
    poll.stop();

    ASSERT_FALSE(seen.empty());
    // The first sample must fall before any PDF is finished, which the pause in the script allows
    // for.
    EXPECT_EQ(seen.front().text, "正在导出 PDF: 0/4");
    EXPECT_EQ(seen.front().maximum, 4);
    EXPECT_TRUE(seen.front().cancel_visible);
    const QStringList lines = log_lines();
    const int start = lines.indexOf("开始导出 PDF，共 4 个文档...");
    ASSERT_GE(start, 0) << lines_text(lines);
    const QStringList pdf_part = lines.mid(start + 1);
    ASSERT_GE(pdf_part.size(), 3) << lines_text(lines);
    // In document order: the templates as the combo box lists them.
    const std::string first = tab->template_combo()->itemText(0).toStdString();
    const std::string second = tab->template_combo()->itemText(1).toStdString();
    EXPECT_EQ(pdf_part[0], "✓ PDF: " + doc("id1", first, ".pdf"));
    EXPECT_EQ(pdf_part[1], "✓ PDF: " + doc("id1", second, ".pdf"));
    // The last line is the summary and the others are one per PDF. The number is not fixed, as
    // another PDF may be finished before the cancel takes effect: 3 lines mean 2 kept and 2 not
    // exported.
    const int kept = pdf_part.size() - 1;
    EXPECT_EQ(pdf_part.last(), QString("PDF 导出已取消：已导出 %1 个，失败 0 个，未导出 %2 个").arg(kept).arg(4 - kept));
    // All four documents existed before the cancel, so the document part reports 0 unprocessed and
    // only the PDF part is incomplete.
    const QString closing =
        QString("批量生成已取消：已生成 4 个，失败 0 个，未处理 0 个；PDF 已导出 %1 个，失败 0 个，未导出 %2 个")
            .arg(kept)
            .arg(4 - kept);
    EXPECT_EQ(dialogs->shown.back(), question_box("已取消", closing + "\n是否打开保存目录？", QMessageBox::Yes));
    // Only whole PDFs reach the project folder; the converter's folders and profile are gone.
    std::size_t pdfs = 0;
    for (const auto& entry : fs::directory_iterator(save_dir / testing_support::utf8_path("名id1")))
        if (entry.path().extension() == ".pdf") {
            ++pdfs;
            // The script writes the end mark last, so a PDF that was cut off in its pause would
            // lack it.
            EXPECT_NE(read_text(entry.path()).find("%%EOF"), std::string::npos) << entry.path();
        }
    EXPECT_EQ(pdfs, static_cast<std::size_t>(kept));
    EXPECT_EQ(files_in(dir / "tmp"), 0u);
    EXPECT_FALSE(tab->batch_progress()->isVisible());
    EXPECT_TRUE(tab->batch_generate_button()->isEnabled());
}

TEST_F(GenerateTabPdfTest, ACancelDuringTheDocumentsStartsNoPdf) {
    const fs::path runs = dir / "runs";
    fs::create_directories(runs);
    // No pauses are needed here. The script is used for the file it leaves in runs each time it
    // starts.
    write_script(bin / "soffice", slow_converter("0", "0", runs));
    build(2, 3);
    tab->pdf_check()->setChecked(true);
    on_generate = [&](int document) {
        if (document == 3)
            QMetaObject::invokeMethod(
                tab.get(), [&] { QTest::mouseClick(tab->cancel_button(), Qt::LeftButton); }, Qt::QueuedConnection);
    };
    dialogs->answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::No};
    tab->batch_generate();
    EXPECT_EQ(calls.size(), 3u);
    // Three of the 2 × 3 documents were made, so 3 stay unprocessed, and the PDFs of the 3
    // finished ones are all counted as not exported.
    EXPECT_EQ(log_lines().back(),
              "批量生成已取消：已生成 3 个，失败 0 个，未处理 3 个；PDF 已导出 0 个，失败 0 个，未导出 3 个");
    // An empty folder shows that no converter was started at all, not merely that no PDF was kept.
    EXPECT_EQ(files_in(runs), 0u);
    EXPECT_EQ(dialogs->shown.back().title, "已取消");
}

TEST_F(GenerateTabPdfTest, ParallelConversionKeepsTheLogInDocumentOrder) {
    const fs::path runs = dir / "runs";
    fs::create_directories(runs);
    // The first process waits, so the second one's PDFs are finished first.
    write_script(bin / "soffice", slow_converter("0", "0.6", runs));
    ScopedTmpdir tmp(dir / "tmp");
    build(2, 3);
    // Six documents shared between two processes. The one that gets 0.docx is held back 0.6
    // seconds, so logging in order of completion would put the wrong lines first.
    tab->set_pdf_processes(2);
    tab->pdf_check()->setChecked(true);
    dialogs->answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::No};
    tab->batch_generate();
    const QStringList lines = log_lines();
    // Document order: project by project, the templates as the combo box lists them.
    QStringList expected = {"开始导出 PDF，共 6 个文档..."};
    for (const char* id : {"id1", "id2"})
        for (int t = 0; t < tab->template_combo()->count(); ++t)
            expected << "✓ PDF: " + doc(id, tab->template_combo()->itemText(t).toStdString(), ".pdf");
    expected << "PDF 导出完成！成功: 6, 失败: 0";
    EXPECT_EQ(lines_text(lines.mid(lines.indexOf("开始导出 PDF，共 6 个文档..."))), lines_text(expected));
    // Two processes, each with a profile of its own.
    std::set<std::string> profiles;
    for (const auto& entry : fs::directory_iterator(runs))
        profiles.insert(read_text(entry.path()));
    // Each log file holds the profile argument of one process, and the set merges equal ones, so a
    // shared profile would give 1. LibreOffice needs this separation, as a second start on a
    // profile in use does not run independently.
    EXPECT_EQ(profiles.size(), 2u);
    EXPECT_EQ(files_in(dir / "tmp"), 0u);
}

// With the real engine and the real LibreOffice: the PDFs hold the projects' values.
class GenerateTabRealPdfTest : public GuiTest {};

TEST_F(GenerateTabRealPdfTest, SingleRunAndBatchGivePdfsHoldingTheValues) {
    const auto pdftotext = process::find_on_path("pdftotext");
    // This fixture leaves PATH alone, so the programs come from the machine, and the test is
    // skipped where either is absent.
    if (!generation::find_libreoffice() || !pdftotext)
        GTEST_SKIP() << "LibreOffice or pdftotext not installed";
    // Every process's profile and temporary files go under this folder, and nothing may stay there.
    ScopedTmpdir tmp(dir / "tmp");
    // Each template prints its own name before the placeholders, so the text of a PDF tells which
    // template and which project it came from.
    for (const char* name : {"合同.docx", "报告.docx"})
        fixture::write_zip(template_dir / name,
                           fixture::word_package(fixture::paragraph(std::string(name) + " 甲方：{甲方} 金额：{金额}")));
    std::vector<ProjectRow> rows;
    for (const auto& [id, party, amount] : {std::tuple{"p1", "华东建设", "VAL-100"}, {"p2", "西南工程", "VAL-200"}}) {
        ordered_json variables = ordered_json::object();
        variables["{甲方}"] = party;
        variables["{金额}"] = amount;
        rows.push_back({id, std::string("项目") + id, variables});
    }
    write_projects(rows);
    GenerateTab tab(make_generator(), *dialogs);
    // Stops here if the tab does not find the LibreOffice that was found above, since no PDF would
    // be made later.
    ASSERT_TRUE(tab.pdf_check()->isEnabled());
    tab.pdf_check()->setChecked(true);
    // Collects the paths from the log's PDF success lines, so the checks open the files that the
    // tab reports, whatever names they were given.
    auto pdf_lines = [&] {
        QStringList pdfs;
        for (const QString& line : tab.log_text()->toPlainText().split('\n'))
            if (line.startsWith("✓ PDF: "))
                pdfs << line.mid(QString("✓ PDF: ").size());
        return pdfs;
    };
    // The "-" as output file makes pdftotext write to standard output, which is then searched.
    auto text_of = [&](const QString& pdf) {
        return process::run(*pdftotext, {"-enc", "UTF-8", pdf.toStdString(), "-"}, {}).out;
    };

    tab.project_list()->item(0)->setSelected(true);
    dialogs->answers = {QMessageBox::No};
    tab.generate_single();
    QStringList single = pdf_lines();
    ASSERT_EQ(single.size(), 1) << tab.log_text()->toPlainText().toStdString();
    // The text is matched from 甲方 onwards, leaving out the template name, so the check holds
    // whichever template the combo box has current.
    EXPECT_NE(text_of(single[0]).find("甲方：华东建设 金额：VAL-100"), std::string::npos);

    // Without this the PDF line of the single run would be collected again and the batch would
    // seem to have five.
    tab.log_text()->clear();
    // The first project is still selected from the single run, so the batch gets 2 projects × 2
    // templates = 4 documents.
    tab.project_list()->item(1)->setSelected(true);
    dialogs->answers = {QMessageBox::Yes, QMessageBox::No};
    tab.batch_generate();
    const QStringList batch = pdf_lines();
    ASSERT_EQ(batch.size(), 4) << tab.log_text()->toPlainText().toStdString();
    const char* expected[] = {"合同.docx 甲方：华东建设 金额：VAL-100", "报告.docx 甲方：华东建设 金额：VAL-100",
                              "合同.docx 甲方：西南工程 金额：VAL-200", "报告.docx 甲方：西南工程 金额：VAL-200"};
    // A multiset keeps equal texts apart, so a document converted twice would be counted twice
    // below. The order of the PDFs does not matter here.
    std::multiset<std::string> texts;
    for (const QString& pdf : batch) {
        EXPECT_TRUE(pdf.endsWith(".pdf"));
        texts.insert(text_of(pdf));
    }
    for (const char* value : expected) {
        SCOPED_TRACE(value);
        // Exactly one PDF for each combination of template and project: 0 would mean a missing or
        // unfilled one, 2 a duplicate.
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                                [&](const std::string& text) { return text.find(value) != std::string::npos; }),
                  1);
    }
    EXPECT_EQ(tab.log_text()->toPlainText().split('\n').last(), "PDF 导出完成！成功: 4, 失败: 0");
    EXPECT_EQ(files_in(dir / "tmp"), 0u);
}

// With the real engine: what a document still holds follows its success line, and the closing box counts it.
TEST_F(GenerateTabRealPdfTest, FindingsFollowTheirDocumentInTheLog) {
    fixture::write_zip(template_dir / testing_support::utf8_path("检查.docx"), fixture::unfilled_places_package());
    ordered_json variables = ordered_json::object();
    // Only {客户名称} gets a value. The findings expected below show it still present in a text box
    // and a footnote, while {{客户电话}} has no variable and is reported as a suspected placeholder.
    variables["{客户名称}"] = "华东公司";
    write_projects({{"p1", "华东项目", variables}});
    GenerateTab tab(make_generator(), *dialogs);
    tab.project_list()->item(0)->setSelected(true);
    dialogs->answers = {QMessageBox::No};
    tab.generate_single();
    const QStringList lines = tab.log_text()->toPlainText().split('\n');
    // Start line, success line, four findings and the closing line. The PDF box is left unchecked,
    // so nothing follows.
    ASSERT_EQ(lines.size(), 7) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[1].startsWith("✓ 文档生成成功: "));
    EXPECT_EQ(lines.mid(2, 4), QStringList({
                                   "⚠ 未替换的变量名: {客户名称}",
                                   "⚠ 文本框中仍有: {客户名称}",
                                   "⚠ 脚注中仍有: {客户名称}",
                                   "⚠ 疑似未填写的占位符: {{客户电话}}",
                               }));
    // The box counts documents, not findings: the four warnings belong to one document, which
    // appears once in each of the two lines.
    EXPECT_EQ(dialogs->shown.back().text, "文档生成完成！\n成功: 1, 失败: 0\n其中 1 个文档含未替换的变量名\n"
                                          "其中 1 个文档含未填写的位置或疑似占位符\n是否打开第一个成功的保存目录？");
}
