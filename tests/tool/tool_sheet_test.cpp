// quorvane-tool's export and import of project sheets through the real binary: a table of command lines, and the
// data folder's lock.
#include "common/folder_lock.h"
#include "support/temp_dir.h"
#include "tool_data.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using namespace testing_support;

namespace {

// Escapes text for use inside a regular expression. In the replacement $& stands for the matched
// character, so "a.csv" becomes "a\.csv" and matches only itself.
std::string lit(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// The line break is added outside lit because it has no special meaning in an expression.
std::string usage_error(const std::string& message) {
    return lit("quorvane-tool: " + message + "；用 quorvane-tool --help 查看用法") + "\n";
}

// Cells are joined without quoting, so they must hold no comma, quote or line break. Lines end in
// CR LF.
std::string csv_line(const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i)
        line += (i ? "," : "") + cells[i];
    return line + "\r\n";
}

// The CSV an export of P2 writes: the five fields, then P2's variables.
std::string exported_p2() {
    // Header and row grow together in the loop below, so each value stays under its name: five
    // fixed columns and four variables make nine.
    std::vector<std::string> header = {"项目编号", "项目名称", "项目描述", "项目经理", "创建时间"};
    std::vector<std::string> row = {"P2", "项目二", "", "", "2026-12-01 09:00:00"};
    for (const auto& [name, value] : project_variables(2)) {
        header.push_back(name);
        row.push_back(value);
    }
    // The export starts with the UTF-8 byte order mark, and the comparison with the written file
    // includes it.
    return "\xEF\xBB\xBF" + csv_line(header) + csv_line(row);
}

// The preview of importing changed.csv. Row numbers count the header as row 1, so P1 is row 2.
// P1's empty cells for the name and 新变量 count as no change, which leaves one changed value, and
// P4's empty "Page 1" cell leaves it with one variable.
const std::string kChangedPreview = "将新增 1 个项目，更新 1 个项目（1 个变量值有变化），1 行被跳过\n"
                                   "第2行: 更新项目 P1\n"
                                   "    变量 “Page 1”: “第一页 P1-BODY” → “新正文”\n"
                                   "第3行: 项目编号为空，该行被跳过\n"
                                   "第4行: 新增项目 P4 “项目四”，1 个变量\n";

// One command line and what it must do. A literal text for out or err has to go through lit, and
// an empty one demands empty output.
struct Row {
    std::string label;
    std::vector<std::string> args;
    int exit_code;
    std::string out; // regular expression over the whole of standard output
    std::string err; // regular expression over the whole of standard error
    bool data_changes = false;
};

// Runs the rows in the given order on the same data folder, so what one row writes is there for
// the next.
void check_rows(const ToolData& d, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Taken anew for each row, so a change is charged to the row that made it.
        const auto before = snapshot(d.data);
        const SplitRunResult run = d.run(row.args);
        EXPECT_EQ(run.exit_code, row.exit_code);
        EXPECT_TRUE(std::regex_match(run.out, std::regex(row.out))) << "stdout: " << run.out;
        EXPECT_TRUE(std::regex_match(run.err, std::regex(row.err))) << "stderr: " << run.err;
        // Works both ways: a row that should leave the data alone must not touch it, and one
        // marked data_changes must really change it.
        EXPECT_EQ(snapshot(d.data) != before, row.data_changes);
    }
}

TEST(ToolSheets, ExportAndImportCommandLines) {
    ToolData d;
    const std::string data = d.data.string();
    const fs::path sheets = d.root / "sheets";
    // The sheets lie beside the data folder, so writing an export does not count as a change of
    // the data.
    fs::create_directories(sheets);
    const std::string p2 = (sheets / "p2.csv").string();
    const std::string changed = (sheets / "changed.csv").string();
    const std::string bad = (sheets / "bad.csv").string();
    // A table without the id column, for the import that has to be refused.
    write_text(bad, "名称,金额\r\nx,1\r\n");
    // Two cells of P1 change and a new project comes; a row without an id is skipped.
    write_text(changed, "项目编号,项目名称,Page 1,新变量\r\nP1,,新正文,\r\n,无编号,x,\r\nP4,项目四,,v\r\n");

    // The order of the rows matters. The export of P2 creates the file that the next row must not
    // replace and that a later row imports unchanged. The dry run comes before the real import and
    // shows the same preview, and the last row finds nothing left but the skipped row.
    check_rows(
        d,
        {
            {"export without a file",
             {"export"},
             1,
             "",
             usage_error("命令 export 需要表格文件 (.xlsx、.csv、.txt 或 .tsv)")},
            {"import without a file",
             {"import"},
             1,
             "",
             usage_error("命令 import 需要表格文件 (.xlsx、.csv、.txt 或 .tsv)")},
            {"import with two files",
             {"import", "a.csv", "b.csv"},
             1,
             "",
             usage_error("命令 import 只接受一个表格文件，多出参数 'b.csv'")},
            {"--dry-run for export",
             {"export", "--dry-run", "a.csv"},
             1,
             "",
             usage_error("选项 --dry-run 不适用于命令 export")},
            {"--sheet for list", {"list", "--sheet", "x"}, 1, "", usage_error("选项 --sheet 不适用于命令 list")},
            {"export of a missing project",
             {"-d", data, "export", p2, "P9"},
             1,
             "",
             lit("quorvane-tool: 项目编号 'P9' 不存在\n")},
            {"export of one project", {"-d", data, "export", p2, "P2"}, 0, lit(p2 + "\n"), ""},
            {"export never replaces a file",
             {"-d", data, "export", p2},
             1,
             "",
             lit("quorvane-tool: 文件已存在，不会覆盖: " + p2 + "\n")},
            {"export --json",
             {"-d", data, "export", "--json", (sheets / "all.csv").string()},
             0,
             lit(R"({"path":)" + ordered_json((sheets / "all.csv").string()).dump() + R"(,"projects":4})" + "\n"),
             ""},
            {"import of an unchanged export", {"-d", data, "import", p2}, 0, lit("没有需要导入的变化\n"), ""},
            {"import of a whole unchanged export",
             {"-d", data, "import", (sheets / "all.csv").string()},
             0,
             lit("没有需要导入的变化\n"),
             ""},
            {"import --dry-run",
             {"-d", data, "import", "--dry-run", changed},
             0,
             lit(kChangedPreview + "(--dry-run: 未写入任何文件)\n"),
             ""},
            {"import of a missing file",
             {"-d", data, "import", (sheets / "none.csv").string()},
             2,
             "",
             lit("quorvane-tool: 读取表格失败: ") + "[^\n]+\n"},
            {"import of an .xls file",
             {"-d", data, "import", (sheets / "old.xls").string()},
             2,
             "",
             lit("quorvane-tool: 读取表格失败: .xls 为旧格式，请在 Excel/WPS 中另存为 .xlsx 或 CSV 后再导入\n")},
            {"import without a 项目编号 column",
             {"-d", data, "import", bad},
             2,
             "",
             lit("quorvane-tool: 表头中没有“项目编号”列 (它须在变量列之前)\n")},
            {"import", {"-d", data, "import", changed}, 0, lit(kChangedPreview + "已导入，项目表已保存\n"), "", true},
            {"import again: nothing left to import",
             {"-d", data, "import", changed},
             0,
             lit("没有需要导入的变化，1 行被跳过\n第3行: 项目编号为空，该行被跳过\n"),
             ""},
        });
    // Read only after all rows have run, so this also shows that the refused second export left
    // the file as it was.
    EXPECT_EQ(read_text(p2), exported_p2());

    // The import changed exactly the row's values: P1's one value, the new P4 at the end, nothing else.
    const ordered_json table = ordered_json::parse(read_text(d.data / "projects.json"));
    // The keys are collected in file order, because a new project has to be added at the end and
    // not sorted in.
    std::vector<std::string> ids;
    for (auto it = table.begin(); it != table.end(); ++it)
        ids.push_back(it.key());
    EXPECT_EQ(ids, (std::vector<std::string>{"P1", "P2", "P3", "旧.docx", "P4"}));
    EXPECT_EQ(table["P1"]["variables"]["Page 1"], "新正文");
    // P2 and P3 are not in the sheet, and a project missing from the sheet must keep its values.
    for (int n = 2; n <= 3; ++n)
        for (const auto& [name, value] : project_variables(n))
            EXPECT_EQ(table["P" + std::to_string(n)]["variables"][name], value);
    EXPECT_EQ(table["P4"]["name"], "项目四");
    // The empty "Page 1" cell creates no variable, so P4 holds only 新变量.
    EXPECT_EQ(table["P4"]["variables"], ordered_json({{"新变量", "v"}}));
}

// Uses a tab-separated sheet, so the delimiter is covered together with the JSON form of the
// preview.
TEST(ToolSheets, ImportJsonPreview) {
    ToolData d;
    const fs::path file = d.root / "t.tsv";
    // Row 2 changes one value of P1 and leaves its name cell empty. Row 3 has a value but no id
    // and is skipped.
    write_text(file, "项目编号\t项目名称\tPage 1\nP1\t\t新\n\t\tx\n");
    const SplitRunResult run = d.run({"-d", d.data.string(), "import", "--dry-run", "--json", file.string()});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // The output is compared as text and not parsed, so key order and spacing are fixed too. The
    // path goes through dump to be quoted and escaped as JSON.
    EXPECT_EQ(run.out, R"({"file":)" + ordered_json(file.string()).dump() +
                           R"(,"dry_run":true,"written":false,"new":0,"updated":1,)"
                           R"("changed_values":1,"skipped_rows":1,"projects":[{"row":2,"id":"P1","new":false,)"
                           R"("values":[{"kind":"variable","name":"Page 1","old":"第一页 P1-BODY","new":"新"}]}],)"
                           R"("notes":[{"row":3,"skipped_row":true,"text":"第3行: 项目编号为空，该行被跳过"}]})"
                           "\n");
}

// The test process takes the lock itself, in place of a running Quorvane, and tries the import
// with and without it.
TEST(ToolSheets, ImportIsRefusedWhileQuorvaneHoldsTheDataFolder) {
    ToolData d;
    const fs::path file = d.root / "t.csv";
    write_text(file, "项目编号,Page 1\nP1,新\n");
    const auto before = snapshot(d.data);
    {
        const fileutil::FolderLock lock = fileutil::FolderLock::try_lock(d.data);
        // Without this check a lock that was not obtained would show up only as an import that is
        // not refused.
        ASSERT_EQ(lock.outcome(), fileutil::FolderLock::Outcome::Locked);
        const SplitRunResult refused = d.run({"-d", d.data.string(), "import", file.string()});
        EXPECT_EQ(refused.exit_code, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err, "quorvane-tool: Quorvane 已在运行，正在使用数据文件夹: " + d.data.string() +
                                   "，请关闭后再导入，或加 --dry-run 只查看\n");
        // A preview takes no lock.
        const SplitRunResult preview = d.run({"-d", d.data.string(), "import", "--dry-run", file.string()});
        EXPECT_EQ(preview.exit_code, 0) << preview.err;
        // Covers both the refused import and the preview: neither may touch the data.
        EXPECT_EQ(snapshot(d.data), before);
    }
    // The lock ended with the block above, so the same command line now goes through and changes
    // the data.
    const SplitRunResult imported = d.run({"-d", d.data.string(), "import", file.string()});
    EXPECT_EQ(imported.exit_code, 0) << imported.err;
    EXPECT_NE(snapshot(d.data), before);
}

} // namespace
