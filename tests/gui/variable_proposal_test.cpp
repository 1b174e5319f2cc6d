// "从模板提取变量..." in the variable editor: the names the chosen templates hold, listed with how often and where
// and what stands in their way; the ticked ones appended as rows with empty values.
#include "docx/docx_fixture.h"
#include "gui/main_window.h"
#include "gui/project_tab.h"
#include "gui/variable_editor.h"
#include "gui/variable_proposal_dialog.h"
#include "variable_editor_fixture.h"

#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest/QTest>

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

const std::string kRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// {{客户}} twice in the body, 【地址】 split with half of it bold, ${编号} in a footnote, 已有 (the project has it)
// in a table.
std::vector<fixture::Entry> contract() {
    // The body order matters to the first test: it expects the body names first, then the name in
    // the table, then the one in the footnote. The bold run cuts 【地址】 into 【地 and 址】, so no single
    // run holds the whole name.
    auto entries = fixture::word_package(
        fixture::paragraph("甲方 {{客户}}，乙方 {{客户}}") +
        "<w:p><w:r><w:t>地址: 【地</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>址】</w:t></w:r></w:p>" +
        "<w:tbl><w:tr><w:tc>" + fixture::paragraph("{{已有}}") + "</w:tc></w:tr></w:tbl>");
    // A part of the package is found through a relationship, so the footnotes need an entry in the
    // document's rels as well as their own file. The entry goes in front of the last closing tag
    // to stay inside the root element.
    for (auto& e : entries)
        if (e.name == "word/_rels/document.xml.rels")
            e.content.insert(e.content.rfind("</Relationships>"),
                             "<Relationship Id=\"rN\" Type=\"" + kRels + "footnotes\" Target=\"footnotes.xml\"/>");
    entries.push_back({"word/footnotes.xml", fixture::kDeclaration + "<w:footnotes " + fixture::kNamespaces +
                                                 "><w:footnote w:id=\"1\">" + fixture::paragraph("注 ${编号}") +
                                                 "</w:footnote></w:footnotes>"});
    return entries;
}

} // namespace

// Each test starts with three templates in the template folder and project p1 loaded in the
// editor, whose only row is {{已有}} with 有值. Rows beyond that one therefore come from a proposal.
class VariableProposalTest : public VariableEditorFixture {
protected:
    VariableProposalTest() {
        fixture::write_zip(template_dir / testing_support::utf8_path("合同.docx"), contract());
        fixture::write_zip(template_dir / testing_support::utf8_path("附录.docx"),
                           fixture::word_package(fixture::paragraph("{{客户}} 签字")));
        // The same kind of text without brackets around the name, which must give no proposal at
        // all.
        fixture::write_zip(template_dir / testing_support::utf8_path("平常.docx"),
                           fixture::word_package(fixture::paragraph("甲方 客户名称")));
        open_window({{"p1", "项目一", map_of({{"{{已有}}", "有值"}})}});
        load(0);
    }
    QString path(const char* name) const {
        return QString::fromStdString((template_dir / testing_support::utf8_path(name)).string());
    }
};

TEST_F(VariableProposalTest, ListsTheNamesOfTheChosenTemplatesAndAppendsTheTickedOnes) {
    QPushButton* button = editor->findChild<QPushButton*>("propose_button");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "从模板提取变量...");
    // Under the row of the other buttons, on a row of its own.
    QLayout* row = editor->layout()->itemAt(2)->layout();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->indexOf(button), 0);

    // Answers the file chooser that the click below opens, as if the user had picked both files.
    dialogs->file_lists.push_back({path("合同.docx"), path("附录.docx")});
    std::vector<QStringList> rows;
    QStringList checked;
    // Runs while the click on the button is being handled, so the captured locals are filled by
    // the time that click returns. A failed ASSERT would return without a value, which this lambda
    // cannot do, hence EXPECT with an explicit way out.
    dialogs->forms.push_back([&](QDialog& dialog) {
        auto* proposal = dynamic_cast<VariableProposalDialog*>(&dialog);
        EXPECT_NE(proposal, nullptr);
        if (!proposal)
            return int(QDialog::Rejected);
        EXPECT_EQ(proposal->objectName(), "variable_proposal_dialog");
        for (int r = 0; r < proposal->name_table()->rowCount(); ++r)
            rows.push_back(proposal->row_texts(r));
        // Read before ${编号} is unticked, so the expected list below still has three names while
        // only two of them become rows.
        checked = proposal->checked_names();
        // The name the project has cannot be ticked; untick one of the others.
        EXPECT_FALSE(proposal->set_checked("{{已有}}", true));
        EXPECT_TRUE(proposal->set_checked("${编号}", false));
        QTest::mouseClick(proposal->add_button(), Qt::LeftButton);
        return dialog.result();
    });
    QTest::mouseClick(button, Qt::LeftButton);

    ASSERT_EQ(dialogs->choosers.size(), 1u);
    EXPECT_EQ(dialogs->choosers[0].start_dir, QString::fromStdString(template_dir.string()));
    EXPECT_EQ(dialogs->choosers[0].filter, "Word文档 (*.docx)");
    // {{客户}} counts over both files: two in 合同.docx plus one in 附录.docx gives 3. A note in the
    // last column does not by itself bar a name, since 【地址】 and ${编号} have one and still start out
    // ticked.
    EXPECT_EQ(rows, (std::vector<QStringList>{
                        {"{{客户}}", "3", "正文", ""},
                        {"【地址】", "1", "正文", "被拆分且格式不同，生成时无法按原格式替换"},
                        {"{{已有}}", "1", "表格", "项目中已有"},
                        {"${编号}", "1", "脚注", "位于生成时不处理的位置"},
                    }));
    EXPECT_EQ(checked, QStringList({"{{客户}}", "【地址】", "${编号}"}));
    // The existing row keeps its place and value; the new ones follow in the order of the
    // proposal.
    EXPECT_EQ(rows_of(editor->variable_table()),
              (std::vector<std::pair<QString, QString>>{{"{{已有}}", "有值"}, {"{{客户}}", ""}, {"【地址】", ""}}));
    // Saving stays the user's step.
    EXPECT_EQ(read_projects_file()["p1"]["variables"], ordered_json({{"{{已有}}", "有值"}}));
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(VariableProposalTest, CancelAndNoChoiceChangeNothing) {
    // No template chosen: no dialog.
    dialogs->file_lists.push_back({});
    editor->propose_from_templates();
    // Cancelled dialog: no rows.
    dialogs->forms.push_back([](QDialog& dialog) {
        QTest::mouseClick(dynamic_cast<VariableProposalDialog&>(dialog).cancel_button(), Qt::LeftButton);
        return dialog.result();
    });
    // Hands the paths over directly, so this half of the test needs no answer for the file
    // chooser.
    editor->propose_from({path("附录.docx")});
    EXPECT_EQ(rows_of(editor->variable_table()), (std::vector<std::pair<QString, QString>>{{"{{已有}}", "有值"}}));
    // The queued form has been used up, which shows that the dialog did open and was cancelled.
    // Without this, unchanged rows would also fit a dialog that never appeared.
    EXPECT_TRUE(dialogs->forms.empty());
}

TEST_F(VariableProposalTest, NoBracketedNameSaysNamesMatchLiterally) {
    QString summary;
    // Both flags start at the opposite of what is expected, so the checks fail if the dialog never
    // opens.
    bool table_shown = true;
    bool add_enabled = true;
    dialogs->forms.push_back([&](QDialog& dialog) {
        auto& proposal = dynamic_cast<VariableProposalDialog&>(dialog);
        summary = proposal.summary_label()->text();
        // isHidden asks whether the table itself was hidden. isVisible would also be false merely
        // because the dialog around it is not on screen.
        table_shown = !proposal.name_table()->isHidden();
        add_enabled = proposal.add_button()->isEnabled();
        EXPECT_EQ(proposal.cancel_button()->text(), "关闭");
        EXPECT_TRUE(proposal.checked_names().isEmpty());
        return int(QDialog::Rejected);
    });
    editor->propose_from({path("平常.docx")});
    EXPECT_EQ(summary, kNoProposals);
    EXPECT_FALSE(table_shown);
    EXPECT_FALSE(add_enabled);
    // The one row is {{已有}}, which was there from the start.
    EXPECT_EQ(editor->variable_table()->rowCount(), 1);
}
