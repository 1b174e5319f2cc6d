/*
 * Tests the tab that holds the save folder, the wider-fill box and the file name rule, all of them
 * stored in config.json. The tests act through scripted folder choosers, clicks and typed text,
 * then compare the tab, the message boxes and the file. Failed or cancelled changes are checked
 * against the file's earlier text byte for byte. Settings that must be there from the start are
 * written before make_generator() is called.
 */
#include "gui/save_path_tab.h"

#include "gui_fixture.h"
#include "support/file_size_limit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

namespace fs = std::filesystem;
using nlohmann::ordered_json;

// Adds no setup of its own. Each test makes its tab itself, because some have to write the config
// or sample data first.
class SavePathTabTest : public GuiTest {};

TEST_F(SavePathTabTest, ShowsSaveFolderFromConfig) {
    SavePathTab tab(make_generator(), *dialogs);
    EXPECT_EQ(tab.path_label()->text().toStdString(), save_dir.string());
    EXPECT_EQ(tab.select_button()->text(), "选择保存路径...");
    EXPECT_TRUE(tab.path_label()->wordWrap());
}

TEST_F(SavePathTabTest, ChosenFolderIsStoredAndReported) {
    SavePathTab tab(make_generator(), *dialogs);
    const fs::path chosen = dir / "新目录";
    // The folder has to exist, since a path that is not an existing folder is refused.
    fs::create_directories(chosen);
    dialogs->directories.push_back(QString::fromStdString(chosen.string()));
    QTest::mouseClick(tab.select_button(), Qt::LeftButton);

    ASSERT_EQ(dialogs->choosers.size(), 1u);
    EXPECT_EQ(dialogs->choosers[0].caption, "选择保存路径");
    EXPECT_EQ(dialogs->choosers[0].start_dir.toStdString(), save_dir.string());
    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({information_box(
                                  "成功", "保存路径已更新为:\n" + QString::fromStdString(chosen.string()))}));
    // The box must have the tab as its parent, so that it opens over the right window.
    EXPECT_EQ(dialogs->parents, std::vector<QWidget*>({&tab}));
    EXPECT_EQ(tab.path_label()->text().toStdString(), chosen.string());
    const auto config = ordered_json::parse(testing_support::read_text(app_dir / "config.json"));
    EXPECT_EQ(config["save_path"], chosen.string());
}

TEST_F(SavePathTabTest, ChoosingTheSameFolderAgainWritesTheFileAgain) {
    SavePathTab tab(make_generator(), *dialogs);
    // With the file gone, its return proves that a save took place even though the path did not
    // change.
    fs::remove(app_dir / "config.json");
    dialogs->directories.push_back(QString::fromStdString(save_dir.string()));
    tab.select_path();
    EXPECT_EQ(dialogs->shown.size(), 1u);
    EXPECT_TRUE(fs::exists(app_dir / "config.json"));
}

TEST_F(SavePathTabTest, CancelChangesNothingAndShowsNothing) {
    SavePathTab tab(make_generator(), *dialogs);
    const std::string before = testing_support::read_text(app_dir / "config.json");
    // A null string is what Qt's folder chooser returns when it is cancelled.
    dialogs->directories.push_back(QString());
    tab.select_path();
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(tab.path_label()->text().toStdString(), save_dir.string());
    EXPECT_EQ(testing_support::read_text(app_dir / "config.json"), before);
}

TEST_F(SavePathTabTest, FolderGoneBeforeStoringIsRejected) {
    SavePathTab tab(make_generator(), *dialogs);
    const std::string before = testing_support::read_text(app_dir / "config.json");
    // This folder is never created, which gives the same state as one deleted between choosing and
    // storing.
    dialogs->directories.push_back(QString::fromStdString((dir / "vanished").string()));
    tab.select_path();
    EXPECT_EQ(dialogs->shown, std::vector<ShownMessage>({warning_box("错误", "无效的路径，请选择一个存在的目录")}));
    EXPECT_EQ(tab.path_label()->text().toStdString(), save_dir.string());
    EXPECT_EQ(testing_support::read_text(app_dir / "config.json"), before);
}

TEST_F(SavePathTabTest, WiderFillBoxShowsAndStoresTheSetting) {
    ordered_json config = ordered_json::parse(testing_support::read_text(app_dir / "config.json"));
    config["extended_fill"] = true;
    // A key the tab does not know. It must survive each save, value and position included.
    config["其他"] = "保留";
    testing_support::write_text(app_dir / "config.json", config.dump(4));
    app::DocumentGenerator& core = make_generator();
    SavePathTab tab(core, *dialogs);
    QCheckBox* box = tab.extended_fill_check();
    EXPECT_EQ(box->text(), "同时填写首页/偶数页页眉页脚、文本框、脚注和尾注、嵌套表格");
    EXPECT_TRUE(box->isChecked());

    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(core.extended_fill());
    auto stored = ordered_json::parse(testing_support::read_text(app_dir / "config.json"));
    EXPECT_EQ(stored["extended_fill"], false);
    EXPECT_EQ(stored["其他"], "保留");
    // ordered_json keeps the order of the file, so this also catches a save that moves or drops
    // keys.
    std::vector<std::string> keys;
    for (auto it = stored.begin(); it != stored.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"save_path", "template_dir", "extended_fill", "其他"}));

    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(core.extended_fill());
    EXPECT_EQ(ordered_json::parse(testing_support::read_text(app_dir / "config.json"))["extended_fill"], true);
    // A toggle that was stored reports nothing; only a failed one opens a box.
    EXPECT_TRUE(dialogs->shown.empty());

    // A refresh after the file was edited by hand shows the file's value.
    config["extended_fill"] = false;
    testing_support::write_text(app_dir / "config.json", config.dump(4));
    // update_ui() shows the generator's config in memory, so the edited file has to be loaded into
    // it first.
    core.config = core.load_config();
    tab.update_ui();
    EXPECT_FALSE(box->isChecked());
}

TEST_F(SavePathTabTest, WiderFillBoxStartsOffAndAFailedSaveSetsItBack) {
    app::DocumentGenerator& core = make_generator();
    SavePathTab tab(core, *dialogs);
    // Without the key in config.json the setting counts as off.
    EXPECT_FALSE(tab.extended_fill_check()->isChecked());
    const std::string before = testing_support::read_text(app_dir / "config.json");
    {
        // The limit makes the write fail, and it ends with this block so that the later file work
        // is not affected.
        testing_support::FileSizeLimit limit(8);
        QTest::mouseClick(tab.extended_fill_check(), Qt::LeftButton);
    }
    // The click had already ticked the box, so it must be set back to agree with the setting that
    // is still stored.
    EXPECT_FALSE(tab.extended_fill_check()->isChecked());
    EXPECT_FALSE(core.extended_fill());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].title, "错误");
    EXPECT_TRUE(dialogs->shown[0].text.startsWith("保存配置失败: ")) << dialogs->shown[0].text.toStdString();
    EXPECT_EQ(testing_support::read_text(app_dir / "config.json"), before);
}

TEST_F(SavePathTabTest, NameRuleIsBuiltWithFieldButtonsPreviewedAndStored) {
    ordered_json variables = ordered_json::object();
    variables["【合同编号】"] = "HT-01";
    write_projects({{"p1", "华东项目", variables}});
    write_templates({"合同.docx"});
    SavePathTab tab(make_generator(), *dialogs);
    tab.show();
    // Without the setting the edit shows the default rule, which gives today's name.
    EXPECT_EQ(tab.name_rule_edit()->text(), "{模板名}_{日期}_{时间}");
    // Only the start is compared, because the date and time follow it.
    EXPECT_TRUE(tab.name_preview_label()->text().startsWith("预览: 合同_"));
    QStringList fields;
    for (QPushButton* b : tab.field_buttons())
        fields << b->text();
    EXPECT_EQ(fields, QStringList({"{模板名}", "{项目编号}", "{项目名称}", "{项目经理}", "{日期}", "{时间}", "{序号}",
                                   "{变量:名称}"}));

    tab.name_rule_edit()->clear();
    QTest::mouseClick(tab.field_buttons()[2], Qt::LeftButton);
    tab.name_rule_edit()->insert("_");
    // Inserts “{变量:名称}” with “名称” selected, so the next insert replaces it and gives
    // “{变量:【合同编号】}”.
    QTest::mouseClick(tab.field_buttons()[7], Qt::LeftButton);
    tab.name_rule_edit()->insert("【合同编号】");
    // Moves the cursor behind the closing brace. Without this the next text would land inside the
    // field.
    tab.name_rule_edit()->end(false);
    tab.name_rule_edit()->insert("/{序号}");
    EXPECT_EQ(tab.name_rule_edit()->text(), "{项目名称}_{变量:【合同编号】}/{序号}");
    // The slash cannot be part of a file name and turns into "_", and the number is padded to
    // three digits: “华东项目”, "HT-01" and "001".
    EXPECT_EQ(tab.name_preview_label()->text(), "预览: 华东项目_HT-01_001.docx");

    // A variable the first project lacks is no error. It becomes empty text, and the preview adds
    // a warning.
    tab.name_rule_edit()->setText("{项目名称}_{变量:【无】}");
    EXPECT_EQ(tab.name_preview_label()->text(),
              "预览: 华东项目_.docx\n⚠ 第一个项目没有变量 “【无】”，文件名中该处为空");

    const std::string before = testing_support::read_text(app_dir / "config.json");
    // An unknown field is an error: the preview shows the message in place of a name, and saving
    // is refused with the same text.
    tab.name_rule_edit()->setText("{模板名}_{作者}");
    EXPECT_EQ(tab.name_preview_label()->text(), "文件名规则中有未知字段: {作者}");
    QTest::mouseClick(tab.save_rule_button(), Qt::LeftButton);
    EXPECT_EQ(dialogs->shown.back(), warning_box("错误", "文件名规则中有未知字段: {作者}"));
    EXPECT_EQ(testing_support::read_text(app_dir / "config.json"), before);

    tab.name_rule_edit()->setText("{项目名称}_{序号}");
    QTest::mouseClick(tab.save_rule_button(), Qt::LeftButton);
    EXPECT_EQ(dialogs->shown.back(), information_box("成功", "文件名规则已保存"));
    const auto config = ordered_json::parse(testing_support::read_text(app_dir / "config.json"));
    EXPECT_EQ(config["output_name_rule"], "{项目名称}_{序号}");
    // Storing the rule must leave the other settings in the file as they were.
    EXPECT_EQ(config["save_path"], save_dir.string());
}
