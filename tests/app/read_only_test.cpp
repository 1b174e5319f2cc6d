// The core opened read-only, as readers beside a running window use it: nothing in the application data is ever
// written, renamed or created, and what could not be read is reported.
#include "core_fixture.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing_support::read_text;
using testing_support::snapshot;
using testing_support::TempDir;
using testing_support::utf8_path;
using testing_support::write_text;

namespace {

// Builds the core directly instead of through f.start(), so the ReadOnly argument can be passed.
// It still uses the fixture's streams, folder and fixed clock.
std::unique_ptr<app::DocumentGenerator> open_read_only(CoreFixture& f) {
    return std::make_unique<app::DocumentGenerator>(
        f.dir.path().string(), f.in, f.out, [] { return CoreFixture::kNow; },
        app::DocumentGenerator::StoreAccess::ReadOnly);
}

TEST(ReadOnlyCore, LoadsWhatTheWindowWouldAndCreatesNothing) {
    CoreFixture f;
    write_text(f.file("config.json"), R"({"save_path": "out", "template_dir": "tpl", "extra": 1})");
    write_text(f.file("projects.json"), R"({"P": {"id": "P", "name": "项目", "variables": {"k": "v"}}})");
    // Taken after the files are in place and before the core opens, so a write made during
    // construction would show up too.
    const auto before = snapshot(f.dir.path());
    auto core = open_read_only(f);
    EXPECT_EQ(core->config["template_dir"], "tpl");
    EXPECT_EQ(core->projects["P"]["variables"]["k"], "v");
    EXPECT_TRUE(core->templates.empty());
    EXPECT_TRUE(core->load_problems().empty());
    EXPECT_EQ(snapshot(f.dir.path()), before);
    // "tpl" is relative, so a template folder created by loading would appear under the current
    // directory, outside the snapshot. It has to be looked for separately.
    EXPECT_FALSE(fs::exists(fs::current_path() / "tpl"));
}

TEST(ReadOnlyCore, EveryStoreChangeFailsAndLeavesTheFolderAlone) {
    CoreFixture f;
    // The two files fail in different ways: this one is cut off and does not parse, while "[1]"
    // below parses but is not an object.
    const std::string broken = "{\"a\": ";
    write_text(f.file("projects.json"), broken);
    write_text(f.file("config.json"), "[1]");
    write_text(f.dir / "source" / "t.docx", "x");
    // With an empty template folder present, listing it succeeds and the problem count stays at
    // the two files.
    fs::create_directory(f.file("templates"));
    const auto before = snapshot(f.dir.path());
    auto core = open_read_only(f);

    const std::vector<std::string> problems = core->load_problems();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0], f.file("config.json").string() + ": 顶层不是 JSON 对象");
    EXPECT_EQ(problems[1].rfind(f.file("projects.json").string() + ": ", 0), 0u) << problems[1];

    // The folder and the .docx passed below exist, so a refusal cannot be blamed on bad arguments.
    EXPECT_FALSE(core->add_project_info("P", "p", "", "", ordered_json::object(), false).first);
    EXPECT_FALSE(core->set_save_path(f.dir.path().string(), false).first);
    EXPECT_FALSE(core->add_word_template((f.dir / "source" / "t.docx").string(), false).first);
    EXPECT_FALSE(core->save_projects());
    EXPECT_EQ(snapshot(f.dir.path()), before);
    EXPECT_EQ(read_text(f.file("projects.json")), broken);
}

TEST(ReadOnlyCore, ReportsATemplateFolderThatCannotBeListed) {
    CoreFixture f;
    // With no config.json the template folder defaults to "templates" in the data folder, and here
    // a plain file sits at that path.
    write_text(f.file("templates"), "a file where the folder should be");
    auto core = open_read_only(f);
    ASSERT_EQ(core->load_problems().size(), 1u);
    EXPECT_EQ(core->load_problems()[0].rfind(f.file("templates").string() + ": ", 0), 0u);
}

TEST(ReadOnlyCore, GeneratesUnderTheSaveFolder) {
    CoreFixture f;
    // These bytes are no real .docx. Generation still succeeds because project P has no variables,
    // so the template is copied unchanged.
    write_text(f.file("templates") / "t.docx", "template bytes");
    write_text(f.file("config.json"), ordered_json({{"save_path", (f.dir / "out").string()}}).dump());
    write_text(f.file("projects.json"), R"({"P": {"id": "P", "name": "项目", "variables": {}}})");
    auto core = open_read_only(f);
    const Result result = core->generate_document("P", "t.docx");
    ASSERT_TRUE(result.first) << result.second;
    EXPECT_EQ(read_text(utf8_path(result.second)), "template bytes");
    // The subfolder is named after the project's name, 项目, not its id P.
    EXPECT_EQ(utf8_path(result.second).parent_path(), f.dir / "out" / utf8_path("项目"));
}

} // namespace
