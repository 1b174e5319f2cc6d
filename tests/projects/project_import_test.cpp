/*
 * Pins down how a sheet of projects is turned into changes to the project table. The tests build a
 * table and a sheet in memory, let plan_import compare them, and inspect the resulting plan
 * through its summary, lines or JSON; the table changes only when apply_import is given that plan.
 * Export is tested as the counterpart, and its rows are fed back to show that a round trip changes
 * nothing. Messages are compared letter for letter, so rewording one means updating the
 * expectations here.
 */
#include "projects/project_import.h"

#include "projects/project_record.h"
#include "projects/project_sheet.h"

#include <gtest/gtest.h>

#include <initializer_list>

using nlohmann::ordered_json;
using projects::ImportPlan;
using projects::ProjectTable;
using sheets::Cell;
using sheets::CellNote;

namespace {

// Handed to plan_import as the current time and expected back as the creation time of new
// projects, which makes whole tables comparable.
constexpr char kNow[] = "2026-12-14 09:30:00";

// ordered_json keeps insertion order and compares by it, so the order of entries here is part of
// what the tests expect. A repeated name would keep its first place and take the last value.
ordered_json vars(std::initializer_list<std::pair<const char*, const char*>> entries) {
    ordered_json map = ordered_json::object();
    for (const auto& [name, value] : entries)
        map[name] = value;
    return map;
}

// Two projects: P1 with 甲方 and 金额, P2 with 金额 and 工期.
ProjectTable two_projects() {
    // Only 金额 is shared. Each project thus lacks one name the other has, which gives the export an
    // empty cell in both rows.
    ProjectTable table;
    table["P1"] = projects::make_project_record("P1", "项目一", "描述一", "张三", "2026-01-01 08:00:00",
                                                vars({{"甲方", "甲公司"}, {"金额", "100"}}));
    table["P2"] = projects::make_project_record("P2", "项目二", "", "", "2026-01-02 08:00:00",
                                                vars({{"金额", "200"}, {"工期", "30"}}));
    return table;
}

// Rows may differ in length, as in a file whose trailing cells are missing. Only the text of a
// cell is given here; tests needing a CellNote set it afterwards.
sheets::Sheet sheet_of(std::initializer_list<std::initializer_list<const char*>> rows) {
    sheets::Sheet sheet;
    for (const auto& row : rows) {
        std::vector<Cell> cells;
        for (const char* text : row)
            cells.push_back({text});
        sheet.rows.push_back(std::move(cells));
    }
    return sheet;
}

std::vector<std::string> lines_of(const ImportPlan& plan) {
    return projects::import_lines(plan);
}

TEST(SheetLayout, LeadingFieldBlockThenTrimmedVariableNames) {
    const struct {
        const char* label;
        std::vector<std::string> headers;
        std::vector<std::string> fields;
        std::vector<std::string> variables;
    } cases[] = {
        {"all five fields then variables", {"项目编号", "项目名称", "项目描述", "项目经理", "创建时间", "甲方", "金额"},
         {"id", "name", "description", "manager", "create_time"}, {"甲方", "金额"}},
        {"fields in another order", {"项目名称", "项目编号", "{x}"}, {"name", "id"}, {"{x}"}},
        {"a repeated field ends the block", {"项目编号", "项目名称", "项目编号", "金额"}, {"id", "name"},
         {"项目编号", "金额"}},
        {"a variable ends the block, a later field name is a variable", {"项目编号", "甲方", "项目名称"}, {"id"},
         {"甲方", "项目名称"}},
        {"headers are trimmed", {" 项目编号\u3000", "  {金额} "}, {"id"}, {"{金额}"}},
        {"an empty header is a variable column without a name", {"项目编号", "", "金额"}, {"id"}, {"", "金额"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Fields are the leading run of known headers without repeats. The first header that
        // breaks the run closes it for good: in 项目编号, 甲方, 项目名称 only the first is a field, and 项目名称
        // becomes a variable. Trimming covers the full-width space U+3000 but leaves braces in
        // place.
        const projects::SheetLayout layout = projects::read_sheet_layout(c.headers);
        std::vector<std::string> fields, variables;
        for (const auto& f : layout.fields)
            fields.push_back(f.key);
        for (const auto& v : layout.variables)
            variables.push_back(v.name);
        EXPECT_EQ(fields, c.fields);
        EXPECT_EQ(variables, c.variables);
    }
}

TEST(ExportRows, FieldsThenVariablesInOrderOfFirstAppearance) {
    const ProjectTable table = two_projects();
    const std::vector<std::vector<std::string>> all = {
        {"项目编号", "项目名称", "项目描述", "项目经理", "创建时间", "甲方", "金额", "工期"},
        {"P1", "项目一", "描述一", "张三", "2026-01-01 08:00:00", "甲公司", "100", ""},
        {"P2", "项目二", "", "", "2026-01-02 08:00:00", "", "200", "30"},
    };
    // Without ids the whole table is exported in table order. 甲方 and 金额 come from P1, then P2 adds
    // 工期; a variable the project lacks becomes an empty cell.
    EXPECT_EQ(projects::export_rows(table), all);
    // Chosen projects come in the order given and bring only their own names; an id given twice counts once.
    const std::vector<std::vector<std::string>> second = {
        {"项目编号", "项目名称", "项目描述", "项目经理", "创建时间", "金额", "工期"},
        {"P2", "项目二", "", "", "2026-01-02 08:00:00", "200", "30"},
    };
    EXPECT_EQ(projects::export_rows(table, {"P2"}), second);
    // P2 comes first, so its 金额 and 工期 lead and P1 adds only 甲方 at the end. The second P2 in the
    // request yields no further row.
    const std::vector<std::vector<std::string>> reversed = {
        {"项目编号", "项目名称", "项目描述", "项目经理", "创建时间", "金额", "工期", "甲方"},
        {"P2", "项目二", "", "", "2026-01-02 08:00:00", "200", "30", ""},
        {"P1", "项目一", "描述一", "张三", "2026-01-01 08:00:00", "100", "", "甲公司"},
    };
    EXPECT_EQ(projects::export_rows(table, {"P2", "P1", "P2"}), reversed);
}

TEST(ImportPlan, AnUnchangedExportHasNothingToImport) {
    const ProjectTable table = two_projects();
    sheets::Sheet sheet;
    for (const auto& row : projects::export_rows(table)) {
        std::vector<Cell> cells;
        for (const auto& text : row)
            cells.push_back({text});
        sheet.rows.push_back(std::move(cells));
    }
    // The export leaves P1's 工期 and P2's 甲方 empty. If an empty cell counted as a value, this
    // import would add both variables, so the test also guards the rule that empty cells are
    // ignored.
    const ImportPlan plan = projects::plan_import(table, sheet, kNow);
    EXPECT_FALSE(plan.failure);
    EXPECT_FALSE(plan.has_changes());
    EXPECT_TRUE(plan.notes.empty());
    EXPECT_EQ(projects::import_summary(plan), "没有需要导入的变化");
}

TEST(ImportPlan, ExistingAndNewProjects) {
    ProjectTable table = two_projects();
    // A separate copy, to show below that planning leaves the table as it was.
    const ProjectTable before = table;
    // Row 2 changes one value and adds a name; row 3 brings only empty cells; row 4 is a new project.
    const sheets::Sheet sheet = sheet_of({
        {"项目编号", "项目名称", "创建时间", "金额", "甲方", "地址"},
        {"P1", "", "1999-01-01", " 150 ", "甲公司", "北京"},
        {"P2", "", "", "", "", ""},
        {"P3", "项目三", "1999-01-01", "300", "", ""},
    });
    const ImportPlan plan = projects::plan_import(table, sheet, kNow);
    ASSERT_FALSE(plan.failure);
    // The two values are 金额, where " 150 " is trimmed and replaces 100, and the new 地址. 甲公司 equals
    // the stored value and does not count, and P2 has nothing to update. The value of the new P3
    // is not included either.
    EXPECT_EQ(projects::import_summary(plan), "将新增 1 个项目，更新 1 个项目（2 个变量值有变化），0 行被跳过");
    // Row numbers are those of the sheet, with the header as row 1. Changes within a project
    // follow the sheet's columns, and P2 gets no line because nothing in it changes.
    EXPECT_EQ(lines_of(plan), (std::vector<std::string>{
                                  "第2行: 更新项目 P1",
                                  "    变量 “金额”: “100” → “150”",
                                  "    变量 “地址”: 新增 “北京”",
                                  "第4行: 新增项目 P3 “项目三”，1 个变量",
                              }));
    EXPECT_EQ(table.json(), before.json()); // planning changes nothing

    projects::apply_import(table, plan);
    ProjectTable expected = two_projects();
    // A new variable goes behind the existing ones, and P1 keeps its name although the sheet's
    // cell is empty.
    expected["P1"]["variables"] = vars({{"甲方", "甲公司"}, {"金额", "150"}, {"地址", "北京"}});
    // P3 gets kNow and not the sheet's 1999-01-01, and only 金额 as a variable, since its 甲方 and 地址
    // cells are empty.
    expected["P3"] = projects::make_project_record("P3", "项目三", "", "", kNow, vars({{"金额", "300"}}));
    EXPECT_EQ(table.json(), expected.json());
}

TEST(ImportPlan, NoPropagationToOtherProjects) {
    ProjectTable table = two_projects();
    const sheets::Sheet sheet = sheet_of({{"项目编号", "金额", "新名"}, {"P1", "999", "x"}});
    projects::apply_import(table, projects::plan_import(table, sheet, kNow));
    // Compared with a freshly built table: neither the new 金额 nor the added 新名 may reach P2,
    // although P2 has a 金额 of its own.
    EXPECT_EQ(table.find("P2")->at("variables"), two_projects().find("P2")->at("variables"));
    EXPECT_EQ(table.find("P1")->at("variables"), vars({{"甲方", "甲公司"}, {"金额", "999"}, {"新名", "x"}}));
}

TEST(ImportPlan, FieldsAreSetFromNonEmptyCellsAndCreationTimeNeverImported) {
    ProjectTable table = two_projects();
    const sheets::Sheet sheet = sheet_of({
        {"项目编号", "项目名称", "项目描述", "项目经理", "创建时间"},
        {"P1", "新名称", "", "李四", "2000-01-01 00:00:00"},
    });
    const ImportPlan plan = projects::plan_import(table, sheet, kNow);
    // Name and manager make this an updated project, but they are fields, so the count of changed
    // variable values stays 0.
    EXPECT_EQ(projects::import_summary(plan), "将新增 0 个项目，更新 1 个项目（0 个变量值有变化），0 行被跳过");
    projects::apply_import(table, plan);
    const ordered_json& p1 = *table.find("P1");
    EXPECT_EQ(p1["name"], "新名称");
    // An empty cell keeps the old text, so an import cannot clear a field this way.
    EXPECT_EQ(p1["description"], "描述一");
    EXPECT_EQ(p1["manager"], "李四");
    EXPECT_EQ(p1["create_time"], "2026-01-01 08:00:00");
}

TEST(ImportPlan, SkippedRowsAndCellsWithTheirReasons) {
    const ProjectTable table = two_projects();
    sheets::Sheet sheet = sheet_of({
        {"项目编号", "项目名称", "金额", "", "金额", "身份证"},
        {"", "无编号", "1"},                  // row 2
        {"P9", "", "1"},                      // row 3
        {"P1", "", "120", "x", "7", ""},      // row 4
        {"P1", "", "130"},                    // row 5
        {"", "", "", "", "", ""},             // row 6: blank, ignored silently
        {"P2", "", "", "", "", ""},           // row 7: cells with notes
    });
    // Indexes count from 0, so rows[6] is sheet row 7 and cell 2 is column C. The text is empty,
    // and only the note sets this cell apart from an ordinary blank one.
    sheet.rows[6][2] = {"", CellNote::formula_without_value};
    sheet.rows[6][5] = {"1.10101199001011E+17", CellNote::long_number};
    // Row 7 has six cells so far, so this one lands in column G.
    sheet.rows[6].push_back({"#N/A", CellNote::error_value});
    // Gives column G a header; without one it would be a column with no name, like D.
    sheet.rows[0].push_back({"状态"});
    const ImportPlan plan = projects::plan_import(table, sheet, kNow);
    ASSERT_FALSE(plan.failure);
    // Rows 2, 3 and 5. Blank row 6 is not counted, and row 7 is not a skipped row even though none
    // of its noted cells is imported.
    EXPECT_EQ(plan.skipped_row_count(), 3u);
    EXPECT_EQ(projects::import_summary(plan), "将新增 0 个项目，更新 1 个项目（1 个变量值有变化），3 行被跳过");
    // Notes and updates are merged in sheet order. For P1 only 120 survives: x sits under an empty
    // header, 7 under the repeated 金额, and 130 in a second row for the same id, so the first
    // column and the first row win.
    EXPECT_EQ(lines_of(plan),
              (std::vector<std::string>{
                  "第1行 D列: 表头为空，该列被忽略",
                  "第1行 E列: 表头 “金额” 与 C列重复，该列被忽略",
                  "第2行: 项目编号为空，该行被跳过",
                  "第3行: 新项目缺少项目名称，该行被跳过",
                  "第4行: 更新项目 P1",
                  "    变量 “金额”: “100” → “120”",
                  "第5行: 项目编号与第4行重复，该行被跳过",
                  "第7行 C列: 公式没有计算结果，未导入；请在 Excel 中重新计算并保存后再导入",
                  "第7行 F列: 16 位或更多位的数字 (1.10101199001011E+17)：Excel 已丢失其末尾的数字，未导入；"
                  "请将该列设为文本格式后重新输入",
                  "第7行 G列: 单元格为错误值 #N/A，未导入",
              }));
}

TEST(ImportPlan, WholeFileFailuresChangeNothing) {
    const ProjectTable table = two_projects();
    const struct {
        const char* label;
        sheets::Sheet sheet;
        const char* failure;
    } cases[] = {
        {"no rows at all", sheets::Sheet{}, "表格没有表头行：第1行应为列名 (项目编号、项目名称、…、变量名)"},
        {"an empty first row", sheet_of({{"", ""}, {"P1", "x"}}),
         "表格没有表头行：第1行应为列名 (项目编号、项目名称、…、变量名)"},
        {"no 项目编号 column", sheet_of({{"项目名称", "金额"}, {"x", "1"}}), "表头中没有“项目编号”列 (它须在变量列之前)"},
        {"项目编号 after a variable", sheet_of({{"金额", "项目编号"}, {"1", "P1"}}),
         "表头中没有“项目编号”列 (它须在变量列之前)"},
        {"only the header", sheet_of({{"项目编号", "金额"}}), "表格没有数据行"},
        {"blank data rows", sheet_of({{"项目编号", "金额"}, {"", " "}}), "表格没有数据行"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ImportPlan plan = projects::plan_import(table, c.sheet, kNow);
        // ASSERT, because the next line dereferences the optional. The last case shows that a cell
        // holding only a space counts as blank, so such a sheet has no data rows.
        ASSERT_TRUE(plan.failure);
        EXPECT_EQ(*plan.failure, c.failure);
        EXPECT_FALSE(plan.has_changes());
    }
}

TEST(ImportPlan, IdsMatchExactlyOrTrimmedAndNewOnesGoToTheEnd) {
    ProjectTable table = two_projects();
    // An id stored with blanks around it. Trimming alone would turn the sheet's " P4 " into "P4",
    // which is not in the table, so the exact id has to be tried as well.
    table[" P4 "] = projects::make_project_record(" P4 ", "四", "", "", "2026-01-03 08:00:00", ordered_json::object());
    const sheets::Sheet sheet = sheet_of({
        {"项目编号", "项目名称", "金额"},
        {" P2\u3000", "", "250"}, // trimmed, matches P2
        {" P4 ", "", "4"},        // matches the id stored with blanks
        {"P0", "零", ""},          // new, appended at the end
        {"P5", "五", ""},
    });
    const ImportPlan plan = projects::plan_import(table, sheet, kNow);
    projects::apply_import(table, plan);
    std::vector<std::string> ids;
    for (auto it = table.begin(); it != table.end(); ++it)
        ids.push_back(it.key());
    // New projects are appended in sheet order and not sorted, so P0 follows " P4 ". Updated ones
    // keep their place.
    EXPECT_EQ(ids, (std::vector<std::string>{"P1", "P2", " P4 ", "P0", "P5"}));
    EXPECT_EQ(table.find("P2")->at("variables")["金额"], "250");
    EXPECT_EQ(table.find(" P4 ")->at("variables")["金额"], "4");
    EXPECT_EQ(table.find("P0")->at("create_time"), kNow);
}

TEST(ImportPlan, JsonCarriesCountsChangesAndNotes) {
    const ProjectTable table = two_projects();
    const sheets::Sheet sheet = sheet_of({{"项目编号", "项目名称", "金额"}, {"P1", "", "1"}, {"", "x", ""}});
    const ordered_json json = projects::import_json(projects::plan_import(table, sheet, kNow));
    // Comparing the dumped text fixes the order of the keys as well as their values. Row 2 changes
    // 金额 from 100 to 1; row 3 has a name but no id, so it appears only as a note and in the
    // skipped count.
    EXPECT_EQ(json.dump(), R"({"new":0,"updated":1,"changed_values":1,"skipped_rows":1,)"
                           R"("projects":[{"row":2,"id":"P1","new":false,"values":[{"kind":"variable","name":"金额",)"
                           R"("old":"100","new":"1"}]}],"notes":[{"row":3,"skipped_row":true,)"
                           R"("text":"第3行: 项目编号为空，该行被跳过"}]})");
}

} // namespace
