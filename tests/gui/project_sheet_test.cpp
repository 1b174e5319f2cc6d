// The project tab's import preview, export and fill-in sheet, with scripted choosers and boxes.
#include "gui/generate_tab.h"
#include "gui/import_preview_dialog.h"
#include "gui/main_window.h"
#include "gui/project_tab.h"
#include "gui/template_choice_dialog.h"
#include "gui/variable_editor.h"
#include "docx/docx_fixture.h"
#include "gui_fixture.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest/QTest>

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// The five fixed columns that open every sheet here. Variable columns follow them, so tests append
// those names after a comma, as in kHeader + ",甲方,金额".
const char kHeader[] = "项目编号,项目名称,项目描述,项目经理,创建时间";

} // namespace

// Builds the whole main window instead of the tab alone, because an import must also show up in
// the generation tab's list.
class ProjectSheetTest : public GuiTest {
protected:
    // The table is written before the window is made, so the lists start out filled. A test that
    // writes projects or templates later has to call refresh_all().
    ProjectSheetTest() {
        // p1 has both variables and p2 only “金额”, which makes an export leave a cell empty for p2.
        write_projects({{"p1", "项目一", map_of({{"甲方", "甲"}, {"金额", "1"}})},
                        {"p2", "项目二", map_of({{"金额", "2"}})}});
        window = std::make_unique<MainWindow>(make_generator(), dialogs);
        tab = window->project_tab();
    }
    // Only builds a path in the test's own folder and creates nothing. The name goes through
    // utf8_path because it may hold Chinese characters.
    QString sheet(const char* name) const {
        return QString::fromStdString((dir.path() / testing_support::utf8_path(name)).string());
    }

    std::unique_ptr<MainWindow> window;
    // Points into window, so it must not be used after window is gone.
    ProjectTab* tab = nullptr;
};

TEST_F(ProjectSheetTest, ButtonsUnderTheProjectList) {
    EXPECT_EQ(tab->import_sheet_button()->text(), "导入项目表...");
    EXPECT_EQ(tab->export_sheet_button()->text(), "导出项目表...");
    EXPECT_EQ(tab->fill_in_sheet_button()->text(), "导出填写表...");
    // Extended selection lets Ctrl and Shift clicks pick several projects, which the export of
    // selected projects relies on.
    EXPECT_EQ(tab->project_list()->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(ProjectSheetTest, ExportOfAllOrTheSelectedProjects) {
    // One name for each of the two exports below, taken in order.
    dialogs->file_names = {sheet("all.csv"), sheet("one")};
    QTest::mouseClick(tab->export_sheet_button(), Qt::LeftButton);
    ASSERT_EQ(dialogs->choosers.size(), 1u);
    EXPECT_EQ(dialogs->choosers[0].caption, "导出项目表（全部项目）");
    EXPECT_EQ(dialogs->choosers[0].filter, "Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv);;文本文件 (*.txt *.tsv)");
    // The chooser opens in the save folder with a workbook name already filled in.
    EXPECT_EQ(dialogs->choosers[0].start_dir,
              QString::fromStdString((save_dir / testing_support::utf8_path("项目表.xlsx")).string()));
    // The CSV starts with a UTF-8 byte order mark and ends its lines with CRLF. Variable columns
    // are the union over the projects, so p2, which has no “甲方”, gets an empty cell:
    // "03:04:05,,2".
    EXPECT_EQ(testing_support::read_text(dir.path() / "all.csv"),
              std::string("\xEF\xBB\xBF") + kHeader + ",甲方,金额\r\np1,项目一,描述 项目一,经理,2024-01-02 03:04:05,甲,1\r\n" +
                  "p2,项目二,描述 项目二,经理,2024-01-02 03:04:05,,2\r\n");
    EXPECT_EQ(dialogs->shown.back(),
              information_box("成功", "已导出 2 个项目到: " + sheet("all.csv")));

    // One selected project; a name without a sheet ending becomes an Excel workbook.
    tab->project_list()->item(1)->setSelected(true);
    dialogs->shown.clear();
    tab->export_sheet();
    EXPECT_EQ(dialogs->choosers[1].caption, "导出项目表（所选 1 个项目）");
    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({information_box("成功", "已导出 1 个项目到: " + sheet("one.xlsx"))}));
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "one.xlsx"));
    // The ending is added before writing, so no file may appear under the bare name.
    EXPECT_FALSE(fs::exists(dir.path() / "one"));
}

TEST_F(ProjectSheetTest, ImportPreviewNoKeepsTheTableYesImportsAndRefreshesTheTabs) {
    // Three kinds of row: p1 with one changed value, a row without an id, and the unknown id p3.
    // The header counts as row 1, so the preview reports them as rows 2, 3 and 4.
    testing_support::write_text(dir.path() / "in.csv", std::string(kHeader) +
                                                           ",金额,地址\np1,,,,,10,\n,,,,,5,\np3,项目三,,,,,北京\n");
    // Shows p1 in the editor first, so the last check can tell whether the import reloaded it.
    tab->on_project_selected(tab->project_list()->item(0));
    const std::string before = testing_support::read_text(app_dir / "projects.json");
    QString summary, changes;
    bool no_is_default = false;
    // Copies the preview's texts while the form script runs, so they can be checked after the
    // import has returned.
    auto read_preview = [&](QDialog& dialog) {
        auto& preview = dynamic_cast<ImportPreviewDialog&>(dialog);
        summary = preview.summary_label()->text();
        changes = preview.change_list()->toPlainText();
        no_is_default = preview.no_button()->isDefault() && !preview.yes_button()->isDefault();
    };
    dialogs->file_names = {sheet("in.csv")};
    dialogs->forms.push_back([&](QDialog& dialog) {
        read_preview(dialog);
        // Stands for the answer No: the preview has been shown, but nothing may be stored.
        return int(QDialog::Rejected);
    });
    QTest::mouseClick(tab->import_sheet_button(), Qt::LeftButton);
    EXPECT_EQ(summary, "将新增 1 个项目，更新 1 个项目（1 个变量值有变化），1 行被跳过");
    EXPECT_EQ(changes, "第2行: 更新项目 p1\n    变量 “金额”: “1” → “10”\n第3行: 项目编号为空，该行被跳过\n"
                       "第4行: 新增项目 p3 “项目三”，1 个变量");
    EXPECT_TRUE(no_is_default);
    EXPECT_EQ(testing_support::read_text(app_dir / "projects.json"), before);
    EXPECT_TRUE(dialogs->shown.empty());

    dialogs->file_names = {sheet("in.csv")};
    dialogs->forms.push_back([&](QDialog& dialog) {
        // Presses the real button and returns the dialog's own result, which also proves that the
        // button accepts the dialog.
        dynamic_cast<ImportPreviewDialog&>(dialog).yes_button()->click();
        return dialog.result();
    });
    tab->import_sheet();
    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({information_box("成功", "导入完成：新增 1 个项目，更新 1 个项目")}));
    const ordered_json file = read_projects_file();
    // “甲方” has no column in the sheet and keeps its value. The empty “地址” cell in p1's row does
    // not create a variable.
    EXPECT_EQ(file["p1"]["variables"], map_of({{"甲方", "甲"}, {"金额", "10"}}));
    // A project that the sheet does not mention stays as it was.
    EXPECT_EQ(file["p2"]["variables"], map_of({{"金额", "2"}}));
    EXPECT_EQ(file["p3"]["variables"], map_of({{"地址", "北京"}}));
    EXPECT_EQ(item_texts(tab->project_list()), QStringList({"项目一", "项目二", "项目三"}));
    EXPECT_EQ(item_texts(window->generate_tab()->findChild<QListWidget*>("project_list")),
              QStringList({"项目一", "项目二", "项目三"}));
    // The editor shows p1's imported value.
    EXPECT_EQ(tab->variable_editor()->variable_table()->item(1, 1)->text(), "10");
}

TEST_F(ProjectSheetTest, NothingToImportAndFailuresAreBoxes) {
    // The table is exported and read straight back, so every row equals its project and the import
    // ends with a notice instead of a preview.
    dialogs->file_names = {sheet("same.csv")};
    tab->export_sheet();
    dialogs->shown.clear();
    dialogs->file_names = {sheet("same.csv")};
    tab->import_sheet();
    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({information_box("导入项目表", "没有需要导入的变化")}));

    // A header without the id column fails the whole import, since no row could be matched to a
    // project.
    testing_support::write_text(dir.path() / "bad.csv", "名称\nx\n");
    dialogs->shown.clear();
    dialogs->file_names = {sheet("bad.csv")};
    tab->import_sheet();
    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({warning_box(
                                  "错误", "导入项目表失败: 表头中没有“项目编号”列 (它须在变量列之前)")}));

    // A cancelled chooser does nothing.
    dialogs->shown.clear();
    // Qt's file choosers return a null string when they are cancelled.
    dialogs->file_names = {QString()};
    tab->import_sheet();
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(ProjectSheetTest, FillInSheetNeedsSelectedProjectsAndATemplate) {
    // Nothing is selected, so the export stops at the warning. No form script or file name is
    // queued for it.
    tab->export_fill_in_sheet();
    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({warning_box("警告", "请先选择项目")}));
}

TEST_F(ProjectSheetTest, FillInSheetHoldsTheTemplatesNamesWithKnownValues) {
    // “{{甲方}}” occurs twice but must give one column. “【地址】” is shared with the second template
    // and must not be repeated either.
    fixture::write_zip(template_dir / testing_support::utf8_path("合同.docx"),
                       fixture::word_package(fixture::paragraph("甲方：{{甲方}}，地址：【地址】") +
                                             fixture::paragraph("再次：{{甲方}}")));
    fixture::write_zip(template_dir / testing_support::utf8_path("附录.docx"),
                       fixture::word_package(fixture::paragraph("金额 ${金额} 【地址】")));
    window->refresh_all();
    // Variable names are stored with their brackets, so p1's “{{甲方}}” matches the column of that
    // name. “其他” occurs in no template and gets no column.
    write_projects({{"p1", "项目一", map_of({{"{{甲方}}", "甲公司"}, {"其他", "x"}})}, {"p2", "项目二", {}}});
    window->refresh_all();
    tab->project_list()->item(0)->setSelected(true);
    tab->project_list()->item(1)->setSelected(true);
    QStringList offered;
    dialogs->forms.push_back([&](QDialog& dialog) {
        auto& choice = dynamic_cast<TemplateChoiceDialog&>(dialog);
        for (int row = 0; row < choice.template_list()->count(); ++row) {
            offered << choice.template_list()->item(row)->text();
            // Ticks every template offered, so the sheet must combine the names of both.
            choice.template_list()->item(row)->setCheckState(Qt::Checked);
        }
        return int(QDialog::Accepted);
    });
    dialogs->file_names = {sheet("fill.csv")};
    tab->export_fill_in_sheet();
    // The folder's listing order is not fixed, so the names are sorted before they are compared.
    offered.sort();
    EXPECT_EQ(offered, QStringList({"合同.docx", "附录.docx"}));
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].title, "成功") << dialogs->shown[0].text.toStdString();
    const std::string text = testing_support::read_text(dir.path() / "fill.csv");
    // The names in order of first appearance over the chosen templates, whatever order the folder lists them in.
    const bool contract_first = item_texts(window->findChild<QListWidget*>("template_list")).indexOf("合同.docx") == 0;
    const std::string names = contract_first ? "{{甲方}},【地址】,${金额}" : "${金额},【地址】,{{甲方}}";
    // p1 knows one of the three names. Its value lands in column one or three depending on which
    // template comes first, and the other two cells stay empty.
    const std::string p1_values = contract_first ? "甲公司,," : ",,甲公司";
    EXPECT_EQ(text, std::string("\xEF\xBB\xBF") + kHeader + "," + names + "\r\n" +
                        "p1,项目一,描述 项目一,经理,2024-01-02 03:04:05," + p1_values + "\r\n" +
                        "p2,项目二,描述 项目二,经理,2024-01-02 03:04:05,,,\r\n");
}
