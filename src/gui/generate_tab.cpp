#include "gui/generate_tab.h"

#include "generation/batch_progress.h"
#include "generation/pdf_export.h"
#include "gui/guarded.h"
#include "gui/project_items.h"
#include "gui/qt_text.h"
#include "gui/template_check_dialog.h"
#include "gui/template_tab.h"
#include "gui/visible_rows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

std::optional<std::string> open_folder_in_browser(const std::string& folder) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(folder, ec);
    const QUrl url = QUrl::fromLocalFile(path_to_qt((ec ? fs::path(folder) : absolute).string()));
    if (QDesktopServices::openUrl(url))
        return std::nullopt;
    return "无法在文件浏览器中打开 " + folder;
}

GenerateTab::GenerateTab(app::DocumentGenerator& document_generator, DialogSeam& dialogs, QWidget* parent)
    : QWidget(parent), document_generator_(document_generator), dialogs_(dialogs),
      generate_([this](const std::string& project_id, const std::string& template_name) {
          return document_generator_.generate_document_outcome(project_id, template_name, std::nullopt, false);
      }),
      open_folder_(open_folder_in_browser) {
    init_ui();
    update_ui();
}

void GenerateTab::init_ui() {
    auto* column = new QVBoxLayout(this);
    auto* config_group = new QGroupBox("文档生成配置");
    auto* grid = new QGridLayout(config_group);
    project_list_ = new QListWidget;
    project_list_->setObjectName("project_list");
    project_list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    keep_rows_visible(project_list_, 3);
    template_combo_ = new QComboBox;
    template_combo_->setObjectName("template_combo");
    // A long template name must not widen the window; the whole name is in the entry's tooltip.
    template_combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    template_combo_->setMinimumContentsLength(20);
    grid->addWidget(new QLabel("选择项目:"), 0, 0);
    grid->addWidget(project_list_, 0, 1);
    grid->addWidget(new QLabel("选择模板:"), 1, 0);
    grid->addWidget(template_combo_, 1, 1);
    column->addWidget(config_group);

    auto* row = new QHBoxLayout;
    generate_single_button_ = new QPushButton("生成单个文档");
    generate_single_button_->setObjectName("generate_single_button");
    batch_generate_button_ = new QPushButton("批量生成文档");
    batch_generate_button_->setObjectName("batch_generate_button");
    connect(generate_single_button_, &QPushButton::clicked, this,
            [this] { run_guarded(this, dialogs_, [this] { generate_single(); }); });
    connect(batch_generate_button_, &QPushButton::clicked, this,
            [this] { run_guarded(this, dialogs_, [this] { batch_generate(); }); });
    check_template_button_ = new QPushButton("检查模板");
    check_template_button_->setObjectName("check_template_button");
    connect(check_template_button_, &QPushButton::clicked, this,
            [this] { run_guarded(this, dialogs_, [this] { check_template(); }); });
    row->addWidget(generate_single_button_);
    row->addWidget(batch_generate_button_);
    row->addWidget(check_template_button_);
    row->addStretch();
    column->addLayout(row);

    pdf_check_ = new QCheckBox("同时导出 PDF");
    pdf_check_->setObjectName("pdf_check");
    progress_row_ = new QWidget;
    auto* progress_layout = new QHBoxLayout(progress_row_);
    progress_layout->setContentsMargins(0, 0, 0, 0);
    batch_progress_ = new QProgressBar;
    batch_progress_->setObjectName("batch_progress");
    batch_progress_->setFormat("%v/%m");
    cancel_button_ = new QPushButton("取消");
    cancel_button_->setObjectName("cancel_button");
    connect(cancel_button_, &QPushButton::clicked, this, [this] { cancel_requested_ = true; });
    progress_layout->addWidget(batch_progress_, 1);
    progress_layout->addWidget(cancel_button_);
    // The bar shares the check box's row, which keeps its height, so nothing moves when a batch starts or ends.
    auto* options = new QWidget;
    auto* options_layout = new QHBoxLayout(options);
    options_layout->setContentsMargins(0, 0, 0, 0);
    options_layout->addWidget(pdf_check_);
    options_layout->addWidget(progress_row_, 1);
    options->setMinimumHeight(progress_row_->sizeHint().height());
    progress_row_->hide();
    column->addWidget(options);

    auto* log_group = new QGroupBox("生成日志");
    auto* log_layout = new QVBoxLayout(log_group);
    log_text_ = new QTextEdit;
    log_text_->setObjectName("log_text");
    log_text_->setReadOnly(true);
    keep_rows_visible(log_text_, 3);
    log_layout->addWidget(log_text_);
    column->addWidget(log_group);
}

void GenerateTab::update_ui() {
    fill_project_list(project_list_, document_generator_.projects);
    template_combo_->clear();
    for (const auto& entry : document_generator_.templates) {
        template_combo_->addItem(path_to_qt(entry.first));
        template_combo_->setItemData(template_combo_->count() - 1, path_to_qt(entry.first), Qt::ToolTipRole);
    }
    update_pdf_check();
}

void GenerateTab::update_pdf_check() {
    const bool found = generation::find_libreoffice().has_value();
    pdf_check_->setEnabled(found && !running_);
    pdf_check_->setToolTip(found ? QString() : "未找到 LibreOffice，无法导出 PDF");
    if (!found)
        pdf_check_->setChecked(false);
}

void GenerateTab::set_running(bool running) {
    running_ = running;
    generate_single_button_->setEnabled(!running);
    batch_generate_button_->setEnabled(!running);
    check_template_button_->setEnabled(!running);
    update_pdf_check();
}

void GenerateTab::export_pdf_copies(const std::vector<std::string>& documents) {
    log(QString("开始导出 PDF，共 %1 个文档...").arg(documents.size()));
    generation::PdfExportOptions options;
    options.time_limit = pdf_time_limit_;
    options.while_waiting = [] { QApplication::processEvents(); };
    const std::vector<fs::path> paths(documents.begin(), documents.end());
    int ok_count = 0;
    int fail_count = 0;
    for (const generation::PdfResult& result : generation::export_pdfs(paths, options)) {
        if (result.ok) {
            ++ok_count;
            log("✓ PDF: " + path_to_qt(result.pdf.string()));
        } else {
            ++fail_count;
            log("✗ PDF 导出失败: " + path_to_qt(result.docx.string()) + ": " + to_qt(result.reason));
        }
    }
    log(QString("PDF 导出完成！成功: %1, 失败: %2").arg(ok_count).arg(fail_count));
}

void GenerateTab::log(const QString& message) {
    // Inserted as plain text: names and messages must show as written, never as markup.
    QTextCursor cursor(log_text_->document());
    cursor.movePosition(QTextCursor::End);
    if (!log_text_->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(message);
    QScrollBar* bar = log_text_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void GenerateTab::open_folder(const std::string& folder) {
    if (auto error = open_folder_(folder))
        log("打开文件夹失败: " + to_qt(*error));
}

bool GenerateTab::log_outcome_warnings(const generation::GenerationOutcome& outcome) {
    for (const std::string& line : generation::outcome_warnings(outcome))
        log(to_qt(line));
    return outcome.result.first && !outcome.names_left.empty();
}

// The closing box's extra line, when some documents still hold variable names.
static QString names_left_line(int documents) {
    return documents > 0 ? to_qt(generation::documents_with_names_left_line(documents)) + "\n" : QString();
}

bool GenerateTab::projects_and_template_chosen(const QList<QListWidgetItem*>& selected) {
    if (selected.isEmpty()) {
        dialogs_.warning(this, "警告", "请选择至少一个项目");
        return false;
    }
    if (template_combo_->currentIndex() < 0) {
        dialogs_.warning(this, "警告", "请选择一个模板");
        return false;
    }
    return true;
}

void GenerateTab::check_template() {
    const QList<QListWidgetItem*> selected = project_list_->selectedItems();
    if (!projects_and_template_chosen(selected))
        return;
    const QListWidgetItem* item = selected.first();
    const QString template_name = template_combo_->currentText();
    const app::TemplateCheck check =
        document_generator_.check_template(to_std(item->data(Qt::UserRole).toString()), path_to_std(template_name));
    if (!check.result.first) {
        dialogs_.warning(this, "错误", to_qt(check.result.second));
        return;
    }
    log(template_check_log_line(item->text(), template_name, check.report));
    TemplateCheckDialog dialog(template_name, item->text(), check.report, this);
    dialogs_.show_dialog(dialog);
    if (dialog.tidy_requested() && tidy_template_with_dialogs(this, dialogs_, document_generator_, template_name))
        emit templates_changed();
}

void GenerateTab::generate_single() {
    if (running_)
        return;
    const QList<QListWidgetItem*> selected = project_list_->selectedItems();
    if (!projects_and_template_chosen(selected))
        return;
    const QString template_name = template_combo_->currentText();
    const bool want_pdf = pdf_check_->isEnabled() && pdf_check_->isChecked();
    std::vector<std::string> made;
    int success_count = 0;
    int fail_count = 0;
    int names_left_count = 0;
    std::optional<std::string> first_path;
    for (const QListWidgetItem* item : selected) {
        const QString project_id = item->data(Qt::UserRole).toString();
        const QString project_name = item->text();
        log("开始生成文档: 项目='" + project_name + "', 模板='" + template_name + "'");
        const generation::GenerationOutcome outcome = generate_(to_std(project_id), path_to_std(template_name));
        const Result& result = outcome.result;
        if (result.first) {
            ++success_count;
            if (!first_path)
                first_path = result.second;
            made.push_back(result.second);
            log("✓ 文档生成成功: " + path_to_qt(result.second));
            names_left_count += log_outcome_warnings(outcome);
        } else {
            ++fail_count;
            log("✗ 文档生成失败: " + to_qt(result.second));
        }
    }
    if (success_count == 0) {
        log("所有文档生成失败！");
        dialogs_.warning(this, "错误", "所有文档生成失败，请检查日志");
        return;
    }
    log(QString("文档生成完成！成功: %1, 失败: %2").arg(success_count).arg(fail_count));
    if (want_pdf) {
        set_running(true);
        const auto done = qScopeGuard([this] { set_running(false); });
        export_pdf_copies(made);
    }
    const QString question = QString("文档生成完成！\n成功: %1, 失败: %2\n").arg(success_count).arg(fail_count) +
                             names_left_line(names_left_count) + "是否打开第一个成功的保存目录？";
    if (dialogs_.question(this, "成功", question, QMessageBox::Yes))
        open_folder(fs::path(*first_path).parent_path().string());
}

void GenerateTab::batch_generate() {
    if (running_)
        return;
    if (project_list_->count() == 0) {
        dialogs_.warning(this, "警告", "请先添加项目");
        return;
    }
    if (template_combo_->count() == 0) {
        dialogs_.warning(this, "警告", "请先添加模板");
        return;
    }
    struct Project {
        QString id;
        QString name;
    };
    std::vector<Project> projects;
    const QList<QListWidgetItem*> selected = project_list_->selectedItems();
    if (!selected.isEmpty()) {
        for (const QListWidgetItem* item : selected)
            projects.push_back({item->data(Qt::UserRole).toString(), item->text()});
    } else {
        if (!dialogs_.question(this, "提示", "未选择任何项目，是否为所有项目生成文档？", QMessageBox::No))
            return;
        for (int row = 0; row < project_list_->count(); ++row) {
            const QListWidgetItem* item = project_list_->item(row);
            projects.push_back({item->data(Qt::UserRole).toString(), item->text()});
        }
    }
    QStringList templates;
    for (int index = 0; index < template_combo_->count(); ++index)
        templates << template_combo_->itemText(index);
    const int project_count = static_cast<int>(projects.size());
    const int total_templates = templates.size();
    const int total_docs = project_count * total_templates;

    QStringList first_names;
    for (int i = 0; i < project_count && i < 3; ++i)
        first_names << projects[i].name;
    QString project_names = first_names.join("、");
    if (project_count > 3)
        project_names += QString("等共%1个项目").arg(project_count);
    const QString confirmation = QString("将为 %1 生成所有模板的文档，共 %2 个项目 × %3 个模板 = %4 个文档\n是否继续？")
                                     // One pass over all four values, so a "%2" inside a project name stays as written.
                                     .arg(project_names, QString::number(project_count),
                                          QString::number(total_templates), QString::number(total_docs));
    if (!dialogs_.question(this, "确认批量生成", confirmation, QMessageBox::No))
        return;

    const bool want_pdf = pdf_check_->isEnabled() && pdf_check_->isChecked();
    std::vector<std::string> made;
    set_running(true);
    const auto done = qScopeGuard([this] {
        progress_row_->hide();
        set_running(false);
    });
    cancel_requested_ = false;
    batch_progress_->setRange(0, total_docs);
    batch_progress_->setValue(0);
    progress_row_->show();

    int success_count = 0;
    int fail_count = 0;
    int names_left_count = 0;
    int current = 0;
    bool cancelled = false;
    log(QString("开始批量生成文档，共 %1 个文档...").arg(total_docs));
    for (const Project& project : projects) {
        if (cancelled)
            break;
        for (const QString& template_name : templates) {
            ++current;
            const generation::BatchStep step = generation::batch_step(current, total_docs);
            if (step.progress_line)
                log("[" + to_qt(generation::batch_percent(current, total_docs)) + "%] 生成中: 项目='" + project.name +
                    "', 模板='" + template_name + "'");
            const generation::GenerationOutcome outcome = generate_(to_std(project.id), path_to_std(template_name));
            const Result& result = outcome.result;
            if (result.first) {
                ++success_count;
                made.push_back(result.second);
                if (step.success_line)
                    log(QString("✓ 进度: %1/%2").arg(success_count).arg(total_docs));
                names_left_count += log_outcome_warnings(outcome);
            } else {
                ++fail_count;
                log("✗ 失败: 项目='" + project.name + "', 模板='" + template_name + "' - " + to_qt(result.second));
            }
            batch_progress_->setValue(current);
            if (step.event_pass)
                QApplication::processEvents();
            // A cancel clicked during that event pass stops the batch before its next document.
            if (cancel_requested_ && current < total_docs) {
                log(QString("批量生成已取消: 已处理 %1/%2").arg(current).arg(total_docs));
                cancelled = true;
                break;
            }
        }
    }
    progress_row_->hide();
    log(QString("批量生成完成！成功: %1, 失败: %2").arg(success_count).arg(fail_count));
    if (want_pdf && !made.empty())
        export_pdf_copies(made);
    set_running(false);
    if (success_count == 0)
        return;
    const QString question = QString("批量生成完成！\n成功: %1, 失败: %2\n").arg(success_count).arg(fail_count) +
                             names_left_line(names_left_count) + "是否打开保存目录？";
    if (dialogs_.question(this, "完成", question, QMessageBox::Yes))
        open_folder(document_generator_.save_path());
}
