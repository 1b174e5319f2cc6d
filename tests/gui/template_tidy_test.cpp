// Tidying a template from the window: the template tab's button, and the offer in the template check's dialog when
// it found split names; with the real engine on packages built here.
#include "docx/docx_fixture.h"
#include "gui/generate_tab.h"
#include "gui/template_check_dialog.h"
#include "gui/template_tab.h"
#include "gui_fixture.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest/QTest>

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing_support::read_text;

namespace {

// 客户名 split by spell checking, 【地址】 half bold.
std::vector<fixture::Entry> split_template() {
    // 客户 and 名 lie in two runs that differ in language and spell-check marks, not in looks, so
    // they can be joined. The halves of 【地址】 differ in bold, so they have to stay apart. That
    // gives the one joined and one unjoined name that kJoined counts.
    return fixture::word_package(
        "<w:p><w:r><w:t>客户</w:t></w:r><w:proofErr w:type=\"spellStart\"/><w:r><w:rPr><w:lang w:val=\"en-US\"/>"
        "</w:rPr><w:t>名 签于 日期</w:t></w:r><w:proofErr w:type=\"spellEnd\"/></w:p>"
        "<w:p><w:r><w:t>地址: 【地</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>址】</w:t></w:r></w:p>");
}

// 地址 is left out here, yet kJoined reports it: a name in the template counts as split even when
// the project has no such variable.
ordered_json variables() {
    ordered_json v = ordered_json::object();
    v["客户名"] = "张三";
    v["日期"] = "2024年1月2日";
    return v;
}

// Expected word for word from both the template tab and the check dialog, so the two ways of
// tidying must report alike.
const QString kJoined =
    "已合并 1 处被拆分的变量名；1 处因格式不同未合并；新模板已保存为 “合同_整理.docx”\n\n未合并的变量名:\n"
    "【地址】（正文）: 格式不同";

} // namespace

class TemplateTidyTest : public GuiTest {
protected:
    // Both templates are written before a test builds its tabs, so they are on disk when the tabs
    // are made. 合同.docx has names to join, 整齐.docx has whole ones.
    void SetUp() override {
        write_projects({{"p1", "项目一", variables()}});
        fixture::write_zip(template_dir / testing_support::utf8_path("合同.docx"), split_template());
        fixture::write_zip(template_dir / testing_support::utf8_path("整齐.docx"),
                           fixture::word_package(fixture::paragraph("客户名 {{日期}}")));
        original = read_text(template_dir / testing_support::utf8_path("合同.docx"));
    }
    // A failed ASSERT here leaves this helper but not the calling test, which would go on with the
    // old current item.
    void select(TemplateTab& tab, const QString& name) {
        const auto items = tab.template_list()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        tab.template_list()->setCurrentItem(items.front());
    }
    // Content of 合同.docx before tidying; comparing with it shows that tidying writes a copy and
    // leaves its source alone.
    std::string original;
};

TEST_F(TemplateTidyTest, TemplateTabButtonWritesTheTidiedCopyAndListsIt) {
    TemplateTab tab(make_generator(), *dialogs);
    EXPECT_EQ(tab.tidy_button()->text(), "整理模板...");
    EXPECT_EQ(tab.tidy_button()->objectName(), "tidy_button");

    // No template is selected yet, so this click must stop at the warning.
    QTest::mouseClick(tab.tidy_button(), Qt::LeftButton);
    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({warning_box("警告", "请先选择要整理的模板")}));
    // The boxes are compared as a whole list, so the warning has to go before the next click.
    dialogs->shown.clear();

    select(tab, "合同.docx");
    QTest::mouseClick(tab.tidy_button(), Qt::LeftButton);
    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({information_box("整理模板", kJoined)}));
    // The copy must show up both in the widget and in the generator's table, without a reload by
    // the test.
    EXPECT_TRUE(item_texts(tab.template_list()).contains("合同_整理.docx"));
    EXPECT_EQ(generator->templates.count("合同_整理.docx"), 1u);
    EXPECT_EQ(read_text(template_dir / testing_support::utf8_path("合同.docx")), original);
    // The whole name must stand alone in one text element, so the rest of the second run, " 签于
    // 日期", may not be pulled into it.
    EXPECT_NE(fixture::read_entry(template_dir / testing_support::utf8_path("合同_整理.docx"), "word/document.xml")
                  .find("<w:t>客户名</w:t>"),
              std::string::npos);
}

TEST_F(TemplateTidyTest, NothingToJoinAndFailuresWriteNothing) {
    write_templates({"坏.docx"});
    TemplateTab tab(make_generator(), *dialogs);
    // Taken once the tab exists, so the comparison covers just what the two clicks do.
    const auto before = testing_support::snapshot(template_dir);
    select(tab, "整齐.docx");
    QTest::mouseClick(tab.tidy_button(), Qt::LeftButton);
    select(tab, "坏.docx");
    QTest::mouseClick(tab.tidy_button(), Qt::LeftButton);
    // ASSERT, because the lines below index both boxes.
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[0], information_box("整理模板", "未发现被拆分的变量名，无需整理"));
    EXPECT_EQ(dialogs->shown[1].kind, QMessageBox::Warning);
    EXPECT_TRUE(dialogs->shown[1].text.startsWith("整理模板失败: ")) << dialogs->shown[1].text.toStdString();
    EXPECT_EQ(testing_support::snapshot(template_dir), before);
    // The two templates of SetUp and 坏.docx, with no tidied copy added.
    EXPECT_EQ(tab.template_list()->count(), 3);
}

TEST_F(TemplateTidyTest, CheckDialogOffersTidyingOnlyWhenANameCanBeJoined) {
    // Both tabs work on one generator: this one gets it from make_generator(), the next through
    // *generator, so their order matters.
    GenerateTab generate(make_generator(), *dialogs);
    TemplateTab templates(*generator, *dialogs);
    QSignalSpy changed(&generate, &GenerateTab::templates_changed);
    // No MainWindow is built here, so the test makes the connection by which the template list
    // hears of a new copy.
    QObject::connect(&generate, &GenerateTab::templates_changed, &templates, &TemplateTab::update_ui);
    generate.project_list()->item(0)->setSelected(true);

    // Carries what the hook saw out to the checks, as the dialog is at hand only while the hook
    // runs.
    struct Seen {
        bool offered = false;
        QString text;
    } seen;
    // The clean template: no offer; closing changes nothing.
    dialogs->on_dialog = [&](QDialog& dialog) {
        auto* check = dynamic_cast<TemplateCheckDialog*>(&dialog);
        ASSERT_NE(check, nullptr);
        // isHidden() tells whether the button itself was hidden; isVisible() would also depend on
        // its parents being shown.
        seen.offered = !check->tidy_button()->isHidden();
        QTest::mouseClick(check->close_button(), Qt::LeftButton);
    };
    generate.template_combo()->setCurrentText("整齐.docx");
    QTest::mouseClick(generate.check_template_button(), Qt::LeftButton);
    EXPECT_FALSE(seen.offered);
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(changed.count(), 0);

    // The split template: the offer is there, and taking it tidies and refreshes the template list.
    dialogs->on_dialog = [&](QDialog& dialog) {
        auto* check = dynamic_cast<TemplateCheckDialog*>(&dialog);
        ASSERT_NE(check, nullptr);
        seen.offered = !check->tidy_button()->isHidden();
        seen.text = check->tidy_button()->text();
        EXPECT_EQ(check->tidy_button()->objectName(), "tidy_button");
        // Taking the offer must end the dialog as accepted and leave the request readable through
        // tidy_requested().
        QTest::mouseClick(check->tidy_button(), Qt::LeftButton);
        EXPECT_EQ(check->result(), QDialog::Accepted);
        EXPECT_TRUE(check->tidy_requested());
    };
    generate.template_combo()->setCurrentText("合同.docx");
    QTest::mouseClick(generate.check_template_button(), Qt::LeftButton);
    EXPECT_TRUE(seen.offered);
    EXPECT_EQ(seen.text, "整理模板...");
    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({information_box("整理模板", kJoined)}));
    // The spy is not reset between the passes, so the clean template added 0 and the tidying 1.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(item_texts(templates.template_list()).contains("合同_整理.docx"));
    EXPECT_EQ(read_text(template_dir / testing_support::utf8_path("合同.docx")), original);

    // Closing the dialog without taking the offer tidies nothing.
    dialogs->shown.clear();
    dialogs->on_dialog = [&](QDialog& dialog) {
        // The cast to a reference throws if another dialog comes up, so no null check is needed.
        QTest::mouseClick(dynamic_cast<TemplateCheckDialog&>(dialog).close_button(), Qt::LeftButton);
    };
    QTest::mouseClick(generate.check_template_button(), Qt::LeftButton);
    EXPECT_TRUE(dialogs->shown.empty());
    // 合同_整理.docx exists from the pass before and would prove nothing, so the check looks for a
    // second, numbered copy.
    EXPECT_FALSE(fs::exists(template_dir / testing_support::utf8_path("合同_整理_1.docx")));
}
