/*
 * Edits one project's variables as rows of a two-column table and saves them through the core. The
 * table is the working copy: rows_map() turns it into a map whenever it is saved or compared.
 * set_variables() fills the rows and records a baseline in loaded_ and loaded_rows_, a successful
 * save moves that baseline forward, and has_unsaved_edits() compares against it. Adding, pasting,
 * moving and template proposals touch only the rows. Without a project_id_ rows can still be
 * typed, but saving and refreshing are refused.
 */
#include "gui/variable_editor.h"
#include "app/document_generator.h"

#include "common/unicode_text.h"
#include "gui/button_width.h"
#include "gui/guarded.h"
#include "gui/multi_line_delegate.h"
#include "gui/qt_text.h"
#include "gui/variable_proposal_dialog.h"
#include "gui/visible_rows.h"
#include "projects/project_record.h"
#include "projects/variable_rows.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QHeaderView>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <set>
#include <utility>
#include <vector>

using nlohmann::ordered_json;

namespace {

// The item must not be null; the callers check that first. Trimming serves the comparison only,
// and the cell keeps its text.
std::string trimmed_cell(const QTableWidgetItem* item) {
    return text::trim(to_std(item->text()));
}

} // namespace

VariableEditor::VariableEditor(QWidget& parent, app::DocumentGenerator& core, DialogSeam& dialogs,
                               std::function<void()> saved)
    : QGroupBox("项目变量", &parent), core_(core), dialogs_(dialogs), saved_(std::move(saved)) {
    init_ui();
}

void VariableEditor::init_ui() {
    auto* column = new QVBoxLayout(this);
    variable_table_ = new QTableWidget(0, 2);
    variable_table_->setObjectName("variable_table");
    variable_table_->setHorizontalHeaderLabels({"变量名", "变量值"});
    keep_rows_visible(variable_table_, 3);
    variable_table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    variable_table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Values may hold line breaks: they edit on several lines and each row is as high as its lines.
    variable_table_->setItemDelegateForColumn(1, new MultiLineDelegate(variable_table_));
    variable_table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    column->addWidget(variable_table_);
    // Lets eventFilter() see Tab before the table uses it to move the current cell.
    variable_table_->installEventFilter(this);

    auto* row = new QHBoxLayout;
    // The order here is the order on screen, and the first entry becomes first_button_, where Tab
    // from the last cell lands. A new operation needs only a line here, provided it is a member
    // without arguments that returns void.
    const struct {
        const char* object_name;
        const char* label;
        void (VariableEditor::*operation)();
    } buttons[] = {
        {"add_button", "添加变量", &VariableEditor::add_variable},
        {"insert_above_button", "上方插入", &VariableEditor::insert_above},
        {"insert_below_button", "下方插入", &VariableEditor::insert_below},
        {"move_up_button", "上移", &VariableEditor::move_up},
        {"move_down_button", "下移", &VariableEditor::move_down},
        {"remove_button", "删除变量", &VariableEditor::remove_variable},
        {"paste_button", "粘贴表格数据", &VariableEditor::paste_table_data},
        {"save_button", "保存变量", &VariableEditor::save_variables},
        {"refresh_button", "刷新变量", &VariableEditor::refresh_variables},
    };
    for (const auto& entry : buttons) {
        auto* button = new QPushButton(entry.label);
        button->setObjectName(entry.object_name);
        fit_button_to_label(button);
        // A copy for the click handler to hold, since the buttons array is gone once init_ui()
        // returns.
        const auto operation = entry.operation;
        connect(button, &QPushButton::clicked, this,
                [this, operation] { run_guarded(this, dialogs_, [this, operation] { (this->*operation)(); }); });
        row->addWidget(button);
        if (!first_button_)
            first_button_ = button;
        if (entry.operation == &VariableEditor::save_variables) {
            // Ctrl+S anywhere in the editor saves, as the button's tooltip says.
            auto* save = new QShortcut(QKeySequence::Save, this);
            save->setContext(Qt::WidgetWithChildrenShortcut);
            // Goes through the button's click, so the shortcut takes the same guarded path as the
            // mouse and does nothing while the button is disabled.
            connect(save, &QShortcut::activated, button, &QPushButton::click);
            button->setToolTip("保存变量 (" + QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText) + ")");
        }
    }
    row->addStretch();
    column->addLayout(row);

    // A row of its own: the row above already takes the window's whole width.
    auto* template_row = new QHBoxLayout;
    auto* propose = new QPushButton("从模板提取变量...");
    propose->setObjectName("propose_button");
    propose->setToolTip("列出所选模板中带括号的变量名，勾选后添加到变量表");
    fit_button_to_label(propose);
    connect(propose, &QPushButton::clicked, this,
            [this] { run_guarded(this, dialogs_, [this] { propose_from_templates(); }); });
    template_row->addWidget(propose);
    template_row->addStretch();
    column->addLayout(template_row);
}

bool VariableEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == variable_table_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int rows = variable_table_->rowCount();
        const int columns = variable_table_->columnCount();
        const int row = variable_table_->currentRow();
        const int column = variable_table_->currentColumn();
        // With 3 rows the last cell is row 2, column 1. An empty table counts as both first and
        // last, so Tab leaves it in either direction.
        const bool last = rows == 0 || (row == rows - 1 && column == columns - 1);
        // With no current cell row and column are -1, which counts as the first cell, so Shift+Tab
        // leaves the table then too.
        const bool first = rows == 0 || (row <= 0 && column <= 0);
        const bool forward = key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier && last;
        // Qt reports Shift+Tab as Key_Backtab, so the modifiers need no check here.
        const bool backward = key->key() == Qt::Key_Backtab && first;
        if (forward || backward) {
            // Forward: the first button under the table; back: the widget before the table that takes the focus.
            QWidget* w = forward ? static_cast<QWidget*>(first_button_) : variable_table_;
            // The focus chain is a ring, so the walk ends at the table again if nothing else
            // qualifies. The table's own children are passed over, as are widgets that are
            // disabled, hidden or not reachable by Tab.
            if (backward)
                do
                    w = w->previousInFocusChain();
                while (w != variable_table_ && (variable_table_->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) ||
                                                !w->isEnabled() || !w->isVisibleTo(window())));
            // Still being at the table means there is nowhere to go; the key is then left to the
            // table.
            if (w && w != variable_table_) {
                w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                // Consumes the key; otherwise the table would handle it as well and move its
                // current cell.
                return true;
            }
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

// The baseline is emptied together with the rows, so nothing of the former project is left to
// compare with.
void VariableEditor::clear() {
    variable_table_->setRowCount(0);
    project_id_.reset();
    loaded_ = ordered_json::object();
    loaded_rows_ = ordered_json::object();
}

// Neither argument may refer to this object's own project_id_ or loaded_: clear() resets both
// before the arguments are read.
void VariableEditor::set_variables(const ordered_json& variables, const std::string& project_id) {
    clear();
    project_id_ = project_id;
    // A value that is not an object leaves the project selected with no rows and an empty
    // baseline.
    if (!variables.is_object())
        return;
    for (auto it = variables.begin(); it != variables.end(); ++it)
        add_row(to_qt(it.key()), to_qt(projects::value_text(*it)));
    // Two baselines are kept because cells hold only text. loaded_ is the map as stored, for
    // spotting changes in the core. loaded_rows_ is what the fresh rows save as: if a stored
    // number comes back from its cell as a string, that must not look like an edit.
    loaded_ = variables;
    loaded_rows_ = rows_map();
}

void VariableEditor::propose_from_templates() {
    const QStringList paths = dialogs_.open_file_names(
        this, "选择要提取变量的模板", path_to_qt(core_.template_dir()), "Word文档 (*.docx)");
    if (!paths.isEmpty())
        propose_from(paths);
}

void VariableEditor::propose_from(const QStringList& template_paths) {
    std::vector<std::filesystem::path> templates;
    // u8path reads the bytes as UTF-8; on Windows the plain path constructor would use the system
    // code page and garble Chinese names.
    for (const QString& path : template_paths)
        templates.push_back(std::filesystem::u8path(path_to_std(path)));
    // Names already in the table go to propose_names() along with the templates, trimmed the same
    // way import_text() trims them for matching.
    std::vector<std::string> known;
    for (int row = 0; row < variable_table_->rowCount(); ++row)
        if (const QTableWidgetItem* item = variable_table_->item(row, 0))
            known.push_back(trimmed_cell(item));
    VariableProposalDialog dialog(generation::propose_names(templates, known), this);
    if (dialogs_.run_modal(dialog) != QDialog::Accepted)
        return;
    // Ticked names become rows with empty values; nothing reaches the project until the user
    // saves.
    const QStringList names = dialog.checked_names();
    for (const QString& name : names)
        add_row(name);
    if (!names.isEmpty())
        _update_status(QString("从模板添加了 %1 个变量").arg(names.size()));
}

void VariableEditor::add_row(const QString& key, const QString& value) {
    const int row = variable_table_->rowCount();
    variable_table_->insertRow(row);
    // Both cells get an item even for empty text, because rows_map() passes over a row that lacks
    // one.
    variable_table_->setItem(row, 0, new QTableWidgetItem(key));
    variable_table_->setItem(row, 1, new QTableWidgetItem(value));
}

// The row must lie between 0 and the row count. The items are created before editing starts, since
// editItem() needs an existing item.
void VariableEditor::insert_row_for_typing(int row) {
    variable_table_->insertRow(row);
    variable_table_->setItem(row, 0, new QTableWidgetItem);
    variable_table_->setItem(row, 1, new QTableWidgetItem);
    variable_table_->setCurrentCell(row, 0);
    variable_table_->editItem(variable_table_->item(row, 0));
}

void VariableEditor::add_variable() {
    insert_row_for_typing(variable_table_->rowCount());
    _update_status("添加了新变量");
}

void VariableEditor::insert_above() {
    const int current = variable_table_->currentRow();
    // The new row takes the current row's place: at row 2 it becomes row 2 and the old one moves
    // to 3. With no current cell it goes to the top.
    insert_row_for_typing(current < 0 ? 0 : current);
    _update_status("在上方插入了新变量");
}

void VariableEditor::insert_below() {
    const int current = variable_table_->currentRow();
    // With no current cell the row goes to the end, and add_variable() reports it with its own
    // message.
    if (current < 0) {
        add_variable();
        return;
    }
    insert_row_for_typing(current + 1);
    _update_status("在下方插入了新变量");
}

// Needs row and row + 1 to exist, which both callers check. Both items are taken out before either
// is put back: takeItem() hands over ownership, whereas setItem() on an occupied cell would delete
// the item still there.
void VariableEditor::swap_rows(int row) {
    for (int column = 0; column < 2; ++column) {
        QTableWidgetItem* upper = variable_table_->takeItem(row, column);
        QTableWidgetItem* lower = variable_table_->takeItem(row + 1, column);
        variable_table_->setItem(row, column, lower);
        variable_table_->setItem(row + 1, column, upper);
    }
}

void VariableEditor::move_up() {
    const int current = variable_table_->currentRow();
    // Also covers no current cell, where the row is -1.
    if (current <= 0) {
        dialogs_.information(this, "提示", "已经是第一行了");
        return;
    }
    swap_rows(current - 1);
    // The current cell follows the moved row, so repeated clicks carry the same variable further
    // up.
    variable_table_->setCurrentCell(current - 1, 0);
    _update_status("变量上移成功");
}

void VariableEditor::move_down() {
    const int current = variable_table_->currentRow();
    // An empty table ends here as well, because its current row is -1.
    if (current < 0 || current >= variable_table_->rowCount() - 1) {
        dialogs_.information(this, "提示", "已经是最后一行了");
        return;
    }
    swap_rows(current);
    variable_table_->setCurrentCell(current + 1, 0);
    _update_status("变量下移成功");
}

void VariableEditor::remove_variable() {
    // The set merges several selected cells of one row and sorts the row numbers for the loop
    // below.
    std::set<int> rows;
    for (const QModelIndex& index : variable_table_->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    // Goes from the bottom up, because removing a row shifts those below it. With rows 1 and 3,
    // removing 1 first would make the old row 3 row 2, and the wrong one would go next.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        variable_table_->removeRow(*it);
    if (!rows.empty())
        _update_status("变量已删除");
}

void VariableEditor::paste_table_data() {
    const QString clipboard_text = QApplication::clipboard()->text();
    if (clipboard_text.isEmpty()) {
        dialogs_.warning(this, "警告", "剪贴板为空");
        return;
    }
    try {
        import_text(to_std(clipboard_text));
    } catch (const std::exception& e) {
        dialogs_.warning(this, "错误", "导入数据失败: " + QString::fromUtf8(e.what()));
    }
}

void VariableEditor::import_text(const std::string& clipboard_text) {
    int count = 0;
    // Parsing finishes before the first cell changes, so a parser that throws leaves the table as
    // it was.
    for (const auto& [name, value] : projects::parse_pasted_rows(clipboard_text)) {
        int found = -1;
        // Stops at the first row whose trimmed name matches. Rows added by this same paste are
        // searched too: entries a=1 and a=2 end as one row holding 2.
        for (int row = 0; row < variable_table_->rowCount() && found < 0; ++row) {
            const QTableWidgetItem* item = variable_table_->item(row, 0);
            if (item && trimmed_cell(item) == name)
                found = row;
        }
        // Only the value is replaced, and the name cell keeps its exact text; setItem() deletes
        // the old value item.
        if (found >= 0)
            variable_table_->setItem(found, 1, new QTableWidgetItem(to_qt(value)));
        else
            add_row(to_qt(name), to_qt(value));
        // Counts imported entries, updated or added, so it can exceed the number of new rows.
        ++count;
    }
    if (count > 0) {
        const QString message = QString("成功导入 %1 个变量").arg(count);
        dialogs_.information(this, "成功", message);
        _update_status(message);
    } else {
        dialogs_.warning(this, "警告", "未找到有效的表格数据，请确保从Excel或Word表格复制两列数据（变量名和变量值）");
    }
}

// Basis of saving, of the overwrite check and of has_unsaved_edits(), so all three see the same
// map. Names go over untrimmed; variables_from_rows() settles what becomes of them.
ordered_json VariableEditor::rows_map() const {
    std::vector<projects::VariableRow> rows;
    for (int row = 0; row < variable_table_->rowCount(); ++row) {
        const QTableWidgetItem* name_item = variable_table_->item(row, 0);
        const QTableWidgetItem* value_item = variable_table_->item(row, 1);
        if (name_item && value_item)
            rows.emplace_back(to_std(name_item->text()), to_std(value_item->text()));
    }
    return projects::variables_from_rows(rows);
}

bool VariableEditor::has_unsaved_edits() const {
    // Without a project nothing counts as unsaved. ordered_json compares key order as well, so a
    // move that changes the order of the map is an edit.
    return project_id_ && rows_map() != loaded_rows_;
}

namespace {

// These are positions in the list of labels that save_variables() passes to choice(), so the
// labels and these numbers must change together.
constexpr int kOwnOnly = 0;
constexpr int kSyncAll = 1;
constexpr int kCancel = 2;

// Shows at most 10 variables: 12 overwrites give 10 lines and a closing line with the total of 12,
// not the 2 left out. Exactly 10 give no closing line.
QString overwrite_question(const std::vector<projects::Overwrite>& overwrites) {
    constexpr std::size_t kShown = 10;
    QString text = "保存后，以下变量将同步到其他项目，并覆盖或删除这些项目中不同的值：";
    for (std::size_t i = 0; i < overwrites.size() && i < kShown; ++i)
        text += "\n" + to_qt(overwrites[i].name) + QString(": %1 个项目").arg(overwrites[i].projects);
    if (overwrites.size() > kShown)
        text += QString("\n等 %1 个变量").arg(overwrites.size());
    return text;
}

} // namespace

void VariableEditor::save_variables() {
    if (!project_id_) {
        dialogs_.warning(this, "警告", "请先选择一个项目");
        return;
    }
    // Taken once, so the question, the stored map and the new baseline all rest on the same
    // content.
    const ordered_json variables = rows_map();
    app::DocumentGenerator& core = core_;
    // Carrying the changes over is asked for only when it would change a value another project holds.
    int answer = kSyncAll;
    // With no overwrites the question is skipped and the answer stays kSyncAll, so the save goes
    // through update_variables().
    if (const auto overwrites = core.variable_overwrites(*project_id_, variables); !overwrites.empty())
        answer = dialogs_.choice(this, "同步变量", overwrite_question(overwrites),
                                 {"仅保存本项目", "同步到所有项目", "取消"}, kOwnOnly, kCancel);
    // Any answer but the two kinds of saving stops here, with the edits still in the table.
    if (answer != kOwnOnly && answer != kSyncAll)
        return;
    const projects::SaveOutcome outcome = answer == kOwnOnly ? core.update_own_variables(*project_id_, variables)
                                                             : core.update_variables(*project_id_, variables);
    // Returning before the baseline moves keeps the edits counted as unsaved, so the user can try
    // again.
    if (!outcome) {
        // A failed write leaves the previous table in memory; its message says why.
        dialogs_.warning(this, "错误",
                         outcome.status == projects::SaveOutcome::NoSuchProject ? "变量保存失败"
                                                                                : to_qt(outcome.message));
        return;
    }
    // The rows produced this map, so it serves as both baselines. They are set before saved_ runs,
    // so has_unsaved_edits() already answers false if the callback asks.
    loaded_ = variables;
    loaded_rows_ = variables;
    if (saved_)
        saved_();
    dialogs_.information(this, "成功",
                         answer == kOwnOnly ? "变量已保存（仅本项目）" : "变量保存成功并已自动同步到所有项目");
    _update_status("变量保存成功");
}

void VariableEditor::refresh_variables() {
    if (!project_id_) {
        dialogs_.warning(this, "警告", "请先选择一个项目");
        return;
    }
    // A null record means the project is gone from the core; the rows are kept on screen then,
    // unlike in reload_from_table().
    const ordered_json* record = core_.projects.find(*project_id_);
    if (!record) {
        dialogs_.warning(this, "错误", "项目不存在或已被删除");
        return;
    }
    // A copy, because set_variables() resets project_id_ before it reads its argument.
    const std::string id = *project_id_;
    set_variables(projects::record_variables(*record), id);
    _update_status("变量已刷新");
}

void VariableEditor::reload_from_table() {
    if (!project_id_)
        return;
    const ordered_json* record = core_.projects.find(*project_id_);
    // Compares with the map as stored, not with the rows, so unsaved edits survive a reload that
    // left this project's values alone.
    if (record && projects::record_variables(*record) == loaded_)
        return;
    // Asked before the missing record is dealt with, so even when the project is gone the user can
    // decline and keep the rows, for instance to copy them.
    if (has_unsaved_edits() &&
        !dialogs_.question(this, "刷新变量", "项目变量有未保存的修改，是否放弃修改并重新加载？", QMessageBox::No))
        return;
    if (!record) {
        clear();
        return;
    }
    const std::string id = *project_id_;
    set_variables(projects::record_variables(*record), id);
}

void VariableEditor::_update_status(const QString& message) {
    // When the editor's top-level window is not a QMainWindow there is no status bar, and the
    // message is dropped.
    if (auto* main_window = qobject_cast<QMainWindow*>(window()))
        main_window->statusBar()->showMessage(message, 3000);
}
