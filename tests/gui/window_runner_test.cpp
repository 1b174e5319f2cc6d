/*
 * Checks that the refusal to start produces exactly one warning box, without a parent widget, and
 * that a folder path with Chinese characters reaches its text unchanged.
 */
#include "gui/window_runner.h"

#include "scripted_dialogs.h"

#include <gtest/gtest.h>

TEST(WindowRunner, RefusalToStartIsOneWarningBox) {
    ScriptedDialogs dialogs;
    const std::string text = app::already_running_text("/home/用户/.local/share/quorvane");
    show_refusal(dialogs, text);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0],
              warning_box("警告", QString::fromUtf8(
                                      "Quorvane 已在运行，正在使用数据文件夹: /home/用户/.local/share/quorvane")));
    EXPECT_EQ(dialogs.parents, std::vector<QWidget*>{nullptr});
}
