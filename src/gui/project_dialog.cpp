/*
 * One form serves both adding and editing, and whether a project id was passed decides the title,
 * the prefilled fields and the core call made on saving. The form works on the shared in-memory
 * project table: load_record() copies a record's texts into the fields, and save_project()
 * validates them and passes them to the core. The dialog is accepted only after the core reports
 * success, so a caller can take Accepted to mean that the project was stored.
 */
#include "gui/project_dialog.h"

#include "common/unicode_text.h"
#include "gui/guarded.h"
#include "gui/qt_text.h"
#include "projects/project_store.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

using nlohmann::ordered_json;

// project_id_ is set before the body runs because is_edit() depends on it, both here and in
// init_ui(). The fields must exist before load_record() fills them.
ProjectDialog::ProjectDialog(QWidget* parent, app::DocumentGenerator& document_generator, DialogSeam& dialogs,
                             std::optional<std::string> project_id)
    : QDialog(parent), document_generator_(document_generator), dialogs_(dialogs), project_id_(std::move(project_id)) {
    init_ui();
    if (is_edit())
        load_record();
}

void ProjectDialog::init_ui() {
    setWindowTitle(is_edit() ? "编辑项目" : "添加项目");
    setModal(true);
    resize(400, 300);

    auto* column = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    id_edit_ = new QLineEdit;
    id_edit_->setObjectName("id_edit");
    name_edit_ = new QLineEdit;
    name_edit_->setObjectName("name_edit");
    desc_edit_ = new QTextEdit;
    desc_edit_->setObjectName("desc_edit");
    desc_edit_->setMaximumHeight(80);
    // Tab goes on to the manager field, as in every other field of the form; a description needs no tab characters.
    desc_edit_->setTabChangesFocus(true);
    manager_edit_ = new QLineEdit;
    manager_edit_->setObjectName("manager_edit");
    grid->addWidget(new QLabel("项目编号:"), 0, 0);
    grid->addWidget(id_edit_, 0, 1);
    grid->addWidget(new QLabel("项目名称:"), 1, 0);
    grid->addWidget(name_edit_, 1, 1);
    grid->addWidget(new QLabel("项目描述:"), 2, 0);
    grid->addWidget(desc_edit_, 2, 1);
    grid->addWidget(new QLabel("项目经理:"), 3, 0);
    grid->addWidget(manager_edit_, 3, 1);
    column->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    save_button_ = new QPushButton("保存");
    save_button_->setObjectName("save_button");
    cancel_button_ = new QPushButton("取消");
    cancel_button_->setObjectName("cancel_button");
    // The button is not tied to accept() directly; save_project() closes the dialog itself once
    // everything has passed.
    connect(save_button_, &QPushButton::clicked, this,
            [this] { run_guarded(this, dialogs_, [this] { save_project(); }); });
    connect(cancel_button_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(save_button_);
    buttons->addWidget(cancel_button_);
    column->addLayout(buttons);
}

void ProjectDialog::load_record() {
    // The id is the key under which the record is looked up again on saving, so it is locked while
    // editing. If the project is not in the table, the fields stay empty and a save stops at the
    // empty-id check.
    id_edit_->setReadOnly(true);
    const ordered_json* record = document_generator_.projects.find(*project_id_);
    if (!record)
        return;
    id_edit_->setText(to_qt(projects::record_text(*record, "id")));
    name_edit_->setText(to_qt(projects::record_text(*record, "name")));
    // setText lets Qt decide between plain and rich text from the text's look.
    desc_edit_->setText(to_qt(projects::record_text(*record, "description")));
    manager_edit_->setText(to_qt(projects::record_text(*record, "manager")));
}

void ProjectDialog::save_project() {
    // Checks run on the trimmed texts, so " P1 " is stored as "P1" and a name of blanks alone
    // counts as empty. Description and manager may be empty.
    const std::string id = text::trim(to_std(id_edit_->text()));
    const std::string name = text::trim(to_std(name_edit_->text()));
    const std::string description = text::trim(to_std(desc_edit_->toPlainText()));
    const std::string manager = text::trim(to_std(manager_edit_->text()));
    if (id.empty()) {
        dialogs_.warning(this, "错误", "项目编号不能为空");
        return;
    }
    if (name.empty()) {
        dialogs_.warning(this, "错误", "项目名称不能为空");
        return;
    }
    auto& projects = document_generator_.projects;
    Result result;
    if (is_edit()) {
        // The record is looked up afresh, and the null check must come before record_variables()
        // dereferences it below.
        const ordered_json* record = projects.find(id);
        if (!record) {
            dialogs_.warning(this, "错误", "项目不存在");
            return;
        }
        // The form has no field for the variables, so the record's own are passed along with the
        // edited texts.
        result = document_generator_.update_project_info(id, name, description, manager,
                                                         projects::record_variables(*record), false);
    } else {
        if (projects.contains(id)) {
            dialogs_.warning(this, "错误", "项目编号已存在");
            return;
        }
        // A new project starts with an empty set of variables.
        result = document_generator_.add_project_info(id, name, description, manager, ordered_json::object(), false);
    }
    // The core can still refuse after the checks above; its message is then shown as it stands.
    if (result.first)
        accept();
    else
        dialogs_.warning(this, "错误", to_qt(result.second));
}
