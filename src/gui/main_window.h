#pragma once

#include "app/document_generator.h"
#include "gui/dialog_seam.h"

#include <QMainWindow>

#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;
class SavePathTab;
class TemplateTab;
class ProjectTab;
class GenerateTab;

// The one top-level window: the refresh button, the four tabs, the footer and the status bar.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Builds the whole window from the core object's state; `dialogs` defaults to the real Qt dialogs.
    explicit MainWindow(app::DocumentGenerator& document_generator, std::shared_ptr<DialogSeam> dialogs = nullptr);

    // Re-reads the settings, the project table and the template list from disk, then rebuilds every tab.
    void refresh_all();

    QTabWidget* tabs() const { return tabs_; }
    SavePathTab* save_path_tab() const { return save_path_tab_; }
    TemplateTab* template_tab() const { return template_tab_; }
    ProjectTab* project_tab() const { return project_tab_; }
    GenerateTab* generate_tab() const { return generate_tab_; }
    QPushButton* refresh_button() const { return refresh_button_; }
    QLabel* footer_label() const { return footer_label_; }

private:
    void init_ui();

    app::DocumentGenerator& document_generator_;
    std::shared_ptr<DialogSeam> dialogs_;
    QTabWidget* tabs_ = nullptr;
    SavePathTab* save_path_tab_ = nullptr;
    TemplateTab* template_tab_ = nullptr;
    ProjectTab* project_tab_ = nullptr;
    GenerateTab* generate_tab_ = nullptr;
    QPushButton* refresh_button_ = nullptr;
    QLabel* footer_label_ = nullptr;
};

// The footer: the deployment's ownership notice, the version text and the contact line, joined by "||".
QString footer_text();
