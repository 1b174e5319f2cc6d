/*
 * Covers how the program picks window or console mode, how it falls back when the window fails,
 * and how templates are added to the template folder. The mode choice is a pure function of its
 * arguments, while the rest drives a core whose console input and output are the fixture's. Adding
 * a template copies the file under the first free name, numbering it when the plain name exists,
 * and records it in the core's list.
 */
#include "app/startup.h"

#include "core_fixture.h"
#include "support/name_taken_meanwhile.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testing_support::write_text;

namespace {

TEST(Startup, ChoosesRunModeFromArguments) {
    struct Case {
        const char* label;
        bool has_gui;
        std::vector<std::string> args;
        bool use_gui;
    };
    // The last recognised option decides, but --gui cannot conjure up a window that is not
    // available. Matching is exact, so "-cli" and "--CLI" leave the default in force.
    const Case cases[] = {
        {"no arguments, window available", true, {}, true},
        {"no arguments, no window", false, {}, false},
        {"--cli", true, {"--cli"}, false},
        {"last option wins: --cli --gui", true, {"--cli", "--gui"}, true},
        {"last option wins: --gui --cli", true, {"--gui", "--cli"}, false},
        {"--gui without a window", false, {"--gui"}, false},
        {"other spellings ignored", true, {"-cli", "--CLI", "cli", "x"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(app::choose_use_gui(c.has_gui, c.args), c.use_gui);
    }
}

TEST(Startup, WindowFailureFallsBackToConsoleOnce) {
    // The "5" is read by the console menu after the fallback and ends the program.
    CoreFixture f("5\n");
    app::DocumentGenerator& core = f.start();
    int attempts = 0;
    // Must be set before run(), which calls it. The exception stands for a window that cannot
    // open, and its text is expected in the output.
    core.set_window_runner([&](app::DocumentGenerator&) -> int {
        ++attempts;
        throw std::runtime_error("no display");
    });
    EXPECT_EQ(core.run(), 0);
    // The console does not try the window again.
    EXPECT_EQ(attempts, 1);
    const std::string out = f.take_output();
    EXPECT_EQ(out.rfind("启动图形界面失败: no display\n切换到命令行模式...\n\n===== Quorvane =====", 0), 0u) << out;
    EXPECT_NE(out.find("感谢使用Quorvane，再见！\n"), std::string::npos);
}

TEST(Startup, TemplateCommandsAtTheConsole) {
    CoreFixture f;
    write_text(f.dir / "src" / "report.docx", "x");
    // The same file name with an upper-case extension, which is refused below: the extension check
    // respects case.
    write_text(f.dir / "src" / "report.DOCX", "x");
    app::DocumentGenerator& core = f.start();
    const std::string src = (f.dir / "src" / "report.docx").string();
    EXPECT_EQ(core.add_word_template(src), Result(true, "report.docx"));
    EXPECT_EQ(core.add_word_template(src), Result(true, "report_1.docx"));
    const std::string refused = "无效的Word模板文件，请确保文件存在且为.docx格式";
    // An empty path, the wrong case, and a correct path in quotation marks, which are not
    // stripped.
    for (std::string bad : {std::string(""), (f.dir / "src" / "report.DOCX").string(), "\"" + src + "\""})
        EXPECT_EQ(core.add_word_template(bad), Result(false, refused));
    // The name passes the extension check but a folder cannot be copied, so the error is the
    // copy's and not the refusal used above.
    fs::create_directory(f.dir / "src" / "folder.docx");
    const Result folder = core.add_word_template((f.dir / "src" / "folder.docx").string());
    EXPECT_EQ(folder.second.rfind("添加模板失败: ", 0), 0u);
    EXPECT_EQ(core.templates.size(), 2u);
    EXPECT_TRUE(core.list_templates());
    const std::string out = f.take_output();
    EXPECT_NE(out.find("模板 'report.docx' 添加成功\n模板 'report_1.docx' 添加成功\n" + refused + "\n" + refused +
                       "\n" + refused + "\n添加模板失败: "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\n=== 模板列表 ===\n1. "), std::string::npos);
    // Thirteen equals signs and two newlines make the 15 bytes taken from the end.
    EXPECT_EQ(out.substr(out.size() - 15), "=============\n\n");
}

// A file that appears at the chosen name between the choice and the copy's arrival is never replaced: the template is
// added under the next free name, as if the name had been taken before.
TEST(Startup, AddedTemplateNeverReplacesAFileThatTakesItsNameMeanwhile) {
    // there_before lists names occupied from the start, taken is the name the other file grabs
    // during the copy, and added is where the template must end up.
    struct Case {
        const char* label;
        std::vector<std::string> there_before;
        const char* taken;
        const char* added;
    } cases[] = {
        {"free name taken meanwhile", {}, "report.docx", "report_1.docx"},
        {"next free name taken meanwhile", {"report.docx"}, "report_1.docx", "report_2.docx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CoreFixture f;
        write_text(f.dir / "src" / "report.docx", "new");
        app::DocumentGenerator& core = f.start();
        const fs::path folder(core.template_dir());
        for (const std::string& name : c.there_before)
            write_text(folder / name, "old");
        // Created after the old files are written, so it acts on the copy made by
        // add_word_template. In the second case report.docx is occupied, report_1.docx is chosen
        // and then taken, and report_2.docx remains.
        testing_support::NameTakenMeanwhile meanwhile;
        EXPECT_EQ(core.add_word_template((f.dir / "src" / "report.docx").string(), false), Result(true, c.added));
        // Exactly one name was taken, which proves the collision really happened and the test did
        // not pass without it.
        EXPECT_EQ(meanwhile.taken, std::vector<fs::path>{folder / c.taken});
        EXPECT_EQ(testing_support::read_text(folder / c.taken), "theirs");
        for (const std::string& name : c.there_before)
            EXPECT_EQ(testing_support::read_text(folder / name), "old");
        EXPECT_EQ(testing_support::read_text(folder / c.added), "new");
        // The list in memory must carry the final name, not the one chosen first.
        EXPECT_EQ(core.templates.count(c.added), 1u);
    }
}

} // namespace
