// The template check button and its dialog, and the log lines that tell which names generation left behind, with
// the real engine.
#include "docx/docx_fixture.h"
#include "gui/generate_tab.h"
#include "gui/template_check_dialog.h"
#include "gui_fixture.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest/QTest>

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// A split name (客户名) beside a whole one (日期) in the body, a placeholder that nothing fills, a name in a
// footnote.
std::vector<fixture::Entry> checked_template() {
    // The name is cut across two runs, "客户" and "名 签于 日期", so no single run holds 客户名, while 日期
    // sits whole in the second. The tests expect 0 hits in the body for the first and 1 for the
    // second.
    auto entries = fixture::word_package("<w:p><w:r><w:t>客户</w:t></w:r><w:r><w:t>名 签于 日期</w:t></w:r></w:p>" +
                                         fixture::paragraph("地址: 【地址】"));
    std::string& rels = fixture::entry_named(entries, "word/_rels/document.xml.rels").content;
    // rfind lands on the closing tag, so the new relationship goes in as the last child. The
    // footnotes part is tied to the document through this entry; adding the part alone would leave
    // it unconnected.
    rels.insert(rels.rfind("</Relationships>"),
                "<Relationship Id=\"rN\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/footnotes\" Target=\"footnotes.xml\"/>");
    entries.push_back({"word/footnotes.xml", fixture::kDeclaration + "<w:footnotes " + fixture::kNamespaces +
                                                 "><w:footnote w:id=\"1\">" + fixture::paragraph("注: 日期") +
                                                 "</w:footnote></w:footnotes>"});
    return entries;
}

// Holds three variables, each with another fate in checked_template(): 客户名 is present but split,
// 日期 is replaced in the body and remains in the footnote, 编号 does not occur. ordered_json keeps
// the order of insertion, which the expected table rows rely on.
ordered_json two_variables() {
    ordered_json variables = ordered_json::object();
    variables["客户名"] = "张三";
    variables["日期"] = "2024年1月2日";
    variables["编号"] = "A-1";
    return variables;
}

QStringList list_texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

} // namespace

// `tab` is empty until build() has run, so each test that uses the tab calls build() first. Tests
// that construct a TemplateCheckDialog directly do without it.
class TemplateCheckTest : public GuiTest {
protected:
    void build(const std::vector<ProjectRow>& projects) {
        write_projects(projects);
        // Projects and template are on disk before the generator is made and handed to the tab.
        fixture::write_zip(template_dir / testing_support::utf8_path("合同.docx"), checked_template());
        tab = std::make_unique<GenerateTab>(make_generator(), *dialogs);
        // Whatever folder is passed, this opener does nothing and returns nullopt, so a test run
        // starts no file manager.
        tab->set_folder_opener([](const std::string&) -> std::optional<std::string> { return std::nullopt; });
    }
    // An empty log gives a list with one empty string, not an empty list; tests for an empty log
    // therefore look at the text itself.
    QStringList log_lines() const { return tab->log_text()->toPlainText().split('\n'); }

    std::unique_ptr<GenerateTab> tab;
};

TEST_F(TemplateCheckTest, ButtonComesAfterTheTwoGenerationButtons) {
    build({{"p1", "项目一", two_variables()}});
    QPushButton* button = tab->check_template_button();
    EXPECT_EQ(button->text(), "检查模板(&K)");
    EXPECT_EQ(button->objectName(), "check_template_button");
    auto* row =
        qobject_cast<QHBoxLayout*>(tab->generate_single_button()->parentWidget()->layout()->itemAt(1)->layout());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->indexOf(tab->generate_single_button()), 0);
    EXPECT_EQ(row->indexOf(tab->batch_generate_button()), 1);
    EXPECT_EQ(row->indexOf(button), 2);
}

// The first case breaks two conditions at once, no selection and no template, and expects the
// message about the project, which fixes the order of the checks. Each later case satisfies one
// condition more, until only the unreadable file is left to complain about.
TEST_F(TemplateCheckTest, RefusalsComeInTheirOrder) {
    struct Case {
        const char* label;
        bool select;
        bool templates;
        bool damaged;
        ShownMessage box;
    };
    const Case cases[] = {
        {"no project selected, even without templates", false, false, false, warning_box("警告", "请选择至少一个项目")},
        {"no template", true, false, false, warning_box("警告", "请选择一个模板")},
        {"damaged template", true, true, true, warning_box("错误", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        dialogs->shown.clear();
        // Writes the template afresh and replaces the tab for each case, so a file removed or
        // damaged by one case does not carry over.
        build({{"p1", "项目一", two_variables()}});
        if (!c.templates) {
            fs::remove(template_dir / testing_support::utf8_path("合同.docx"));
            // Removing the file changes neither the generator's list nor the tab, so the list is
            // loaded again and the tab is told to refresh.
            generator->templates = generator->load_templates();
            tab->update_ui();
        }
        // Damaged only after build(), so the tab was set up with a readable file and the failure
        // arises when the button is clicked.
        if (c.damaged)
            testing_support::write_text(template_dir / testing_support::utf8_path("合同.docx"), "not a zip");
        if (c.select)
            tab->project_list()->item(0)->setSelected(true);
        QTest::mouseClick(tab->check_template_button(), Qt::LeftButton);
        ASSERT_EQ(dialogs->shown.size(), 1u);
        EXPECT_EQ(dialogs->shown[0].kind, c.box.kind);
        EXPECT_EQ(dialogs->shown[0].title, c.box.title);
        // Only the prefix is compared for the damaged file; the detail after it is left open.
        if (c.damaged)
            EXPECT_TRUE(dialogs->shown[0].text.startsWith("检查模板失败: ")) << dialogs->shown[0].text.toStdString();
        else
            EXPECT_EQ(dialogs->shown[0].text, c.box.text);
        // A refused check must leave no trace: neither a report dialog nor a log line.
        EXPECT_TRUE(dialogs->dialogs_shown.empty());
        EXPECT_TRUE(tab->log_text()->toPlainText().isEmpty());
    }
}

TEST_F(TemplateCheckTest, DialogShowsTheFirstSelectedProjectsReport) {
    // The first project in the list is left unselected and two later ones are selected. A report
    // on p0 or p2 would show other rows, so the test tells "first selected" from "first in the
    // list" and "last selected".
    build({{"p0", "没选", ordered_json::object()}, {"p1", "项目一", two_variables()}, {"p2", "项目二"}});
    tab->project_list()->item(1)->setSelected(true);
    tab->project_list()->item(2)->setSelected(true);
    QStringList headers;
    std::vector<QStringList> rows;
    std::vector<bool> coloured;
    std::vector<bool> greyed;
    QStringList not_visited;
    QStringList leftovers;
    QString help;
    QString summary;
    // Everything is copied into locals while the dialog is open, because its widgets may be gone
    // once the click handler returns. The comparisons follow after the click.
    dialogs->on_dialog = [&](QDialog& dialog) {
        auto* check = dynamic_cast<TemplateCheckDialog*>(&dialog);
        // Inside a lambda ASSERT leaves only the lambda. The outer test goes on, and the later
        // check of the row count keeps it from indexing empty rows.
        ASSERT_NE(check, nullptr);
        EXPECT_TRUE(check->isModal());
        QTableWidget* table = check->variable_table();
        for (int c = 0; c < table->columnCount(); ++c)
            headers << table->horizontalHeaderItem(c)->text();
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < table->columnCount(); ++c)
                row << table->item(r, c)->text();
            rows.push_back(row);
            // An item whose colours were never set reports NoBrush, so any other style means the
            // cell was marked. The red mark is looked for in the background of column 0, the grey
            // one in the text colour of column 6, the total.
            coloured.push_back(table->item(r, 0)->background().style() != Qt::NoBrush);
            greyed.push_back(table->item(r, 6)->foreground().style() != Qt::NoBrush);
        }
        not_visited = list_texts(check->not_visited_list());
        leftovers = list_texts(check->leftover_list());
        help = check->help_label()->text();
        summary = check->summary_label()->text();
        QTest::mouseClick(check->close_button(), Qt::LeftButton);
        // The close button has to accept the dialog; rejecting would also close it but give
        // another result.
        EXPECT_EQ(check->result(), QDialog::Accepted);
    };
    QTest::mouseClick(tab->check_template_button(), Qt::LeftButton);

    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(dialogs->dialogs_shown, std::vector<QString>{"模板检查 - 合同.docx"});
    EXPECT_EQ(headers, QStringList({"变量名", "值", "正文", "表格", "页眉", "页脚", "合计"}));
    ASSERT_EQ(rows.size(), 3u);
    // The total column shows a mark in place of a zero. 客户名 gets the "not found" mark because the
    // template does contain it, split over two runs; 编号, two rows down, gets the "unused" mark.
    EXPECT_EQ(rows[0], QStringList({"客户名", "张三", "0", "0", "0", "0", kNotFoundMark}));
    EXPECT_EQ(rows[1], QStringList({"日期", "2024年1月2日", "1", "0", "0", "0", "1"}));
    // A variable the template does not use is normal: grey, not red.
    EXPECT_EQ(rows[2], QStringList({"编号", "A-1", "0", "0", "0", "0", kUnusedMark}));
    EXPECT_EQ(coloured, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(greyed, (std::vector<bool>{false, false, true}));
    // Each entry reads place, name, then the surrounding text between ellipses. The body's 日期 is
    // missing here because generation reaches it; only the footnote's is listed.
    EXPECT_EQ(not_visited, QStringList({"脚注: 日期 … 注: 日期 …"}));
    EXPECT_EQ(leftovers, QStringList({"正文: 【地址】 … 地址: 【地址】 …"}));
    EXPECT_NE(help.indexOf("JSON"), -1);
    EXPECT_NE(summary.indexOf("生成后仍留在文中的变量名: 客户名"), -1);
    // 日期 alone counts as found, hence 1 of 3; the one suspected placeholder is 【地址】.
    EXPECT_EQ(log_lines(), QStringList({"模板检查: 项目='项目一', 模板='合同.docx', 找到 1/3 个变量, 1 "
                                        "处疑似未填写的占位符"}));
    // Checking must not generate: no folder for the project appears under the save folder.
    EXPECT_FALSE(fs::exists(save_dir / testing_support::utf8_path("项目一")));
}

TEST_F(TemplateCheckTest, EmptyListsSayNone) {
    // The report is filled in by hand, so the dialog is tested without the engine or a template
    // file. One hit in the body gives a total of 1, which is shown as a number and without a
    // background.
    generation::InspectionReport report;
    report.variables.push_back({"甲", "乙", 1, 0, 0, 0, 1});
    TemplateCheckDialog dialog("t.docx", "项目", report);
    EXPECT_EQ(dialog.windowTitle(), "模板检查 - t.docx");
    EXPECT_EQ(list_texts(dialog.not_visited_list()), QStringList({"无"}));
    EXPECT_EQ(list_texts(dialog.leftover_list()), QStringList({"无"}));
    EXPECT_EQ(dialog.variable_table()->item(0, 6)->text(), "1");
    EXPECT_EQ(dialog.variable_table()->item(0, 0)->background().style(), Qt::NoBrush);
}

TEST_F(TemplateCheckTest, OneParagraphHoldingTwoNamesIsListedOnce) {
    generation::InspectionReport report;
    report.variables.push_back({"甲", "1", 0, 0, 0, 0, 0});
    report.variables.push_back({"乙", "2", 0, 0, 0, 0, 0});
    // The first two entries differ in the name alone and are joined into one line, "甲、乙". The
    // third repeats 甲 but stands in another paragraph, so it keeps a line of its own.
    report.not_visited.push_back({"甲", generation::UnvisitedPlace::footnote, "word/footnotes.xml", "注：甲和乙", 1});
    report.not_visited.push_back({"乙", generation::UnvisitedPlace::footnote, "word/footnotes.xml", "注：甲和乙", 1});
    report.not_visited.push_back({"甲", generation::UnvisitedPlace::footnote, "word/footnotes.xml", "另一注：甲", 2});
    TemplateCheckDialog dialog("t.docx", "项目", report);
    EXPECT_EQ(list_texts(dialog.not_visited_list()),
              QStringList({"脚注: 甲、乙 … 注：甲和乙 …", "脚注: 甲 … 另一注：甲 …"}));
    // Names the template holds but generation cannot fill stay red.
    EXPECT_EQ(dialog.variable_table()->item(0, 6)->text(), kNotFoundMark);
    EXPECT_NE(dialog.variable_table()->item(0, 0)->background().style(), Qt::NoBrush);
}

TEST_F(TemplateCheckTest, SingleRunLogsNamesLeftAndCopiedTemplates) {
    build({{"p1", "项目一", two_variables()}, {"p2", "项目二"}});
    tab->project_list()->item(0)->setSelected(true);
    tab->project_list()->item(1)->setSelected(true);
    // One answer for two documents: the run asks only at the end, whether to open the folder.
    dialogs->answers.push_back(QMessageBox::No);
    tab->generate_single();

    const QStringList lines = log_lines();
    // Nine lines: five for the first project (start, success, three notes), three for the second
    // (start, success, copied unchanged) and the closing count. The check is fatal because the
    // lines are indexed below.
    ASSERT_EQ(lines.size(), 9) << tab->log_text()->toPlainText().toStdString();
    EXPECT_EQ(lines[0], "开始生成文档: 项目='项目一', 模板='合同.docx'");
    EXPECT_TRUE(lines[1].startsWith("✓ 文档生成成功: "));
    EXPECT_EQ(lines[2], "⚠ 未替换的变量名: 客户名");
    EXPECT_EQ(lines[3], "⚠ 脚注中仍有: 日期");
    EXPECT_EQ(lines[4], "⚠ 疑似未填写的占位符: 【地址】");
    EXPECT_EQ(lines[5], "开始生成文档: 项目='项目二', 模板='合同.docx'");
    EXPECT_TRUE(lines[6].startsWith("✓ 文档生成成功: "));
    EXPECT_EQ(lines[7], "⚠ 项目没有变量，已原样复制模板");
    EXPECT_EQ(lines[8], "文档生成完成！成功: 2, 失败: 0");
    // Both counts of 1 come from the first project's document. The second project has no
    // variables, so its copy is counted in neither, although it holds the same placeholder.
    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>(
                                  {question_box("成功",
                                                "文档生成完成！\n成功: 2, 失败: 0\n其中 1 个文档含未替换的变量名\n"
                                                "其中 1 个文档含未填写的位置或疑似占位符\n"
                                                "是否打开第一个成功的保存目录？",
                                                QMessageBox::Yes)}));
    // The engine's own lines on standard output stay as they were.
    EXPECT_NE(out.str().find("警告: 检测到部分未替换的占位符: ['客户名']"), std::string::npos) << out.str();
}

TEST_F(TemplateCheckTest, BatchLogsThemAfterEachDocumentsOwnLines) {
    build({{"p1", "项目一", two_variables()}, {"p2", "项目二"}});
    tab->project_list()->item(0)->setSelected(true);
    tab->project_list()->item(1)->setSelected(true);
    // Used in order: Yes to the question before the batch starts, No to the closing one about
    // opening the save folder.
    dialogs->answers = {QMessageBox::Yes, QMessageBox::No};
    tab->batch_generate();

    // Of the two documents only the second has progress lines here, so the first one's three notes
    // follow the opening line directly. The second one's note comes after its own progress line.
    EXPECT_EQ(log_lines(), QStringList({"开始批量生成文档，共 2 个文档...", "⚠ 未替换的变量名: 客户名",
                                        "⚠ 脚注中仍有: 日期", "⚠ 疑似未填写的占位符: 【地址】",
                                        "[100.0%] 生成中: 项目='项目二', 模板='合同.docx'", "✓ 进度: 2/2",
                                        "⚠ 项目没有变量，已原样复制模板", "批量生成完成！成功: 2, 失败: 0"}));
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[1],
              question_box("完成",
                           "批量生成完成！\n成功: 2, 失败: 0\n其中 1 个文档含未替换的变量名\n"
                           "其中 1 个文档含未填写的位置或疑似占位符\n是否打开保存目录？",
                           QMessageBox::Yes));
}
