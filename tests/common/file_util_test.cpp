/*
 * Tests the file helpers that replace a file whole, copy it with its times and permissions, name
 * and clean up temporaries, and create folders. A write goes to a hidden temporary beside the
 * target first, so a failure leaves the old content and a success leaves no extra file.
 * Temporaries carry the process id, and old ones are removed when something is later written to
 * the same folder. Failures are provoked with a file size limit or an obstructing path, and their
 * messages are checked word for word.
 */
#include "common/file_util.h"

#include "common/unicode_text.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testing_support::names_in;
using testing_support::read_text;
using testing_support::TempDir;
using testing_support::write_text;

TEST(FileUtil, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
    TempDir dir;
    write_text(dir / "a.json", "old");
    fileutil::write_file_atomically(dir / "a.json", "new content");
    EXPECT_EQ(read_text(dir / "a.json"), "new content");
    // One entry in the folder is a.json itself, so a temporary left behind would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(FileUtil, FailedAtomicWriteKeepsOldFile) {
    TempDir dir;
    write_text(dir / "a.json", "old");
    // Permissions do not stop root, so make the write fail another way: past a file size limit.
    {
        // Two bytes is one short of "new", so the write fails partway. The block lifts the limit
        // before the file is read back.
        testing_support::FileSizeLimit limit(2);
        EXPECT_THROW(fileutil::write_file_atomically(dir / "a.json", "new"), fileutil::FileError);
    }
    EXPECT_EQ(read_text(dir / "a.json"), "old");
}

TEST(FileUtil, CopyKeepsTimesAndPermissions) {
    TempDir dir;
    write_text(dir / "src.docx", "bytes");
    // Group read without read for others, so that a copy made with ordinary default permissions
    // would be likely to differ.
    fs::permissions(dir / "src.docx", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Two days back, so a copy that got the current time could not match.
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
    // The source exists and has the right ending but cannot be read as a file. The target must not
    // stay behind as an empty document.
    EXPECT_THROW(fileutil::copy_file_with_times(dir / "folder.docx", dir / "out.docx"), fileutil::FileError);
    EXPECT_FALSE(fs::exists(dir / "out.docx"));
}

namespace {

// Sets a file's modification time `age` before now.
void age_file(const fs::path& path, std::chrono::minutes age) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

} // namespace

TEST(FileUtil, TemporaryNamesAreHiddenOursUniqueAndShortEnough) {
    TempDir dir;
    std::string chinese;
    // Each character takes three bytes in UTF-8, so 84 of them make 252 bytes, close to the
    // 255-byte limit for a file name.
    for (int i = 0; i < 84; ++i)
        chinese += "项";
    struct Case {
        const char* label;
        std::string target;
    };
    const Case cases[] = {
        {"short name", "projects.json"},
        {"255-byte Latin name", std::string(250, 'a') + ".docx"},
        {"252-byte Chinese name", chinese},
    };
    // Every temporary name starts with a dot, which hides it, and the id of the running process.
    const std::string head = ".quorvane-" + std::to_string(getpid()) + "-";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path first = fileutil::temporary_sibling(dir / c.target);
        // Asked twice for the same target, because two writes to one file must not share a
        // temporary.
        const fs::path second = fileutil::temporary_sibling(dir / c.target);
        EXPECT_NE(first, second);
        for (const fs::path& p : {first, second}) {
            const std::string name = p.filename().string();
            EXPECT_EQ(p.parent_path(), dir.path());
            EXPECT_EQ(name.rfind(head, 0), 0u) << name;
            EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;
            // The zip library appends ".XXXXXX" for its own temporary: that must still fit in 255 bytes.
            EXPECT_LE(name.size() + 7, 255u) << name;
            // Long targets have to be shortened to fit. Cutting at a byte count could split a
            // Chinese character, which would show here as invalid UTF-8.
            EXPECT_TRUE(text::is_valid_utf8(name)) << name;
            EXPECT_TRUE(fileutil::is_temporary_name(name)) << name;
            // The zip library's own temporary must be recognised too, or one left by a killed
            // process would never be cleaned up.
            EXPECT_TRUE(fileutil::is_temporary_name(name + ".Ab12Cd")) << name;
        }
    }
    // Near misses: no prefix, no leading dot, no number or ending, and a suffix that is not six
    // characters long. Accepting one would put a user's file at risk of removal.
    for (const char* name : {"a.json.tmp", "quorvane-1-1-a.tmp", ".quorvane-notes", ".quorvane-1-1-a.tmp.x", "x.tmp"})
        EXPECT_FALSE(fileutil::is_temporary_name(name)) << name;
}

TEST(FileUtil, LeftoversWithThisProcessIdBlockNoWrite) {
    TempDir dir;
    // A killed earlier process with the same id left temporaries under the names this process would choose next.
    const std::string head = ".quorvane-" + std::to_string(getpid()) + "-";
    // These files are new, so the clean-up of old temporaries leaves them alone and all 600 can be
    // counted at the end.
    for (int n = 1; n <= 300; ++n) {
        write_text(dir / (head + std::to_string(n) + "-a.json.tmp"), "leftover");
        write_text(dir / (head + std::to_string(n) + "-b.docx.tmp"), "leftover");
    }
    write_text(dir / "a.json.tmp", "old-style leftover");
    write_text(dir / "src.docx", "bytes");
    for (int round = 0; round < 5; ++round) {
        fileutil::write_file_atomically(dir / "a.json", "round " + std::to_string(round));
        fileutil::copy_file_with_times(dir / "src.docx", dir / ("b" + std::to_string(round) + ".docx"));
    }
    EXPECT_EQ(read_text(dir / "a.json"), "round 4");
    EXPECT_EQ(read_text(dir / "b4.docx"), "bytes");
    // 600 leftovers, the old-style one, the source, a.json and five copies: nothing else was left.
    EXPECT_EQ(names_in(dir.path()).size(), 600u + 1 + 1 + 1 + 5);
}

// A leftover goes when its name has our form and it is old enough; age or name alone is not
// enough. The cases place the limit above 10 minutes and below 61.
TEST(FileUtil, WritingIntoAFolderRemovesOnlyOurOwnOldLeftovers) {
    TempDir dir;
    struct Case {
        const char* name;
        int age_minutes;
        bool stays;
    };
    const Case cases[] = {
        {".quorvane-4242-1-a.json.tmp", 120, false},
        {".quorvane-4242-2-r.docx.tmp.Ab12Cd", 61, false},
        {".quorvane-4243-1-a.json.tmp", 10, true}, // may belong to a copy still writing
        {"a.json.tmp", 600, true},
        {"notes.tmp", 600, true},
        {".quorvane-notes", 600, true},
        {"quorvane-4242-1-a.json.tmp", 600, true},
    };
    for (const auto& c : cases) {
        write_text(dir / c.name, "x");
        // Set after writing, since writing would reset the time to now.
        age_file(dir / c.name, std::chrono::minutes(c.age_minutes));
    }
    // Name and age both qualify, but it is a folder, and the clean-up removes files only.
    fs::create_directory(dir / ".quorvane-4242-3-folder.tmp");
    age_file(dir / ".quorvane-4242-3-folder.tmp", std::chrono::minutes(120));

    // There is no separate clean-up call: writing any file into the folder triggers it.
    fileutil::write_file_atomically(dir / "a.json", "new");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::exists(dir / c.name), c.stays);
    }
    EXPECT_TRUE(fs::is_directory(dir / ".quorvane-4242-3-folder.tmp"));
}

TEST(FileUtil, CreateFoldersNamesTheFolderAndTheReason) {
    TempDir dir;
    write_text(dir / "file", "x");
    struct Case {
        const char* label;
        fs::path folder;
        std::string message; // empty: created
    };
    // The order matters: the second case finds "a" because the first created it along with "b" and
    // "c". The last name has 300 bytes, beyond the 255 a file name may have.
    const Case cases[] = {
        {"new folder with parents", dir / "a" / "b" / "c", ""},
        {"existing folder", dir / "a", ""},
        {"file in the way", dir / "file",
         "创建项目文件夹 " + (dir / "file").string() + " 失败: 同名文件或文件夹已存在"},
        {"file above", dir / "file" / "x",
         "创建项目文件夹 " + (dir / "file" / "x").string() + " 失败: 路径中有一项不是文件夹"},
        {"name too long", dir / std::string(300, 'n'),
         "创建项目文件夹 " + (dir / std::string(300, 'n')).string() + " 失败: 名称过长"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.message.empty()) {
            EXPECT_NO_THROW(fileutil::create_folders(c.folder, "项目文件夹"));
            EXPECT_TRUE(fs::is_directory(c.folder));
            continue;
        }
        try {
            // The second argument is the word for the kind of folder, and it appears in the
            // message before the path.
            fileutil::create_folders(c.folder, "项目文件夹");
            // Reached when nothing was thrown; without it a missing error would pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const fileutil::FileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(FileUtil, FailedWritesSayWhyInChinese) {
    TempDir dir;
    write_text(dir / "src.docx", std::string(4096, 'x'));
    // Set after the 4096-byte source is written, which it would otherwise prevent. It stays in
    // force for both attempts below.
    testing_support::FileSizeLimit limit(1024);
    try {
        fileutil::copy_file_with_times(dir / "src.docx", dir / "dst.docx");
        ADD_FAILURE() << "no error";
    } catch (const fileutil::FileError& e) {
        // A failed copy names the source file and the target folder, while a failed write names
        // the target file itself.
        EXPECT_EQ(std::string(e.what()),
                  "复制文件 " + (dir / "src.docx").string() + " 到文件夹 " + dir.path().string() + " 失败: 文件过大");
    }
    try {
        fileutil::write_file_atomically(dir / "a.json", std::string(4096, 'x'));
        ADD_FAILURE() << "no error";
    } catch (const fileutil::FileError& e) {
        EXPECT_EQ(std::string(e.what()), "写入文件 " + (dir / "a.json").string() + " 失败: 文件过大");
    }
    // Neither attempt left a partial target or a temporary, so the source is the sole entry.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"src.docx"});
}
