/*
 * Builds the tab in which projects and a template are chosen, and generates their documents one
 * template at a time or as a batch over every template. Both ways collect a list of jobs and give
 * it to run_jobs, which drives app::run_documents and turns its callbacks into log lines and
 * progress; the returned tally then decides the closing box. The work runs on the GUI thread, and
 * events are processed from inside the callbacks. Clicks can therefore arrive in the middle of a
 * run, which is why running_ and cancel_requested_ exist.
 */
#include "gui/generate_tab.h"

#include "app/document_run.h"
#include "common/file_util.h"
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
    const fs::path given = fileutil::path_from_utf8(folder);
    const fs::path absolute = fs::absolute(given, ec);
    // A file URL needs a full path. When the path cannot be made absolute, it is used as given and
    // openUrl decides the outcome.
    const QUrl url = QUrl::fromLocalFile(path_to_qt(fileutil::utf8_of(ec ? given : absolute)));
    if (QDesktopServices::openUrl(url))
        return std::nullopt;
    return "无法在文件浏览器中打开 " + folder;
}

GenerateTab::GenerateTab(app::DocumentGenerator& document_generator, DialogSeam& dialogs, QWidget* parent)
    : QWidget(parent), document_generator_(document_generator), dialogs_(dialogs),
      open_folder_(open_folder_in_browser) {
    // The widgets must exist before update_ui fills them.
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
    generate_single_button_ = new QPushButton("生成单个文档(&G)");
    generate_single_button_->setObjectName("generate_single_button");
    batch_generate_button_ = new QPushButton("批量生成文档(&B)");
    batch_generate_button_->setObjectName("batch_generate_button");
    connect(generate_single_button_, &QPushButton::clicked, this,
            [this] { run_guarded(this, dialogs_, [this] { generate_single(); }); });
    connect(batch_generate_button_, &QPushButton::clicked, this,
            [this] { run_guarded(this, dialogs_, [this] { batch_generate(); }); });
    check_template_button_ = new QPushButton("检查模板(&K)");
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
    // The click only sets a flag. It is delivered while a run processes events, and the run reads
    // the flag between its steps, so a document already being written is not interrupted here.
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
    // Clearing drops the current choice; the first entry added to the empty box then becomes
    // current. With no templates the index stays at -1, which projects_and_template_chosen tests
    // for.
    template_combo_->clear();
    for (const auto& entry : document_generator_.templates) {
        template_combo_->addItem(path_to_qt(entry.first));
        template_combo_->setItemData(template_combo_->count() - 1, path_to_qt(entry.first), Qt::ToolTipRole);
    }
    update_pdf_check();
}

void GenerateTab::update_pdf_check() {
    const bool found = generation::find_libreoffice().has_value();
    // A run only disables the box and leaves its tick alone, so the choice is still there
    // afterwards. A missing LibreOffice also clears the tick, because nothing could be exported.
    pdf_check_->setEnabled(found && !running_);
    pdf_check_->setToolTip(found ? QString() : "未找到 LibreOffice，无法导出 PDF");
    if (!found)
        pdf_check_->setChecked(false);
}

void GenerateTab::set_running(bool running) {
    // The flag must be set before update_pdf_check is called, which reads it to decide whether the
    // box is enabled.
    running_ = running;
    generate_single_button_->setEnabled(!running);
    batch_generate_button_->setEnabled(!running);
    check_template_button_->setEnabled(!running);
    update_pdf_check();
}

void GenerateTab::log(const QString& message) {
    // Inserted as plain text: names and messages must show as written, never as markup.
    QTextCursor cursor(log_text_->document());
    cursor.movePosition(QTextCursor::End);
    // The line break goes in front of each message except the first, so the log has neither an
    // empty first line nor an empty last one. The separate cursor leaves the user's own selection
    // in the log alone.
    if (!log_text_->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(message);
    QScrollBar* bar = log_text_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void GenerateTab::open_folder(const std::string& folder) {
    // A failure goes to the log only and opens no further box, since the documents themselves are
    // already made.
    if (auto error = open_folder_(folder))
        log("打开文件夹失败: " + to_qt(*error));
}

// The closing box's extra lines, for documents that still hold variable names or other findings.
static QString closing_lines(const app::RunTally& tally) {
    // Each line ends in a line break, so the caller can append its question directly. When both
    // counts are zero the result is empty and the box shows no gap.
    QString lines;
    if (tally.with_names_left > 0)
        lines += to_qt(generation::documents_with_names_left_line(tally.with_names_left)) + "\n";
    if (tally.with_findings > 0)
        lines += to_qt(generation::documents_with_findings_line(tally.with_findings)) + "\n";
    return lines;
}

bool GenerateTab::projects_and_template_chosen(const QList<QListWidgetItem*>& selected) {
    // At most one warning is shown per call, with the project asked for first. The batch does not
    // use this check, because it can run without a selection and takes every template.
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
    // Only the first entry of the selection is checked, even when several projects are selected.
    // Its UserRole data holds the project's id, while its text is the name shown to the user.
    const QListWidgetItem* item = selected.first();
    const QString template_name = template_combo_->currentText();
    const app::TemplateCheck check =
        document_generator_.check_template(to_std(item->data(Qt::UserRole).toString()), path_to_std(template_name));
    // A false first value means the check itself did not work, and the second value then holds the
    // reason. The report is used only past this point.
    if (!check.result.first) {
        dialogs_.warning(this, "错误", to_qt(check.result.second));
        return;
    }
    log(template_check_log_line(item->text(), template_name, check.report));
    TemplateCheckDialog dialog(template_name, item->text(), check.report, this);
    dialogs_.show_dialog(dialog);
    // The request is read after show_dialog has returned, so the tidying starts once the report is
    // closed. The signal is sent only when the tidying returns true.
    if (dialog.tidy_requested() && tidy_template_with_dialogs(this, dialogs_, document_generator_, template_name))
        emit templates_changed();
}

// Runs the jobs and returns the tally of what was done. Several callbacks capture locals of this
// method by reference, so they must not be kept or called after it returns. `batch` changes the
// logging and the progress bar, not the jobs.
app::RunTally GenerateTab::run_jobs(const std::vector<app::RunJob>& jobs, bool batch, bool want_pdf) {
    set_running(true);
    // A cancel left over from an earlier run would otherwise stop this one at once.
    cancel_requested_ = false;
    // The guard also runs when an exception leaves this method, so the buttons cannot stay
    // disabled and the progress row cannot stay visible.
    const auto done = qScopeGuard([this] {
        progress_row_->hide();
        set_running(false);
    });
    if (batch) {
        // The format is set again because the PDF phase of an earlier run may have replaced it.
        batch_progress_->setFormat("%v/%m");
        batch_progress_->setRange(0, static_cast<int>(jobs.size()));
        batch_progress_->setValue(0);
        progress_row_->show();
        log(QString("开始批量生成文档，共 %1 个文档...").arg(jobs.size()));
    }

    app::RunOptions options;
    options.pdf = want_pdf;
    options.pdf_options.time_limit = pdf_time_limit_;
    options.pdf_options.processes = pdf_processes_;
    app::RunCallbacks callbacks;
    // The callback is installed only when generate_ holds a function; otherwise callbacks.generate
    // keeps its default value.
    if (generate_)
        callbacks.generate = [this](const app::RunJob& job, int) {
            return generate_(job.project_id, job.template_name);
        };
    int successes = 0;
    // before_document fills this and after_document reads it for the same document. It is never
    // read in a single run, where it keeps its zero values.
    generation::BatchStep step{};
    callbacks.before_document = [&](const app::RunJob& job, int number, int total) {
        if (!batch) {
            log("开始生成文档: 项目='" + to_qt(job.project_name) + "', 模板='" + path_to_qt(job.template_name) + "'");
            return;
        }
        // The step decides for this document whether a start line is logged, whether a success
        // line follows and whether events are processed afterwards, so a large batch need not do
        // all three for each document.
        step = generation::batch_step(number, total);
        if (step.progress_line)
            log("[" + to_qt(generation::batch_percent(number, total)) + "%] 生成中: 项目='" +
                to_qt(job.project_name) + "', 模板='" + path_to_qt(job.template_name) + "'");
    };
    callbacks.after_document = [&](const app::RunJob& job, int number, const generation::GenerationOutcome& outcome,
                                   const std::vector<std::string>& warnings) {
        const Result& result = outcome.result;
        // The second value is the document's path on success and the reason on failure, which is
        // why the two branches convert it differently.
        if (result.first) {
            // This counts successes, not documents handled: after seven documents of ten with one
            // failure, the progress line reads 6/10, while the bar stands at 7.
            ++successes;
            if (!batch)
                log("✓ 文档生成成功: " + path_to_qt(result.second));
            else if (step.success_line)
                log(QString("✓ 进度: %1/%2").arg(successes).arg(jobs.size()));
            for (const std::string& line : warnings)
                log(to_qt(line));
        } else if (batch) {
            // A failure in a batch is logged whatever the step says, so no failed document goes
            // unnamed.
            log("✗ 失败: 项目='" + to_qt(job.project_name) + "', 模板='" + path_to_qt(job.template_name) + "' - " +
                to_qt(result.second));
        } else {
            log("✗ 文档生成失败: " + to_qt(result.second));
        }
        // The rest moves the bar and lets clicks through. A single run has not shown the bar at
        // this point.
        if (!batch)
            return;
        batch_progress_->setValue(number);
        // This pass repaints the window and delivers a click on Cancel. A cancel after the last
        // document is logged only when PDFs are wanted, because otherwise nothing is left to stop:
        // after 5 of 5 without PDFs there is no line, after 3 of 5 there is.
        if (step.event_pass)
            QApplication::processEvents();
        // A cancel clicked during that event pass stops the batch before its next document.
        if (cancel_requested_ && (number < static_cast<int>(jobs.size()) || want_pdf))
            log(QString("批量生成已取消: 已处理 %1/%2").arg(number).arg(jobs.size()));
    };
    // The same flag serves for the documents and for the PDF export that follows.
    callbacks.cancelled = [this] { return cancel_requested_; };
    callbacks.documents_done = [&](const app::RunTally& tally) {
        if (batch) {
            // A cancelled batch gets its own line instead of the completion line, so the log does
            // not claim that the batch was finished.
            log(tally.cancelled ? to_qt(app::cancelled_line("批量生成", tally))
                                : QString("批量生成完成！成功: %1, 失败: %2").arg(tally.succeeded).arg(tally.failed));
        } else if (tally.succeeded == 0) {
            log("所有文档生成失败！");
        } else {
            log(QString("文档生成完成！成功: %1, 失败: %2").arg(tally.succeeded).arg(tally.failed));
        }
    };
    callbacks.pdf_started = [&](std::size_t total) {
        log(QString("开始导出 PDF，共 %1 个文档...").arg(total));
        // The bar is used again for the second phase with a new label and range. In a single run
        // this is the first time the row appears, and the Cancel button comes with it. The event
        // pass paints the change before the export goes on.
        batch_progress_->setFormat("正在导出 PDF: %v/%m");
        batch_progress_->setRange(0, static_cast<int>(total));
        batch_progress_->setValue(0);
        progress_row_->show();
        QApplication::processEvents();
    };
    // The total is left unused because pdf_started has already set the range from it.
    callbacks.pdf_progress = [&](std::size_t done_count, std::size_t) {
        batch_progress_->setValue(static_cast<int>(done_count));
    };
    callbacks.pdf_result = [&](const generation::PdfResult& result) {
        // Files dropped by a cancel are not logged as failures; the summary line after the run
        // reports the cancel instead.
        if (result.ok)
            log("✓ PDF: " + path_to_qt(result.pdf.string()));
        else if (!result.cancelled)
            log("✗ PDF 导出失败: " + path_to_qt(result.docx.string()) + ": " + to_qt(result.reason));
    };
    // Keeps the window painted and Cancel usable during waits. The buttons that start a run are
    // disabled by then, so these events cannot start a second one through them.
    callbacks.while_waiting = [] { QApplication::processEvents(); };

    const app::RunTally tally = app::run_documents(document_generator_, jobs, options, callbacks);
    // Without a PDF phase there is nothing to sum up, so a run that made only documents ends with
    // the line from documents_done.
    if (tally.pdf_started)
        log(tally.pdf_cancelled ? to_qt(app::pdf_cancelled_line(tally))
                                : QString("PDF 导出完成！成功: %1, 失败: %2").arg(tally.pdf_done).arg(tally.pdf_failed));
    return tally;
}

void GenerateTab::generate_single() {
    // Events are processed during a run, so this method could be entered again before the first
    // call has ended. A nested run would reset the cancel flag and the progress bar of the outer
    // one.
    if (running_)
        return;
    const QList<QListWidgetItem*> selected = project_list_->selectedItems();
    if (!projects_and_template_chosen(selected))
        return;
    const QString template_name = template_combo_->currentText();
    // This must be read before run_jobs, which disables the box: asked later, isEnabled would be
    // false and the PDFs would be skipped.
    const bool want_pdf = pdf_check_->isEnabled() && pdf_check_->isChecked();
    std::vector<app::RunJob> jobs;
    // The jobs hold copies of the texts, so they do not depend on the list items while events are
    // processed.
    for (const QListWidgetItem* item : selected)
        jobs.push_back({to_std(item->data(Qt::UserRole).toString()), to_std(item->text()), path_to_std(template_name)});
    const app::RunTally tally = run_jobs(jobs, false, want_pdf);
    // Leaving here also protects the call to made.front() below, which needs at least one finished
    // document.
    if (tally.succeeded == 0) {
        dialogs_.warning(this, "错误", "所有文档生成失败，请检查日志");
        return;
    }
    const QString head = tally.cancelled
                             ? to_qt(app::cancelled_line("文档生成", tally)) + "\n"
                             : QString("文档生成完成！\n成功: %1, 失败: %2\n").arg(tally.succeeded).arg(tally.failed);
    const QString question = head + closing_lines(tally) + "是否打开第一个成功的保存目录？";
    // The folder opened is the one holding the first finished document. Documents of other
    // projects may lie elsewhere, and the question's wording says so.
    if (dialogs_.question(this, tally.cancelled ? "已取消" : "成功", question, QMessageBox::Yes))
        open_folder(fileutil::utf8_of(fileutil::path_from_utf8(tally.made.front()).parent_path()));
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
    // Id and name are copied out of the list items, so nothing below depends on the items staying
    // in the list.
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
        // An empty selection means all projects, but only after the user agrees. No is the default
        // button, so pressing Enter alone starts nothing.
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
    // Each project is combined with each template: 4 projects and 3 templates make 12 documents.
    const int total_docs = project_count * total_templates;

    QStringList first_names;
    // At most three names are listed. With four projects A to D the text is "A、B、C等共4个项目"; with
    // exactly three, only the names appear.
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
    std::vector<app::RunJob> jobs;
    // All templates of one project come before the next project, so a batch cancelled early leaves
    // the first projects complete instead of every project partly done.
    for (const Project& project : projects)
        for (const QString& template_name : templates)
            jobs.push_back({to_std(project.id), to_std(project.name), path_to_std(template_name)});
    const app::RunTally tally = run_jobs(jobs, true, want_pdf);
    // No closing box appears when nothing was made; the log already holds the failures and the
    // summary.
    if (tally.succeeded == 0)
        return;
    const QString head = tally.cancelled
                             ? to_qt(app::cancelled_line("批量生成", tally)) + "\n"
                             : QString("批量生成完成！\n成功: %1, 失败: %2\n").arg(tally.succeeded).arg(tally.failed);
    const QString question = head + closing_lines(tally) + "是否打开保存目录？";
    // A batch can spread over many projects, so the common save path is opened here, not the
    // folder of one document as in generate_single.
    if (dialogs_.question(this, tally.cancelled ? "已取消" : "完成", question, QMessageBox::Yes))
        open_folder(document_generator_.save_path());
}
