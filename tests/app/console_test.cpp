// The real program driven through its console menu from a temporary application folder.
#include "common/file_util.h"
#include "projects/project_store.h"
#include "support/program_binary.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <regex>

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using namespace testing_support;

namespace {

// Replaces the clock-dependent creation time with "T" so that whole files can be compared. A time
// in another format does not match the pattern, stays in the text and makes the comparison fail.
std::string without_create_times(const std::string& json) {
    return std::regex_replace(json, std::regex(R"("create_time": "\d{4}-\d\d-\d\d \d\d:\d\d:\d\d")"),
                              "\"create_time\": \"T\"");
}

TEST(Console, WholeSessionSurvivesARestart) {
    TempDir dir;
    const fs::path binary = install_binary(dir.path());
    fs::create_directory(dir / "保存");
    const fs::path template_file = dir / "in" / utf8_path("合同.docx");
    write_text(template_file, "not really a document");
    // One line per prompt: menu choice 1 and the save path, 2 and the template file, 3 with the
    // four project fields and one variable. The empty line ends the variable entry and 5 leaves
    // the program.
    const std::string input = "1\n保存\n2\n" + fileutil::utf8_of(template_file) +
                              "\n3\nP1\n项目一\n第一期\n张三\n"
                              "{甲方}=某公司\n\n5\n";
    const RunResult first = run_program(binary, dir.path(), {"--cli"}, input);
    EXPECT_EQ(first.exit_code, 0);
    const std::string menu = menu_text();
    // Input comes from a script and is not echoed, so each reply directly follows its prompt on
    // the same line.
    EXPECT_EQ(first.output,
              startup_preamble() + menu + "当前保存路径: " + (dir / "output").string() +
                  "\n请输入新的保存路径（直接回车保持当前路径）: 保存路径已更新为: 保存\n" + menu +
                  "请输入Word模板文件路径（.docx格式）: 模板 '合同.docx' 添加成功\n" + menu +
                  "请输入项目编号: 请输入项目名称: 请输入项目描述: 请输入项目经理: "
                  "请添加项目变量（格式：变量名=变量值，直接回车结束）\n变量: 变量: 项目 '项目一' 添加成功\n" +
                  menu + "感谢使用Quorvane，再见！\n");
    // The save path is stored as typed, still relative. The template folder goes through dump() to
    // get the same JSON escaping as in the file.
    EXPECT_EQ(read_text(dir / "config.json"),
              native_text("{\n    \"save_path\": \"保存\",\n    \"template_dir\": " +
                          ordered_json(fileutil::utf8_of(dir / "templates")).dump() + "\n}"));
    // Comparing the exact text pins the key order and the two-space indent, where config.json has
    // four.
    EXPECT_EQ(without_create_times(read_text(dir / "projects.json")), native_text("{\n"
                                                                      "  \"P1\": {\n"
                                                                      "    \"id\": \"P1\",\n"
                                                                      "    \"name\": \"项目一\",\n"
                                                                      "    \"description\": \"第一期\",\n"
                                                                      "    \"manager\": \"张三\",\n"
                                                                      "    \"create_time\": \"T\",\n"
                                                                      "    \"variables\": {\n"
                                                                      "      \"{甲方}\": \"某公司\"\n"
                                                                      "    }\n"
                                                                      "  }\n"
                                                                      "}"));
    // The source is plain text, so adding a template copies the bytes without requiring a readable
    // Word package.
    EXPECT_EQ(read_text(dir / "templates" / utf8_path("合同.docx")), "not really a document");

    // A second run finds everything as it was left; generation lists both and rejects the number.
    const RunResult second = run_program(binary, dir.path(), {"--cli"}, "1\n\n4\n1\n x\n5\n");
    EXPECT_EQ(second.exit_code, 0);
    // The empty reply to menu choice 1 keeps the path, so this line shows the value loaded from
    // config.json and not the default output folder.
    EXPECT_NE(second.output.find("当前保存路径: 保存\n"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("1. ID: P1, 名称: 项目一\n"), std::string::npos);
    EXPECT_NE(second.output.find("1. 合同.docx\n"), std::string::npos);
}

// Menu choices are not trimmed or read as numbers: " 1", "01", an empty line, "1 " and "6" are
// refused, which makes the five rounds in the loop below. The final "5" must work although the
// input ends right after it.
TEST(Console, MenuRejectsAnythingButTheExactDigits) {
    TempDir dir;
    const fs::path binary = install_binary(dir.path());
    const RunResult run =
        run_program(binary, dir.path(), {"--cli"}, " 1\n01\n\n1 \n6\n5"); // the last line has no line ending
    EXPECT_EQ(run.exit_code, 0);
    std::string expected = startup_preamble() + menu_text();
    for (int i = 0; i < 5; ++i)
        expected += "无效的选择，请重新输入\n" + menu_text();
    EXPECT_EQ(run.output, expected + "感谢使用Quorvane，再见！\n");
    EXPECT_TRUE(fs::is_directory(dir / "templates"));
    EXPECT_TRUE(fs::is_directory(dir / "output"));
    // Starting creates the two folders, but neither JSON file appears while nothing has been
    // changed.
    EXPECT_FALSE(fs::exists(dir / "config.json"));
    EXPECT_FALSE(fs::exists(dir / "projects.json"));
}

// Input may end at any depth of a dialogue. The program must then exit with 0 and drop the
// unfinished entry, even a project that already has its fields and a variable.
TEST(Console, EndOfInputEndsCleanlyAndWritesNothing) {
    struct Case {
        const char* label;
        const char* input;
        const char* output_tail; // after the last menu
    };
    const Case cases[] = {
        {"at the menu", "", ""},
        {"in the save-path dialogue", "1\n", "当前保存路径: OUT\n请输入新的保存路径（直接回车保持当前路径）: "},
        {"in the project dialogue", "3\nP\nname\n", "请输入项目编号: 请输入项目名称: 请输入项目描述: "},
        {"in the variable entry", "3\nP\nname\n\n\nk=v\n",
         "请输入项目编号: 请输入项目名称: 请输入项目描述: 请输入项目经理: "
         "请添加项目变量（格式：变量名=变量值，直接回车结束）\n变量: 变量: "},
        {"in the template dialogue", "2\n", "请输入Word模板文件路径（.docx格式）: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const fs::path binary = install_binary(dir.path());
        const RunResult run = run_program(binary, dir.path(), {"--cli"}, c.input);
        EXPECT_EQ(run.exit_code, 0);
        // OUT stands for the default output folder, whose path is known only once this round's
        // temporary folder exists.
        std::string tail = std::regex_replace(c.output_tail, std::regex("OUT"), (dir / "output").string());
        const std::string& out = run.output;
        // Everything after the last menu must equal the tail exactly. This also shows that the
        // farewell line, printed on choice 5, is absent when input just ends.
        const std::size_t last_menu = out.rfind(menu_text());
        ASSERT_NE(last_menu, std::string::npos) << out;
        EXPECT_EQ(out.substr(last_menu + menu_text().size()), tail);
        EXPECT_FALSE(fs::exists(dir / "projects.json"));
        EXPECT_FALSE(fs::exists(dir / "config.json"));
    }
}

// Each broken byte sequence becomes one U+FFFD, the bytes EF BF BD. In "k\xE4=v" the incomplete
// character must not swallow the "=", or the line would no longer split into name and value.
TEST(Console, IllFormedInputIsStoredWithReplacementCharacters) {
    TempDir dir;
    const fs::path binary = install_binary(dir.path());
    const RunResult run = run_program(binary, dir.path(), {"--cli"}, "3\nP\xFF\nn\xC3\n\n\nk\xE4=v\n\n5\n");
    EXPECT_EQ(run.exit_code, 0);
    const jsonstore::StoreLoad loaded = jsonstore::load_json_object_file(dir / "projects.json");
    ASSERT_FALSE(loaded.unusable());
    EXPECT_EQ(loaded.value["P\xEF\xBF\xBD"]["name"], "n\xEF\xBF\xBD");
    EXPECT_EQ(loaded.value["P\xEF\xBF\xBD"]["variables"].dump(), "{\"k\xEF\xBF\xBD\":\"v\"}");
}

TEST(Console, UnwritableWorkingFolderWarnsAndGoesOn) {
    TempDir dir;
    const fs::path binary = install_binary(dir.path());
    // A regular file with the folder's name makes creating the folder fail.
    write_text(dir / "output", "a file in the way");
    const RunResult run = run_program(binary, dir.path(), {"--cli"}, "5\n");
    EXPECT_EQ(run.exit_code, 0);
    // A result of 0 from rfind with start 0 means the output begins with this text. The system's
    // reason after the colon varies, so it is left out.
    EXPECT_EQ(run.output.rfind(startup_preamble() + "警告: 无法创建文件夹 'output': ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("感谢使用Quorvane，再见！"), std::string::npos);
}

} // namespace
