/*
 * Exercises the project table of the core through its three views at once: the return value, the
 * console text and projects.json. Most tests write the file first, then call start(), act on the
 * core and compare, an order that matters because start() reads the file. take_output() hands over
 * the text printed since the last call, so each check sees only what its own step printed. Time is
 * fixed by the fixture, which makes creation times and the names of kept files predictable.
 */
#include "core_fixture.h"
#include "support/file_size_limit.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing_support::read_text;
using testing_support::write_text;

namespace {

// Joins the keys in the order the table holds them, so a moved entry shows up, which a comparison
// of sorted keys would hide. For A, B and C it gives "A;B;C;".
std::string ids_of(const ordered_json& table) {
    std::string ids;
    for (auto it = table.begin(); it != table.end(); ++it)
        ids += it.key() + ";";
    return ids;
}

TEST(Projects, ConsoleAddChecksOnlyAfterAllFourPrompts) {
    struct Case {
        const char* label;
        const char* input;
        const char* refusal;
    };
    // Each input answers all four prompts, even where the first answer is already wrong. The
    // expected output has all four prompts before the refusal, so a check made early would fail
    // the test.
    const Case cases[] = {
        {"empty id", "\nname\nd\nm\n", "项目编号不能为空"},
        {"empty name", "P\n\nd\nm\n", "项目名称不能为空"},
        {"id in use", "P1\nname\nd\nm\n", "项目编号已存在，请使用其他编号"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CoreFixture f(c.input);
        // This compact text differs from the indented form in which the program saves, so finding
        // it unchanged at the end means that no save took place.
        write_text(f.file("projects.json"), R"({"P1": {"id": "P1"}})");
        app::DocumentGenerator& core = f.start();
        EXPECT_EQ(core.add_project_info(), Result(false, c.refusal));
        EXPECT_EQ(f.take_output(),
                  std::string("请输入项目编号: 请输入项目名称: 请输入项目描述: 请输入项目经理: ") + c.refusal + "\n");
        EXPECT_EQ(read_text(f.file("projects.json")), R"({"P1": {"id": "P1"}})");
    }
}

TEST(Projects, ConsoleAddStoresIdWithBlanksAndVariablesInEntryOrder) {
    // The id keeps its leading blank, while names and values of variables are trimmed. "a=b=c" is
    // split at the first sign, "z=" stores an empty value, and "w" and "=v" are refused. "x=2"
    // replaces the earlier value but keeps its place, which gives a, x, z.
    CoreFixture f(" P\n项目\n\n\na=b=c\n x = y \nz=\nw\n=v\nx=2\n\n");
    app::DocumentGenerator& core = f.start();
    EXPECT_EQ(core.add_project_info(), Result(true, "项目"));
    const std::string invalid = "无效的变量格式，请使用 '变量名=变量值' 格式\n";
    // Seven prompts for seven lines: four up to the refused "w", one for the refused "=v", then
    // one for "x=2" and one for the empty line that ends the entry.
    EXPECT_EQ(f.take_output(), "请输入项目编号: 请输入项目名称: 请输入项目描述: 请输入项目经理: "
                               "请添加项目变量（格式：变量名=变量值，直接回车结束）\n"
                               "变量: 变量: 变量: 变量: " +
                                   invalid + "变量: " + invalid + "变量: 变量: 项目 '项目' 添加成功\n");
    EXPECT_EQ(core.projects[" P"]["variables"].dump(), R"({"a":"b=c","x":"2","z":""})");
    EXPECT_EQ(core.projects[" P"]["create_time"], timeutil::format_local_time(CoreFixture::kNow, "%Y-%m-%d %H:%M:%S"));
    EXPECT_EQ(read_text(f.file("projects.json")), jsonstore::dump_store_json(core.projects, 2));
}

TEST(Projects, UpdateAndDeleteKeepPositions) {
    CoreFixture f;
    app::DocumentGenerator& core = f.start();
    for (const char* id : {"A", "B", "C"})
        ASSERT_TRUE(
            core.add_project_info(id, std::string("n") + id, "d", "m", ordered_json({{"k", "v"}}), false).first);
    EXPECT_EQ(core.update_project_info("B", "新名", "", "", core.projects["B"]["variables"]),
              Result(true, "项目 '新名' 更新成功"));
    EXPECT_EQ(core.projects["B"].dump(),
              ordered_json::parse(R"({"id":"B","name":"新名","description":"","manager":"","create_time":")" +
                                  timeutil::format_local_time(CoreFixture::kNow, "%Y-%m-%d %H:%M:%S") +
                                  R"(","variables":{"k":"v"}})")
                  .dump());
    // An update changes the record in its place. Removing and adding it again would have moved B
    // behind C.
    EXPECT_EQ(ids_of(core.projects), "A;B;C;");
    EXPECT_EQ(core.delete_project("B"), Result(true, "项目删除成功"));
    EXPECT_EQ(ids_of(core.projects), "A;C;");
    EXPECT_EQ(read_text(f.file("projects.json")), jsonstore::dump_store_json(core.projects, 2));
    // With the file gone, a save by either of the two refused calls would create it again and be
    // noticed.
    fs::remove(f.file("projects.json"));
    EXPECT_EQ(core.delete_project("B"), Result(false, "项目不存在"));
    EXPECT_EQ(core.update_project_info("B", "x", "", "", std::nullopt), Result(false, "项目不存在"));
    EXPECT_FALSE(fs::exists(f.file("projects.json")));
    EXPECT_EQ(f.take_output(), "");
}

TEST(Projects, UpdateVariablesPropagatesAndSaves) {
    CoreFixture f;
    write_text(
        f.file("projects.json"),
        R"({"A": {"id": "A", "variables": {"X": "1", "Y": "2"}}, "B": {"id": "B", "variables": {"Y": "9", "Z": "3"}}})");
    app::DocumentGenerator& core = f.start();
    // The changes reach the other projects as well. In B, Y goes from 9 to 5, W is new and goes to
    // the end, and Z stays. X exists in A but is not among the changes, so B does not receive it.
    EXPECT_TRUE(core.update_variables("A", ordered_json({{"Y", "5"}, {"W", "7"}})));
    EXPECT_EQ(core.projects["B"]["variables"].dump(), R"({"Y":"5","Z":"3","W":"7"})");
    EXPECT_EQ(read_text(f.file("projects.json")), jsonstore::dump_store_json(core.projects, 2));
    EXPECT_FALSE(core.update_variables("missing", ordered_json::object()));
}

TEST(Projects, FailedSaveRollsBackAndReportsFailure) {
    CoreFixture f;
    const std::string original = R"({"A": {"id": "A", "variables": {"X": "1"}}, "B": {"id": "B", "variables": {}}})";
    write_text(f.file("projects.json"), original);
    app::DocumentGenerator& core = f.start();
    const ordered_json before = core.projects;
    // From here to the end of the test no file can grow beyond 8 bytes, so every save fails while
    // reading still works. The original file must be written before this line.
    testing_support::FileSizeLimit limit(8);

    const Result added = core.add_project_info("C", "c", "", "", ordered_json::object(), false);
    EXPECT_FALSE(added.first);
    EXPECT_EQ(added.second.rfind("保存项目时出错: ", 0), 0u) << added.second;
    EXPECT_FALSE(core.update_variables("A", ordered_json({{"X", "2"}})));
    EXPECT_FALSE(core.delete_project("B").first);
    EXPECT_FALSE(core.update_project_info("A", "new", "", "", ordered_json::object()).first);
    // The table in memory has to match its old state after all four failures, otherwise it would
    // hold changes that the file lacks and a later save would write them.
    EXPECT_EQ(core.projects, before);
    EXPECT_EQ(read_text(f.file("projects.json")), original);
    // Each failed save printed its line.
    const std::string out = f.take_output();
    std::size_t lines = 0;
    for (std::size_t at = out.find("保存项目时出错: "); at != std::string::npos;
         at = out.find("保存项目时出错: ", at + 1))
        ++lines;
    // One line for each of the four attempts: add, change variables, delete and update.
    EXPECT_EQ(lines, 4u);
}

TEST(Projects, UnreadableFileSurvivesTheNextSave) {
    struct Case {
        const char* content;
        const char* warning;
    };
    // Three ways to be unreadable: valid JSON that is not an object, JSON that breaks off, and an
    // empty object behind a UTF-8 byte order mark. Where the warning ends in a colon, the text of
    // the parser follows, so only the start is compared.
    const Case cases[] = {
        {"[1, 2]", "警告: 项目文件格式不正确，返回空项目列表\n"},
        {"{\"a\": ", "警告: 项目文件读取错误: "},
        {"\xEF\xBB\xBF{}", "警告: 项目文件读取错误: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        CoreFixture f;
        write_text(f.file("projects.json"), c.content);
        app::DocumentGenerator& core = f.start();
        EXPECT_EQ(f.take_output().rfind(c.warning, 0), 0u);
        EXPECT_TRUE(core.projects.empty());
        // Loading alone leaves the file as it is; the first save then sets it aside under a new
        // name before writing the new table.
        EXPECT_EQ(read_text(f.file("projects.json")), c.content);
        ASSERT_TRUE(core.add_project_info("P", "p", "", "", ordered_json::object(), false).first);
        const std::string kept =
            "projects.json.broken-" + timeutil::format_local_time(CoreFixture::kNow, "%Y%m%d_%H%M%S");
        EXPECT_EQ(read_text(f.file(kept)), c.content);
        EXPECT_EQ(f.take_output(), "提示: 无法读取的原文件已保留为: " + f.file(kept).string() + "\n");
        EXPECT_EQ(read_text(f.file("projects.json")), jsonstore::dump_store_json(core.projects, 2));
    }
}

TEST(Projects, ListsInTableOrder) {
    CoreFixture f;
    // b stands before a on purpose: the list has to follow the file, and sorting by id would turn
    // the two around.
    write_text(f.file("projects.json"), R"({"b": {"name": "二"}, "a": {"name": "一"}})");
    app::DocumentGenerator& core = f.start();
    EXPECT_TRUE(core.list_projects());
    EXPECT_EQ(f.take_output(), "\n=== 项目列表 ===\n1. ID: b, 名称: 二\n2. ID: a, 名称: 一\n=============\n\n");
    // Empties the table in memory only, which is enough to show that the list is made from memory
    // and not read from the file again.
    core.projects = ordered_json::object();
    EXPECT_FALSE(core.list_projects());
    EXPECT_EQ(f.take_output(), "当前没有项目信息，请先添加项目\n");
}

} // namespace
