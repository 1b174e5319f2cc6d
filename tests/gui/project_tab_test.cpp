/*
 * Drives ProjectTab and ProjectDialog with clicks, keys and direct calls, then checks the list,
 * the labels, the variable editor, the message boxes and projects.json. Form scripts and answers
 * are queued in dialogs before the action that opens a dialog, and the boxes are read back from
 * dialogs->shown. Much of it turns on two separate states: the list's current item, on which edit
 * and delete act, and the shown project, which a click on a row sets. Keys and setCurrentRow move
 * only the first, so the two can differ.
 */
#include "gui/project_tab.h"

#include "gui/project_dialog.h"
#include "gui/variable_editor.h"
#include "gui_fixture.h"
#include "projects/project_store.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest/QTest>

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// Sends a real click, since setCurrentRow would move the current item without showing the project.
// The row is scrolled into view first, because visualItemRect gives viewport coordinates and a
// click outside the viewport would miss it.
void click_row(QListWidget* list, int row) {
    QListWidgetItem* item = list->item(row);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
}

// Raw text as a user would type it, blanks included. The id is ignored when the dialog edits an
// existing project.
struct FormInput {
    QString id;
    QString name;
    QString description;
    QString manager;
};

// A form script: checks the dialog's mode, types the fields, presses "保存" and returns what the dialog became.
std::function<int(QDialog&)> type_and_save(const FormInput& input, QString* seen_title = nullptr) {
    // The input is captured by copy because the script runs after the caller's temporary is gone.
    // seen_title is a plain pointer, so its target must live until the dialog has run.
    return [input, seen_title](QDialog& dialog) {
        // A cast to a reference throws std::bad_cast when another kind of dialog was opened, which
        // fails the test.
        auto& form = dynamic_cast<ProjectDialog&>(dialog);
        if (seen_title)
            *seen_title = form.windowTitle();
        // The id field is read-only in edit mode, so it keeps the project's own id.
        if (!form.is_edit())
            form.id_edit()->setText(input.id);
        form.name_edit()->setText(input.name);
        form.desc_edit()->setPlainText(input.description);
        form.manager_edit()->setText(input.manager);
        QTest::mouseClick(form.save_button(), Qt::LeftButton);
        // A refused save leaves the result at Rejected, so the caller sees the same as for a
        // cancelled dialog.
        return form.result();
    };
}

QStringList labels(const ProjectTab& tab) {
    return {tab.project_id_label()->text(), tab.project_name_label()->text(), tab.project_desc_label()->text(),
            tab.project_manager_label()->text(), tab.project_create_time_label()->text()};
}

} // namespace

class ProjectTabTest : public GuiTest {
protected:
    // p1 and p3 share a name, so only their ids tell them apart. p1 alone has a variable.
    ProjectTabTest() {
        ordered_json vars_a = ordered_json::object();
        vars_a["{名}"] = "甲";
        write_projects({{"p1", "项目一", vars_a}, {"p2", "项目二"}, {"p3", "项目一"}});
    }
    // The table on disk must be complete before this call, which creates the generator. The tab is
    // sized and shown so that its rows have a place where clicks can land.
    std::unique_ptr<ProjectTab> make_tab() {
        auto tab = std::make_unique<ProjectTab>(make_generator(), *dialogs);
        tab->resize(800, 600);
        tab->show();
        return tab;
    }
};

TEST_F(ProjectTabTest, StartsWithListInTableOrderAndNothingShown) {
    auto tab = make_tab();
    EXPECT_EQ(item_texts(tab->project_list()), QStringList({"项目一", "项目二", "项目一"}));
    EXPECT_EQ(item_ids(tab->project_list()), QStringList({"p1", "p2", "p3"}));
    // No row is current at the start, so nothing can be edited or deleted before the user picks
    // one.
    EXPECT_EQ(tab->project_list()->currentItem(), nullptr);
    EXPECT_EQ(labels(*tab), QStringList({"", "", "", "", ""}));
    EXPECT_EQ(tab->variable_editor()->variable_table()->rowCount(), 0);
    EXPECT_FALSE(tab->variable_editor()->project_id());
    EXPECT_EQ(tab->add_project_button()->text(), "添加项目");
    EXPECT_EQ(tab->edit_project_button()->text(), "编辑项目");
    EXPECT_EQ(tab->delete_project_button()->text(), "删除项目");
}

// Both actions stop at their warning. No form script or answer is queued, as neither a dialog nor
// a question may follow.
TEST_F(ProjectTabTest, EditAndDeleteWithoutCurrentItemWarn) {
    auto tab = make_tab();
    QTest::mouseClick(tab->edit_project_button(), Qt::LeftButton);
    QTest::mouseClick(tab->delete_project_button(), Qt::LeftButton);
    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({warning_box("警告", "请先选择要编辑的项目"),
                                                         warning_box("警告", "请先选择要删除的项目")}));
}

TEST_F(ProjectTabTest, ClickShowsTheProjectAndReloadsItsVariables) {
    auto tab = make_tab();
    click_row(tab->project_list(), 0);
    EXPECT_EQ(labels(*tab), QStringList({"p1", "项目一", "描述 项目一", "经理", "2024-01-02 03:04:05"}));
    QTableWidget* table = tab->variable_editor()->variable_table();
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), "{名}");
    EXPECT_EQ(table->item(0, 1)->text(), "甲");
    EXPECT_EQ(tab->variable_editor()->project_id(), std::optional<std::string>("p1"));

    // Changes the cell without saving. Clicking the row that is already shown must load the stored
    // value again and drop this text.
    table->item(0, 1)->setText("未保存");
    click_row(tab->project_list(), 0);
    EXPECT_EQ(table->item(0, 1)->text(), "甲");
}

TEST_F(ProjectTabTest, ArrowKeysMoveTheCurrentItemButNotTheShownProject) {
    auto tab = make_tab();
    click_row(tab->project_list(), 0);
    // Down moves the current item to row 1, while the labels stay on p1.
    QTest::keyClick(tab->project_list(), Qt::Key_Down);
    EXPECT_EQ(tab->project_list()->currentRow(), 1);
    EXPECT_EQ(tab->project_id_label()->text(), "p1");

    dialogs->answers.push_back(QMessageBox::No);
    tab->delete_project();
    // The question names “项目二”, the current item, and not the shown p1. No is the default button,
    // so pressing Enter by accident deletes nothing.
    EXPECT_EQ(dialogs->shown,
              std::vector<ShownMessage>({question_box("确认删除", "确定要删除项目 '项目二' 吗？", QMessageBox::No)}));
    EXPECT_EQ(generator->projects.size(), 3u);
}

TEST_F(ProjectTabTest, AddStoresTrimmedFieldsAndLeavesTheShownProject) {
    auto tab = make_tab();
    // Shows p2 beforehand, to prove that adding a project leaves the labels alone.
    click_row(tab->project_list(), 1);
    QString title;
    // Blanks around each field must go, while the line break inside the description must stay.
    dialogs->forms.push_back(type_and_save({"  p9 ", " 新项目 ", "  第一行\n第二行  ", " 王 "}, &title));
    QTest::mouseClick(tab->add_project_button(), Qt::LeftButton);

    EXPECT_EQ(title, "添加项目");
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(item_ids(tab->project_list()), QStringList({"p1", "p2", "p3", "p9"}));
    // Adding leaves the list without a current item, although p2 is still shown.
    EXPECT_EQ(tab->project_list()->currentItem(), nullptr);
    EXPECT_EQ(tab->project_id_label()->text(), "p2");
    const ordered_json stored = read_projects_file()["p9"];
    // Compares the whole record, so the creation time from the fixed clock and the empty variable
    // map are covered as well.
    EXPECT_EQ(stored, projects::make_project_record("p9", "新项目", "第一行\n第二行", "王",
                                                    timeutil::format_local_time(fixed_time(), "%Y-%m-%d %H:%M:%S"),
                                                    ordered_json::object()));
}

TEST_F(ProjectTabTest, AddDialogRefusalsKeepTheDialogOpen) {
    struct Case {
        const char* label;
        FormInput input;
        QString message;
    };
    // The ideographic space U+3000 counts as a blank too. " p2 " is refused because the id is
    // trimmed before it is looked up.
    const Case cases[] = {
        {"id of blanks only", {" \u3000 ", "名", "", ""}, "项目编号不能为空"},
        {"empty name", {"p8", "  ", "", ""}, "项目名称不能为空"},
        {"id in use, after trimming", {" p2 ", "名", "", ""}, "项目编号已存在"},
    };
    auto tab = make_tab();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        dialogs->shown.clear();
        // Made directly instead of through add_project(), so its fields can still be read after
        // the refusal. It is declared after tab and destroyed before it, which matters because a
        // Qt parent deletes the children it still has.
        ProjectDialog dialog(tab.get(), *generator, *dialogs);
        EXPECT_EQ(type_and_save(c.input)(dialog), QDialog::Rejected);
        EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({warning_box("错误", c.message)}));
        // The typed text keeps its blanks, so the user can correct it instead of starting again.
        EXPECT_EQ(dialog.id_edit()->text(), c.input.id);
        EXPECT_EQ(dialog.name_edit()->text(), c.input.name);
    }
    EXPECT_EQ(generator->projects.size(), 3u);
}

TEST_F(ProjectTabTest, DialogLayoutInBothModes) {
    auto tab = make_tab();
    ProjectDialog add(tab.get(), *generator, *dialogs);
    EXPECT_EQ(add.windowTitle(), "添加项目");
    EXPECT_EQ(add.size(), QSize(400, 300));
    EXPECT_FALSE(add.id_edit()->isReadOnly());
    EXPECT_EQ(add.desc_edit()->maximumHeight(), 80);
    EXPECT_EQ(add.save_button()->text(), "保存");
    EXPECT_EQ(add.cancel_button()->text(), "取消");
    // Passing an id is what switches the dialog to edit mode and fills in its fields.
    ProjectDialog edit(tab.get(), *generator, *dialogs, std::string("p1"));
    EXPECT_EQ(edit.windowTitle(), "编辑项目");
    EXPECT_TRUE(edit.id_edit()->isReadOnly());
    EXPECT_EQ(edit.id_edit()->text(), "p1");
    EXPECT_EQ(edit.name_edit()->text(), "项目一");
    EXPECT_EQ(edit.desc_edit()->toPlainText(), "描述 项目一");
    EXPECT_EQ(edit.manager_edit()->text(), "经理");
}

TEST_F(ProjectTabTest, EditRenamesKeepsPlaceAndMakesItCurrentWithoutShowingIt) {
    auto tab = make_tab();
    click_row(tab->project_list(), 0);
    tab->project_list()->setCurrentRow(0);
    QString title;
    // The id is left empty because the script does not type it in edit mode.
    dialogs->forms.push_back(type_and_save({"", "改名", " 行一\n行二 ", "李"}, &title));
    tab->edit_project();

    EXPECT_EQ(title, "编辑项目");
    EXPECT_EQ(item_texts(tab->project_list()), QStringList({"改名", "项目二", "项目一"}));
    EXPECT_EQ(tab->project_list()->currentRow(), 0);
    // The label keeps the old name, since an edit does not show the project again.
    EXPECT_EQ(tab->project_name_label()->text(), "项目一");
    const ordered_json stored = read_projects_file()["p1"];
    EXPECT_EQ(stored["name"], "改名");
    EXPECT_EQ(stored["description"], "行一\n行二");
    EXPECT_EQ(stored["manager"], "李");
    // The form has no field for the creation time or the variables, so saving must carry both over
    // from the old record.
    EXPECT_EQ(stored["create_time"], "2024-01-02 03:04:05");
    EXPECT_EQ(stored["variables"]["{名}"], "甲");
}

TEST_F(ProjectTabTest, EditActsOnTheCurrentItemsIdAmongEqualNames) {
    auto tab = make_tab();
    // Row 2 is p3, which has the same name as p1. A search by name would have changed row 0
    // instead.
    tab->project_list()->setCurrentRow(2);
    dialogs->forms.push_back(type_and_save({"", "第三个", "", ""}));
    tab->edit_project();
    EXPECT_EQ(item_texts(tab->project_list()), QStringList({"项目一", "项目二", "第三个"}));
    EXPECT_EQ(tab->project_list()->currentRow(), 2);
}

TEST_F(ProjectTabTest, RichTextDescriptionIsShownFormattedAndStoredAsPlainText) {
    write_projects({{"p1", "项目一"}});
    auto tab = make_tab();
    // Changed in memory only, after the tab was made, so the dialog must take its text from the
    // generator's table.
    generator->projects["p1"]["description"] = "<b>加粗</b> 文字";
    tab->project_list()->setCurrentRow(0);
    // Needs its own script, because type_and_save would replace the formatted description with
    // plain text.
    dialogs->forms.push_back([](QDialog& dialog) {
        auto& form = dynamic_cast<ProjectDialog&>(dialog);
        EXPECT_EQ(form.desc_edit()->toPlainText(), "加粗 文字");
        EXPECT_TRUE(form.desc_edit()->toHtml().contains("font-weight:600"));
        form.save_project();
        return form.result();
    });
    tab->edit_project();
    EXPECT_EQ(read_projects_file()["p1"]["description"], "加粗 文字");
}

TEST_F(ProjectTabTest, EditingAnIdWithBlanksIsRefused) {
    // The stored id itself has blanks around it. Saving must end in the error and must not create
    // a second record under "p1".
    write_projects({{" p1 ", "带空格"}});
    auto tab = make_tab();
    const std::string before = testing_support::read_text(app_dir / "projects.json");
    tab->project_list()->setCurrentRow(0);
    dialogs->forms.push_back(type_and_save({"", "新名字", "", ""}));
    tab->edit_project();
    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({warning_box("错误", "项目不存在")}));
    EXPECT_EQ(testing_support::read_text(app_dir / "projects.json"), before);
    EXPECT_EQ(item_texts(tab->project_list()), QStringList({"带空格"}));
}

TEST_F(ProjectTabTest, CancelledEditChangesNothing) {
    auto tab = make_tab();
    tab->project_list()->setCurrentRow(1);
    dialogs->forms.push_back([](QDialog& dialog) {
        // Types a new name before cancelling, so there is a change that has to be thrown away.
        dynamic_cast<ProjectDialog&>(dialog).name_edit()->setText("不保存");
        QTest::mouseClick(dynamic_cast<ProjectDialog&>(dialog).cancel_button(), Qt::LeftButton);
        return dialog.result();
    });
    tab->edit_project();
    EXPECT_EQ(item_texts(tab->project_list()), QStringList({"项目一", "项目二", "项目一"}));
    EXPECT_EQ(generator->projects["p2"]["name"], "项目二");
}

TEST_F(ProjectTabTest, DeleteClearsWhateverWasShownAndReportsSuccess) {
    auto tab = make_tab();
    click_row(tab->project_list(), 0);
    // Makes p3 current while p1 is still shown. Deleting p3 then empties the labels and the
    // editor, although p1 still exists.
    tab->project_list()->setCurrentRow(2);
    dialogs->answers.push_back(QMessageBox::Yes);
    QTest::mouseClick(tab->delete_project_button(), Qt::LeftButton);

    EXPECT_EQ(dialogs->shown,
              std::vector<ShownMessage>({question_box("确认删除", "确定要删除项目 '项目一' 吗？", QMessageBox::No),
                                         information_box("成功", "项目删除成功")}));
    // The question's text would fit p1 as well, so the ids are what prove that p3 was removed.
    EXPECT_EQ(item_ids(tab->project_list()), QStringList({"p1", "p2"}));
    EXPECT_EQ(labels(*tab), QStringList({"", "", "", "", ""}));
    EXPECT_EQ(tab->variable_editor()->variable_table()->rowCount(), 0);
    EXPECT_FALSE(tab->variable_editor()->project_id());
    EXPECT_FALSE(read_projects_file().contains("p3"));
}

TEST_F(ProjectTabTest, DeleteOfAProjectGoneFromTheTableReportsIt) {
    auto tab = make_tab();
    click_row(tab->project_list(), 1);
    // Removes p2 from memory behind the tab's back, so the list still has a row for it.
    generator->projects.erase("p2");
    dialogs->answers.push_back(QMessageBox::Yes);
    tab->delete_project();
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[1], warning_box("错误", "项目不存在"));
    // A failed delete leaves both the list and the labels untouched, the stale row included.
    EXPECT_EQ(tab->project_list()->count(), 3);
    EXPECT_EQ(tab->project_id_label()->text(), "p2");
}

TEST_F(ProjectTabTest, FailedWriteOfTheProjectFileIsReportedAndNothingChanges) {
    auto tab = make_tab();
    // A folder standing where projects.json must be replaced makes every save fail.
    fs::remove(app_dir / "projects.json");
    // The folder is given a child because an empty one might still be replaced or removed.
    fs::create_directories(app_dir / "projects.json" / "blocker");
    dialogs->forms.push_back(type_and_save({"p9", "新项目", "", ""}));
    tab->add_project();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].title, "错误");
    // Only the start is compared, as the rest depends on the system's error text.
    EXPECT_TRUE(dialogs->shown[0].text.startsWith("保存项目时出错: ")) << dialogs->shown[0].text.toStdString();
    // The new record must not stay in memory when the file could not be written.
    EXPECT_FALSE(generator->projects.contains("p9"));
    EXPECT_EQ(tab->project_list()->count(), 3);
}
