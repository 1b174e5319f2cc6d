/*
 * Exercises adding, removing and dropping templates in the template tab, using real files in the
 * fixture's folders. A test writes its files, builds the tab over a generator, queues the answers
 * the dialogs will need and then clicks a button or calls the method directly. Afterwards it
 * compares the recorded message boxes, the list widget and the folder on disk. Answers have to be
 * queued before the action, since the dialogs return at once instead of waiting.
 */
#include "gui/template_tab.h"

#include "gui_fixture.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QtTest/QTest>

namespace fs = std::filesystem;
using testing_support::write_text;

namespace {

// The same text is expected for a wrong ending and for a file that does not exist.
const QString invalid_template = "无效的Word模板文件，请确保文件存在且为.docx格式";

QString q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Adds to the selection without moving the current item. Single removal goes by the current item
// and batch removal by the selection, so tests must set the one they mean. The rows must exist, as
// item() returns null beyond the end.
void select_rows(QListWidget* list, std::initializer_list<int> rows) {
    for (int row : rows)
        list->item(row)->setSelected(true);
}

} // namespace

class TemplateTabTest : public GuiTest {
protected:
    // Source files to add live outside the template folder.
    QString source(const std::string& name) {
        // The content carries the file's own name, so a test can tell a copied source from a
        // template that was already there.
        write_text(dir / "in" / name, "content of " + name);
        return q(dir / "in" / name);
    }
};

TEST_F(TemplateTabTest, ListsTemplatesInTemplateListOrder) {
    write_templates({"a.docx", "b.docx", "c.doc"});
    TemplateTab tab(make_generator(), *dialogs);
    // Taken from the generator instead of being written out, so the test demands the same order as
    // the generator's without fixing what it is. The size check below shows that c.doc was left
    // out.
    QStringList expected;
    for (const auto& entry : generator->templates)
        expected << QString::fromStdString(entry.first);
    EXPECT_EQ(item_texts(tab.template_list()), expected);
    EXPECT_EQ(expected.size(), 2);
    EXPECT_EQ(tab.template_list()->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(tab.add_button()->text(), "添加模板...");
    EXPECT_EQ(tab.remove_button()->text(), "删除模板");
    EXPECT_EQ(tab.batch_remove_button()->text(), "批量删除模板");
}

TEST_F(TemplateTabTest, AddsSeveralFilesAndReportsTheUpperCaseEndingAsFailure) {
    TemplateTab tab(make_generator(), *dialogs);
    // The rejected file stands between two good ones, so the count of 2 also shows that a failure
    // does not stop the files after it.
    dialogs->file_lists.push_back({source("a.docx"), source("b.DOCX"), source("c.docx")});
    QTest::mouseClick(tab.add_button(), Qt::LeftButton);

    ASSERT_EQ(dialogs->choosers.size(), 1u);
    EXPECT_EQ(dialogs->choosers[0].caption, "选择Word模板文件");
    EXPECT_EQ(dialogs->choosers[0].start_dir, "");
    EXPECT_EQ(dialogs->choosers[0].filter, "Word文档 (*.docx)");
    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({information_box(
                                  "添加结果", "成功添加 2 个模板\n\n添加失败的文件:\nb.DOCX: " + invalid_template)}));
    // Sorted so that the comparison does not depend on the order in which the folder is listed.
    QStringList listed = item_texts(tab.template_list());
    listed.sort();
    EXPECT_EQ(listed, QStringList({"a.docx", "c.docx"}));
    EXPECT_TRUE(fs::exists(template_dir / "a.docx"));
}

TEST_F(TemplateTabTest, TakenNameIsStoredUnderNumberedName) {
    write_templates({"report.docx"});
    TemplateTab tab(make_generator(), *dialogs);
    // The source has the same file name as the stored template but other content, so reading
    // report_1.docx proves that the new file got the numbered name. The box reports a plain
    // success and does not mention the renaming.
    dialogs->file_lists.push_back({source("report.docx")});
    tab.add_template();
    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({information_box("添加结果", "成功添加 1 个模板")}));
    EXPECT_TRUE(item_texts(tab.template_list()).contains("report_1.docx"));
    EXPECT_EQ(testing_support::read_text(template_dir / "report_1.docx"), "content of report.docx");
}

TEST_F(TemplateTabTest, AllFailingShowsOnlyTheWarning) {
    TemplateTab tab(make_generator(), *dialogs);
    // x.DOCX exists but has the wrong ending, missing.docx was never written. With no success at
    // all the result is a single warning, not the information box used when some files were added.
    dialogs->file_lists.push_back({source("x.DOCX"), q(dir / "missing.docx")});
    tab.add_template();
    EXPECT_EQ(dialogs->shown,
              std::vector<ShownMessage>({warning_box("添加失败", "所有模板添加失败:\nx.DOCX: " + invalid_template +
                                                                     "\nmissing.docx: " + invalid_template)}));
    EXPECT_EQ(tab.template_list()->count(), 0);
}

TEST_F(TemplateTabTest, CancelledChooserShowsNothing) {
    write_templates({"a.docx"});
    TemplateTab tab(make_generator(), *dialogs);
    // Queues an empty list, which stands for a cancelled chooser. Leaving the queue empty would
    // fail the test instead.
    dialogs->file_lists.push_back({});
    tab.add_template();
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(item_texts(tab.template_list()), QStringList({"a.docx"}));
}

TEST_F(TemplateTabTest, RemoveWithoutCurrentItemWarns) {
    write_templates({"a.docx"});
    TemplateTab tab(make_generator(), *dialogs);
    // Nothing has been made current, so the warning must come before any question; a question
    // would find no queued answer and fail the test.
    tab.remove_template();
    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({warning_box("警告", "请先选择要删除的模板")}));
}

TEST_F(TemplateTabTest, RemoveDeletesOnlyTheCurrentItemAfterAsking) {
    write_templates({"a.docx", "b.docx", "c.docx"});
    TemplateTab tab(make_generator(), *dialogs);
    QListWidget* list = tab.template_list();
    select_rows(list, {0, 1, 2});
    // NoUpdate moves the current item but keeps all three rows selected. Without it the selection
    // would shrink to row 1, and the test could no longer show that the other selected rows are
    // spared.
    list->setCurrentRow(1, QItemSelectionModel::NoUpdate);
    // Read before the removal, because the item is gone afterwards and the order of the rows is
    // not assumed.
    const QString name = list->item(1)->text();
    dialogs->answers.push_back(QMessageBox::Yes);
    QTest::mouseClick(tab.remove_button(), Qt::LeftButton);

    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>(
                                  {question_box("确认删除", "确定要删除模板 '" + name + "' 吗？", QMessageBox::No),
                                   information_box("成功", "模板删除成功")}));
    EXPECT_FALSE(fs::exists(template_dir / name.toStdString()));
    EXPECT_EQ(list->count(), 2);
    EXPECT_FALSE(item_texts(list).contains(name));
    EXPECT_EQ(generator->templates.size(), 2u);
}

TEST_F(TemplateTabTest, RemoveAnsweredNoKeepsTheFile) {
    write_templates({"a.docx"});
    TemplateTab tab(make_generator(), *dialogs);
    tab.template_list()->setCurrentRow(0);
    dialogs->answers.push_back(QMessageBox::No);
    tab.remove_template();
    // Only the question was shown: declining brings no result box.
    EXPECT_EQ(dialogs->shown.size(), 1u);
    EXPECT_TRUE(fs::exists(template_dir / "a.docx"));
}

TEST_F(TemplateTabTest, RemovingAFileDeletedElsewhereReportsTheErrorAndKeepsTheStaleName) {
    write_templates({"a.docx"});
    TemplateTab tab(make_generator(), *dialogs);
    tab.template_list()->setCurrentRow(0);
    // Deleted behind the tab's back after the list was filled, so the question is still asked and
    // the failure comes from the deletion itself.
    fs::remove(template_dir / "a.docx");
    dialogs->answers.push_back(QMessageBox::Yes);
    tab.remove_template();
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[1],
              warning_box("错误", "删除模板失败: 无法删除文件 " + q(template_dir / "a.docx") + ": 文件或文件夹不存在"));
    // A failed single removal does not rescan, so the vanished file stays in both the list and the
    // generator. Batch removal behaves differently and drops such names.
    EXPECT_EQ(item_texts(tab.template_list()), QStringList({"a.docx"}));
    EXPECT_EQ(generator->templates.size(), 1u);
}

TEST_F(TemplateTabTest, BatchRemoveWithoutSelectionWarns) {
    write_templates({"a.docx"});
    TemplateTab tab(make_generator(), *dialogs);
    // Makes the row current but leaves it unselected, which is not enough for batch removal.
    tab.template_list()->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    tab.batch_remove_templates();
    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({warning_box("警告", "请先选择要删除的模板")}));
}

// Five and six names lie on both sides of the limit: with five all are listed, with six the first
// five are followed by a line of three dots. The count in the question is the full one in both
// cases.
TEST_F(TemplateTabTest, BatchQuestionShowsAtMostFiveNames) {
    struct Case {
        const char* label;
        int count;
        bool ellipsis;
    };
    for (const Case& c :
         {Case{"five names, no ellipsis", 5, false}, Case{"six names, first five and ellipsis", 6, true}}) {
        SCOPED_TRACE(c.label);
        for (int i = 0; i < c.count; ++i)
            write_text(template_dir / ("t" + std::to_string(i) + ".docx"), "x");
        // A fresh double for each pass, so boxes and answers start out empty. It is declared
        // before the tab and therefore destroyed after it.
        ScriptedDialogs local;
        TemplateTab tab(make_generator(), local);
        for (int row = 0; row < c.count; ++row)
            tab.template_list()->item(row)->setSelected(true);
        // The question is expected to name the templates in the order of the list, so the names
        // are read from there.
        const QStringList names = item_texts(tab.template_list());
        local.answers.push_back(QMessageBox::No);
        tab.batch_remove_templates();
        QString expected = QString("确定要删除选中的 %1 个模板吗？\n\n").arg(c.count) + names.mid(0, 5).join("\n");
        if (c.ellipsis)
            expected += "\n...";
        EXPECT_EQ(local.shown, std::vector<ShownMessage>({question_box("确认批量删除", expected, QMessageBox::No)}));
        EXPECT_EQ(tab.template_list()->count(), c.count);
        fs::remove_all(template_dir);
        fs::create_directories(template_dir);
    }
}

TEST_F(TemplateTabTest, BatchRemoveReportsMissingFilesAndRescans) {
    write_templates({"a.docx", "b.docx", "c.docx"});
    TemplateTab tab(make_generator(), *dialogs);
    QListWidget* list = tab.template_list();
    select_rows(list, {0, 1, 2});
    const QStringList names = item_texts(list);
    // The middle name fails while the ones around it are deleted, which gives 2 successes and 1
    // failure in the same box.
    fs::remove(template_dir / names[1].toStdString());
    dialogs->answers.push_back(QMessageBox::Yes);
    QTest::mouseClick(tab.batch_remove_button(), Qt::LeftButton);

    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[1],
              information_box("批量删除结果", "成功删除 2 个模板\n\n删除失败的模板:\n" + names[1] + ": 文件不存在"));
    // Even the name that failed is gone, because the list is read from the folder again after the
    // batch.
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(generator->templates.empty());
}

TEST_F(TemplateTabTest, BatchRemoveWhereEveryNameFailsIsStillAnInformationBox) {
    write_templates({"a.docx"});
    TemplateTab tab(make_generator(), *dialogs);
    tab.template_list()->item(0)->setSelected(true);
    fs::remove(template_dir / "a.docx");
    dialogs->answers.push_back(QMessageBox::Yes);
    tab.batch_remove_templates();
    ASSERT_EQ(dialogs->shown.size(), 2u);
    // Zero successes still give an information box here, whereas adding files shows a warning when
    // all of them fail.
    EXPECT_EQ(dialogs->shown[1],
              information_box("批量删除结果", "成功删除 0 个模板\n\n删除失败的模板:\na.docx: 文件不存在"));
    EXPECT_EQ(tab.template_list()->count(), 0);
}

namespace {

// Drags `urls` over the list's viewport and drops them there, as a file manager does; returns whether the drag was
// accepted. The tab handles the drop once pending events run.
bool drop_urls(QListWidget* list, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = list->viewport()->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Sent to the viewport, as item views receive their drag events there and not on the outer
    // widget.
    QApplication::sendEvent(list->viewport(), &enter);
    // A refused drag ends here; no drop follows, just as in a real drag.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);
    // Must run before the function returns: the events only point to `data`, and the message boxes
    // checked by the caller appear during this call.
    QApplication::processEvents();
    return drop.isAccepted();
}

} // namespace

TEST_F(TemplateTabTest, DroppedFilesAreAddedLikeChosenOnesAndOthersNamedInOneBox) {
    // A name ending in a slash stands for a folder. In the mixed case x.pdf and the folder are
    // turned away together in one warning, which comes first; a.docx and b.DOCX go on to be added,
    // and the latter then fails with the usual message. `listed` is in sorted order, to match the
    // sorted list it is compared with.
    struct Case {
        const char* label;
        std::vector<std::string> files;
        QStringList listed;
        std::vector<ShownMessage> shown;
    } cases[] = {
        {"two .docx files",
         {"a.docx", "b.docx"},
         {"a.docx", "b.docx"},
         {information_box("添加结果", "成功添加 2 个模板")}},
        {"other files only",
         {"notes.txt", "old.doc"},
         {},
         {warning_box("错误", "只能添加 .docx 文件:\nnotes.txt\nold.doc")}},
        {"a mix, upper-case ending left to the library",
         {"x.pdf", "a.docx", "b.DOCX", "folder/"},
         {"a.docx"},
         {warning_box("错误", "只能添加 .docx 文件:\nx.pdf\nfolder"),
          information_box("添加结果", "成功添加 1 个模板\n\n添加失败的文件:\nb.DOCX: " + invalid_template)}},
        {"a folder named like a document is not walked",
         {"box.docx/"},
         {},
         {warning_box("错误", "只能添加 .docx 文件:\nbox.docx")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one fixture, so stored templates and recorded boxes of the previous case
        // are cleared before the new tab reads the folder.
        for (const auto& entry : fs::directory_iterator(template_dir))
            fs::remove_all(entry.path());
        dialogs->shown.clear();
        TemplateTab tab(make_generator(), *dialogs);
        QList<QUrl> urls;
        for (const auto& name : c.files) {
            if (name.back() == '/') {
                const fs::path folder = dir / "in" / name.substr(0, name.size() - 1);
                fs::create_directories(folder);
                // A file with a good ending inside the folder acts as bait: if dropped folders
                // were searched, inner.docx would turn up among the templates.
                write_text(folder / "inner.docx", "inside a folder");
                urls << QUrl::fromLocalFile(q(folder));
            } else {
                urls << QUrl::fromLocalFile(source(name));
            }
        }
        // True even when every file is unsuitable: the drag is accepted because it carries files,
        // and the refusal comes afterwards in a box.
        EXPECT_TRUE(drop_urls(tab.template_list(), urls));
        EXPECT_EQ(dialogs->shown, c.shown);
        QStringList listed = item_texts(tab.template_list());
        listed.sort();
        EXPECT_EQ(listed, c.listed);
        EXPECT_FALSE(fs::exists(template_dir / "inner.docx"));
        EXPECT_TRUE(dialogs->choosers.empty());
    }
}

TEST_F(TemplateTabTest, DragWithoutFilesIsRefused) {
    TemplateTab tab(make_generator(), *dialogs);
    QMimeData data;
    // Text that looks like a file name but carries no URL, so the refusal depends on the kind of
    // data and not on its content.
    data.setText("a.docx");
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tab.template_list()->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    // Dropped files are handled only when pending events run, so they are run here before checking
    // that no box appeared.
    QApplication::processEvents();
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(TemplateTabTest, ItemsShowTheirWholeNameAsTooltip) {
    // 125 characters with the ending, so a shortened tooltip would not match.
    const std::string long_name = std::string(120, 'n') + ".docx";
    write_templates({long_name});
    TemplateTab tab(make_generator(), *dialogs);
    ASSERT_EQ(tab.template_list()->count(), 1);
    EXPECT_EQ(tab.template_list()->item(0)->toolTip(), QString::fromStdString(long_name));
}
