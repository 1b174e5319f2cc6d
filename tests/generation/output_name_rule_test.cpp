/*
 * Builds file names from rules that mix plain text with fields in braces, and compares the exact
 * result. One fixed set of field values serves the large table, so each row differs only in its
 * rule. Finding unknown fields is a separate call that needs no values: the table first shows that
 * its rules pass it, then makes the name.
 */
#include "generation/output_name_rule.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using generation::make_output_name;
using generation::OutputNameFields;
using generation::unknown_output_name_field;

// 2026-06-12 03:04:05 local time.
std::time_t noon_time() {
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so 2026 is stored as 126 and June as 5.
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 5;
    tm.tm_mday = 12;
    tm.tm_hour = 3;
    tm.tm_min = 4;
    tm.tm_sec = 5;
    // A negative value lets mktime work out whether daylight saving applies, so the local time
    // stays 03:04:05 in any time zone.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

TEST(OutputNameRule, RulesGiveTheirNames) {
    // The keys include their own brackets, because a rule must repeat them exactly after the
    // colon. The last value holds separators, to show that values are cleaned as well as the
    // rule's text.
    const generation::VariableMap variables = {{"【合同编号】", "HT-2026-07"}, {"{甲方}", "华东建设"},
                                               {"路径", "a/b\\c"}};
    OutputNameFields fields;
    fields.template_name = "合同.docx";
    fields.project_id = "P-01";
    fields.project_name = "华东项目";
    fields.manager = "张三";
    fields.now = noon_time();
    fields.sequence = 7;
    // Only the address is stored, so the map must live as long as fields is in use.
    fields.variables = &variables;
    std::string sixty_six;
    for (int i = 0; i < 66; ++i)
        sixty_six += "合";
    struct Case {
        const char* label;
        std::string rule;
        std::string name;
        // Variables the rule asked for and the map lacks, written without the field prefix. They
        // are reported even when the name falls back to the default.
        std::vector<std::string> missing;
    } cases[] = {
        {"default rule is today's name", generation::kDefaultOutputNameRule, "合同_20260612_030405.docx", {}},
        {"template", "{模板名}", "合同.docx", {}},
        {"project id", "{项目编号}", "P-01.docx", {}},
        {"project name", "{项目名称}", "华东项目.docx", {}},
        {"manager", "{项目经理}", "张三.docx", {}},
        {"date", "{日期}", "20260612.docx", {}},
        {"time", "{时间}", "030405.docx", {}},
        {"sequence", "{序号}", "007.docx", {}},
        {"variable by its literal name", "{模板名}_{变量:【合同编号】}", "合同_HT-2026-07.docx", {}},
        {"variable whose name has braces", "{变量:{甲方}}", "华东建设.docx", {}},
        {"fields and text", "合同_{项目名称}_{序号}", "合同_华东项目_007.docx", {}},
        {"forbidden characters", "a\\b/c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j.docx", {}},
        {"forbidden characters from a value", "{变量:路径}", "a_b_c.docx", {}},
        {"control characters", "a\tb\x01" "c", "a_b_c.docx", {}},
        {"blanks and dots at both ends go", " . {项目名称} .. ", "华东项目.docx", {}},
        {"ideographic blanks go too", "\u3000{项目名称}\u3000", "华东项目.docx", {}},
        // 66 characters of 3 bytes are 198 bytes: with ".docx" the name may hold 195, so 65 characters stay.
        {"cut at 200 bytes inside a Chinese character", sixty_six, sixty_six.substr(0, 65 * 3) + ".docx", {}},
        {"missing variable leaves its place empty", "{项目名称}_{变量:【无此项】}", "华东项目_.docx", {"【无此项】"}},
        {"empty result falls back to the default", "{变量:【无此项】}", "合同_20260612_030405.docx", {"【无此项】"}},
        {"only dots fall back too", "...", "合同_20260612_030405.docx", {}},
        {"a brace without its end is text", "{项目名称", "{项目名称.docx", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A missing variable is not an unknown field: the form is known, only the value is absent.
        // An unclosed brace is no field at all.
        EXPECT_EQ(unknown_output_name_field(c.rule), std::nullopt);
        const generation::OutputName name = make_output_name(c.rule, fields);
        EXPECT_EQ(name.file_name, c.name);
        // size() counts bytes, not characters, and includes ".docx".
        EXPECT_LE(name.file_name.size(), 200u);
        EXPECT_EQ(name.missing_variables, c.missing);
    }
}

TEST(OutputNameRule, UnknownFieldsAreNamed) {
    struct Case {
        const char* rule;
        // The first field that is not known, with its braces, or nullopt when there is none. A
        // variable field without a name counts as unknown, and doubled braces are returned whole.
        std::optional<std::string> field;
    } cases[] = {
        {"{模板名}_{作者}", "{作者}"},
        {"{}", "{}"},
        {"{变量:}", "{变量:}"},
        {"{模板名", std::nullopt},
        {"{{模板名}}", "{{模板名}}"},
        {"{日期}{时间}{序号}{项目编号}{项目名称}{项目经理}{变量:x}", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(unknown_output_name_field(c.rule), c.field);
    }
}

TEST(OutputNameRule, SequenceGrowsPastThreeDigits) {
    OutputNameFields fields;
    fields.template_name = "t.docx";
    // Three digits are a minimum width, so 1 is padded to 001 and 1000 keeps all four. The first
    // pair fixes the element type, which lets the others be bare brace lists.
    for (const auto& [sequence, name] : {std::pair{1, "001.docx"}, {999, "999.docx"}, {1000, "1000.docx"}}) {
        fields.sequence = sequence;
        EXPECT_EQ(make_output_name("{序号}", fields).file_name, name);
    }
}

} // namespace
