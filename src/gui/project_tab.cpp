/*
 * Shows the project table as a list beside the fields and variables of one project, and starts the
 * dialogs that change it. Two states are kept apart: the list's current item, on which editing and
 * deleting act, and shown_project_, the id whose record fills the right-hand side. A click sets
 * both. Items hold only ids, so each action looks the record up in the shared table again, and
 * after a change update_ui() refills the list from memory. The button handlers run inside
 * run_guarded(), so an exception ends in an error box.
 */
#include "gui/project_tab.h"

#include "gui/button_width.h"
#include "gui/guarded.h"
#include "gui/project_dialog.h"
#include "gui/project_items.h"
#include "gui/qt_text.h"
#include "gui/variable_editor.h"
#include "gui/visible_rows.h"
#include "projects/project_store.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using nlohmann::ordered_json;

namespace {

// Project fields are shown exactly as stored, never read as markup, and never widen the window.
FittedLabel* value_label(const char* object_name, FittedLabel::Mode mode = FittedLabel::Elide) {
    auto* label = new FittedLabel(mode);
    label->setObjectName(object_name);
    return label;
}

} // namespace

// init_ui() has to come first: the other two calls use the list, the labels and the variable
// editor it creates.
ProjectTab::ProjectTab(app::DocumentGenerator& document_generator, DialogSeam& dialogs, QWidget* parent)
    : QWidget(parent), document_generator_(document_generator), dialogs_(dialogs) {
    init_ui();
    update_ui();
    clear_project_info();
}

void ProjectTab::init_ui() {
    auto* columns = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    auto* list_group = new QGroupBox("项目列表");
    auto* list_layout = new QVBoxLayout(list_group);
    project_list_ = new QListWidget;
    project_list_->setObjectName("project_list");
    // Several projects can be chosen for an export; editing and deleting act on the current item.
    project_list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    keep_rows_visible(project_list_, 3);
    list_layout->addWidget(project_list_);
    left->addWidget(list_group);
    auto* buttons = new QHBoxLayout;
    add_project_button_ = new QPushButton("添加项目");
    add_project_button_->setObjectName("add_project_button");
    edit_project_button_ = new QPushButton("编辑项目");
    edit_project_button_->setObjectName("edit_project_button");
    delete_project_button_ = new QPushButton("删除项目");
    delete_project_button_->setObjectName("delete_project_button");
    for (QPushButton* button : {add_project_button_, edit_project_button_, delete_project_button_})
        fit_button_to_label(button);
    buttons->addWidget(add_project_button_);
    buttons->addWidget(edit_project_button_);
    buttons->addWidget(delete_project_button_);
    left->addLayout(buttons);
    // Two to a row, so the list column stays as narrow as its three project buttons.
    auto* sheet_buttons = new QGridLayout;
    import_sheet_button_ = new QPushButton("导入项目表...");
    import_sheet_button_->setObjectName("import_sheet_button");
    export_sheet_button_ = new QPushButton("导出项目表...");
    export_sheet_button_->setObjectName("export_sheet_button");
    fill_in_sheet_button_ = new QPushButton("导出填写表...");
    fill_in_sheet_button_->setObjectName("fill_in_sheet_button");
    int placed = 0;
    for (QPushButton* button : {import_sheet_button_, export_sheet_button_, fill_in_sheet_button_}) {
        fit_button_to_label(button);
        // Row and column follow from the running count: 0 goes to (0, 0), 1 to (0, 1) and 2 to (1,
        // 0).
        sheet_buttons->addWidget(button, placed / 2, placed % 2);
        ++placed;
    }
    left->addLayout(sheet_buttons);

    auto* right = new QVBoxLayout;
    auto* info_group = new QGroupBox("项目信息");
    auto* grid = new QGridLayout(info_group);
    project_id_label_ = value_label("project_id_label");
    project_name_label_ = value_label("project_name_label");
    project_desc_label_ = value_label("project_desc_label", FittedLabel::Wrap);
    project_manager_label_ = value_label("project_manager_label");
    project_create_time_label_ = value_label("project_create_time_label");
    // Each caption is paired with its label, so the order of this table is the order of the rows
    // on screen.
    const std::pair<const char*, FittedLabel*> rows[] = {{"项目编号:", project_id_label_},
                                                         {"项目名称:", project_name_label_},
                                                         {"项目描述:", project_desc_label_},
                                                         {"项目经理:", project_manager_label_},
                                                         {"创建时间:", project_create_time_label_}};
    int row = 0;
    for (const auto& [caption, label] : rows) {
        grid->addWidget(new QLabel(caption), row, 0);
        grid->addWidget(label, row, 1);
        ++row;
    }
    // The values take the spare width, so they sit right beside their captions.
    grid->setColumnStretch(1, 1);
    right->addWidget(info_group);
    // The editor gets a callback instead of knowing the list: calling it refills the project list
    // from the table.
    variable_editor_ = new VariableEditor(*this, document_generator_, dialogs_, [this] { update_ui(); });
    right->addWidget(variable_editor_);

    // Spare width is shared 1 to 2 between the list column and the details.
    columns->addLayout(left, 1);
    columns->addLayout(right, 2);

    // itemClicked also fires for the item that is already current, so clicking it again reloads
    // its record from the table.
    connect(project_list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        run_guarded(this, dialogs_, [this, item] { on_project_selected(item); });
    });
    connect(add_project_button_, &QPushButton::clicked, this,
            [this] { run_guarded(this, dialogs_, [this] { add_project(); }); });
    connect(edit_project_button_, &QPushButton::clicked, this,
            [this] { run_guarded(this, dialogs_, [this] { edit_project(); }); });
    connect(delete_project_button_, &QPushButton::clicked, this,
            [this] { run_guarded(this, dialogs_, [this] { delete_project(); }); });
    connect(import_sheet_button_, &QPushButton::clicked, this,
            [this] { run_guarded(this, dialogs_, [this] { import_sheet(); }); });
    connect(export_sheet_button_, &QPushButton::clicked, this,
            [this] { run_guarded(this, dialogs_, [this] { export_sheet(); }); });
    connect(fill_in_sheet_button_, &QPushButton::clicked, this,
            [this] { run_guarded(this, dialogs_, [this] { export_fill_in_sheet(); }); });
}

// Refilling touches the list alone; the fields, the variable editor and shown_project_ keep their
// state.
void ProjectTab::update_ui() {
    fill_project_list(project_list_, document_generator_.projects);
}

void ProjectTab::clear_project_info() {
    for (FittedLabel* label : {project_id_label_, project_name_label_, project_desc_label_, project_manager_label_,
                               project_create_time_label_})
        label->clear();
    variable_editor_->clear();
    // With no id remembered, a later reload_shown_project() returns at once and leaves the fields
    // empty.
    shown_project_.reset();
}

// Writes the labels only. The caller keeps shown_project_ and the variable editor in step with
// them.
void ProjectTab::show_fields(const ordered_json& record) {
    project_id_label_->setText(to_qt(projects::record_text(record, "id")));
    project_name_label_->setText(to_qt(projects::record_text(record, "name")));
    project_desc_label_->setText(to_qt(projects::record_text(record, "description")));
    project_manager_label_->setText(to_qt(projects::record_text(record, "manager")));
    project_create_time_label_->setText(to_qt(projects::record_text(record, "create_time")));
}

// Brings the right-hand side up to date after the table was replaced, as in a refresh of the whole
// window. It goes by the remembered id and not by the list, whose current item is lost in the
// refill.
void ProjectTab::reload_shown_project() {
    if (!shown_project_)
        return;
    if (const ordered_json* record = document_generator_.projects.find(*shown_project_)) {
        show_fields(*record);
    } else {
        // The project is no longer in the table, so its texts go and its id is forgotten, which
        // makes the next reload a no-op.
        for (FittedLabel* label : {project_id_label_, project_name_label_, project_desc_label_,
                                   project_manager_label_, project_create_time_label_})
            label->clear();
        shown_project_.reset();
    }
    // This runs in both cases, whether the record was found or not; the variable editor does its
    // own lookup.
    variable_editor_->reload_from_table();
}

void ProjectTab::on_project_selected(QListWidgetItem* item) {
    if (!item)
        return;
    const std::string id = to_std(item->data(Qt::UserRole).toString());
    const ordered_json* found = document_generator_.projects.find(id);
    // An id that the table does not have leaves the display as it was.
    if (!found)
        return;
    show_fields(*found);
    // The id is remembered only once its record was found, and the same id goes to the variable
    // editor, so the fields and the variables belong to one project.
    shown_project_ = id;
    variable_editor_->set_variables(projects::record_variables(*found), id);
}

void ProjectTab::add_project() {
    ProjectDialog dialog(this, document_generator_, dialogs_);
    // The dialog stores the project itself; the list is refilled only when that succeeded.
    if (dialogs_.run_modal(dialog) == QDialog::Accepted)
        update_ui();
}

void ProjectTab::edit_project() {
    QListWidgetItem* current = project_list_->currentItem();
    if (!current) {
        dialogs_.warning(this, "警告", "请先选择要编辑的项目");
        return;
    }
    // The id is copied out now because update_ui() deletes the list's items, after which `current`
    // must not be used.
    const QString id = current->data(Qt::UserRole).toString();
    ProjectDialog dialog(this, document_generator_, dialogs_, to_std(id));
    if (dialogs_.run_modal(dialog) != QDialog::Accepted)
        return;
    update_ui();
    // The refill dropped the current item, so the edited project is made current again. It is
    // found by id, since the edit may have changed its name.
    for (int row = 0; row < project_list_->count(); ++row) {
        if (project_list_->item(row)->data(Qt::UserRole).toString() == id) {
            project_list_->setCurrentRow(row);
            break;
        }
    }
}

void ProjectTab::delete_project() {
    QListWidgetItem* current = project_list_->currentItem();
    if (!current) {
        dialogs_.warning(this, "警告", "请先选择要删除的项目");
        return;
    }
    // Both texts are copies, so they do not depend on the item, which the refill below deletes.
    const QString id = current->data(Qt::UserRole).toString();
    const QString name = current->text();
    if (!dialogs_.question(this, "确认删除", "确定要删除项目 '" + name + "' 吗？", QMessageBox::No))
        return;
    // Exceptions are caught here so that the box says the deletion failed; run_guarded() would
    // show the bare description.
    try {
        const Result result = document_generator_.delete_project(to_std(id), false);
        // A refusal by the core leaves the list and the fields as they are.
        if (!result.first) {
            dialogs_.warning(this, "错误", to_qt(result.second));
            return;
        }
        // The fields are emptied and the list refilled before the success box opens, so the
        // deleted project is no longer on view behind it.
        clear_project_info();
        update_ui();
        dialogs_.information(this, "成功", to_qt(result.second));
    } catch (const std::exception& e) {
        dialogs_.warning(this, "错误", "删除项目失败: " + QString::fromUtf8(e.what()));
    }
}
