/*
 * Compares checking a template with generating a document from it. Both look up the same project
 * and template and fail with the same cause, but the check prints nothing and creates no folder.
 * The fixture writes the config, templates and projects and then starts the core, so a test begins
 * with everything loaded. One template holds a variable name split over two text runs, which is
 * not replaced and must be reported by both.
 */
#include "core_fixture.h"
#include "docx/docx_fixture.h"
#include "projects/project_store.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing_support::write_text;
using testing_support::utf8_path;

namespace {

// A core object over a template folder with ok.docx (one whole and one split name) and broken.docx, and projects
// P (two variables) and E (none).
struct CheckFixture : CoreFixture {
    // start() comes last because the core reads these files when it is started.
    CheckFixture() {
        ordered_json config = ordered_json::object();
        config["save_path"] = (dir / "save").string();
        config["template_dir"] = (dir / "templates").string();
        write_text(file("config.json"), config.dump(4));
        fs::create_directories(dir / "templates");
        // 客户名 is split as 客户 and 名 over two runs, while 日期 lies whole in the second. The checks
        // below rely on the first not being found and the second being found once.
        fixture::write_zip(dir / "templates" / "ok.docx",
                           fixture::word_package("<w:p><w:r><w:t>客户</w:t></w:r><w:r><w:t>名 日期</w:t></w:r></w:p>"));
        write_text(dir / "templates" / "broken.docx", "not a zip");
        ordered_json table = ordered_json::object();
        ordered_json variables = ordered_json::object();
        variables["客户名"] = "张三";
        variables["日期"] = "今天";
        table["P"] = projects::make_project_record("P", "项目", "", "", "2024-01-02 03:04:05", variables);
        table["E"] = projects::make_project_record("E", "空", "", "", "2024-01-02 03:04:05", ordered_json::object());
        write_text(file("projects.json"), jsonstore::dump_store_json(table, 2));
        start();
    }
};

// The damaged template's message is compared by its start, as the text after it comes from the
// failed read. The report must stay empty in all three cases.
TEST(TemplateCheck, RefusesAndFailsLikeGenerationWithoutWritingOrPrinting) {
    CheckFixture f;
    struct Case {
        const char* label;
        const char* project;
        const char* template_name;
        const char* message_start;
    };
    const Case cases[] = {
        {"unknown project", "X", "ok.docx", "项目编号 'X' 不存在"},
        {"unknown template", "P", "no.docx", "模板 'no.docx' 不存在"},
        {"damaged template", "P", "broken.docx", "检查模板失败: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const app::TemplateCheck check = f.core->check_template(c.project, c.template_name);
        EXPECT_FALSE(check.result.first);
        EXPECT_EQ(check.result.second.rfind(c.message_start, 0), 0u) << check.result.second;
        EXPECT_TRUE(check.report.variables.empty());
    }
    // The damaged template's error is generation's own.
    const Result generated = f.core->generate_document("P", "broken.docx", std::nullopt, true);
    const app::TemplateCheck check = f.core->check_template("P", "broken.docx");
    // The two messages differ in their opening words, so those are cut off and the remaining
    // causes compared.
    EXPECT_EQ(check.result.second.substr(std::string("检查模板失败: ").size()),
              generated.second.substr(std::string("生成文档失败: ").size()));
    // Drops what generation and the earlier checks left, so the empty output expected below speaks
    // for the successful check alone.
    f.take_output();

    const app::TemplateCheck ok = f.core->check_template("P", "ok.docx");
    EXPECT_EQ(ok.result, Result(true, (f.dir / "templates" / "ok.docx").string()));
    // The report follows the project's order of variables: index 0 is 客户名 with no occurrence,
    // index 1 is 日期 with one in the body.
    ASSERT_EQ(ok.report.variables.size(), 2u);
    EXPECT_EQ(ok.report.variables[0].total, 0u);
    EXPECT_EQ(ok.report.variables[1].body, 1u);
    EXPECT_EQ(ok.report.found(), 1u);
    EXPECT_EQ(f.take_output(), "");
    // Generation would put its document in a folder named after the project, so its absence shows
    // the check wrote nothing there.
    EXPECT_FALSE(fs::exists(f.dir / "save" / utf8_path("项目")));
}

TEST(TemplateCheck, GenerationOutcomeTellsWhatStayed) {
    CheckFixture f;
    const auto filled = f.core->generate_document_outcome("P", "ok.docx", std::nullopt, false);
    ASSERT_TRUE(filled.result.first) << filled.result.second;
    EXPECT_FALSE(filled.copied);
    // 日期 was filled in, so just the split name remains. A leftover name is a warning and
    // generation still succeeds.
    EXPECT_EQ(filled.names_left, std::vector<std::string>{"客户名"});
    EXPECT_EQ(generation::outcome_warnings(filled), std::vector<std::string>{"⚠ 未替换的变量名: 客户名"});

    // E has no variables, so the template is copied as it is and the warning says that instead of
    // listing names.
    const auto copied = f.core->generate_document_outcome("E", "ok.docx", std::nullopt, false);
    ASSERT_TRUE(copied.result.first);
    EXPECT_TRUE(copied.copied);
    EXPECT_EQ(generation::outcome_warnings(copied), std::vector<std::string>{"⚠ 项目没有变量，已原样复制模板"});

    const auto refused = f.core->generate_document_outcome("X", "ok.docx", std::nullopt, false);
    EXPECT_EQ(refused.result, Result(false, "项目编号 'X' 不存在"));
    // A refused generation has its error in the result, so no warning is added to it.
    EXPECT_TRUE(generation::outcome_warnings(refused).empty());
    EXPECT_EQ(generation::documents_with_names_left_line(2), "其中 2 个文档含未替换的变量名");
}

} // namespace
