/*
 * Shows the core's templates as a list and turns button clicks and file drops into adding,
 * deleting and tidying template files. Choosing and dropping files meet in add_template_files(),
 * which ends in one result box. The removals delete files through template_library, behind the
 * core's back, so rescan() must reload the core's templates before update_ui() rebuilds the rows
 * from them. A row's text is the name handed back to the core or the library. Clicks and drops run
 * inside run_guarded, and the boxes go through the dialog seam.
 */
#include "gui/template_tab.h"

#include "gui/file_drop_list.h"
#include "gui/guarded.h"
#include "gui/qt_text.h"
#include "gui/visible_rows.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

namespace fs = std::filesystem;

TemplateTab::TemplateTab(app::DocumentGenerator& document_generator, DialogSeam& dialogs, QWidget* parent)
    : QWidget(parent), document_generator_(document_generator), dialogs_(dialogs) {
    // The order matters: update_ui() fills the list widget that init_ui() creates.
    init_ui();
    update_ui();
}

void TemplateTab::init_ui() {
    auto* column = new QVBoxLayout(this);
    auto* group = new QGroupBox("已添加的模板");
    auto* group_layout = new QVBoxLayout(group);
    auto* drop_list = new FileDropList;
    // Queued: the boxes of adding must not run inside the drop, which the file manager waits on.
    connect(
        drop_list, &FileDropList::urls_dropped, this,
        [this](const QList<QUrl>& urls) { run_guarded(this, dialogs_, [this, urls] { add_dropped_files(urls); }); },
        Qt::QueuedConnection);
    // The rest of the class needs only a plain list; the FileDropList type matters just for the
    // signal connected above.
    template_list_ = drop_list;
    template_list_->setObjectName("template_list");
    template_list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    keep_rows_visible(template_list_, 3);
    group_layout->addWidget(template_list_);
    column->addWidget(group);

    auto* row = new QHBoxLayout;
    add_button_ = new QPushButton("添加模板...");
    add_button_->setObjectName("add_button");
    remove_button_ = new QPushButton("删除模板");
    remove_button_->setObjectName("remove_button");
    batch_remove_button_ = new QPushButton("批量删除模板");
    batch_remove_button_->setObjectName("batch_remove_button");
    connect(add_button_, &QPushButton::clicked, this,
            [this] { run_guarded(this, dialogs_, [this] { add_template(); }); });
    connect(remove_button_, &QPushButton::clicked, this,
            [this] { run_guarded(this, dialogs_, [this] { remove_template(); }); });
    connect(batch_remove_button_, &QPushButton::clicked, this,
            [this] { run_guarded(this, dialogs_, [this] { batch_remove_templates(); }); });
    tidy_button_ = new QPushButton("整理模板...");
    tidy_button_->setObjectName("tidy_button");
    tidy_button_->setToolTip("合并被 Word 拆分的变量名，另存为新模板");
    connect(tidy_button_, &QPushButton::clicked, this,
            [this] { run_guarded(this, dialogs_, [this] { tidy_current_template(); }); });
    row->addWidget(add_button_);
    row->addWidget(remove_button_);
    row->addWidget(batch_remove_button_);
    row->addWidget(tidy_button_);
    row->addStretch();
    column->addLayout(row);
}

void TemplateTab::update_ui() {
    // clear() deletes the items, and the current row and selection go with them. A caller that
    // needs an item's text after this must have copied it before.
    template_list_->clear();
    for (const auto& entry : document_generator_.templates) {
        auto* item = new QListWidgetItem(path_to_qt(entry.first));
        item->setToolTip(item->text());
        template_list_->addItem(item);
    }
}

// Replaces the core's templates with what load_templates() finds now. The rows on screen stay as
// they were until update_ui() runs.
void TemplateTab::rescan() {
    document_generator_.templates = document_generator_.load_templates();
}

void TemplateTab::add_template() {
    const QStringList paths = dialogs_.open_file_names(this, "选择Word模板文件", QString(), "Word文档 (*.docx)");
    if (paths.isEmpty())
        return;
    add_template_files(paths);
}

void TemplateTab::add_dropped_files(const QList<QUrl>& urls) {
    QStringList documents;
    QStringList refused;
    // Sorts the drop into two lists: report.DOCX goes to documents, while notes.txt and a folder
    // named old.docx are refused.
    for (const QUrl& url : urls) {
        // A dragged web link has no local path, so it is named by its URL.
        if (!url.isLocalFile()) {
            refused << url.toDisplayString();
            continue;
        }
        const QString path = url.toLocalFile();
        // fileName() is empty for a path that ends in a slash; the refusal then shows the whole
        // path.
        const QFileInfo info(path);
        // The case of the ending is left to the template library, which reports it like a chosen file.
        if (!info.isDir() && path.endsWith(".docx", Qt::CaseInsensitive))
            documents << path;
        else
            refused << (info.fileName().isEmpty() ? path : info.fileName());
    }
    // The refusals are shown first and do not stop the rest: a drop of a.docx and b.txt names
    // b.txt, then adds a.docx.
    if (!refused.isEmpty())
        dialogs_.warning(this, "错误", "只能添加 .docx 文件:\n" + refused.join("\n"));
    if (!documents.isEmpty())
        add_template_files(documents);
}

// Both callers in this class pass at least one path; with an empty list the all-failed box would
// appear without names.
void TemplateTab::add_template_files(const QStringList& paths) {
    int success_count = 0;
    QStringList failures;
    for (const QString& path : paths) {
        // A file that is turned down is noted with its message and the loop goes on to the next
        // one.
        const Result result = document_generator_.add_word_template(path_to_std(path), false);
        if (result.first)
            ++success_count;
        else
            failures << QFileInfo(path).fileName() + ": " + to_qt(result.second);
    }
    // No rescan() here: the rows are rebuilt from the core's templates as add_word_template() left
    // them.
    update_ui();
    // One success is enough for the result box: of 3 files with 1 failing, it reports 2 added and
    // lists the failure below. The warning is for no success at all.
    if (success_count > 0) {
        QString text = QString("成功添加 %1 个模板").arg(success_count);
        if (!failures.isEmpty())
            text += "\n\n添加失败的文件:\n" + failures.join("\n");
        dialogs_.information(this, "添加结果", text);
    } else {
        dialogs_.warning(this, "添加失败", "所有模板添加失败:\n" + failures.join("\n"));
    }
}

void TemplateTab::remove_template() {
    // Works on the current item, whatever else is selected; the whole selection is the business of
    // batch_remove_templates().
    QListWidgetItem* item = template_list_->currentItem();
    if (!item) {
        dialogs_.warning(this, "警告", "请先选择要删除的模板");
        return;
    }
    // The name is copied out because update_ui() deletes the item it came from.
    const QString name = item->text();
    if (!dialogs_.question(this, "确认删除", "确定要删除模板 '" + name + "' 吗？", QMessageBox::No))
        return;
    const template_library::TemplateRemoval removal =
        template_library::remove_template_file(document_generator_.template_dir(), path_to_std(name));
    if (!removal.removed()) {
        dialogs_.warning(this, "错误", "删除模板失败: " + to_qt(removal.message()));
        return;
    }
    rescan();
    update_ui();
    dialogs_.information(this, "成功", "模板删除成功");
}

void TemplateTab::batch_remove_templates() {
    const QList<QListWidgetItem*> selected = template_list_->selectedItems();
    if (selected.isEmpty()) {
        dialogs_.warning(this, "警告", "请先选择要删除的模板");
        return;
    }
    // Names are collected up front, so the question, the loop and the report share one list that
    // outlives the items.
    QStringList names;
    for (const QListWidgetItem* item : selected)
        names << item->text();
    // arg() fills in the count before the names are appended, so a "%1" inside a name stays as it
    // is. With 7 names the box lists the first 5 and then "..."; with exactly 5 there are no dots.
    QString question = QString("确定要删除选中的 %1 个模板吗？\n\n").arg(names.size()) + names.mid(0, 5).join("\n");
    if (names.size() > 5)
        question += "\n...";
    if (!dialogs_.question(this, "确认批量删除", question, QMessageBox::No))
        return;
    try {
        const fs::path folder = fileutil::path_from_utf8(document_generator_.template_dir());
        int success_count = 0;
        QStringList failures;
        // A removal that returns a failure is noted and the loop continues, so one stubborn file
        // does not keep the others.
        for (const QString& name : names) {
            const template_library::TemplateRemoval removal =
                template_library::remove_template_file(folder, path_to_std(name));
            if (removal.removed())
                ++success_count;
            else
                failures << name + ": " + to_qt(removal.reason());
        }
        // Done once after the loop, even if no removal succeeded, so the rows match the folder
        // again.
        rescan();
        update_ui();
        QString text = QString("成功删除 %1 个模板").arg(success_count);
        if (!failures.isEmpty())
            text += "\n\n删除失败的模板:\n" + failures.join("\n");
        dialogs_.information(this, "批量删除结果", text);
    } catch (const std::exception& e) {
        dialogs_.warning(this, "错误", "批量删除过程中出错: " + QString::fromUtf8(e.what()));
    }
}

void TemplateTab::tidy_current_template() {
    QListWidgetItem* item = template_list_->currentItem();
    if (!item) {
        dialogs_.warning(this, "警告", "请先选择要整理的模板");
        return;
    }
    // The function reloads the core's templates itself before returning true, so only the rows are
    // left to rebuild.
    if (tidy_template_with_dialogs(this, dialogs_, document_generator_, item->text()))
        update_ui();
}

// Takes its parent, dialogs and core as arguments instead of using a tab's members, so it leaves
// rebuilding any list to the caller.
bool tidy_template_with_dialogs(QWidget* parent, DialogSeam& dialogs, app::DocumentGenerator& document_generator,
                                const QString& name) {
    const app::TemplateTidy tidy = document_generator.tidy_template(path_to_std(name));
    if (!tidy.result.first) {
        dialogs.warning(parent, "整理模板", to_qt(tidy.result.second));
        return false;
    }
    QString text = to_qt(tidy.result.second);
    // Names that could not be joined do not make the tidying fail; they are listed under the
    // success text.
    const std::vector<std::string> left = app::tidy_refusal_lines(tidy.report);
    if (!left.empty()) {
        text += "\n\n未合并的变量名:";
        for (const std::string& line : left)
            text += "\n" + to_qt(line);
    }
    dialogs.information(parent, "整理模板", text);
    // Tidying can succeed without writing a new template. The box has then told the outcome, and
    // the core's templates need no reload.
    if (tidy.new_template.empty())
        return false;
    document_generator.templates = document_generator.load_templates();
    return true;
}
