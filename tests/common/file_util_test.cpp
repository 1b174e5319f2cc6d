#include "common/file_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace fs = std::filesystem;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

TEST(FileUtil, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
    TempDir dir;
    write_text(dir / "a.json", "old");
    fileutil::write_file_atomically(dir / "a.json", "new content");
    EXPECT_EQ(read_text(dir / "a.json"), "new content");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(FileUtil, FailedAtomicWriteKeepsOldFile) {
    TempDir dir;
    write_text(dir / "a.json", "old");
    // Permissions do not stop root, so make the write fail another way: a folder stands where the temporary file goes.
    fs::create_directory(dir / "a.json.tmp");
    EXPECT_THROW(fileutil::write_file_atomically(dir / "a.json", "new"), fileutil::FileError);
    EXPECT_EQ(read_text(dir / "a.json"), "old");
}

TEST(FileUtil, CopyKeepsTimesAndPermissions) {
    TempDir dir;
    write_text(dir / "src.docx", "bytes");
    fs::permissions(dir / "src.docx", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const auto when = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(dir / "src.docx", when);
    fileutil::copy_file_with_times(dir / "src.docx", dir / "dst.docx");
    EXPECT_EQ(read_text(dir / "dst.docx"), "bytes");
    EXPECT_EQ(fs::last_write_time(dir / "dst.docx"), when);
    EXPECT_EQ(fs::status(dir / "dst.docx").permissions(), fs::status(dir / "src.docx").permissions());
}

TEST(FileUtil, CopyOfFolderFailsWithoutLeavingAFile) {
    TempDir dir;
    fs::create_directory(dir / "folder.docx");
    EXPECT_THROW(fileutil::copy_file_with_times(dir / "folder.docx", dir / "out.docx"), fileutil::FileError);
    EXPECT_FALSE(fs::exists(dir / "out.docx"));
}
