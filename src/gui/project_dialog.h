#pragma once

#include "app/document_generator.h"
#include "gui/dialog_seam.h"

#include <QDialog>

#include <optional>
#include <string>

class QLineEdit;
class QPushButton;
class QTextEdit;

// The modal form that adds a project (no id given) or edits the fields of one (id given; the id is read-only).
class ProjectDialog : public QDialog {
    Q_OBJECT
public:
    ProjectDialog(QWidget* parent, app::DocumentGenerator& document_generator, DialogSeam& dialogs,
                  std::optional<std::string> project_id = std::nullopt);

    // The save button: trims and checks the fields, stores them through the core and accepts; on any refusal a
    // "错误" box, and the dialog stays open with what was entered.
    void save_project();

    bool is_edit() const { return project_id_.has_value(); }
    QLineEdit* id_edit() const { return id_edit_; }
    QLineEdit* name_edit() const { return name_edit_; }
    QTextEdit* desc_edit() const { return desc_edit_; }
    QLineEdit* manager_edit() const { return manager_edit_; }
    QPushButton* save_button() const { return save_button_; }
    QPushButton* cancel_button() const { return cancel_button_; }

private:
    void init_ui();
    void load_record();

    app::DocumentGenerator& document_generator_;
    DialogSeam& dialogs_;
    std::optional<std::string> project_id_;
    QLineEdit* id_edit_ = nullptr;
    QLineEdit* name_edit_ = nullptr;
    QTextEdit* desc_edit_ = nullptr;
    QLineEdit* manager_edit_ = nullptr;
    QPushButton* save_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
};
