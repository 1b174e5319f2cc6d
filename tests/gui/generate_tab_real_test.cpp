// Generation through the window with the real engine: the tab's document matches what the core makes directly.
#include "docx/docx_fixture.h"
#include "gui/generate_tab.h"
#include "gui_fixture.h"

#include <QComboBox>
#include <QListWidget>
#include <QTextEdit>

namespace fs = std::filesystem;
using nlohmann::ordered_json;

class GenerateTabRealTest : public GuiTest {};

TEST_F(GenerateTabRealTest, WindowDocumentEqualsTheCoresDocument) {
    // The placeholder {甲方} is split over two runs, so it is only filled if the replacement looks
    // across run boundaries; {编号} lies within one run.
    const std::string body = fixture::paragraph("合同编号 {编号}") + "<w:p><w:r><w:t>甲方 {</w:t></w:r>" +
                             "<w:r><w:t>甲方}</w:t></w:r></w:p>";
    fixture::write_zip(template_dir / testing_support::utf8_path("合同.docx"), fixture::word_package(body));
    ordered_json variables = ordered_json::object();
    variables["{编号}"] = "HT-001";
    variables["{甲方}"] = "某公司";
    write_projects({{"p1", "项目一", variables}});
    GenerateTab tab(make_generator(), *dialogs);
    tab.project_list()->item(0)->setSelected(true);
    ASSERT_EQ(tab.template_combo()->currentText(), "合同.docx");
    // A run with a success ends in the question whether to open the folder; No keeps the test from
    // starting a file browser.
    dialogs->answers.push_back(QMessageBox::No);
    tab.generate_single();

    const QStringList lines = tab.log_text()->toPlainText().split('\n');
    // One project gives three lines: the start, the result and the summary. The path is cut from
    // the middle one.
    ASSERT_EQ(lines.size(), 3) << tab.log_text()->toPlainText().toStdString();
    const QString success = "✓ 文档生成成功: ";
    ASSERT_TRUE(lines[1].startsWith(success)) << lines[1].toStdString();
    const fs::path from_window = testing_support::utf8_path(lines[1].mid(success.size()).toStdString());
    EXPECT_EQ(from_window.parent_path(), save_dir / testing_support::utf8_path("项目一"));
    EXPECT_TRUE(fs::exists(from_window));

    // The same project and template go through the core again, now without the window.
    const Result from_core = generator->generate_document("p1", "合同.docx", std::nullopt, false);
    ASSERT_TRUE(from_core.first) << from_core.second;
    // Two different paths show that the second run did not overwrite the first document, so the
    // comparison below is between two files. The core's clock stands still, so it cannot be what
    // tells the names apart.
    EXPECT_NE(from_core.second, from_window.string());
    const std::string document = fixture::read_entry(from_window, "word/document.xml");
    EXPECT_EQ(document, fixture::read_entry(testing_support::utf8_path(from_core.second), "word/document.xml"));
    EXPECT_NE(document.find("合同编号 HT-001"), std::string::npos);
    EXPECT_NE(document.find("某公司"), std::string::npos);
    // The values must go into the output only; the template still has its placeholder.
    EXPECT_EQ(
        fixture::read_entry(template_dir / testing_support::utf8_path("合同.docx"), "word/document.xml").find("HT-001"),
        std::string::npos);
}
