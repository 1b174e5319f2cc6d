/*
 * Drives the project tab's variable editor in a real window: its row buttons, clipboard import,
 * saving, refreshing, multi-line values and keyboard use. Each test starts with two stored
 * projects and an empty table; load() fills the table from one of them, while set_rows() adds rows
 * without choosing a project. Results are read from the table, the recorded message boxes, the
 * status bar, the generator's memory and projects.json. Boxes and clipboard contents outlast a
 * single action, so tests that loop over cases reset or refill them before each one.
 */
#include "gui/variable_editor.h"

#include "gui/multi_line_delegate.h"
#include "variable_editor_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QImage>
#include <QLayout>
#include <QListWidget>
#include <QShortcut>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest/QTest>

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

using Rows = VariableRows;

} // namespace

// B has the same value in both projects, A is only in p1 and X only in p2. The save tests need
// this mix to tell a variable that is carried over from one that is removed or left alone.
class VariableEditorTest : public VariableEditorFixture {
protected:
    // The window is shown because focus, open cell editors and row heights are tested on it. No
    // project is chosen, so a test that needs one calls load().
    VariableEditorTest() {
        open_window(
            {{"p1", "项目一", map_of({{"A", "1"}, {"B", "2"}})}, {"p2", "项目二", map_of({{"B", "2"}, {"X", "9"}})}});
        window->show();
    }
    // Appends to whatever the table holds, so callers that want exactly these rows clear it first.
    // Repeated and blank names go in as given.
    void set_rows(const Rows& rows) {
        for (const auto& [name, value] : rows)
            editor->add_row(name, value);
    }
    // Looks up the object name, not the label; an unknown name gives null.
    QPushButton* button(const char* name) { return editor->findChild<QPushButton*>(name); }
    // Opens the value cell of `row` for editing and returns its editor.
    QPlainTextEdit* open_value_editor(int row) {
        // A closed cell editor can remain as a hidden child until its deferred deletion runs, so
        // the search takes the one that is not hidden.
        table->editItem(table->item(row, 1));
        for (QPlainTextEdit* edit : table->findChildren<QPlainTextEdit*>("multi_line_editor"))
            if (!edit->isHidden())
                return edit;
        // No editor opened; callers assert on this before typing.
        return nullptr;
    }
    QString status() { return window->statusBar()->currentMessage(); }
};

TEST_F(VariableEditorTest, LayoutOfTableAndButtons) {
    EXPECT_EQ(editor->title(), "项目变量");
    EXPECT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "变量名");
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "变量值");
    EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
    // The row under the table: the nine buttons in order, then a stretch.
    QLayout* row = editor->layout()->itemAt(1)->layout();
    // ASSERT, since the following lines go through the row's items by index.
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->count(), 10);
    QStringList labels;
    for (int i = 0; i < 9; ++i)
        labels << qobject_cast<QPushButton*>(row->itemAt(i)->widget())->text();
    EXPECT_EQ(labels, QStringList({"添加变量", "上方插入", "下方插入", "上移", "下移", "删除变量", "粘贴表格数据",
                                   "保存变量", "刷新变量"}));
    // The tenth item is a spacer, not a widget, which is why the loop over labels stops at nine.
    EXPECT_NE(row->itemAt(9)->spacerItem(), nullptr);
    for (const char* name : {"add_button", "insert_above_button", "insert_below_button", "move_up_button",
                             "move_down_button", "remove_button", "paste_button", "save_button", "refresh_button"})
        EXPECT_NE(button(name), nullptr) << name;
}

// One row of the button table: the rows before, the current cell's row (-1: none), the button, and what follows.
struct ButtonCase {
    const char* label;
    Rows before;
    int current_row;
    // The button's object name, as button() expects it.
    const char* button;
    Rows after;
    int current_after; // the current row afterwards
    // Compared as a whole list, so an empty one means that no box may appear.
    std::vector<ShownMessage> boxes;
    QString status; // "" means the status bar keeps "就绪"
};

// Each case runs on the same window, so the loop first puts the table, current cell, status bar
// and box list back to a known state. One click then has to give the expected rows, current row,
// boxes and status together.
TEST_F(VariableEditorTest, ButtonTableRowByRow) {
    const Rows abc = {{"a", "1"}, {"b", "2"}, {"c", "3"}};
    const Rows empty_row = {{"", ""}};
    const auto first_row = information_box("提示", "已经是第一行了");
    const auto last_row = information_box("提示", "已经是最后一行了");
    const auto no_project = warning_box("警告", "请先选择一个项目");
    const ButtonCase cases[] = {
        {"add appends and opens the name",
         abc,
         1,
         "add_button",
         {abc[0], abc[1], abc[2], {"", ""}},
         3,
         {},
         "添加了新变量"},
        {"insert above the current row",
         abc,
         1,
         "insert_above_button",
         {abc[0], {"", ""}, abc[1], abc[2]},
         1,
         {},
         "在上方插入了新变量"},
        {"insert above without current row goes to the top",
         abc,
         -1,
         "insert_above_button",
         {{"", ""}, abc[0], abc[1], abc[2]},
         0,
         {},
         "在上方插入了新变量"},
        {"insert above on an empty table", {}, -1, "insert_above_button", empty_row, 0, {}, "在上方插入了新变量"},
        {"insert below the current row",
         abc,
         0,
         "insert_below_button",
         {abc[0], {"", ""}, abc[1], abc[2]},
         1,
         {},
         "在下方插入了新变量"},
        {"insert below without current row appends",
         abc,
         -1,
         "insert_below_button",
         {abc[0], abc[1], abc[2], {"", ""}},
         3,
         {},
         "添加了新变量"},
        {"insert below on an empty table", {}, -1, "insert_below_button", empty_row, 0, {}, "添加了新变量"},
        {"move up the first row", abc, 0, "move_up_button", abc, 0, {first_row}, ""},
        {"move up without current row", abc, -1, "move_up_button", abc, -1, {first_row}, ""},
        {"move up on an empty table", {}, -1, "move_up_button", {}, -1, {first_row}, ""},
        {"move up row 2", abc, 1, "move_up_button", {abc[1], abc[0], abc[2]}, 0, {}, "变量上移成功"},
        {"move down the last row", abc, 2, "move_down_button", abc, 2, {last_row}, ""},
        {"move down without current row", abc, -1, "move_down_button", abc, -1, {last_row}, ""},
        {"move down on an empty table", {}, -1, "move_down_button", {}, -1, {last_row}, ""},
        {"move down row 1", abc, 0, "move_down_button", {abc[1], abc[0], abc[2]}, 1, {}, "变量下移成功"},
        {"remove with nothing selected", abc, -1, "remove_button", abc, -1, {}, ""},
        {"save without a project", abc, -1, "save_button", abc, -1, {no_project}, ""},
        {"refresh without a project", abc, -1, "refresh_button", abc, -1, {no_project}, ""},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.label);
        editor->clear();
        // Cases with current_row -1 rely on this, as the current cell is set below only for rows
        // from 0 up.
        table->setCurrentCell(-1, -1);
        window->statusBar()->showMessage("就绪");
        dialogs->shown.clear();
        set_rows(c.before);
        // Column 1 on purpose: the checks for column 0 further down then show that the button
        // moved the current cell there.
        if (c.current_row >= 0)
            table->setCurrentCell(c.current_row, 1);
        // Setting the current cell also selects it. Clearing the selection keeps the current cell,
        // so inserting and moving are shown to go by the current cell, and the remove case really
        // has nothing selected.
        table->clearSelection();

        QTest::mouseClick(button(c.button), Qt::LeftButton);

        EXPECT_EQ(rows_of(table), c.after);
        EXPECT_EQ(table->currentRow(), c.current_after);
        EXPECT_EQ(dialogs->shown, c.boxes);
        EXPECT_EQ(status(), c.status.isEmpty() ? "就绪" : c.status);
        // The cases that create a row are told by their status text: "添加了新变量" begins with 添加, the
        // two insert messages contain 插入.
        const bool new_row = QString(c.status).startsWith("添加") || QString(c.status).contains("插入");
        if (new_row) {
            EXPECT_EQ(table->currentColumn(), 0);
            // The new name cell is open for typing.
            EXPECT_NE(table->indexWidget(table->model()->index(table->currentRow(), 0)), nullptr);
        }
        // Matches "变量上移成功" and "变量下移成功"; the refused moves have an empty status and skip this
        // check.
        if (QString(c.status).contains("移")) {
            EXPECT_EQ(table->currentColumn(), 0);
        }
    }
}

// Compares item pointers, not just texts: a move must carry the items themselves to the other row,
// so whatever else an item holds goes with it. Moving up and down again restores the order, with
// the current cell following the row both times.
TEST_F(VariableEditorTest, MovedRowsKeepTheirOwnItems) {
    set_rows({{"1", "a"}, {"2", "b"}, {"3", "c"}});
    QTableWidgetItem* second = table->item(1, 0);
    table->setCurrentCell(1, 0);
    editor->move_up();
    EXPECT_EQ(table->item(0, 0), second);
    editor->move_down();
    EXPECT_EQ(table->item(1, 0), second);
    EXPECT_EQ(rows_of(table), Rows({{"1", "a"}, {"2", "b"}, {"3", "c"}}));
    EXPECT_EQ(table->currentRow(), 1);
}

// One cell is selected in row 1 and one in row 3, in different columns, and both whole rows must
// go. Taking out row 1 first turns old row 3 into row 2, so "4" would survive a removal that
// ignored the shift.
TEST_F(VariableEditorTest, RemoveTakesEveryRowWithASelectedCell) {
    set_rows({{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}});
    table->clearSelection();
    table->item(1, 1)->setSelected(true);
    table->item(3, 0)->setSelected(true);
    QTest::mouseClick(button("remove_button"), Qt::LeftButton);
    EXPECT_EQ(rows_of(table), Rows({{"1", "a"}, {"3", "c"}}));
    EXPECT_EQ(status(), "变量已删除");
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(VariableEditorTest, StatusMessagesLastThreeSecondsThenTheBarIsEmpty) {
    editor->add_variable();
    EXPECT_EQ(status(), "添加了新变量");
    QTimer* timer = window->statusBar()->findChild<QTimer*>();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    // Read before the timer is restarted below, since start(0) replaces the interval.
    EXPECT_EQ(timer->interval(), 3000);
    // Let the timer run out now instead of waiting for it.
    timer->start(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(status(), "");
}

// Traces one table through saving. The row with the blank name is skipped, the empty value drops
// B, the later A wins over the first, and " 4 " is trimmed, which leaves A=3 and C=4 for p1.
TEST_F(VariableEditorTest, SaveStoresTheMapAndCarriesChangesToEveryProject) {
    load(0);
    editor->clear();
    // Ties the editor to p1 with no rows, so the table holds exactly what set_rows() adds.
    editor->set_variables(ordered_json::object(), "p1");
    set_rows({{"A", "1"}, {"B", ""}, {" ", "2"}, {"A", "3"}, {"C", " 4 "}});
    // Moves the list to p2 without loading it. The save must still go to p1, the project the
    // editor holds.
    tab->project_list()->setCurrentRow(1);
    QString status_while_box;
    // Records the status bar while the success box is up; the status message may appear only after
    // the box.
    dialogs->on_show = [&](const ShownMessage&) { status_while_box = status(); };
    // B goes from p2 too, so the editor asks first; the answer carries the changes over.
    dialogs->choice_answers = {1};
    QTest::mouseClick(button("save_button"), Qt::LeftButton);

    ASSERT_EQ(dialogs->choices.size(), 1u);
    // A and C are not listed because p2 has neither, so adding them overwrites nothing there.
    EXPECT_EQ(dialogs->choices[0].text, "保存后，以下变量将同步到其他项目，并覆盖或删除这些项目中不同的值：\nB: 1 个项目");
    EXPECT_EQ(dialogs->shown,
              std::vector<ShownMessage>({information_box("成功", "变量保存成功并已自动同步到所有项目")}));
    EXPECT_NE(status_while_box, "变量保存成功");
    EXPECT_EQ(status(), "变量保存成功");
    const ordered_json file = read_projects_file();
    EXPECT_EQ(file["p1"]["variables"], map_of({{"A", "3"}, {"C", "4"}}));
    // p2 loses B, gains A and C, and keeps its own X: changes are carried over, not the whole map.
    EXPECT_EQ(file["p2"]["variables"], map_of({{"X", "9"}, {"A", "3"}, {"C", "4"}}));
    // Memory and file must agree after the save, for the other project as well.
    EXPECT_EQ(generator->projects["p2"]["variables"], file["p2"]["variables"]);
    // The table is not reloaded, and the rebuilt list has no current item.
    EXPECT_EQ(table->rowCount(), 5);
    EXPECT_EQ(tab->project_list()->currentItem(), nullptr);
}

// Emptying a value counts as deleting the variable. B leaves both projects, but A does not reach
// p2, because it was not changed.
TEST_F(VariableEditorTest, ClearedValueRemovesTheVariableEverywhere) {
    load(0);
    table->item(1, 1)->setText("");
    dialogs->choice_answers = {1};
    editor->save_variables();
    EXPECT_EQ(read_projects_file()["p1"]["variables"], map_of({{"A", "1"}}));
    EXPECT_EQ(read_projects_file()["p2"]["variables"], map_of({{"X", "9"}}));
}

TEST_F(VariableEditorTest, SavingWithoutChangeStillRewritesAndReportsSuccess) {
    load(1);
    // With the file gone, finding p1 in it afterwards proves that an unchanged save of p2 still
    // writes the whole table. No answer is queued, as nothing differs between the projects.
    fs::remove(app_dir / "projects.json");
    editor->save_variables();
    EXPECT_EQ(dialogs->shown,
              std::vector<ShownMessage>({information_box("成功", "变量保存成功并已自动同步到所有项目")}));
    EXPECT_EQ(read_projects_file()["p1"]["variables"], map_of({{"A", "1"}, {"B", "2"}}));
}

TEST_F(VariableEditorTest, SaveForAProjectGoneFromTheTableFails) {
    load(0);
    // Takes p1 out of memory while the editor still holds its id and rows, as when the project is
    // deleted elsewhere.
    generator->projects.erase("p1");
    editor->save_variables();
    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({warning_box("错误", "变量保存失败")}));
    EXPECT_EQ(status(), "就绪");
}

TEST_F(VariableEditorTest, SaveThatCannotWriteTheFileReportsTheErrorAndKeepsTheTable) {
    load(0);
    table->item(0, 1)->setText("新值");
    fs::remove(app_dir / "projects.json");
    // A non-empty directory under the file's name makes writing projects.json fail.
    fs::create_directories(app_dir / "projects.json" / "blocker");
    editor->save_variables();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].title, "错误");
    // Only the fixed beginning is compared; the rest of the text is left open.
    EXPECT_TRUE(dialogs->shown[0].text.startsWith("保存项目时出错: ")) << dialogs->shown[0].text.toStdString();
    // The generator must still have the old value of A after the failed write, or memory would run
    // ahead of the disk.
    EXPECT_EQ(generator->projects["p1"]["variables"], map_of({{"A", "1"}, {"B", "2"}}));
    EXPECT_EQ(status(), "就绪");
}

// Refreshing drops both the changed cell and the added row without asking, and the editor stays
// tied to p1.
TEST_F(VariableEditorTest, RefreshRestoresTheStoredRows) {
    load(0);
    table->item(0, 1)->setText("改过");
    editor->add_row("新", "行");
    QTest::mouseClick(button("refresh_button"), Qt::LeftButton);
    EXPECT_EQ(rows_of(table), Rows({{"A", "1"}, {"B", "2"}}));
    EXPECT_EQ(status(), "变量已刷新");
    EXPECT_EQ(editor->project_id(), std::optional<std::string>("p1"));
}

TEST_F(VariableEditorTest, RefreshOfADeletedProjectFails) {
    load(0);
    generator->projects.erase("p1");
    editor->refresh_variables();
    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({warning_box("错误", "项目不存在或已被删除")}));
    // A failed refresh leaves the rows on screen instead of emptying the table.
    EXPECT_EQ(rows_of(table), Rows({{"A", "1"}, {"B", "2"}}));
}

// Going to p2 and back reloads p1 from its stored map, so the edited value must not reappear.
TEST_F(VariableEditorTest, ClickOnAnotherProjectDropsUnsavedEdits) {
    load(0);
    table->item(0, 1)->setText("未保存");
    load(1);
    load(0);
    EXPECT_EQ(rows_of(table), Rows({{"A", "1"}, {"B", "2"}}));
}

struct PasteCase {
    const char* label;
    Rows before;
    QString clipboard;
    Rows after;
    // Needs at least one box: the first one's kind decides which status text the loop expects.
    std::vector<ShownMessage> boxes;
};

// Each case pastes one clipboard text over the given rows. A success must also show its box's text
// in the status bar, while a refusal leaves the bar as it was.
TEST_F(VariableEditorTest, ClipboardImport) {
    // n counts the imported lines, not the resulting rows: "A\t1\nA\t2" leaves one row but reports
    // 2.
    const auto imported = [](int n) { return information_box("成功", QString("成功导入 %1 个变量").arg(n)); };
    const auto no_data =
        warning_box("警告", "未找到有效的表格数据，请确保从Excel或Word表格复制两列数据（变量名和变量值）");
    // Names are matched without surrounding blanks, yet an existing cell keeps its text: pasting A
    // over " A " changes the value alone. A trailing "B\t" is skipped for want of its tab, while
    // the same line before another one imports B with an empty value.
    const PasteCase cases[] = {
        {"CRLF lines import once each without carriage returns",
         {},
         "甲\t1\r\n乙\t2\r\n",
         {{"甲", "1"}, {"乙", "2"}},
         {imported(2)}},
        {"extra columns stay in the value", {}, "名\t值一\t值二", {{"名", "值一\t值二"}}, {imported(1)}},
        {"repeated name ends in one row with its last value, counted twice",
         {},
         "A\t1\nA\t2",
         {{"A", "2"}},
         {imported(2)}},
        {"a name in the table is updated in place", {{" A ", "old"}}, "A\tnew", {{" A ", "new"}}, {imported(1)}},
        {"Unicode blanks are trimmed", {}, "\u3000名\u00a0\t\u00a0值\u3000", {{"名", "值"}}, {imported(1)}},
        {"last line with empty value has lost its tab", {}, "A\t1\nB\t", {{"A", "1"}}, {imported(1)}},
        {"the same line elsewhere keeps an empty value", {}, "B\t\nA\t1", {{"B", ""}, {"A", "1"}}, {imported(2)}},
        {"blank lines and lines without tab are skipped",
         {},
         "\n无制表符\n\n\t无名\nC\t3\n",
         {{"C", "3"}},
         {imported(1)}},
        {"text without any tab", {{"x", "y"}}, "只有文字", {{"x", "y"}}, {no_data}},
        {"only blanks", {}, "  \n\t ", {}, {no_data}},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Rows left by one case would be updated by the next instead of added, so the table is
        // emptied first.
        editor->clear();
        dialogs->shown.clear();
        window->statusBar()->showMessage("就绪");
        set_rows(c.before);
        QApplication::clipboard()->setText(c.clipboard);
        QTest::mouseClick(button("paste_button"), Qt::LeftButton);
        EXPECT_EQ(rows_of(table), c.after);
        EXPECT_EQ(dialogs->shown, c.boxes);
        const bool success = c.boxes.front().kind == QMessageBox::Information;
        EXPECT_EQ(status(), success ? c.boxes.front().text : "就绪");
    }
}

// An empty text and a clipboard that holds just an image must end in the same warning, which
// differs from the one for text without usable lines.
TEST_F(VariableEditorTest, ClipboardWithoutTextIsEmpty) {
    struct Case {
        const char* label;
        std::function<void()> fill;
    };
    const Case cases[] = {
        {"empty text", [] { QApplication::clipboard()->setText(""); }},
        {"only an image",
         [] {
             auto* data = new QMimeData;
             data->setImageData(QImage(4, 4, QImage::Format_RGB32));
             // The clipboard takes ownership of the data, so it is not deleted here.
             QApplication::clipboard()->setMimeData(data);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        dialogs->shown.clear();
        c.fill();
        editor->paste_table_data();
        EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({warning_box("警告", "剪贴板为空")}));
        EXPECT_EQ(table->rowCount(), 0);
    }
}

// Importing needs no project but saving does. The first box reports the import, the second the
// refusal, and the pasted rows stay for a later try.
TEST_F(VariableEditorTest, ImportWorksWithoutAProjectButSaveRefuses) {
    QApplication::clipboard()->setText("A\t1");
    editor->paste_table_data();
    editor->save_variables();
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[1], warning_box("警告", "请先选择一个项目"));
    EXPECT_EQ(rows_of(table), Rows({{"A", "1"}}));
}

// Runs each key for a line break with each key that ends the edit, six rounds on one cell, then
// checks Escape, the row height and the saved text.
TEST_F(VariableEditorTest, ValueCellsEditOnSeveralLines) {
    // The project tab has to be in front so that its cell editors and row heights behave as on
    // screen.
    window->findChild<QTabWidget*>()->setCurrentWidget(tab);
    load(0);
    const struct {
        const char* label;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } breaks[] = {
        {"Shift+Enter", Qt::Key_Return, Qt::ShiftModifier},
        {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier},
        {"Shift with the keypad's Enter", Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier},
    };
    // The keypad's Enter arrives with the keypad modifier set, so it has its own entry: a test for
    // no modifiers at all would miss it.
    const struct {
        const char* label;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } ends[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier},
        {"the keypad's Enter", Qt::Key_Enter, Qt::KeypadModifier},
    };
    for (const auto& line_break : breaks)
        for (const auto& end : ends) {
            SCOPED_TRACE(std::string(line_break.label) + ", ended with " + end.label);
            table->setCurrentCell(0, 1);
            QPlainTextEdit* edit = open_value_editor(0);
            ASSERT_NE(edit, nullptr);
            // From the second round on the cell already holds both lines; selecting them lets the
            // typing replace them.
            edit->selectAll();
            QTest::keyClicks(edit, "first");
            QTest::keyClick(edit, line_break.key, line_break.modifiers);
            QTest::keyClicks(edit, "second");
            QTest::keyClick(edit, end.key, end.modifiers);
            EXPECT_TRUE(edit->isHidden());
            // Closing the editor only schedules its deletion. Delivering that event now keeps old
            // editors from piling up under the table between rounds.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(table->item(0, 1)->text(), "first\nsecond");
        }

    // Escape drops the edit; the name column keeps its one-line editor.
    QPlainTextEdit* edit = open_value_editor(0);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "x");
    QTest::keyClick(edit, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(table->item(0, 1)->text(), "first\nsecond");
    // The cast gives null both when the column has no delegate of its own and when it has one of
    // another kind.
    EXPECT_EQ(dynamic_cast<MultiLineDelegate*>(table->itemDelegateForColumn(0)), nullptr);

    // A row is as high as its lines; the saved map keeps the line break.
    EXPECT_EQ(table->verticalHeader()->sectionResizeMode(0), QHeaderView::ResizeToContents);
    // Row heights are adjusted through pending events, so these must run before the heights are
    // measured.
    QApplication::processEvents();
    // Row 0 holds two lines, row 1 the single line "2".
    EXPECT_GT(table->rowHeight(0), table->rowHeight(1));
    QTest::mouseClick(button("save_button"), Qt::LeftButton);
    EXPECT_EQ(read_projects_file()["p1"]["variables"]["A"], "first\nsecond");
}

// Line breaks inside quotation marks belong to the cell, so the text makes three rows and not
// five. Doubled quotation marks become one: "他说""好""" reads 他说"好". B exists already and goes from
// 2 to 3 in place, while the other two names are appended, yet all three count as imported.
TEST_F(VariableEditorTest, PastedQuotedCellsKeepTheirLineBreaks) {
    window->findChild<QTabWidget*>()->setCurrentWidget(tab);
    load(0);
    // As a spreadsheet copies two rows whose second cells hold line breaks, one with quotation marks.
    QApplication::clipboard()->setText("地址\t\"北京市\n朝阳区 1 号\"\r\n备注\t\"他说\"\"好\"\"\n就这样\"\r\nB\t3\r\n");
    QTest::mouseClick(button("paste_button"), Qt::LeftButton);
    EXPECT_EQ(rows_of(table), (Rows{{"A", "1"}, {"B", "3"}, {"地址", "北京市\n朝阳区 1 号"}, {"备注", "他说\"好\"\n就这样"}}));
    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({information_box("成功", "成功导入 3 个变量")}));
    QApplication::processEvents();
    // Row 2 is 地址 with two lines, row 0 is A with one.
    EXPECT_GT(table->rowHeight(2), table->rowHeight(0));
}

TEST_F(VariableEditorTest, ButtonsAreReachableFromTheKeyboard) {
    load(0);
    table->setFocus();
    // p1 has two variables, so (1, 1) is the last cell.
    table->setCurrentCell(1, 1);
    // Tab on the last cell leaves the table for the first button; on another cell it moves within the table.
    QTest::keyClick(table, Qt::Key_Tab);
    // The window's own focus widget is asked because it is known even when the window is not the
    // active one on the desktop.
    EXPECT_EQ(window->focusWidget(), button("add_button"));
    table->setFocus();
    table->setCurrentCell(0, 1);
    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_EQ(window->focusWidget(), table);
    // From (0, 1) Tab wraps to the first cell of the next row.
    EXPECT_EQ(table->currentRow(), 1);
    EXPECT_EQ(table->currentColumn(), 0);
    // Every button takes the focus.
    for (QPushButton* b : editor->findChildren<QPushButton*>())
        EXPECT_NE(b->focusPolicy() & Qt::TabFocus, 0) << b->text().toStdString();

    // Ctrl+S anywhere in the editor saves, as the button's tooltip says.
    const QList<QShortcut*> shortcuts = editor->findChildren<QShortcut*>();
    // Exactly one shortcut may exist, as the checks below use the first one found.
    ASSERT_EQ(shortcuts.size(), 1);
    EXPECT_EQ(shortcuts[0]->key(), QKeySequence(QKeySequence::Save));
    // With this context the shortcut works while the focus is in the editor or one of its
    // children, and not elsewhere in the window.
    EXPECT_EQ(shortcuts[0]->context(), Qt::WidgetWithChildrenShortcut);
    table->item(1, 1)->setText("22");
    // B differs in p2, so the save asks first; this project alone is saved.
    dialogs->choice_answers = {0};
    // Emitting the signal tests what the shortcut is connected to without needing an active window
    // for a real key press.
    emit shortcuts[0]->activated();
    EXPECT_EQ(read_projects_file()["p1"]["variables"], map_of({{"A", "1"}, {"B", "22"}}));
    EXPECT_NE(button("save_button")->toolTip().indexOf("Ctrl+S"), -1);
}
