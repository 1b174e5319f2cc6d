// quorvane-tool check through the real binary: what generation would replace for a project, by place, the names it
// would leave in places it does not fill, and the texts that would stay unfilled; exit status 3 for any of these.
#include "docx/docx_fixture.h"
#include "tool_data.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using namespace testing_support;

namespace {

// A template for P1's variables: "Page 1" and a placeholder in the body, "Section 1" in the default header, "First
// page" only in the first-page header, and "Primary (Odd-Page) Footer content" nowhere.
void write_check_template(const fs::path& path) {
    // "Page 1" sits inside a longer sentence, so the body match has to work on part of a paragraph
    // and leave the text around it. The address paragraph holds neither a variable name nor a
    // placeholder, and no expected report lists it. The section refers to rH1 as default header
    // and rH2 as first-page header, which is what separates a place filled by default from one
    // that needs the wider setting.
    const std::string body = fixture::paragraph("甲方: Page 1，客户: {{客户}}") +
                             fixture::paragraph("联系: office@example.com") +
                             fixture::section_properties({{"default", "hdr", "rH1"}, {"first", "hdr", "rH2"}});
    // The relationship id becomes part of the header's part name: rH2 is stored as
    // word/headerrH2.xml, the name that the reports and read_entry use below.
    fixture::write_zip(path, fixture::word_package(body, {{"rH1", false, fixture::paragraph("页眉 Section 1")},
                                                          {"rH2", false, fixture::paragraph("首页 First page")}}));
}

// Checks one project and template twice, as text and as JSON, and expects the same findings from
// both.
TEST(ToolCheck, ReportsWhatWouldStayUnfilled) {
    ToolData d;
    write_check_template(d.data / "templates" / utf8_path("检查.docx"));
    // Taken after the template is written, so the comparison at the end sees only what the two
    // runs of the tool did.
    const auto before = snapshot(d.data);

    const SplitRunResult text = d.run({"-d", d.data.string(), "check", "P1", "检查.docx"});
    EXPECT_EQ(text.exit_code, 3);
    EXPECT_EQ(text.err, "");
    // The number columns are body, tables, headers, footers and total. "First page" counts 0
    // although the template holds it, because its only occurrence is in a place left out by
    // default; that occurrence is listed in the second block instead. "Page 1" and "Section 1" are
    // found, hence 2/4. The placeholder's context already shows the value of "Page 1", so
    // leftovers are looked for in the text as it would be after filling.
    EXPECT_EQ(text.out, "变量名\t值\t正文\t表格\t页眉\t页脚\t合计\n"
                        "Page 1\t第一页 P1-BODY\t1\t0\t0\t0\t1\n"
                        "Section 1\t页眉一 P1-HEAD\t0\t0\t1\t0\t1\n"
                        "First page\t首页 P1-FIRST\t0\t0\t0\t0\t0\t未出现\n"
                        "Primary (Odd-Page) Footer content\t主页脚 P1-FOOT\t0\t0\t0\t0\t0\t未出现\n"
                        "\n不会被替换的位置:\n"
                        "首页页眉\tFirst page\tword/headerrH2.xml\t首页 First page\n"
                        "其中 1 处（First page）在打开设置“同时填写首页/偶数页页眉页脚、文本框、脚注和尾注、嵌套表格”"
                        "后会被填写（config.json 中的 \"extended_fill\": true）\n"
                        "\n疑似未填写的占位符:\n"
                        "正文\t{{客户}}\t甲方: 第一页 P1-BODY，客户: {{客户}}\n"
                        "\n找到 2/4 个变量, 1 处不会被替换的位置, 1 处疑似未填写的占位符\n");

    // Here the data folder comes last and under its long name, while the text run gives -d before
    // the command; both positions have to work.
    const SplitRunResult json = d.run({"check", "--json", "P1", "检查.docx", "--data", d.data.string()});
    EXPECT_EQ(json.exit_code, 3);
    // ordered_json keeps the keys as they were written, so the key list below also fixes their
    // order.
    const ordered_json report = ordered_json::parse(json.out);
    std::vector<std::string> keys;
    for (auto it = report.begin(); it != report.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"project", "template", "variables", "not_visited", "leftovers",
                                              "justified_breaks"}));
    EXPECT_EQ(report["project"], "P1");
    EXPECT_EQ(report["template"], "检查.docx");
    // An assertion rather than an expectation, because the indexes below would reach past the end
    // of a shorter array.
    ASSERT_EQ(report["variables"].size(), 4u);
    // Comparing two ordered_json objects takes the order of the keys into account, so this fixes
    // the field order of a variable as well as its numbers.
    EXPECT_EQ(report["variables"][1], ordered_json({{"name", "Section 1"},
                                                    {"value", "页眉一 P1-HEAD"},
                                                    {"body", 0},
                                                    {"tables", 0},
                                                    {"headers", 1},
                                                    {"footers", 0},
                                                    {"total", 1}}));
    EXPECT_EQ(report["variables"][2]["total"], 0);
    // "extended_fill": true says that the wider setting would fill this place. The setting itself
    // is off in this run.
    EXPECT_EQ(report["not_visited"], ordered_json::parse(R"([{"name": "First page", "place": "first_header",
        "part": "word/headerrH2.xml", "context": "首页 First page", "extended_fill": true}])"));
    EXPECT_EQ(report["leftovers"], ordered_json::parse(R"([{"text": "{{客户}}", "place": "body",
        "context": "甲方: 第一页 P1-BODY，客户: {{客户}}"}])"));
    EXPECT_EQ(snapshot(d.data), before);
    // The save folder is not even created: check works out the result without writing a document.
    EXPECT_FALSE(fs::exists(d.out));
}

// Repeats the first check with extended_fill on, then generates the document to show that the
// prediction holds.
TEST(ToolCheck, WiderFillSettingIsReadFromTheSettingsFile) {
    ToolData d;
    write_check_template(d.data / "templates" / utf8_path("检查.docx"));
    // The settings are read, changed and written back so that save_path and template_dir from the
    // ToolData constructor stay in place; generate needs them below.
    auto config = ordered_json::parse(read_text(d.data / "config.json"));
    config["extended_fill"] = true;
    write_text(d.data / "config.json", config.dump(4));
    // Must follow the change to config.json, or the comparison at the end would fail on the test's
    // own edit.
    const auto before = snapshot(d.data);

    const SplitRunResult text = d.run({"-d", d.data.string(), "check", "P1", "检查.docx"});
    EXPECT_EQ(text.exit_code, 3);
    // Against the first test, "First page" moves from 0 to 1 in the header column, the count rises
    // to 3/4 and the list of unfilled places is empty. The exit status stays 3, for which the
    // leftover placeholder is enough.
    EXPECT_EQ(text.out, "变量名\t值\t正文\t表格\t页眉\t页脚\t合计\n"
                        "Page 1\t第一页 P1-BODY\t1\t0\t0\t0\t1\n"
                        "Section 1\t页眉一 P1-HEAD\t0\t0\t1\t0\t1\n"
                        "First page\t首页 P1-FIRST\t0\t0\t1\t0\t1\n"
                        "Primary (Odd-Page) Footer content\t主页脚 P1-FOOT\t0\t0\t0\t0\t0\t未出现\n"
                        "\n不会被替换的位置:\n无\n"
                        "\n疑似未填写的占位符:\n"
                        "正文\t{{客户}}\t甲方: 第一页 P1-BODY，客户: {{客户}}\n"
                        "\n找到 3/4 个变量, 0 处不会被替换的位置, 1 处疑似未填写的占位符\n");

    const SplitRunResult made = d.run({"-d", d.data.string(), "generate", "P1", "检查.docx"});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    // The output is one path and a line break; dropping the last character leaves the path.
    const std::string path = made.out.substr(0, made.out.size() - 1);
    // The first 首页 is the template's own text and the second begins the value: "首页 First page"
    // becomes "首页 首页 P1-FIRST".
    EXPECT_NE(fixture::read_entry(utf8_path(path), "word/headerrH2.xml").find("首页 首页 P1-FIRST"), std::string::npos);
    // Still equal after a real generation, because documents go to the save folder, which lies
    // beside the data folder and not in it.
    EXPECT_EQ(snapshot(d.data), before);
}

TEST(ToolCheck, NothingFoundExitsWithZero) {
    ToolData d;
    std::string body;
    // One paragraph for each name, so every variable is found exactly once and in the body.
    for (const auto& [name, value] : project_variables(2))
        body += fixture::paragraph(name);
    fixture::write_zip(d.data / "templates" / utf8_path("全.docx"),
                       fixture::word_package(body + fixture::section_properties({})));
    const SplitRunResult run = d.run({"-d", d.data.string(), "check", "P2", "全.docx"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "变量名\t值\t正文\t表格\t页眉\t页脚\t合计\n"
                       "Page 1\t第一页 P2-BODY\t1\t0\t0\t0\t1\n"
                       "Section 1\t页眉一 P2-HEAD\t1\t0\t0\t0\t1\n"
                       "First page\t首页 P2-FIRST\t1\t0\t0\t0\t1\n"
                       "Primary (Odd-Page) Footer content\t主页脚 P2-FOOT\t1\t0\t0\t0\t1\n"
                       "\n不会被替换的位置:\n无\n"
                       "\n疑似未填写的占位符:\n无\n"
                       "\n找到 4/4 个变量, 0 处不会被替换的位置, 0 处疑似未填写的占位符\n");
    EXPECT_EQ(run.err, "");
}

// The project id 旧.docx looks like a template name. The run shows that it is still taken as the
// project, with 检查.docx as the template.
TEST(ToolCheck, ProjectWithoutVariablesGetsACopy) {
    ToolData d;
    write_check_template(d.data / "templates" / utf8_path("检查.docx"));
    const SplitRunResult run = d.run({"-d", d.data.string(), "check", "--json", "旧.docx", "检查.docx"});
    const ordered_json report = ordered_json::parse(run.out);
    EXPECT_TRUE(report["variables"].empty());
    EXPECT_TRUE(report["not_visited"].empty());
    // The copy keeps the placeholder, so it is still reported.
    ASSERT_EQ(report["leftovers"].size(), 1u);
    EXPECT_EQ(report["leftovers"][0]["text"], "{{客户}}");
    // With no variables and no unvisited places, the leftover alone is enough for exit status 3.
    EXPECT_EQ(run.exit_code, 3);

    // 合同.docx holds no placeholder, so the same project now exits with 0. A note takes the place
    // of the variable rows and the summary reads 0/0.
    const SplitRunResult text = d.run({"-d", d.data.string(), "check", "旧.docx", "合同.docx"});
    EXPECT_EQ(text.exit_code, 0);
    EXPECT_EQ(text.out, "变量名\t值\t正文\t表格\t页眉\t页脚\t合计\n项目没有变量，生成时将原样复制模板\n"
                        "\n不会被替换的位置:\n无\n\n疑似未填写的占位符:\n无\n"
                        "\n找到 0/0 个变量, 0 处不会被替换的位置, 0 处疑似未填写的占位符\n");
}

} // namespace
