/*
 * Exercises writing, copying and publishing files under names that may be taken at any moment,
 * with the rule that a file already there keeps its content. New content goes to a temporary file
 * first and gets its final name only at the end, so a name seen as free at the start can be lost
 * on the way. The tests play the other program, either inside the write callback or through a
 * helper object that takes a name just before publishing. They then check the name chosen, the
 * content of the files involved and that no temporary file is left.
 */
#include "common/new_file.h"

#include "common/file_util.h"
#include "support/name_taken_meanwhile.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;
using testing_support::names_in;
using testing_support::NameTakenMeanwhile;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

namespace {

TEST(NewFile, PublishingNeverReplacesAFile) {
    TempDir dir;
    write_text(dir / "t.tmp", "new");
    write_text(dir / "r.docx", "old");
    // The returned path is the one to use afterwards, since it can differ from the path asked for.
    // Publishing also uses up the temporary file, which is gone once the call returns.
    EXPECT_EQ(fileutil::publish_new_file(dir / "t.tmp", dir / "r.docx"), dir / "r_1.docx");
    EXPECT_EQ(read_text(dir / "r.docx"), "old");
    EXPECT_EQ(read_text(dir / "r_1.docx"), "new");
    EXPECT_FALSE(fs::exists(dir / "t.tmp"));
}

// Whether the name is taken before the write, while it runs, or just before the file is published, the new file
// takes the first free name after the one asked for and every file already there keeps its content.
TEST(NewFile, WriteTakesTheFirstFreeNameAndReplacesNothing) {
    // In the last case r and r_1 exist, so the callback is offered r_2 and takes it. The name r_3
    // is then lost just before publishing, and the new file ends up as r_4.
    struct Case {
        const char* label;
        std::vector<std::string> there_before;
        bool taken_while_writing;
        bool taken_before_publishing;
        const char* written;
    } cases[] = {
        {"free name", {}, false, false, "r.docx"},
        {"taken before", {"r.docx"}, false, false, "r_1.docx"},
        {"taken while writing", {}, true, false, "r_1.docx"},
        {"taken before publishing", {}, false, true, "r_1.docx"},
        {"taken before, the next one while writing", {"r.docx"}, true, false, "r_2.docx"},
        {"taken at every step", {"r.docx", "r_1.docx"}, true, true, "r_4.docx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        // In cases with no earlier files nothing has made this folder, so the write has to create
        // it. The name also covers a space and non-ASCII characters.
        const fs::path folder = dir / "新 文件夹";
        for (const std::string& name : c.there_before)
            write_text(folder / name, "old " + name);
        std::vector<fs::path> theirs;
        // The helper acts while it exists, so it is made only for cases that need it and before
        // the write starts. Its argument is the text found later in the files it made.
        std::optional<NameTakenMeanwhile> before_publishing;
        if (c.taken_before_publishing)
            before_publishing.emplace("before publishing");
        const fs::path written = fileutil::write_new_file(folder, "r.docx", "文件夹",
                                                          [&](const fs::path& target, const fs::path& temporary) {
                                                              // Keeping the temporary file in the target folder
                                                              // means that giving it its final name does not cross
                                                              // file systems.
                                                              EXPECT_EQ(temporary.parent_path(), folder);
                                                              if (c.taken_while_writing) {
                                                                  // Writes to the very name the callback was offered,
                                                                  // as another program could between the choice of the
                                                                  // name and the publishing.
                                                                  write_text(target, "while writing");
                                                                  theirs.push_back(target);
                                                              }
                                                              write_text(temporary, "new");
                                                          });
        EXPECT_EQ(written, folder / c.written);
        EXPECT_EQ(read_text(written), "new");
        for (const std::string& name : c.there_before)
            EXPECT_EQ(read_text(folder / name), "old " + name);
        for (const fs::path& path : theirs)
            EXPECT_EQ(read_text(path), "while writing");
        if (before_publishing) {
            for (const fs::path& path : before_publishing->taken)
                EXPECT_EQ(read_text(path), "before publishing");
        }
        // Counting the entries catches a leftover temporary file, which no check by name would
        // find. The last case gives 2 + 1 + 1 + 1 = 5.
        EXPECT_EQ(names_in(folder).size(), c.there_before.size() + theirs.size() +
                                               (before_publishing ? before_publishing->taken.size() : 0) + 1);
    }
}

TEST(NewFile, FailedWriteLeavesNothing) {
    TempDir dir;
    // The callback fails after it has written part of the file. Its own exception has to come
    // through with its type, and the half-written temporary file has to be removed first.
    EXPECT_THROW(fileutil::write_new_file(dir.path(), "r.docx", "文件夹",
                                          [](const fs::path&, const fs::path& temporary) {
                                              write_text(temporary, "half");
                                              throw std::runtime_error("disk full");
                                          }),
                 std::runtime_error);
    EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST(NewFile, FolderThatCannotBeCreatedIsNamedInTheMessage) {
    TempDir dir;
    write_text(dir / "file", "x");
    try {
        // A regular file stands where the parent folder would be, so the folder cannot be created
        // and the callback must not be reached.
        fileutil::write_new_file(dir / "file" / "sub", "r.docx", "项目文件夹",
                                 [](const fs::path&, const fs::path&) { FAIL() << "nothing to write into"; });
        FAIL() << "no error";
    } catch (const fileutil::FileError& e) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The system's reason after the prefix is not compared.
        EXPECT_EQ(std::string(e.what()).rfind("创建项目文件夹 " + (dir / "file" / "sub").string(), 0), 0u) << e.what();
    }
}

TEST(NewFile, CopyKeepsContentTimesAndPermissionsUnderAFreeName) {
    TempDir dir;
    write_text(dir / "src.docx", "bytes");
    fs::permissions(dir / "src.docx", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Whole seconds: Windows keeps file times in steps of 100 ns.
    const fs::file_time_type when =
        std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now() - std::chrono::hours(48));
    // Two days in the past, so a copy stamped with the current time would be noticed.
    fs::last_write_time(dir / "src.docx", when);
    write_text(dir / "out" / "src.docx", "old");
    // The name src is taken from the start and this object takes src_1 during the copy, which
    // leaves src_2 for the result.
    NameTakenMeanwhile meanwhile;
    const fs::path written = fileutil::copy_new_file(dir / "src.docx", dir / "out", "src.docx", "文件夹");
    EXPECT_EQ(written, dir / "out" / "src_2.docx");
    EXPECT_EQ(meanwhile.taken, std::vector<fs::path>{dir / "out" / "src_1.docx"});
    EXPECT_EQ(read_text(dir / "out" / "src.docx"), "old");
    EXPECT_EQ(read_text(dir / "out" / "src_1.docx"), "theirs");
    EXPECT_EQ(read_text(written), "bytes");
    EXPECT_EQ(fs::last_write_time(written), when);
    EXPECT_EQ(fs::status(written).permissions(), fs::status(dir / "src.docx").permissions());
    EXPECT_EQ(names_in(dir / "out"), (std::vector<std::string>{"src.docx", "src_1.docx", "src_2.docx"}));
}

} // namespace
