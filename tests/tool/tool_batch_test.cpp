// quorvane-tool generate with file name rules and per-document warnings, and check's exit status for what is normal
// (a variable the template does not use) against what would go out unfilled.
#include "common/json_store.h"
#include "docx/docx_fixture.h"
#include "projects/project_store.h"
#include "tool_data.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using namespace testing_support;

namespace {

// Adds project C1 ("客户项目") with the variable "{客户名称}" and "【合同编号】", and the template 检查.docx.
void add_client_project(const ToolData& d) {
    // The project is added to the parsed table, so the projects already stored, which some cases
    // name beside C1, stay in it.
    ordered_json table = ordered_json::parse(read_text(d.data / "projects.json"));
    ordered_json variables = ordered_json::object();
    variables["{客户名称}"] = "华东公司";
    variables["【合同编号】"] = "HT-9";
    table["C1"] = projects::make_project_record("C1", "客户项目", "", "李经理", "2026-12-01 09:00:00", variables);
    write_text(d.data / "projects.json", jsonstore::dump_store_json(table, 2));
    fixture::write_zip(d.data / "templates" / utf8_path("检查.docx"), fixture::unfilled_places_package());
}

void store_rule(const ToolData& d, const std::string& rule) {
    // Only the rule changes; the other settings are read and written back as they were.
    ordered_json config = ordered_json::parse(read_text(d.data / "config.json"));
    config["output_name_rule"] = rule;
    write_text(d.data / "config.json", config.dump(4));
}

TEST(ToolNames, RulesNameTheDocuments) {
    struct Case {
        const char* label;
        // Without a value the config file is left alone, so no rule is added to it.
        std::optional<std::string> stored;
        std::vector<std::string> args;
        // The order counts, because it is compared with the order of the printed paths.
        std::vector<std::string> names; // relative to the save folder
    } cases[] = {
        {"--name", std::nullopt, {"--name", "{项目编号}_{模板名}_{序号}", "P1", "P2", "合同.docx"},
         {"项目一/P1_合同_001.docx", "项目二/P2_合同_002.docx"}},
        {"stored rule", "{项目名称}-{项目经理}", {"C1", "合同.docx"}, {"客户项目/客户项目-李经理.docx"}},
        {"--name wins over the stored rule", "{序号}", {"--name", "{变量:【合同编号】}", "C1", "合同.docx"},
         {"客户项目/HT-9.docx"}},
        {"forbidden characters and a taken name", std::nullopt, {"--name", "a/b:{项目编号}", "C1", "C1", "合同.docx"},
         {"客户项目/a_b_C1.docx", "客户项目/a_b_C1_1.docx"}},
    };
    // The number in a name runs across the whole call, not per project: P1 gets 001 and P2 gets
    // 002. In the last case "a/b:" turns into "a_b_", and the second C1 finds a_b_C1.docx taken,
    // so it becomes a_b_C1_1.docx.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Fresh data for each case keeps a stored rule or a generated document from reaching the
        // next one.
        ToolData d;
        add_client_project(d);
        if (c.stored)
            store_rule(d, *c.stored);
        // The data folder option stands before the command, and the case's own arguments follow
        // it.
        std::vector<std::string> args = {"-d", d.data.string(), "generate"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const SplitRunResult run = d.run(args);
        EXPECT_EQ(run.exit_code, 0) << run.err;
        std::vector<std::string> expected;
        // make_preferred turns "/" into the system's separator, since the tool's paths are
        // compared as plain text.
        for (const std::string& name : c.names)
            expected.push_back((d.out / utf8_path(name)).make_preferred().string());
        EXPECT_EQ(lines_of(run.out), expected);
    }
}

TEST(ToolNames, UnknownFieldIsAUsageErrorAndListShowsTheRuleInForce) {
    ToolData d;
    // {作者} is not a field that rules know. The missing output folder shows that the rule is
    // refused before anything is written.
    const SplitRunResult refused = d.run({"-d", d.data.string(), "generate", "--name", "{作者}", "P1", "合同.docx"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, "quorvane-tool: 文件名规则中有未知字段: {作者}\n");
    EXPECT_FALSE(fs::exists(d.out));

    // With no rule stored yet, the list has to show the built-in one rather than leave the key
    // empty.
    EXPECT_EQ(ordered_json::parse(d.run({"-d", d.data.string(), "list", "--json"}).out)["output_name_rule"],
              "{模板名}_{日期}_{时间}");
    store_rule(d, "{项目名称}_{序号}");
    EXPECT_EQ(ordered_json::parse(d.run({"-d", d.data.string(), "list", "--json"}).out)["output_name_rule"],
              "{项目名称}_{序号}");
}

TEST(ToolGenerateWarnings, JsonListsWhatEachDocumentStillHolds) {
    ToolData d;
    add_client_project(d);
    // C1 has no variable 【无】, so the rule itself causes a warning for both documents, whatever
    // their content. Warnings do not change the exit status, which stays 0.
    const SplitRunResult run = d.run({"-d", d.data.string(), "generate", "--json", "--name", "{模板名}_{变量:【无】}",
                                      "C1", "检查.docx", "合同.docx"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    // The output is one JSON object per document on its own line, and the next steps index both
    // lines.
    ASSERT_EQ(lines.size(), 2u);
    const ordered_json first = ordered_json::parse(lines[0]);
    EXPECT_EQ(first["ok"], true);
    // The whole array is compared, so the order matters as well: first the file name, then the
    // variable left in the text, the text box and the footnote, and last the suspected
    // placeholder.
    EXPECT_EQ(first["warnings"], ordered_json({
                                     "项目 “客户项目” 没有变量 “【无】”，文件名中该处为空",
                                     "未替换的变量名: {客户名称}",
                                     "文本框中仍有: {客户名称}",
                                     "脚注中仍有: {客户名称}",
                                     "疑似未填写的占位符: {{客户电话}}",
                                 }));
    // This template holds nothing unfilled, so only the file name warning remains. The empty
    // variable leaves the underscore standing, giving 合同_.docx.
    const ordered_json second = ordered_json::parse(lines[1]);
    EXPECT_EQ(second["warnings"], ordered_json({"项目 “客户项目” 没有变量 “【无】”，文件名中该处为空"}));
    EXPECT_EQ(second["path"], (d.out / utf8_path("客户项目") / utf8_path("合同_.docx")).string());
}

TEST(ToolCheck, OnlyWhatWouldStayUnfilledExitsWithThree) {
    // C1 also has 【合同编号】, which none of these bodies use; the first case shows that this alone
    // gives 0. The second holds {{客户电话}}, which no variable of C1 fills. In the third, {客户名称} is
    // cut across two runs, and the whole copy next to it must not hide that, so 3 is expected.
    struct Case {
        const char* label;
        std::string body;
        int exit_code;
    } cases[] = {
        {"a variable the template does not use", fixture::paragraph("甲方：{客户名称}"), 0},
        {"a leftover placeholder", fixture::paragraph("甲方：{客户名称}，电话：{{客户电话}}"), 3},
        {"a name split beside a whole one",
         "<w:p><w:r><w:t>{客户</w:t></w:r><w:r><w:t>名称}与{客户名称}</w:t></w:r></w:p>", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ToolData d;
        add_client_project(d);
        fixture::write_zip(d.data / "templates" / "t.docx", fixture::word_package(c.body));
        // The tool checks one project against one template and its report goes to standard output,
        // which is shown when the status is wrong.
        const SplitRunResult run = d.run({"-d", d.data.string(), "check", "C1", "t.docx"});
        EXPECT_EQ(run.exit_code, c.exit_code) << run.out;
    }
}

} // namespace
