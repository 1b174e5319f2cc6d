// quorvane-tool tidy through the real binary: split names joined into a new template beside the original, which
// stays as it was; nothing else in the application data changes.
#include "docx/docx_fixture.h"
#include "tool_data.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using namespace testing_support;

namespace {

// Builds one run. The properties have to precede the text inside w:r, and xml:space="preserve"
// keeps the leading space of a text like " 1". Both arguments go in unescaped, so they must be
// valid XML content already.
std::string run_xml(const std::string& text, const std::string& properties = "") {
    return "<w:r>" + (properties.empty() ? "" : "<w:rPr>" + properties + "</w:rPr>") + "<w:t xml:space=\"preserve\">" +
           text + "</w:t></w:r>";
}

// P1's variable "Page 1" split by an edit, a placeholder split by spell-check marks, and one half bold.
void write_split_template(const fs::path& path) {
    // The first pair differs only in language and the second is parted only by spell-check marks,
    // so both can be joined. In the third the bold half would look different after joining, so it
    // has to stay split. That gives the counts of 2 joined and 1 left in the tests below.
    const std::string body = "<w:p>" + run_xml("甲方: Page", "<w:lang w:val=\"en-US\"/>") + run_xml(" 1") + "</w:p>" +
                             "<w:p>" + run_xml("客户: {{客") + "<w:proofErr w:type=\"spellStart\"/>" + run_xml("户}}") +
                             "<w:proofErr w:type=\"spellEnd\"/></w:p>" + "<w:p>" + run_xml("日期: 【日") +
                             run_xml("期】", "<w:b/>") + "</w:p>";
    fixture::write_zip(path, fixture::word_package(body));
}

TEST(ToolTidy, WritesTheTidiedTemplateBesideTheOriginalOnly) {
    ToolData d;
    write_split_template(d.data / "templates" / utf8_path("拆分.docx"));
    const auto before = snapshot(d.data);
    const std::string data = d.data.string();

    // Unlike the table in the command line tests, err is exact text here and not a pattern.
    struct Row {
        const char* label;
        std::vector<std::string> args;
        int exit_code;
        std::string out;
        std::string err;
        std::string written; // the new template, "" for none
    };
    const std::string left = "未合并: 【日期】（正文）: 格式不同\n";
    // The order of the rows matters, as they work on one folder. The first writes "拆分_整理.docx";
    // the second finds that name taken and gets "_1"; the third reads the file written by the
    // first, where only the bold half is still split, so it saves nothing. The empty err of the
    // damaged template is not compared; the loop checks how that message begins.
    const Row rows[] = {
        {"split names joined",
         {"-d", data, "tidy", "拆分.docx"},
         0,
         "已合并 2 处被拆分的变量名；1 处因格式不同未合并；新模板已保存为 “拆分_整理.docx”\n" + left,
         "",
         "拆分_整理.docx"},
        {"again: the next free name",
         {"tidy", "拆分.docx", "--data", data},
         0,
         "已合并 2 处被拆分的变量名；1 处因格式不同未合并；新模板已保存为 “拆分_整理_1.docx”\n" + left,
         "",
         "拆分_整理_1.docx"},
        {"a tidied template has nothing left to join",
         {"-d", data, "tidy", "拆分_整理.docx"},
         0,
         "没有可以合并的被拆分变量名，未保存新模板\n" + left,
         "",
         ""},
        {"nothing split", {"-d", data, "tidy", "合同.docx"}, 0, "未发现被拆分的变量名，无需整理\n", "", ""},
        {"missing template", {"-d", data, "tidy", "无.docx"}, 1, "", "quorvane-tool: 模板 '无.docx' 不存在\n", ""},
        {"damaged template", {"-d", data, "tidy", "坏.docx"}, 2, "", "", ""},
    };
    // Starts as the untouched data and gains one entry for each template a row writes. Later rows
    // are thus checked against the earlier results too: a second run that overwrote the first
    // tidied file would fail.
    std::map<std::string, std::string> expected = before;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const SplitRunResult run = d.run(row.args);
        EXPECT_EQ(run.exit_code, row.exit_code);
        EXPECT_EQ(run.out, row.out);
        if (row.exit_code == 2)
            EXPECT_EQ(run.err.rfind("quorvane-tool: 整理模板失败: ", 0), 0u) << run.err;
        else
            EXPECT_EQ(run.err, row.err);
        const auto now = snapshot(d.data);
        if (!row.written.empty()) {
            const std::string key = "templates/" + row.written;
            // Has to stop the test, since at() throws when the key is absent.
            ASSERT_EQ(now.count(key), 1u);
            // The content is taken over as it is; this test settles which file appears and that it
            // stays the same afterwards, not what is in it.
            expected[key] = now.at(key);
        }
        EXPECT_EQ(now, expected);
        EXPECT_FALSE(fs::exists(d.out));
    }
    // The original is untouched.
    EXPECT_EQ(snapshot(d.data).at("templates/拆分.docx"), before.at("templates/拆分.docx"));
}

TEST(ToolTidy, JsonListsWhatWasJoinedAndWhatStays) {
    ToolData d;
    write_split_template(d.data / "templates" / utf8_path("拆分.docx"));
    const SplitRunResult run = d.run({"-d", d.data.string(), "tidy", "--json", "拆分.docx"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const ordered_json result = ordered_json::parse(run.out);
    std::vector<std::string> keys;
    // ordered_json keeps the keys in the order of the text, so the comparison below covers their
    // order as well as their names.
    for (auto it = result.begin(); it != result.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"template", "message", "new_template", "joined", "not_joined"}));
    EXPECT_EQ(result["template"], "拆分.docx");
    EXPECT_EQ(result["new_template"], "拆分_整理.docx");
    ASSERT_EQ(result["joined"].size(), 2u);
    // A variable of the project is reported by its bare name, a placeholder together with its
    // brackets, as in the next entry. The context shows the text after joining.
    EXPECT_EQ(result["joined"][0],
              ordered_json(
                  {{"name", "Page 1"}, {"place", "body"}, {"part", "word/document.xml"}, {"context", "甲方: Page 1"}}));
    EXPECT_EQ(result["joined"][1]["name"], "{{客户}}");
    ASSERT_EQ(result["not_joined"].size(), 1u);
    EXPECT_EQ(result["not_joined"][0]["name"], "【日期】");
    EXPECT_EQ(result["not_joined"][0]["reason"], "visible_difference");
    EXPECT_TRUE(fs::is_regular_file(d.data / "templates" / utf8_path("拆分_整理.docx")));

    const SplitRunResult none = d.run({"-d", d.data.string(), "tidy", "--json", "合同.docx"});
    // When nothing was split no template is saved, and new_template compares equal to null.
    EXPECT_EQ(ordered_json::parse(none.out)["new_template"], nullptr);
}

} // namespace
