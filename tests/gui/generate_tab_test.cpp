/*
 * Drives the generation tab with a fake generate function and a fake folder opener, then compares
 * the log, the message boxes, the order of the calls and the folders opened. A test first calls
 * build, which writes the files, creates the core object and the tab and installs both fakes. It
 * then selects rows, queues the answers to the coming questions in the order they will be asked,
 * and starts a single or batch run. The fakes and the tests share the lists in the fixture, where
 * documents are numbered from 1 in call order. The last tests check the real folder opener without
 * a tab.
 */
#include "gui/generate_tab.h"

#include "gui_fixture.h"
#include "url_recorder.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QtTest/QTest>

#include <set>

namespace fs = std::filesystem;

class GenerateTabTest : public GuiTest {
protected:
    // Makes `project_count` projects P1.. and `template_count` templates t1.docx.. and the tab over them.
    void build(int project_count, int template_count) {
        // The files must exist before make_generator, which reads them, and the tab fills its
        // lists from that core object.
        write_numbered(project_count, template_count);
        tab = std::make_unique<GenerateTab>(make_generator(), *dialogs);
        // A shown tab of fixed size gives the log a limited height, which the scrolling test needs
        // to make it overflow.
        tab->resize(700, 500);
        tab->show();
        // The names are read back from the combo box, so templates[i] is right in whatever order
        // the tab lists the files.
        templates.clear();
        for (int i = 0; i < tab->template_combo()->count(); ++i)
            templates << tab->template_combo()->itemText(i);
        // Stands in for the core and writes no file. It must be set before a run starts, and it
        // captures the fixture, so the counts go on for as long as the fixture lives.
        tab->set_generate_function([this](const std::string& id, const std::string& template_name) -> Result {
            calls.emplace_back(id, template_name);
            // The call is recorded first, so the first document has number 1 and failing = {7}
            // makes the seventh fail.
            const int document = static_cast<int>(calls.size());
            // Records, when pending events next run, how many documents were made by then.
            QMetaObject::invokeMethod(
                tab.get(), [this] { events_ran_after.insert(static_cast<int>(calls.size())); }, Qt::QueuedConnection);
            if (failing.count(document))
                return {false, "坏文档 " + std::to_string(document)};
            // Nothing exists at this path; its parent, the save folder plus 名 and the id, is what
            // a single run offers to open.
            return {true, (save_dir / testing_support::utf8_path("名" + id) /
                           testing_support::utf8_path(template_name + "_out.docx"))
                              .string()};
        });
        // An empty optional means the folder was opened, a text is the reason why it was not.
        tab->set_folder_opener([this](const std::string& folder) -> std::optional<std::string> {
            opened.push_back(folder);
            return opener_error;
        });
    }
    QStringList log_lines() const { return tab->log_text()->toPlainText().split('\n'); }
    QString save(const std::string& id, const QString& template_name) const {
        return QString::fromStdString((save_dir / testing_support::utf8_path("名" + id) /
                                       testing_support::utf8_path(template_name.toStdString() + "_out.docx"))
                                          .string());
    }

    // Being a member of the derived fixture, the tab is destroyed before the core object and the
    // dialogs that the base class holds for it.
    std::unique_ptr<GenerateTab> tab;
    QStringList templates;
    std::vector<std::pair<std::string, std::string>> calls;
    // Numbers of the documents that shall fail, counted from 1 over the calls of the test.
    std::set<int> failing;
    // Equal counts merge: if events first run after document 3, the calls queued by documents 1, 2
    // and 3 each insert 3, leaving one entry.
    std::set<int> events_ran_after;
    std::vector<std::string> opened;
    std::optional<std::string> opener_error;
};

TEST_F(GenerateTabTest, ListsProjectsWithIdsAndTemplates) {
    build(2, 2);
    EXPECT_EQ(item_texts(tab->project_list()), QStringList({"P1", "P2"}));
    EXPECT_EQ(item_ids(tab->project_list()), QStringList({"id1", "id2"}));
    EXPECT_EQ(tab->project_list()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(tab->project_list()->selectedItems().isEmpty());
    EXPECT_EQ(tab->template_combo()->count(), 2);
    EXPECT_EQ(tab->template_combo()->currentIndex(), 0);
    EXPECT_TRUE(tab->log_text()->isReadOnly());
    EXPECT_EQ(tab->generate_single_button()->text(), "生成单个文档(&G)");
    EXPECT_EQ(tab->batch_generate_button()->text(), "批量生成文档(&B)");
}

// A single run checks the selection before the templates, a batch the projects before the
// templates. The cases that lack both show which check comes first, since just one box may appear.
TEST_F(GenerateTabTest, RefusalsComeInTheirOrder) {
    struct Case {
        const char* label;
        int projects;
        int templates;
        bool select;
        bool batch;
        ShownMessage box;
    };
    const Case cases[] = {
        {"single without selection, even without templates", 1, 0, false, false,
         warning_box("警告", "请选择至少一个项目")},
        {"single without templates", 1, 0, true, false, warning_box("警告", "请选择一个模板")},
        {"batch without projects, even without templates", 0, 0, false, true, warning_box("警告", "请先添加项目")},
        {"batch without templates", 1, 0, true, true, warning_box("警告", "请先添加模板")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // build only adds or overwrites template files, so templates of an earlier case would
        // otherwise still be listed in the next one.
        fs::remove_all(template_dir);
        fs::create_directories(template_dir);
        dialogs->shown.clear();
        build(c.projects, c.templates);
        if (c.select)
            tab->project_list()->item(0)->setSelected(true);
        QTest::mouseClick(c.batch ? tab->batch_generate_button() : tab->generate_single_button(), Qt::LeftButton);
        EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({c.box}));
        EXPECT_TRUE(calls.empty());
        EXPECT_TRUE(tab->log_text()->toPlainText().isEmpty());
    }
}

TEST_F(GenerateTabTest, SingleRunWhoseFirstProjectFailsOffersTheSecondProjectsFolder) {
    build(2, 1);
    tab->project_list()->item(0)->setSelected(true);
    tab->project_list()->item(1)->setSelected(true);
    // Document 1 belongs to P1, so the first success, and with it the folder offered, is that of
    // P2.
    failing = {1};
    dialogs->answers.push_back(QMessageBox::Yes);
    QTest::mouseClick(tab->generate_single_button(), Qt::LeftButton);

    const QString t = templates[0];
    // A failure does not stop the run: each project logs a start and a result, and the summary
    // counts both kinds.
    EXPECT_EQ(log_lines(), QStringList({"开始生成文档: 项目='P1', 模板='" + t + "'", "✗ 文档生成失败: 坏文档 1",
                                        "开始生成文档: 项目='P2', 模板='" + t + "'",
                                        "✓ 文档生成成功: " + save("id2", t), "文档生成完成！成功: 1, 失败: 1"}));
    EXPECT_EQ(dialogs->shown,
              std::vector<ShownMessage>({question_box(
                  "成功", "文档生成完成！\n成功: 1, 失败: 1\n是否打开第一个成功的保存目录？", QMessageBox::Yes)}));
    EXPECT_EQ(opened, std::vector<std::string>({(save_dir / testing_support::utf8_path("名id2")).string()}));
    // A single run lets no events run in between.
    EXPECT_TRUE(events_ran_after.empty());
}

TEST_F(GenerateTabTest, SingleRunAnsweredNoOpensNothing) {
    build(1, 1);
    tab->project_list()->item(0)->setSelected(true);
    dialogs->answers.push_back(QMessageBox::No);
    tab->generate_single();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, std::string>>{{"id1", templates[0].toStdString()}}));
}

TEST_F(GenerateTabTest, SingleRunWhereAllFail) {
    build(1, 1);
    tab->project_list()->item(0)->setSelected(true);
    failing = {1};
    tab->generate_single();
    // Skips the start line and the failure line of the one project; the usual summary with counts
    // is replaced by this sentence.
    EXPECT_EQ(log_lines().mid(2), QStringList({"所有文档生成失败！"}));
    // With no success there is no folder to offer, so no answer was queued and the warning is the
    // only box.
    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({warning_box("错误", "所有文档生成失败，请检查日志")}));
}

TEST_F(GenerateTabTest, SingleRunUsesTheChosenTemplateAndEachItemsOwnId) {
    build(0, 2);
    // Both projects have the same name, so a lookup by the displayed text could not tell them
    // apart; only the id stored with each item can.
    write_projects({{"a", "同名"}, {"b", "同名"}});
    // The tab was built over an empty table. The core object has to reload the new file before
    // update_ui can list its projects.
    generator->projects = generator->load_projects();
    tab->update_ui();
    tab->template_combo()->setCurrentIndex(1);
    tab->project_list()->item(0)->setSelected(true);
    tab->project_list()->item(1)->setSelected(true);
    dialogs->answers.push_back(QMessageBox::No);
    tab->generate_single();
    const std::string chosen = tab->template_combo()->itemText(1).toStdString();
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, std::string>>{{"a", chosen}, {"b", chosen}}));
}

TEST_F(GenerateTabTest, FailureToOpenTheFolderIsLogged) {
    build(1, 1);
    tab->project_list()->item(0)->setSelected(true);
    // The opener is still called; its text comes back to the tab, which logs it after a fixed
    // prefix.
    opener_error = "没有文件浏览器";
    dialogs->answers.push_back(QMessageBox::Yes);
    tab->generate_single();
    EXPECT_EQ(log_lines().last(), "打开文件夹失败: 没有文件浏览器");
}

// The count after the names appears from the fourth project on. With two templates each, three
// projects announce 6 documents and four announce 8.
TEST_F(GenerateTabTest, BatchConfirmationNamesAtMostThreeProjects) {
    struct Case {
        const char* label;
        int projects;
        QString names;
    };
    const Case cases[] = {
        {"three names, no suffix", 3, "P1、P2、P3"},
        {"four: three names and the count", 4, "P1、P2、P3等共4个项目"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        dialogs->shown.clear();
        build(c.projects, 2);
        for (int row = 0; row < c.projects; ++row)
            tab->project_list()->item(row)->setSelected(true);
        // No at this question ends the batch before its first log line.
        dialogs->answers.push_back(QMessageBox::No);
        tab->batch_generate();
        EXPECT_EQ(dialogs->shown,
                  std::vector<ShownMessage>({question_box(
                      "确认批量生成",
                      QString("将为 %1 生成所有模板的文档，共 %2 个项目 × 2 个模板 = %3 个文档\n是否继续？")
                          .arg(c.names)
                          .arg(c.projects)
                          .arg(c.projects * 2),
                      QMessageBox::No)}));
        EXPECT_TRUE(calls.empty());
        EXPECT_TRUE(tab->log_text()->toPlainText().isEmpty());
    }
}

TEST_F(GenerateTabTest, BatchWithoutSelectionAnsweredNoDoesNothing) {
    build(2, 1);
    // One answer is enough: No to the offer to take all projects must end the run before the
    // confirmation is asked.
    dialogs->answers.push_back(QMessageBox::No);
    tab->batch_generate();
    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>(
                                  {question_box("提示", "未选择任何项目，是否为所有项目生成文档？", QMessageBox::No)}));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(tab->log_text()->toPlainText().isEmpty());
}

TEST_F(GenerateTabTest, BatchOfTenAllSucceeding) {
    build(2, 5);
    // With nothing selected there are three questions: take all projects, confirm the batch, open
    // the save folder.
    dialogs->answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes};
    QTest::mouseClick(tab->batch_generate_button(), Qt::LeftButton);

    const auto& t = templates;
    // Projects form the outer loop and templates the inner one, so document 6 is P2 with t[0]. In
    // this batch a percentage is logged before every second document, for example 2/10 = 20.0%,
    // and a progress line follows documents 5 and 10.
    EXPECT_EQ(log_lines(), QStringList({
                               "开始批量生成文档，共 10 个文档...",
                               "[20.0%] 生成中: 项目='P1', 模板='" + t[1] + "'",
                               "[40.0%] 生成中: 项目='P1', 模板='" + t[3] + "'",
                               "✓ 进度: 5/10",
                               "[60.0%] 生成中: 项目='P2', 模板='" + t[0] + "'",
                               "[80.0%] 生成中: 项目='P2', 模板='" + t[2] + "'",
                               "[100.0%] 生成中: 项目='P2', 模板='" + t[4] + "'",
                               "✓ 进度: 10/10",
                               "批量生成完成！成功: 10, 失败: 0",
                           }));
    ASSERT_EQ(calls.size(), 10u);
    EXPECT_EQ(calls[0], std::make_pair(std::string("id1"), t[0].toStdString()));
    EXPECT_EQ(calls[5], std::make_pair(std::string("id2"), t[0].toStdString()));
    // Events run after every third document, which lets the window repaint during a batch.
    // Document 10 starts a new group of three, so its queued call has not run yet.
    EXPECT_EQ(events_ran_after, std::set<int>({3, 6, 9}));
    EXPECT_EQ(dialogs->shown.back(),
              question_box("完成", "批量生成完成！\n成功: 10, 失败: 0\n是否打开保存目录？", QMessageBox::Yes));
    // A batch offers the common save folder, not the folder of one project as a single run does.
    EXPECT_EQ(opened, std::vector<std::string>({save_dir.string()}));
}

TEST_F(GenerateTabTest, BatchOfTwelveWithDocumentSevenFailing) {
    build(3, 4);
    for (int row = 0; row < 3; ++row)
        tab->project_list()->item(row)->setSelected(true);
    // With four templates per project, documents 5 to 8 belong to P2, so number 7 is P2 with t[2].
    failing = {7};
    dialogs->answers = {QMessageBox::Yes, QMessageBox::No};
    tab->batch_generate();

    const auto& t = templates;
    // In this larger batch percentages come only before document 10 (10/12 = 83.3%) and the last
    // one. Progress lines follow documents 5, 10 and 12 but show the successes so far, so after
    // the failure of document 7 they read 9 and 11.
    EXPECT_EQ(log_lines(), QStringList({
                               "开始批量生成文档，共 12 个文档...",
                               "✓ 进度: 5/12",
                               "✗ 失败: 项目='P2', 模板='" + t[2] + "' - 坏文档 7",
                               "[83.3%] 生成中: 项目='P3', 模板='" + t[1] + "'",
                               "✓ 进度: 9/12",
                               "[100.0%] 生成中: 项目='P3', 模板='" + t[3] + "'",
                               "✓ 进度: 11/12",
                               "批量生成完成！成功: 11, 失败: 1",
                           }));
    // Twelve is a multiple of three, so here the last document's call has run as well.
    EXPECT_EQ(events_ran_after, std::set<int>({3, 6, 9, 12}));
    EXPECT_EQ(dialogs->shown.back(),
              question_box("完成", "批量生成完成！\n成功: 11, 失败: 1\n是否打开保存目录？", QMessageBox::Yes));
    EXPECT_TRUE(opened.empty());
}

TEST_F(GenerateTabTest, BatchOfThirtyTwoShowsTiesRoundedToEven) {
    build(4, 8);
    dialogs->answers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::No};
    tab->batch_generate();
    QStringList progress;
    for (const QString& line : log_lines())
        if (line.startsWith("["))
            progress << line.left(line.indexOf(']') + 1);
    // The lines belong to documents 10, 20, 30 and 32. 10/32 is exactly 31.25% and becomes 31.2,
    // 30/32 is exactly 93.75% and becomes 93.8; rounding halves up would give 31.3 for the first.
    EXPECT_EQ(progress, QStringList({"[31.2%]", "[62.5%]", "[93.8%]", "[100.0%]"}));
    EXPECT_EQ(calls.size(), 32u);
    // Each project takes eight calls, so index 9 is the second project's second template.
    EXPECT_EQ(calls[9], std::make_pair(std::string("id2"), templates[1].toStdString()));
}

TEST_F(GenerateTabTest, BatchOfOne) {
    build(1, 1);
    tab->project_list()->item(0)->setSelected(true);
    dialogs->answers = {QMessageBox::Yes, QMessageBox::No};
    tab->batch_generate();
    // The only document is also the last, and the last one gets its percentage and progress line
    // whatever the interval.
    EXPECT_EQ(log_lines(), QStringList({"开始批量生成文档，共 1 个文档...",
                                        "[100.0%] 生成中: 项目='P1', 模板='" + templates[0] + "'", "✓ 进度: 1/1",
                                        "批量生成完成！成功: 1, 失败: 0"}));
}

TEST_F(GenerateTabTest, BatchWhereEveryDocumentFailsShowsNoBox) {
    build(1, 2);
    tab->project_list()->item(0)->setSelected(true);
    failing = {1, 2};
    dialogs->answers = {QMessageBox::Yes};
    tab->batch_generate();
    // The percentage is logged before the document is made, so it also precedes a failure. The
    // progress line depends on success: the last document fails here and has none.
    EXPECT_EQ(
        log_lines(),
        QStringList({"开始批量生成文档，共 2 个文档...", "✗ 失败: 项目='P1', 模板='" + templates[0] + "' - 坏文档 1",
                     "[100.0%] 生成中: 项目='P1', 模板='" + templates[1] + "'",
                     "✗ 失败: 项目='P1', 模板='" + templates[1] + "' - 坏文档 2", "批量生成完成！成功: 0, 失败: 2"}));
    // The one box is the confirmation; a batch without a success ends in the log alone.
    EXPECT_EQ(dialogs->shown.size(), 1u);
}

TEST_F(GenerateTabTest, LogShowsMarkupLiterallyAndScrollsToTheEnd) {
    build(1, 1);
    for (int i = 0; i < 200; ++i)
        tab->log(QString("第 %1 行").arg(i));
    // If the log took this as rich text, the tags would be missing from the plain text read back.
    tab->log("<b>不是粗体</b>");
    EXPECT_EQ(log_lines().last(), "<b>不是粗体</b>");
    QScrollBar* bar = tab->log_text()->verticalScrollBar();
    // Without overflow both values would be 0 and the next check would pass without any scrolling.
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(GenerateTabTest, ListsStayAsBuiltUntilRebuilt) {
    build(1, 1);
    // The list holds its own items, so a change in the core's table does not reach it until
    // update_ui.
    generator->projects.erase("id1");
    EXPECT_EQ(tab->project_list()->count(), 1);
    tab->update_ui();
    EXPECT_EQ(tab->project_list()->count(), 0);
}

TEST(OpenFolder, HandsTheAbsoluteFolderOverAsOneFileUrl) {
    testing_support::TempDir dir;
#ifdef _WIN32
    const fs::path folder = dir / "输出 目录's x"; // Windows allows no quotation marks in a name
#else
    // Blanks, quotation marks and non-ASCII letters would be split or altered if the path went
    // through a command line or an unescaped URL.
    const fs::path folder = dir / "输出 目录's \"x\"";
#endif
    fs::create_directories(folder);
    UrlRecorder browser;
    // The handler is global to the process and catches file URLs instead of the desktop.
    QDesktopServices::setUrlHandler("file", &browser, "open");
    const auto error = open_folder_in_browser(folder.string());
    // Removed before the checks, because a failing ASSERT returns at once and would leave the
    // handler pointing at a destroyed recorder.
    QDesktopServices::unsetUrlHandler("file");
    // The message after << is evaluated only if the check fails, and then error holds a text.
    EXPECT_FALSE(error) << *error;
    ASSERT_EQ(browser.urls.size(), 1);
    EXPECT_EQ(browser.urls[0], QUrl::fromLocalFile(QString::fromStdString(folder.string())));
    EXPECT_EQ(QDir::toNativeSeparators(browser.urls[0].toLocalFile()).toStdString(), folder.string());
}

TEST(OpenFolder, RelativeFolderIsResolvedAgainstTheWorkingFolder) {
    UrlRecorder browser;
    QDesktopServices::setUrlHandler("file", &browser, "open");
    // A relative path has no place in a file URL, so it must be made absolute first; the expected
    // base is the working folder of the process.
    open_folder_in_browser("output");
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(browser.urls.size(), 1);
    EXPECT_EQ(QDir::toNativeSeparators(browser.urls[0].toLocalFile()).toStdString(),
              (fs::current_path() / "output").string());
}

TEST(OpenFolder, FailureIsDescribed) {
    // The offscreen platform has no file browser to start.
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    // No URL handler may be registered here, or the request would reach it; the tests above remove
    // theirs. The message repeats the folder as it was passed in.
    EXPECT_EQ(open_folder_in_browser("/nonexistent/folder"), "无法在文件浏览器中打开 /nonexistent/folder");
}
