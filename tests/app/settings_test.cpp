/*
 * Exercises the settings kept in config.json: the save folder, the template folder and the
 * extended_fill switch. The tests write a config file, start a core on the fixture's folder,
 * change a setting, then compare three things: the file's exact text, the values in memory and the
 * console output. Files must be in place before f.start(), which loads them. Loading writes
 * nothing; a successful change rewrites the file with unknown keys and key order kept, and a
 * failed one leaves both file and memory as they were.
 */
#include "core_fixture.h"
#include "support/file_size_limit.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testing_support::read_text;
using testing_support::write_text;

namespace {

TEST(Settings, DefaultsWithoutFileAndNothingWritten) {
    CoreFixture f;
    app::DocumentGenerator& core = f.start();
    // The defaults have different bases: the save folder hangs off the current directory, the
    // template folder off the data folder. Comparing dumps checks the key order as well.
    EXPECT_EQ(core.config.dump(), nlohmann::ordered_json({{"save_path", (fs::current_path() / "output").string()},
                                                          {"template_dir", (f.dir / "templates").string()}})
                                      .dump());
    EXPECT_FALSE(fs::exists(f.file("config.json")));
    EXPECT_EQ(f.take_output(), "");
}

TEST(Settings, SaveKeepsOtherKeysAndWritesTheLayout) {
    CoreFixture f;
    // The other keys stand before, between and after the known ones, so a save that moved or
    // dropped any of them would change the text compared below.
    write_text(f.file("config.json"),
               R"({"first": [], "save_path": "x", "nested": {"k": [1, {}]}, "template_dir": "t"})");
    fs::create_directory(f.dir / "保存 目录");
    app::DocumentGenerator& core = f.start();
    const std::string chosen = (f.dir / "保存 目录").string();
    EXPECT_EQ(core.set_save_path(chosen, false), Result(true, chosen));
    // Pins the layout byte for byte: four-space indent, an empty array or object on one line,
    // Chinese text unescaped and no newline at the end. Only the value of save_path differs from
    // the input.
    EXPECT_EQ(read_text(f.file("config.json")), "{\n"
                                                "    \"first\": [],\n"
                                                "    \"save_path\": \"" +
                                                    chosen +
                                                    "\",\n"
                                                    "    \"nested\": {\n"
                                                    "        \"k\": [\n"
                                                    "            1,\n"
                                                    "            {}\n"
                                                    "        ]\n"
                                                    "    },\n"
                                                    "    \"template_dir\": \"t\"\n"
                                                    "}");
    EXPECT_EQ(f.take_output(), "");
}

// One answer typed at the save folder prompt. output_tail is what is printed after the prompt, and
// written tells whether config.json exists afterwards.
struct SavePathCase {
    const char* label;
    std::string typed;
    bool ok;
    std::string output_tail;
    bool written;
};

// An empty answer counts as success but writes nothing, so a config file is not created just by
// pressing Enter. " out" is refused although "out" exists, because the answer is not trimmed.
TEST(Settings, ConsoleDialogue) {
    const SavePathCase cases[] = {
        {"empty answer keeps the folder", "", true, "保存路径保持不变\n", false},
        {"missing folder", "nope", false, "无效的路径，请输入一个存在的目录\n", false},
        {"a file is no folder", "file.txt", false, "无效的路径，请输入一个存在的目录\n", false},
        {"blank around the path is kept", " out", false, "无效的路径，请输入一个存在的目录\n", false},
        {"relative folder stored as typed", "out", true, "保存路径已更新为: out\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CoreFixture f(c.typed + "\n");
        // Started before the directory change, so the default save folder is fixed as the old
        // directory plus "output". The prompt checked below shows that path.
        app::DocumentGenerator& core = f.start();
        write_text(f.file("file.txt"), "x");
        fs::create_directory(f.dir / "out");
        const fs::path cwd = fs::current_path();
        // Relative answers are resolved against the current directory, so it must be the folder
        // that holds "out" and "file.txt" while the dialogue runs.
        fs::current_path(f.dir.path());
        const Result result = core.set_save_path();
        // Restored before the checks, so the next case starts from the same directory and computes
        // the same default.
        fs::current_path(cwd);
        EXPECT_EQ(result.first, c.ok);
        EXPECT_EQ(f.take_output(), "当前保存路径: " + (cwd / "output").string() +
                                       "\n请输入新的保存路径（直接回车保持当前路径）: " + c.output_tail);
        EXPECT_EQ(fs::exists(f.file("config.json")), c.written);
        if (c.written) {
            // The typed text is stored, not the absolute path it resolved to.
            EXPECT_EQ(core.config["save_path"], "out");
        }
    }
}

// With false as second argument there is no prompt, so an empty path cannot mean "keep the current
// one" as it does at the console. It is refused, and the message goes into the result without
// being printed.
TEST(Settings, WindowModeRefusesEmptyPathSilently) {
    CoreFixture f;
    app::DocumentGenerator& core = f.start();
    EXPECT_EQ(core.set_save_path("", false), Result(false, "无效的路径，请选择一个存在的目录"));
    EXPECT_EQ(f.take_output(), "");
}

TEST(Settings, FailedSaveKeepsFileAndMemoryAndReportsFailure) {
    CoreFixture f;
    write_text(f.file("config.json"), R"({"save_path": "old", "template_dir": "t"})");
    app::DocumentGenerator& core = f.start();
    // The lambda ends the limit's scope right after the call, so it covers just this save. Eight
    // bytes is less than any config holding these keys, so the write must fail.
    const Result result = [&] {
        testing_support::FileSizeLimit limit(8);
        return core.set_save_path(f.dir.path().string(), false);
    }();
    EXPECT_FALSE(result.first);
    EXPECT_EQ(result.second.rfind("保存配置失败: ", 0), 0u) << result.second;
    // The folder passed in was valid, so "old" here shows that a failed save does not leave the
    // new value in memory.
    EXPECT_EQ(core.config["save_path"], "old");
    EXPECT_EQ(read_text(f.file("config.json")), R"({"save_path": "old", "template_dir": "t"})");
}

TEST(Settings, UnreadableFileIsKeptAsideBeforeTheFirstSave) {
    // Four kinds of unreadable content: a syntax error, an object behind a byte order mark, valid
    // JSON that is not an object, and a string with a byte that is not UTF-8.
    const char* broken[] = {"{not json", "\xEF\xBB\xBF{}", "[1]", "{\"save_path\": \"\xFF\"}"};
    for (const char* content : broken) {
        SCOPED_TRACE(content);
        CoreFixture f;
        write_text(f.file("config.json"), content);
        app::DocumentGenerator& core = f.start();
        // Taking the output here also empties it, so the check at the end of the loop sees just
        // what the save prints.
        EXPECT_EQ(f.take_output().rfind("警告: 配置文件读取错误: ", 0), 0u);
        EXPECT_EQ(core.save_path(), (fs::current_path() / "output").string());
        // Loading leaves the bad file under its own name. It is kept aside by the first save,
        // which would otherwise overwrite the user's content.
        EXPECT_EQ(read_text(f.file("config.json")), content);
        ASSERT_TRUE(core.set_save_path(f.dir.path().string(), false).first);
        // The fixture's clock is fixed, so the time stamp in the kept file's name can be computed
        // exactly.
        const std::string kept_name =
            "config.json.broken-" + timeutil::format_local_time(CoreFixture::kNow, "%Y%m%d_%H%M%S");
        EXPECT_EQ(read_text(f.file(kept_name)), content);
        EXPECT_EQ(f.take_output(), "提示: 无法读取的原文件已保留为: " + f.file(kept_name).string() + "\n");
    }
}

TEST(Settings, MissingKeysFallBackToDefaultsWithoutWriting) {
    CoreFixture f;
    // The file is readable, so there is no warning and no kept copy. A save_path of the wrong type
    // is treated like the missing template_dir, and both get their defaults in memory.
    write_text(f.file("config.json"), R"({"save_path": 5})");
    app::DocumentGenerator& core = f.start();
    EXPECT_EQ(core.save_path(), (fs::current_path() / "output").string());
    EXPECT_EQ(core.template_dir(), (f.dir / "templates").string());
    EXPECT_TRUE(core.templates.empty());
    EXPECT_EQ(read_text(f.file("config.json")), R"({"save_path": 5})");
}

} // namespace

TEST(Settings, WiderFillKeyIsKeptInItsPlaceBesideEveryOtherKey) {
    CoreFixture f;
    write_text(f.file("config.json"),
               R"({"save_path": "s", "extended_fill": false, "mine": [1, {"a": "b"}], "template_dir": "t"})");
    app::DocumentGenerator& core = f.start();
    EXPECT_FALSE(core.extended_fill());
    // The text of a successful result is empty here, whereas set_save_path returns the chosen
    // path.
    EXPECT_EQ(core.set_extended_fill(true), Result(true, ""));
    EXPECT_TRUE(core.extended_fill());
    EXPECT_EQ(read_text(f.file("config.json")), "{\n    \"save_path\": \"s\",\n    \"extended_fill\": true,\n"
                                                "    \"mine\": [\n        1,\n        {\n            \"a\": \"b\"\n"
                                                "        }\n    ],\n    \"template_dir\": \"t\"\n}");
    EXPECT_EQ(core.set_extended_fill(false), Result(true, ""));
    EXPECT_FALSE(core.load_config()["extended_fill"].get<bool>());
    EXPECT_EQ(f.take_output(), "");
}

// The switch needs the JSON boolean true. "true" as text and the number 1 count as off instead of
// being converted or raising an error.
TEST(Settings, WiderFillIsOnOnlyForTheValueTrue) {
    const struct {
        const char* label;
        const char* file;
        bool on;
    } cases[] = {
        {"no key", R"({"save_path": "s", "template_dir": "t"})", false},
        {"true", R"({"save_path": "s", "template_dir": "t", "extended_fill": true})", true},
        {"false", R"({"save_path": "s", "template_dir": "t", "extended_fill": false})", false},
        {"text is not a switch", R"({"save_path": "s", "template_dir": "t", "extended_fill": "true"})", false},
        {"a number is not a switch", R"({"save_path": "s", "template_dir": "t", "extended_fill": 1})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CoreFixture f;
        write_text(f.file("config.json"), c.file);
        EXPECT_EQ(f.start().extended_fill(), c.on);
    }
}

TEST(Settings, WiderFillAppendedWhenMissingAndAFailedSaveChangesNothing) {
    CoreFixture f;
    write_text(f.file("config.json"), R"({"save_path": "old", "template_dir": "t"})");
    app::DocumentGenerator& core = f.start();
    const Result failed = [&] {
        testing_support::FileSizeLimit limit(8);
        return core.set_extended_fill(true);
    }();
    EXPECT_FALSE(failed.first);
    EXPECT_EQ(failed.second.rfind("保存配置失败: ", 0), 0u) << failed.second;
    EXPECT_FALSE(core.extended_fill());
    // The key was not in the file, so a failed save must leave it absent from memory too, not
    // present as false. Otherwise a later save would write it.
    EXPECT_FALSE(core.config.contains("extended_fill"));
    EXPECT_EQ(read_text(f.file("config.json")), R"({"save_path": "old", "template_dir": "t"})");

    // The same core object tries again without the limit, which shows the failure left it usable.
    // A missing key goes to the end.
    EXPECT_TRUE(core.set_extended_fill(true).first);
    EXPECT_EQ(read_text(f.file("config.json")),
              "{\n    \"save_path\": \"old\",\n    \"template_dir\": \"t\",\n    \"extended_fill\": true\n}");
}
