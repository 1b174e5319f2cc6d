// The project table through a real workbook: exported by the core, changed by openpyxl, imported back.
#include "common/json_store.h"
#include "core_fixture.h"
#include "projects/project_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/inotify.h>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing_support::read_text;
using testing_support::write_text;

namespace {

// Debian's python3 first: python3-openpyxl installs there whatever python3 comes first on the PATH.
std::string python_with_openpyxl() {
    // A candidate counts if it can import openpyxl, as exit status 0 shows. The redirection keeps
    // the error of a failed attempt out of the test output.
    for (const char* candidate : {"/usr/bin/python3", "python3"})
        if (std::system(("'" + std::string(candidate) + "' -c 'import openpyxl' >/dev/null 2>&1").c_str()) == 0)
            return candidate;
    // Empty means that no candidate works, and the caller then skips the test.
    return {};
}

// Builds a variable map in the order given. That order matters, because the workbook's columns
// follow the first appearance of the names across the projects.
ordered_json vars(std::initializer_list<std::pair<const char*, const char*>> entries) {
    ordered_json map = ordered_json::object();
    for (const auto& [name, value] : entries)
        map[name] = value;
    return map;
}

// Counts the times a file in a folder is replaced or written, as the folder's watchers see it.
class FileWrites {
public:
    // Watches the folder rather than the file, since a replacement arrives as a rename and a watch
    // on the old file would not follow the new one. Non-blocking mode lets count() return when no
    // events are left.
    FileWrites(const fs::path& folder, std::string name) : name_(std::move(name)) {
        fd_ = inotify_init1(IN_NONBLOCK);
        if (fd_ >= 0)
            inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~FileWrites() {
        if (fd_ >= 0)
            close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // Reading removes events from the queue, so a call counts what happened since the previous
    // one. For a temporary renamed into place the result is 1: closing the temporary carries
    // another name, and the move carries this one.
    int count() {
        int n = 0;
        alignas(inotify_event) char buffer[8192];
        // With nothing left to read the descriptor returns -1, which ends the loop.
        for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                // The length is 0 when an event carries no name, so it is tested before the name
                // is read.
                if (event->len && name_ == event->name)
                    ++n;
                // Events vary in size: the fixed part is followed by len bytes of padded name.
                p += sizeof(inotify_event) + event->len;
            }
        return n;
    }

private:
    std::string name_;
    int fd_ = -1;
};

TEST(SheetRoundTrip, ExportChangeThreeCellsWithOpenpyxlImport) {
    const std::string python = python_with_openpyxl();
    if (python.empty())
        GTEST_SKIP() << "python3-openpyxl is not installed (scripts/install-deps.sh installs it)";
    CoreFixture f;
    ordered_json table = ordered_json::object();
    // The values are ones a spreadsheet could spoil: a line break, a name in braces and "007",
    // then an 18-digit number in P2, more digits than a numeric cell can hold exactly.
    table["P1"] = projects::make_project_record("P1", "项目一", "第一行\n第二行", "张三", "2026-01-01 08:00:00",
                                                vars({{"{{甲方}}", "甲公司"}, {"编号", "007"}, {"金额", "100"}}));
    table["P2"] = projects::make_project_record("P2", "项目二", "", "", "2026-01-02 08:00:00",
                                                vars({{"身份证", "110101199001011234"}, {"金额", "200"}}));
    table["P3"] = projects::make_project_record("P3", "项目三", "", "李四", "2026-01-03 08:00:00", vars({{"工期", "30"}}));
    write_text(f.file("projects.json"), jsonstore::dump_store_json(table, 2));
    app::DocumentGenerator& core = f.start();
    const fs::path workbook = f.file("项目表.xlsx");
    ASSERT_EQ(core.export_projects(workbook.string()), Result(true, workbook.string()));

    // Unchanged: nothing to import, leading zeros and the 18-digit number came back as text.
    const projects::ImportPlan same = core.plan_project_import(workbook.string());
    ASSERT_FALSE(same.failure) << *same.failure;
    EXPECT_FALSE(same.has_changes());
    EXPECT_TRUE(same.notes.empty());
    EXPECT_EQ(projects::import_summary(same), "没有需要导入的变化");

    // Columns: A-E the fields, then {{甲方}} 编号 金额 身份证 工期 (F-J); rows 2-4 are P1-P3.
    const fs::path script = f.file("change.py");
    write_text(script, "import sys, openpyxl\n"
                       "wb = openpyxl.load_workbook(sys.argv[1])\n"
                       "ws = wb.active\n"
                       "assert [c.value for c in ws[1]][:8] == ['项目编号', '项目名称', '项目描述', '项目经理', "
                       "'创建时间', '{{甲方}}', '编号', '金额'], [c.value for c in ws[1]]\n"
                       "ws['H2'] = '150'\n"   // P1 金额: changed
                       "ws['J3'] = '45'\n"    // P2 工期: a name P2 lacked
                       "ws['B4'] = '项目三（新）'\n" // P3 name
                       "wb.save(sys.argv[1])\n");
    // The script's own assert on the header row also ends in a non-zero status, so a shifted
    // column fails here instead of changing the wrong cells.
    ASSERT_EQ(std::system(("'" + python + "' '" + script.string() + "' '" + workbook.string() + "'").c_str()), 0);

    // Created after the export and the script, so the watch sees just the planning and the import.
    FileWrites writes(f.dir.path(), "projects.json");
    ASSERT_TRUE(writes.ok());
    const projects::ImportPlan plan = core.plan_project_import(workbook.string());
    ASSERT_FALSE(plan.failure) << *plan.failure;
    // Three projects change but only two variable values do: 金额 in P1 and 工期 in P2. P3 differs in
    // its name alone.
    EXPECT_EQ(projects::import_summary(plan), "将新增 0 个项目，更新 3 个项目（2 个变量值有变化），0 行被跳过");
    // Planning must not touch the store; writing is left to apply_project_import.
    EXPECT_EQ(writes.count(), 0);
    ASSERT_TRUE(core.apply_project_import(plan));
    // All three projects are saved in a single write, so a watcher of the folder never sees a
    // half-imported table.
    EXPECT_EQ(writes.count(), 1);

    // Starts from the original table and repeats the three cell edits, so any other difference,
    // such as an empty cell becoming a variable, fails the comparison.
    ordered_json expected = table;
    expected["P1"]["variables"]["金额"] = "150";
    expected["P2"]["variables"]["工期"] = "45";
    expected["P3"]["name"] = "项目三（新）";
    EXPECT_EQ(ordered_json::parse(read_text(f.file("projects.json"))), expected);
    EXPECT_EQ(core.projects.json(), expected);
}

} // namespace
