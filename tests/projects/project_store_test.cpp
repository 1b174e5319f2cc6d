/*
 * Makes a save fail by limiting the file size, then checks that the table in memory and the file
 * both stay as they were and that the error reaches the caller and the output stream.
 */
#include "projects/project_store.h"

#include "support/file_size_limit.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>

using nlohmann::ordered_json;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

namespace {

TEST(ProjectStore, FailedChangeIsUndoneInMemoryAndReported) {
    TempDir dir;
    write_text(dir / "projects.json", R"({"A": {"id": "A"}})");
    std::ostringstream out;
    projects::ProjectStore store(dir.path().string(), out, [] { return std::time_t{0}; });
    projects::ProjectTable table = store.load();
    const ordered_json before = table.json();

    // Set only after the starting file is written and loaded, so that the limit meets the write
    // made by change().
    testing_support::FileSizeLimit limit(4);
    const projects::SaveOutcome outcome = store.change(table, [](projects::ProjectTable& t) { t["B"] = 1; });
    EXPECT_EQ(outcome.status, projects::SaveOutcome::WriteFailed);
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // system's reason open.
    EXPECT_EQ(outcome.message.rfind("保存项目时出错: 写入文件 " + (dir / "projects.json").string() + " 失败: ", 0), 0u)
        << outcome.message;
    EXPECT_EQ(out.str(), outcome.message + "\n");
    EXPECT_EQ(table.json(), before);
    EXPECT_EQ(read_text(dir / "projects.json"), R"({"A": {"id": "A"}})");
}

} // namespace
