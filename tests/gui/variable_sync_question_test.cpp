// The variable editor's question before a save would overwrite or remove values of other projects, and how the
// editor follows the table after a refresh or an import.
#include "variable_editor_fixture.h"

#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest/QTest>

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

using Rows = VariableRows;

const QString kIntro = "保存后，以下变量将同步到其他项目，并覆盖或删除这些项目中不同的值：";
// The position is the answer: 0 saves this project only, 1 carries the values over, 2 cancels. The
// numbers in choice_answers and the default and escape indexes below refer to this order.
const QStringList kButtons = {"仅保存本项目", "同步到所有项目", "取消"};

} // namespace

// The three maps are chosen so that the count in the question tells the cases apart: a new value
// for A touches p2 and p3, while removing B touches p2 alone, as p3 has no B.
class SyncQuestionTest : public VariableEditorFixture {
protected:
    SyncQuestionTest() {
        // p1 and p2 share B; A differs in each project.
        open_window({{"p1", "项目一", map_of({{"A", "1"}, {"B", "2"}})},
                     {"p2", "项目二", map_of({{"A", "7"}, {"B", "2"}})},
                     {"p3", "项目三", map_of({{"A", "8"}})}});
        load(0);
    }
    // The raw text, so that a save shows up as a difference in the file itself and not just in
    // parsed values.
    std::string file_text() const { return testing_support::read_text(app_dir / "projects.json"); }
};

TEST_F(SyncQuestionTest, QuestionListsWhatWouldBeOverwrittenOrRemoved) {
    // Row 0 is A and row 1 is B. A rename counts as removing the old name: B is listed for p2,
    // while the new name B2 takes nothing from other projects and stays out of the list.
    const struct {
        const char* label;
        std::function<void(QTableWidget*)> edit;
        QString lines;
    } cases[] = {
        {"a changed value", [](QTableWidget* t) { t->item(0, 1)->setText("9"); }, "\nA: 2 个项目"},
        {"a removed name", [](QTableWidget* t) { t->removeRow(1); }, "\nB: 1 个项目"},
        {"a rename", [](QTableWidget* t) { t->item(1, 0)->setText("B2"); }, "\nB: 1 个项目"},
        {"a changed value and a removed name",
         [](QTableWidget* t) {
             t->item(0, 1)->setText("9");
             t->removeRow(1);
         },
         "\nA: 2 个项目\nB: 1 个项目"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Selecting the project again brings back its stored rows, since the edits of the previous
        // case are still in the table.
        tab->on_project_selected(tab->project_list()->item(0));
        dialogs->choices.clear();
        c.edit(table);
        // 2 is 取消, so nothing is stored and the next case starts from the same projects.
        dialogs->choice_answers = {2};
        editor->save_variables();
        ASSERT_EQ(dialogs->choices.size(), 1u);
        const ShownChoice& shown = dialogs->choices[0];
        EXPECT_EQ(shown.title, "同步变量");
        EXPECT_EQ(shown.text, kIntro + c.lines);
        EXPECT_EQ(shown.buttons, kButtons);
        EXPECT_EQ(shown.default_index, 0);
        EXPECT_EQ(shown.escape_index, 2);
    }
}

// A is 1 here but 7 and 8 in the other projects. As this save does not change A, that difference
// is neither asked about nor levelled out: only N travels, and p2 and p3 keep their own A.
TEST_F(SyncQuestionTest, OnlyNewNamesOrHeldValuesSaveAndCarryOverWithoutAsking) {
    editor->add_row("N", "新");
    editor->save_variables();
    EXPECT_TRUE(dialogs->choices.empty());
    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({information_box("成功", "变量保存成功并已自动同步到所有项目")}));
    const ordered_json file = read_projects_file();
    EXPECT_EQ(file["p2"]["variables"], map_of({{"A", "7"}, {"B", "2"}, {"N", "新"}}));
    EXPECT_EQ(file["p3"]["variables"], map_of({{"A", "8"}, {"N", "新"}}));
}

TEST_F(SyncQuestionTest, EachButton) {
    // Taken once, before the loop. Each case writes the same three projects again, so this text
    // remains the unsaved state to compare with.
    const std::string before = file_text();
    const struct {
        const char* label;
        int answer;
        std::vector<ShownMessage> boxes;
        bool written;
        const char* p2_a;
    } cases[] = {
        {"仅保存本项目 stores this project's map only", 0, {information_box("成功", "变量已保存（仅本项目）")}, true,
         "7"},
        {"同步到所有项目 carries the value over", 1,
         {information_box("成功", "变量保存成功并已自动同步到所有项目")}, true, "9"},
        {"取消 saves nothing and keeps the rows", 2, {}, false, "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        write_projects({{"p1", "项目一", map_of({{"A", "1"}, {"B", "2"}})},
                        {"p2", "项目二", map_of({{"A", "7"}, {"B", "2"}})},
                        {"p3", "项目三", map_of({{"A", "8"}})}});
        // Without the refresh and the new selection, the window would still hold the values that
        // the previous case saved.
        window->refresh_all();
        tab->on_project_selected(tab->project_list()->item(0));
        dialogs->shown.clear();
        table->item(0, 1)->setText("9");
        dialogs->choice_answers = {c.answer};
        editor->save_variables();
        EXPECT_EQ(dialogs->shown, c.boxes);
        // Cancelling must leave the file exactly as it was, and both ways of saving must change
        // it.
        EXPECT_EQ(file_text() != before, c.written);
        const ordered_json file = read_projects_file();
        EXPECT_EQ(file["p1"]["variables"]["A"], c.written ? "9" : "1");
        EXPECT_EQ(file["p2"]["variables"]["A"], c.p2_a);
        // The projects held in memory have to agree with the file, or a later use of p2 would work
        // with another value than the stored one.
        EXPECT_EQ(generator->projects.find("p2")->at("variables")["A"], c.p2_a);
        // The edited 9 stays in the table whatever the answer, so after 取消 the user can go on
        // editing or save again.
        EXPECT_EQ(rows_of(table), Rows({{"A", "9"}, {"B", "2"}}));
    }
}

// Both projects hold V1 to V12 and the emptied table removes them all, so each name affects one
// other project. Ten lines are written out, and the closing line gives the total of 12, not the
// two left over. The order is that of the map, with V2 after V1; sorting by text would put V10
// there.
TEST_F(SyncQuestionTest, TenNamesAtMostThenTheCount) {
    ordered_json many = ordered_json::object();
    for (int i = 1; i <= 12; ++i)
        many["V" + std::to_string(i)] = "x";
    write_projects({{"p1", "一", many}, {"p2", "二", many}});
    window->refresh_all();
    tab->on_project_selected(tab->project_list()->item(0));
    table->setRowCount(0);
    dialogs->choice_answers = {2};
    editor->save_variables();
    ASSERT_EQ(dialogs->choices.size(), 1u);
    QString expected = kIntro;
    for (int i = 1; i <= 10; ++i)
        expected += QString("\nV%1: 1 个项目").arg(i);
    expected += "\n等 12 个变量";
    EXPECT_EQ(dialogs->choices[0].text, expected);
}

// The real box: Enter presses 仅保存本项目, Escape presses 取消.
TEST(QtChoiceBox, EnterPressesTheDefaultAndEscapeTheCancelButton) {
    QtDialogSeam seam;
    const struct {
        const char* label;
        Qt::Key key;
        int expected;
    } cases[] = {{"Enter", Qt::Key_Return, 0}, {"Escape", Qt::Key_Escape, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QStringList seen_buttons;
        // Queued before the box opens because choice() does not return until the box is closed.
        // The timer fires inside the box's own event loop, where the box is the active modal
        // widget.
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            for (QPushButton* b : box->findChildren<QPushButton*>())
                seen_buttons << b->text();
            QTest::keyClick(box, c.key);
        });
        EXPECT_EQ(seam.choice(nullptr, "同步变量", "text", kButtons, 0, 2), c.expected);
        // Sorted on both sides, as the order in which the buttons are found as children is not
        // what is being tested.
        seen_buttons.sort();
        QStringList sorted = kButtons;
        sorted.sort();
        EXPECT_EQ(seen_buttons, sorted);
    }
}

// Covers a project changed on disk and one removed from it. In the first step B disappears along
// with the new value of A, so the table has to be replaced and not just updated row by row.
TEST_F(SyncQuestionTest, RefreshShowsTheTablesValuesOfTheProject) {
    // Changed on disk by someone else; the editor holds no edits, so it follows without asking.
    write_projects({{"p1", "项目一改", map_of({{"A", "100"}})}, {"p2", "项目二", map_of({{"A", "7"}})}});
    window->refresh_all();
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(rows_of(table), Rows({{"A", "100"}}));
    EXPECT_EQ(tab->project_name_label()->text(), "项目一改");

    // The project is gone: the editor and the fields clear.
    write_projects({{"p2", "项目二", map_of({{"A", "7"}})}});
    window->refresh_all();
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(editor->project_id(), std::nullopt);
    EXPECT_EQ(tab->project_name_label()->text(), "");
}

TEST_F(SyncQuestionTest, UnsavedEditsAreDroppedOnlyWhenTheUserAgrees) {
    const ShownMessage question =
        question_box("刷新变量", "项目变量有未保存的修改，是否放弃修改并重新加载？", QMessageBox::No);
    // An edit in the table alone; nothing is saved in this test, so the file keeps its own value
    // for A.
    table->item(0, 1)->setText("编辑中");

    // The project's values did not change: nothing to ask, the edits stay.
    window->refresh_all();
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(rows_of(table), Rows({{"A", "编辑中"}, {"B", "2"}}));

    write_projects({{"p1", "项目一", map_of({{"A", "100"}})}});
    // Refusing keeps the edit. It does not settle the matter for good: the second refresh below
    // finds the same file and asks the same question again.
    dialogs->answers = {QMessageBox::No};
    window->refresh_all();
    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({question}));
    EXPECT_EQ(rows_of(table), Rows({{"A", "编辑中"}, {"B", "2"}}));

    dialogs->shown.clear();
    dialogs->answers = {QMessageBox::Yes};
    window->refresh_all();
    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({question}));
    // After agreeing, the rows are those of the file: A is 100, and B is gone because the file no
    // longer has it.
    EXPECT_EQ(rows_of(table), Rows({{"A", "100"}}));
}
