/*
 * Builds the main window over files in a temporary folder and checks how its four tabs start out
 * and how they follow changes on disk. The tabs share one core object but keep their own lists, so
 * a change made by hand or in another tab shows up only after a refresh. The tests therefore write
 * files, build the window, change something, and compare the widgets before or after refreshing.
 */
#include "gui/main_window.h"

#include "gui/generate_tab.h"
#include "gui/project_tab.h"
#include "gui/save_path_tab.h"
#include "gui/template_tab.h"
#include "gui_fixture.h"
#include "projects/project_store.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QtTest/QTest>

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing_support::write_text;

class MainWindowTest : public GuiTest {};

TEST_F(MainWindowTest, FourTabsInOrderWithFirstCurrentAndReadyStatus) {
    write_projects({{"p1", "项目一"}});
    MainWindow window(make_generator(), dialogs);
    QTabWidget* tabs = window.tabs();
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), "设置保存路径");
    EXPECT_EQ(tabs->tabText(1), "模板管理");
    EXPECT_EQ(tabs->tabText(2), "项目管理");
    EXPECT_EQ(tabs->tabText(3), "文档生成");
    EXPECT_EQ(tabs->widget(0), window.save_path_tab());
    EXPECT_EQ(tabs->widget(1), window.template_tab());
    EXPECT_EQ(tabs->widget(2), window.project_tab());
    EXPECT_EQ(tabs->widget(3), window.generate_tab());
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(window.statusBar()->currentMessage(), "就绪");
    EXPECT_EQ(window.refresh_button()->text(), "刷新所有内容");
    EXPECT_EQ(window.footer_label()->text(), QString::fromUtf8(QUORVANE_OWNERSHIP_NOTICE) + "||系统版本V1.0||" +
                                                 QString::fromUtf8(QUORVANE_CONTACT_LINE));
    EXPECT_EQ(window.footer_label()->alignment(), Qt::AlignCenter);
    // menuWidget is asked because menuBar would create an empty menu bar if there were none.
    EXPECT_EQ(window.menuWidget(), nullptr);
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(MainWindowTest, RefreshRereadsHandEditedFilesIntoEveryTab) {
    write_projects({{"p1", "项目一"}});
    write_templates({"a.docx"});
    // The window has read the first state by now; all edits below happen behind its back.
    MainWindow window(make_generator(), dialogs);

    const fs::path other_save = dir / "另一个保存目录";
    fs::create_directories(other_save);
    ordered_json config = ordered_json::object();
    config["save_path"] = other_save.string();
    // The file is replaced as a whole, so the unchanged template folder has to be written again.
    config["template_dir"] = template_dir.string();
    write_text(app_dir / "config.json", config.dump(4));
    write_projects({{"p1", "改过的名字"}, {"p2", "项目二"}});
    write_text(template_dir / "copied by hand.docx", "x");
    // Taken after the edits by hand, so any difference found later would come from the refresh
    // itself.
    const std::string projects_before = testing_support::read_text(app_dir / "projects.json");
    const std::string config_before = testing_support::read_text(app_dir / "config.json");

    QTest::mouseClick(window.refresh_button(), Qt::LeftButton);

    EXPECT_EQ(window.save_path_tab()->path_label()->text().toStdString(), other_save.string());
    EXPECT_EQ(item_texts(window.project_tab()->project_list()), QStringList({"改过的名字", "项目二"}));
    EXPECT_EQ(item_texts(window.generate_tab()->project_list()), QStringList({"改过的名字", "项目二"}));
    EXPECT_EQ(item_ids(window.generate_tab()->project_list()), QStringList({"p1", "p2"}));
    EXPECT_TRUE(item_texts(window.template_tab()->template_list()).contains("copied by hand.docx"));
    // a.docx from the start plus the file copied in by hand.
    EXPECT_EQ(window.template_tab()->template_list()->count(), 2);
    EXPECT_EQ(window.generate_tab()->template_combo()->count(), 2);
    EXPECT_EQ(window.statusBar()->currentMessage(), "所有内容已刷新");
    // Refresh writes nothing.
    EXPECT_EQ(testing_support::read_text(app_dir / "projects.json"), projects_before);
    EXPECT_EQ(testing_support::read_text(app_dir / "config.json"), config_before);
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(MainWindowTest, RefreshAfterConfigDeletedShowsDefaultSaveFolderWithoutWriting) {
    MainWindow window(make_generator(), dialogs);
    // The settings were loaded when the core object was made, so only the refresh notices that the
    // file is gone.
    fs::remove(app_dir / "config.json");
    window.refresh_all();
    // The fallback is the folder output below the working folder; it is shown but not saved, as
    // the next check confirms.
    EXPECT_EQ(window.save_path_tab()->path_label()->text().toStdString(), (fs::current_path() / "output").string());
    EXPECT_FALSE(fs::exists(app_dir / "config.json"));
}

TEST_F(MainWindowTest, OtherTabsShowChangesOnlyAfterRefresh) {
    write_templates({"a.docx"});
    MainWindow window(make_generator(), dialogs);
    write_text(dir / "in" / "b.docx", "b");
    // Queues the user's choice for the file dialog that add_template opens. The file lies outside
    // the template folder, so it can be listed only after it has been added.
    dialogs->file_lists.push_back({QString::fromStdString((dir / "in" / "b.docx").string())});
    window.template_tab()->add_template();
    // The template tab updates itself at once, while the combo box of the generation tab still has
    // its single entry from the start.
    EXPECT_EQ(window.template_tab()->template_list()->count(), 2);
    EXPECT_EQ(window.generate_tab()->template_combo()->count(), 1);
    window.refresh_all();
    EXPECT_EQ(window.generate_tab()->template_combo()->count(), 2);
}
