#pragma once

#include "app/document_generator.h"
#include "app/document_run.h"
#include "gui/dialog_seam.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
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

    // Tests set how many LibreOffice processes share the PDF copies; 0: the core's choice for this machine.
    void set_pdf_processes(std::size_t processes) { pdf_processes_ = processes; }

    // Tests replace how documents are made and how folders are opened.
    void set_generate_function(GenerateFunction generate) { generate_ = std::move(generate); }
    void set_folder_opener(FolderOpener opener) { open_folder_ = std::move(opener); }
    // Tests shorten how long LibreOffice may take; empty: the core's limit for the number of documents.
    void set_pdf_time_limit(std::optional<std::chrono::milliseconds> limit) { pdf_time_limit_ = limit; }

    QListWidget* project_list() const { return project_list_; }
    QComboBox* template_combo() const { return template_combo_; }
    QPushButton* generate_single_button() const { return generate_single_button_; }
    QPushButton* batch_generate_button() const { return batch_generate_button_; }
    QPushButton* check_template_button() const { return check_template_button_; }
    QTextEdit* log_text() const { return log_text_; }
    QCheckBox* pdf_check() const { return pdf_check_; }
    QProgressBar* batch_progress() const { return batch_progress_; }
    QPushButton* cancel_button() const { return cancel_button_; }

signals:
    // A template was added to the template folder from this tab (a tidied copy).
    void templates_changed();

private:
    void init_ui();
    void open_folder(const std::string& folder);
    // While a run goes on its buttons are off, so a click in one of its event passes cannot start a second run.
    void set_running(bool running);
    // The PDF check box is usable only when LibreOffice is on the PATH.
    void update_pdf_check();
    // Makes the documents of a single run or a batch and their PDF copies, with their log lines, the progress bar and
    // the cancel button; the buttons are off meanwhile.
    app::RunTally run_jobs(const std::vector<app::RunJob>& jobs, bool batch, bool want_pdf);
    // True when at least one project is selected and a template chosen; otherwise shows which is missing.
    bool projects_and_template_chosen(const QList<QListWidgetItem*>& selected);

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
    QCheckBox* pdf_check_ = nullptr;
    QWidget* progress_row_ = nullptr;
    QProgressBar* batch_progress_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    std::optional<std::chrono::milliseconds> pdf_time_limit_;
    std::size_t pdf_processes_ = 0;
    bool running_ = false;
    bool cancel_requested_ = false;
};

// Opens a folder in the desktop's file browser: the absolute path as one file URL, no shell involved.
std::optional<std::string> open_folder_in_browser(const std::string& folder);
