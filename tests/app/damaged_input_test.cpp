// What a user sees of damaged input, through the core object: settings and projects files that are no JSON object
// and templates that are no readable package, each named with a Chinese reason and where it was found.
#include "core_fixture.h"
#include "docx/docx_fixture.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing_support::read_text;
using testing_support::write_text;

namespace {

TEST(DamagedInput, StoreFilesAreWarnedAboutInChinese) {
    struct Case {
        const char* label;
        const char* file;
        std::string content;
        std::string warning;
    } cases[] = {
        {"settings: colon missing", "config.json", "{\n    \"save_path\" \"x\"\n}",
         "警告: 配置文件读取错误: JSON 格式错误，第 2 行第 19 个字符附近: 此处不应出现字符串，应为冒号 ':'\n"},
        {"settings: an array", "config.json", "[1]", "警告: 配置文件读取错误: 顶层不是 JSON 对象\n"},
        {"projects: cut short", "projects.json", "{\"P1\": {\"id\": \"P1\"",
         "警告: 项目文件读取错误: JSON 格式错误，第 1 行第 19 个字符附近: 文件意外结束，应为逗号 ',' 或右花括号 '}'\n"},
        {"projects: a string", "projects.json", "\"P1\"", "警告: 项目文件格式不正确，返回空项目列表\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CoreFixture f;
        write_text(f.file(c.file), c.content);
        f.start();
        EXPECT_EQ(f.take_output(), c.warning);
        EXPECT_EQ(read_text(f.file(c.file)), c.content);
    }
}

TEST(DamagedInput, TemplatesThatAreNoPackageAreRefusedInChinese) {
    testing_support::TempDir made;
    fixture::write_zip(made / "t.docx", fixture::word_package(fixture::paragraph("{{x}}")));
    const std::string package = read_text(made / "t.docx");
    struct Case {
        const char* label;
        std::string bytes;
        std::string reason; // after "生成文档失败: "; {path} stands for the template's path
    } cases[] = {
        {"not a zip", "合同草稿，不是文档", "{path} 不是有效的 .docx 文件（无法作为 zip 打开: 不是 zip 压缩包）"},
        {"truncated", package.substr(0, package.size() - 30),
         "{path} 不是有效的 .docx 文件（无法作为 zip 打开: zip 压缩包不完整，可能被截断或已损坏）"},
        {"encrypted", fixture::marked_encrypted(package),
         "读取 {path} 中的部件 _rels/.rels 失败: 条目已加密，需要密码"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CoreFixture f;
        write_text(f.file("templates") / "t.docx", c.bytes);
        write_text(f.file("config.json"), ordered_json({{"save_path", (f.dir / "save").string()}}).dump());
        app::DocumentGenerator& core = f.start();
        ASSERT_TRUE(core.add_project_info("P", "项目", "", "", ordered_json({{"{{x}}", "值"}}), false).first);
        std::string reason = c.reason;
        reason.replace(reason.find("{path}"), 6, f.file("templates").string() + "/t.docx");
        for (const bool cli_mode : {true, false}) {
            const Result result = core.generate_document("P", "t.docx", std::nullopt, cli_mode);
            EXPECT_EQ(result, Result(false, "生成文档失败: " + reason));
        }
        // The window's log line names the kind of failure in words.
        const std::string out = f.take_output();
        EXPECT_NE(out.find("\n详细错误信息: 文档包错误: " + reason + "\n"), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(f.dir / "save"));
    }
}

} // namespace
