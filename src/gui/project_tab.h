#pragma once

#include "app/document_generator.h"
#include "gui/dialog_seam.h"
#include "gui/fitted_label.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class ProjectDialog;
class VariableEditor;

// The third tab: the project list, the fields of the project last clicked, its variable editor, the add, edit and
// delete commands, and the import and export of project sheets. Items carry the project id; the id, never the
// listed name, identifies a project.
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
    // Chooses a sheet, shows what importing it would change and, on Yes, imports it.
    void import_sheet();
    // Writes the selected projects (every project when none is selected) to a chosen sheet file.
    void export_sheet();
    // Writes a sheet to fill in for the selected projects with the placeholders of chosen templates.
    void export_fill_in_sheet();
    // After the table in memory was replaced: shows the current fields and variables of the project shown, or
    // clears them when it is gone (unsaved variable edits are dropped only when the user agrees).
    void reload_shown_project();

    app::DocumentGenerator& document_generator() const { return document_generator_; }
    QListWidget* project_list() const { return project_list_; }
    QPushButton* add_project_button() const { return add_project_button_; }
    QPushButton* edit_project_button() const { return edit_project_button_; }
    QPushButton* delete_project_button() const { return delete_project_button_; }
    QPushButton* import_sheet_button() const { return import_sheet_button_; }
    QPushButton* export_sheet_button() const { return export_sheet_button_; }
    QPushButton* fill_in_sheet_button() const { return fill_in_sheet_button_; }
    FittedLabel* project_id_label() const { return project_id_label_; }
    FittedLabel* project_name_label() const { return project_name_label_; }
    FittedLabel* project_desc_label() const { return project_desc_label_; }
    FittedLabel* project_manager_label() const { return project_manager_label_; }
    FittedLabel* project_create_time_label() const { return project_create_time_label_; }
    VariableEditor* variable_editor() const { return variable_editor_; }

signals:
    // The project table was changed by an import: every tab shows it again.
    void projects_imported();

private:
    void init_ui();
    // Shows a record's five fields in the information group.
    void show_fields(const nlohmann::ordered_json& record);
    // The ids of the selected items, in table order.
    std::vector<std::string> selected_ids() const;
    // Asks for a sheet file to write; empty when cancelled. `replace` tells whether the user agreed to replace it.
    std::string choose_sheet_to_write(const QString& caption, const QString& file_name, bool& replace);

    app::DocumentGenerator& document_generator_;
    DialogSeam& dialogs_;
    QListWidget* project_list_ = nullptr;
    QPushButton* add_project_button_ = nullptr;
    QPushButton* edit_project_button_ = nullptr;
    QPushButton* delete_project_button_ = nullptr;
    QPushButton* import_sheet_button_ = nullptr;
    QPushButton* export_sheet_button_ = nullptr;
    QPushButton* fill_in_sheet_button_ = nullptr;
    std::optional<std::string> shown_project_;
    FittedLabel* project_id_label_ = nullptr;
    FittedLabel* project_name_label_ = nullptr;
    FittedLabel* project_desc_label_ = nullptr;
    FittedLabel* project_manager_label_ = nullptr;
    FittedLabel* project_create_time_label_ = nullptr;
    VariableEditor* variable_editor_ = nullptr;
};
