#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "app/document_generator.h"
#include "gui/dialog_seam.h"

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTextEdit;

// The fourth tab: generates one document per selected project with one template, or every template for the chosen
// projects in a batch, and logs each step.
class GenerateTab : public QWidget {
    Q_OBJECT
public:
    // Makes one document: (true, path of the saved document) or (false, message), with what generation did.
    using GenerateFunction =
        std::function<generation::GenerationOutcome(const std::string& project_id, const std::string& template_name)>;
    // Hands a folder to the desktop's file browser without waiting; returns the error's description on failure.
    using FolderOpener = std::function<std::optional<std::string>(const std::string& folder)>;

    GenerateTab(app::DocumentGenerator& document_generator, DialogSeam& dialogs, QWidget* parent = nullptr);

    // Rebuilds the project list and the template combo box from memory; the log stays.
    void update_ui();
    // Appends a line to the log and scrolls to it.
    void log(const QString& message);
    void generate_single();
    void batch_generate();
    // Checks the chosen template against the first selected project and shows the report.
    void check_template();

    // Tests replace how documents are made and how folders are opened.
    void set_generate_function(GenerateFunction generate) { generate_ = std::move(generate); }
    void set_folder_opener(FolderOpener opener) { open_folder_ = std::move(opener); }

    QListWidget* project_list() const { return project_list_; }
    QComboBox* template_combo() const { return template_combo_; }
    QPushButton* generate_single_button() const { return generate_single_button_; }
    QPushButton* batch_generate_button() const { return batch_generate_button_; }
    QPushButton* check_template_button() const { return check_template_button_; }
    QTextEdit* log_text() const { return log_text_; }

private:
    void init_ui();
    void open_folder(const std::string& folder);
    // True when at least one project is selected and a template chosen; otherwise shows which is missing.
    bool projects_and_template_chosen(const QList<QListWidgetItem*>& selected);
    // Logs the warnings that follow a document's own lines; returns true when names were left in it.
    bool log_outcome_warnings(const generation::GenerationOutcome& outcome);

    app::DocumentGenerator& document_generator_;
    DialogSeam& dialogs_;
    GenerateFunction generate_;
    FolderOpener open_folder_;
    QListWidget* project_list_ = nullptr;
    QComboBox* template_combo_ = nullptr;
    QPushButton* generate_single_button_ = nullptr;
    QPushButton* batch_generate_button_ = nullptr;
    QPushButton* check_template_button_ = nullptr;
    QTextEdit* log_text_ = nullptr;
};

// Opens a folder in the desktop's file browser: the absolute path as one file URL, no shell involved.
std::optional<std::string> open_folder_in_browser(const std::string& folder);
