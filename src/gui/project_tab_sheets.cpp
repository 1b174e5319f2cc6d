// The project tab's import and export of project sheets.
#include "gui/import_preview_dialog.h"
#include "gui/project_tab.h"
#include "gui/qt_text.h"
#include "gui/template_choice_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>

#include <unordered_set>

namespace {

// Must be defined before kReadableFilter: namespace-scope objects of one file are built in order
// of definition, and that one copies this text.
const QString kSheetFilter = "Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv);;文本文件 (*.txt *.tsv)";
const QString kReadableFilter = "表格文件 (*.xlsx *.csv *.txt *.tsv);;" + kSheetFilter;

// Compares the lowercased text after the last dot, so "a.XLSX" passes, while "plan.v2" has the
// suffix "v2" and fails.
bool has_sheet_ending(const QString& file) {
    const QString suffix = QFileInfo(file).suffix().toLower();
    return suffix == "xlsx" || suffix == "csv" || suffix == "txt" || suffix == "tsv";
}

} // namespace

// Goes through the project table and keeps the ids found among the selected items, so the result
// follows table order and not click order. An id that is no longer in the table drops out. With
// nothing selected the result is empty, which the two exports treat differently.
std::vector<std::string> ProjectTab::selected_ids() const {
    std::unordered_set<std::string> selected;
    for (const QListWidgetItem* item : project_list_->selectedItems())
        selected.insert(to_std(item->data(Qt::UserRole).toString()));
    std::vector<std::string> ids;
    for (auto it = document_generator_.projects.begin(); it != document_generator_.projects.end(); ++it)
        if (selected.count(it.key()))
            ids.push_back(it.key());
    return ids;
}

// On cancel the result is empty and `replace` keeps the caller's value, so callers test the path
// first.
std::string ProjectTab::choose_sheet_to_write(const QString& caption, const QString& file_name, bool& replace) {
    const QString start =
        QDir::toNativeSeparators(QDir(path_to_qt(document_generator_.save_path())).filePath(file_name));
    QString chosen = dialogs_.save_file_name(this, caption, start, kSheetFilter);
    if (chosen.isEmpty())
        return {};
    // The chooser asked before replacing the name it returned; a name given another ending was not asked about.
    replace = true;
    // "plan.v2" becomes "plan.v2.xlsx", a file the chooser never saw; `replace` turns false so
    // that the export is told no consent was given for that name.
    if (!has_sheet_ending(chosen)) {
        chosen += ".xlsx";
        replace = false;
    }
    return path_to_std(chosen);
}

// Works in two steps: a plan is computed from the sheet, then that same plan is shown and applied,
// so what the user confirms is what is handed to the core. Every return before the apply step is a
// cancel, a failed plan or a plan without changes.
void ProjectTab::import_sheet() {
    const QString file = dialogs_.open_file_name(this, "导入项目表", path_to_qt(document_generator_.save_path()),
                                                 kReadableFilter);
    if (file.isEmpty())
        return;
    const projects::ImportPlan plan = document_generator_.plan_project_import(path_to_std(file));
    if (plan.failure) {
        dialogs_.warning(this, "错误", "导入项目表失败: " + to_qt(*plan.failure));
        return;
    }
    // With nothing to confirm, a plain message replaces the preview. It lists at most 30 lines: 45
    // lines give 30 and a closing line naming the total of 45, while exactly 30 give no closing
    // line.
    if (!plan.has_changes()) {
        constexpr std::size_t kShown = 30;
        QString text = to_qt(projects::import_summary(plan));
        const std::vector<std::string> lines = projects::import_lines(plan);
        for (std::size_t i = 0; i < lines.size() && i < kShown; ++i)
            text += "\n" + to_qt(lines[i]);
        if (lines.size() > kShown)
            text += QString("\n…（共 %1 行）").arg(lines.size());
        dialogs_.information(this, "导入项目表", text);
        return;
    }
    ImportPreviewDialog preview(QFileInfo(file).fileName(), plan, this);
    if (dialogs_.run_modal(preview) != QDialog::Accepted)
        return;
    const projects::SaveOutcome saved = document_generator_.apply_project_import(plan);
    if (!saved) {
        dialogs_.warning(this, "错误", "导入项目表失败，项目未改变: " + to_qt(saved.message));
        return;
    }
    // The list is rebuilt first, then the shown project's fields and variables, and only then are
    // the other tabs told. All this comes before the success message, which waits for the user.
    update_ui();
    reload_shown_project();
    emit projects_imported();
    dialogs_.information(this, "成功",
                         QString("导入完成：新增 %1 个项目，更新 %2 个项目")
                             .arg(plan.new_count())
                             .arg(plan.updated_count()));
}

// An empty id list stands for the whole table in the caption, in the call to the core and in the
// final count. With 12 projects and none selected, the message reports 12; with 3 selected, it
// reports 3.
void ProjectTab::export_sheet() {
    if (document_generator_.projects.empty()) {
        dialogs_.warning(this, "警告", "当前没有项目信息，请先添加项目");
        return;
    }
    const std::vector<std::string> ids = selected_ids();
    bool replace = false;
    const std::string file = choose_sheet_to_write(
        ids.empty() ? "导出项目表（全部项目）" : QString("导出项目表（所选 %1 个项目）").arg(ids.size()),
        "项目表.xlsx", replace);
    if (file.empty())
        return;
    const Result result = document_generator_.export_projects(file, ids, replace);
    if (!result.first) {
        dialogs_.warning(this, "错误", to_qt(result.second));
        return;
    }
    dialogs_.information(this, "成功",
                         QString("已导出 %1 个项目到: ").arg(ids.empty() ? document_generator_.projects.size()
                                                                           : ids.size()) +
                             path_to_qt(result.second));
}

// Unlike the plain export, an empty selection is refused here and does not mean all projects. Both
// checks come before the template dialog, so the user is not asked to choose when there is nothing
// to write.
void ProjectTab::export_fill_in_sheet() {
    const std::vector<std::string> ids = selected_ids();
    if (ids.empty()) {
        dialogs_.warning(this, "警告", "请先选择项目");
        return;
    }
    if (document_generator_.templates.empty()) {
        dialogs_.warning(this, "警告", "模板文件夹中没有模板，请先添加模板");
        return;
    }
    QStringList names;
    for (const auto& entry : document_generator_.templates)
        names << to_qt(entry.first);
    TemplateChoiceDialog choice(names, this);
    // Accepting the dialog with no template ticked ends the command silently, just like
    // cancelling.
    if (dialogs_.run_modal(choice) != QDialog::Accepted || choice.chosen().isEmpty())
        return;
    std::vector<std::string> templates;
    for (const QString& name : choice.chosen())
        templates.push_back(to_std(name));
    bool replace = false;
    const std::string file = choose_sheet_to_write("导出填写表", "填写表.xlsx", replace);
    if (file.empty())
        return;
    const Result result = document_generator_.export_fill_in_sheet(file, ids, templates, replace);
    if (!result.first) {
        dialogs_.warning(this, "错误", to_qt(result.second));
        return;
    }
    dialogs_.information(this, "成功", "已导出填写表: " + path_to_qt(result.second) +
                                           "\n在 Excel 或 WPS 中填写后，用“导入项目表...”导入。");
}
