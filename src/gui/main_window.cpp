/*
 * Builds the window around one shared core object: the tabs hold references to it and to the same
 * dialog seam, so a change made in one tab is in memory for the others, and only their widgets
 * need rebuilding. Signals between the tabs trigger that for single changes, while the refresh
 * button reloads everything from disk first.
 */
#include "gui/main_window.h"

#include "gui/generate_tab.h"
#include "gui/guarded.h"
#include "gui/program_icon.h"
#include "gui/project_tab.h"
#include "gui/save_path_tab.h"
#include "gui/template_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

QString footer_text() {
    return QString::fromUtf8(QUORVANE_OWNERSHIP_NOTICE) + "||系统版本V1.0||" + QString::fromUtf8(QUORVANE_CONTACT_LINE);
}

// A null `dialogs` is replaced before init_ui() runs, because init_ui() dereferences it for each
// tab.
MainWindow::MainWindow(app::DocumentGenerator& document_generator, std::shared_ptr<DialogSeam> dialogs)
    : QMainWindow(nullptr), document_generator_(document_generator),
      dialogs_(dialogs ? std::move(dialogs) : std::make_shared<QtDialogSeam>()) {
    init_ui();
}

void MainWindow::init_ui() {
    tabs_ = new QTabWidget;
    tabs_->setObjectName("tabs");
    // The tabs start without a parent; addTab() and setCentralWidget() then hand them to the
    // window's widget tree, which deletes them.
    save_path_tab_ = new SavePathTab(document_generator_, *dialogs_);
    template_tab_ = new TemplateTab(document_generator_, *dialogs_);
    project_tab_ = new ProjectTab(document_generator_, *dialogs_);
    generate_tab_ = new GenerateTab(document_generator_, *dialogs_);
    connect(generate_tab_, &GenerateTab::templates_changed, template_tab_, &TemplateTab::update_ui);
    tabs_->addTab(save_path_tab_, "设置保存路径");
    tabs_->addTab(template_tab_, "模板管理");
    tabs_->addTab(project_tab_, "项目管理");
    tabs_->addTab(generate_tab_, "文档生成");
    tabs_->setCurrentIndex(0);
    // An import changes projects every tab lists.
    connect(project_tab_, &ProjectTab::projects_imported, this, [this] { generate_tab_->update_ui(); });

    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    auto* top_row = new QHBoxLayout;
    refresh_button_ = new QPushButton("刷新所有内容");
    refresh_button_->setObjectName("refresh_button");
    connect(refresh_button_, &QPushButton::clicked, this,
            [this] { run_guarded(this, *dialogs_, [this] { refresh_all(); }); });
    top_row->addWidget(refresh_button_);
    top_row->addStretch();
    column->addLayout(top_row);
    column->addWidget(tabs_, 1);
    footer_label_ = new QLabel(footer_text());
    footer_label_->setObjectName("footer_label");
    footer_label_->setTextFormat(Qt::PlainText);
    footer_label_->setAlignment(Qt::AlignCenter);
    column->addWidget(footer_label_);
    setCentralWidget(central);

    statusBar()->showMessage("就绪");
    setWindowIcon(program_icon());
}

void MainWindow::refresh_all() {
    // The loads come before the rebuilds because the tabs draw from these members. If a load
    // throws, the button's guard shows the error and the tabs and status text stay as they were.
    document_generator_.config = document_generator_.load_config();
    document_generator_.projects = document_generator_.load_projects();
    document_generator_.templates = document_generator_.load_templates();
    save_path_tab_->update_ui();
    template_tab_->update_ui();
    project_tab_->update_ui();
    generate_tab_->update_ui();
    // The project tab's update_ui() refills only its list; the fields and variables of the project
    // on display need this extra step.
    project_tab_->reload_shown_project();
    statusBar()->showMessage("所有内容已刷新");
}
