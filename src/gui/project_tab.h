#pragma once

#include "app/document_generator.h"
#include "gui/dialog_seam.h"
#include "gui/fitted_label.h"

#include <QWidget>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class ProjectDialog;
class VariableEditor;

// The third tab: the project list, the fields of the project last clicked, its variable editor, and the add, edit
// and delete commands. Items carry the project id; the id, never the listed name, identifies a project.
class ProjectTab : public QWidget {
    Q_OBJECT
public:
    ProjectTab(app::DocumentGenerator& document_generator, DialogSeam& dialogs, QWidget* parent = nullptr);

    // Rebuilds the list in table order; leaves the information group and the variable editor alone.
    void update_ui();
    // Empties the five value labels and the variable editor.
    void clear_project_info();
    // A click on an item: shows that project's fields and loads its variables.
    void on_project_selected(QListWidgetItem* item);
    void add_project();
    // Edits the project of the current item, which need not be the project shown.
    void edit_project();
    // Deletes the project of the current item after asking.
    void delete_project();

    app::DocumentGenerator& document_generator() const { return document_generator_; }
    QListWidget* project_list() const { return project_list_; }
    QPushButton* add_project_button() const { return add_project_button_; }
    QPushButton* edit_project_button() const { return edit_project_button_; }
    QPushButton* delete_project_button() const { return delete_project_button_; }
    FittedLabel* project_id_label() const { return project_id_label_; }
    FittedLabel* project_name_label() const { return project_name_label_; }
    FittedLabel* project_desc_label() const { return project_desc_label_; }
    FittedLabel* project_manager_label() const { return project_manager_label_; }
    FittedLabel* project_create_time_label() const { return project_create_time_label_; }
    VariableEditor* variable_editor() const { return variable_editor_; }

private:
    void init_ui();

    app::DocumentGenerator& document_generator_;
    DialogSeam& dialogs_;
    QListWidget* project_list_ = nullptr;
    QPushButton* add_project_button_ = nullptr;
    QPushButton* edit_project_button_ = nullptr;
    QPushButton* delete_project_button_ = nullptr;
    FittedLabel* project_id_label_ = nullptr;
    FittedLabel* project_name_label_ = nullptr;
    FittedLabel* project_desc_label_ = nullptr;
    FittedLabel* project_manager_label_ = nullptr;
    FittedLabel* project_create_time_label_ = nullptr;
    VariableEditor* variable_editor_ = nullptr;
};
