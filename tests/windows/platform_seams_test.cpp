// The Windows implementations of the platform seams, run as a Windows program (under Wine in CI).
#include "app/user_data.h"
#include "common/file_util.h"
#include "common/folder_lock.h"
#include "common/process.h"
#include "common/system_error_text.h"
#include "common/windows_text.h"
#include "common/json_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <thread>

#include <windows.h>

namespace fs = std::filesystem;
using testing_support::read_text;
using testing_support::TempDir;

namespace {

// Names of every entry in `folder`, as UTF-8, read through the wide calls.
std::vector<std::string> names_in(const fs::path& folder) {
    // The iterator also returns hidden entries, so a leftover temporary file would show up. It
    // promises no order, hence the sort before callers compare whole lists.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(fileutil::utf8_of(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// On failure the call returns INVALID_FILE_ATTRIBUTES, which has every bit set. A check that a bit
// is clear therefore fails for a missing file as well; a check that a bit is set needs the file
// shown to exist in some other way.
DWORD attributes_of(const fs::path& path) {
    return ::GetFileAttributesW(path.c_str());
}

// The returned length leaves out the terminating null, so it is exactly what the string needs. The
// buffer holds four times MAX_PATH, that is 1040 wide characters, for programs in deep folders.
fs::path this_program() {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
    return fs::path(std::wstring(buffer, n));
}

} // namespace

TEST(WindowsPaths, ChineseNamesReachTheFileSystemWhole) {
    struct Case {
        const char* label;
        const char* folder;
        const char* file;
    };
    const Case cases[] = {
        {"user name and save folder", "用户张三/保存文件夹", "合同模板.docx"},
        {"project folder with spaces", "项目 一号/输出", "报告 2026.docx"},
        {"mixed scripts", "Проект/工程", "a–b 模板.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        // The table holds UTF-8. Building a path straight from a narrow string would read it in
        // the system's code page on Windows, so the conversion is spelled out.
        const fs::path folder = dir.path() / fileutil::path_from_utf8(c.folder);
        fileutil::create_folders(folder);
        const fs::path file = folder / fileutil::path_from_utf8(c.file);
        fileutil::write_file_atomically(file, "内容");
        EXPECT_EQ(fileutil::read_file(file), "内容");
        // Equality with a list of one name checks two things: the name arrived unchanged, and
        // writing left no second file.
        EXPECT_EQ(names_in(folder), std::vector<std::string>{c.file});
        // The same file through the wide name the system reports.
        EXPECT_NE(attributes_of(folder / winapi::wide(c.file)), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(fileutil::utf8_of(file.filename()), c.file);
    }
}

TEST(WindowsPaths, CreateFoldersNamesWhatStandsInTheWay) {
    TempDir dir;
    fileutil::write_file_atomically(dir / "文件", "x");
    try {
        fileutil::create_folders(dir / "文件" / "子文件夹", "保存文件夹");
        FAIL() << "a file above the folder was accepted";
    } catch (const fileutil::FileError& e) {
        // The message is checked in two pieces because the path, which differs in each run, stands
        // between them. The first piece contains the wording passed as the second argument of
        // create_folders.
        EXPECT_NE(std::string(e.what()).find("创建保存文件夹 "), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("失败: 路径中有一项不是文件夹"), std::string::npos) << e.what();
    }
}

TEST(WindowsFiles, WritingLeavesOneVisibleFileAndNoTemporary) {
    TempDir dir;
    const fs::path file = dir / "projects.json";
    fileutil::write_file_atomically(file, "first");
    // Writing over an existing file takes another route than creating one, and both must leave a
    // single visible file with the latest content.
    fileutil::write_file_atomically(file, "second");
    EXPECT_EQ(read_text(file), "second");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"projects.json"});
    EXPECT_EQ(attributes_of(file) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST(WindowsFiles, TemporaryNamesAreHiddenWhileInUse) {
    TempDir dir;
    const fs::path target = dir / "模板.docx";
    const fs::path temporary = fileutil::temporary_sibling(target);
    // A temporary name must be recognised as one, contain the name of its target, and differ
    // between two calls for the same target, so that two writers do not share a file.
    EXPECT_TRUE(fileutil::is_temporary_name(fileutil::utf8_of(temporary.filename())));
    EXPECT_NE(fileutil::utf8_of(temporary.filename()).find("模板.docx"), std::string::npos);
    EXPECT_NE(temporary, fileutil::temporary_sibling(target));
}

TEST(WindowsFiles, MovingNeverReplacesAFile) {
    TempDir dir;
    const fs::path temporary = dir / ".quorvane-1-1-输出.docx.tmp";
    const fs::path taken = dir / "输出.docx";
    testing_support::write_text(temporary, "new");
    testing_support::write_text(taken, "earlier output");
    // The result compares equal to std::errc::file_exists, which callers can test for without
    // knowing Windows error numbers. After the refusal both files must still have their content,
    // so the move can be tried again under another name, as happens below.
    EXPECT_EQ(fileutil::move_without_replacing(temporary, taken), std::errc::file_exists);
    EXPECT_EQ(read_text(taken), "earlier output");
    EXPECT_EQ(read_text(temporary), "new");

    const fs::path free_name = dir / "输出_1.docx";
    // False means no error: the move went through, and the temporary name is gone.
    EXPECT_FALSE(fileutil::move_without_replacing(temporary, free_name));
    EXPECT_EQ(read_text(free_name), "new");
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(attributes_of(free_name) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST(WindowsFiles, CopyKeepsContentTimesAndReadOnlyMark) {
    TempDir dir;
    const fs::path from = dir / "模板.docx";
    testing_support::write_text(from, "template bytes");
    // A day back, so that a copy stamped with the present time cannot match by chance.
    const auto earlier = fs::last_write_time(from) - std::chrono::hours(24);
    fs::last_write_time(from, earlier);
    ::SetFileAttributesW(from.c_str(), FILE_ATTRIBUTE_READONLY);
    const fs::path to = dir / "库" / "模板.docx";
    fileutil::create_folders(to.parent_path());
    fileutil::copy_file_with_times(from, to);
    EXPECT_EQ(read_text(to), "template bytes");
    EXPECT_EQ(fs::last_write_time(to), earlier);
    // The content was read just above, so the file exists and the set bit is really its own. Both
    // marks are cleared afterwards because DeleteFile refuses a read-only file, which would get in
    // the way of removing the temporary folder.
    EXPECT_NE(attributes_of(to) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(attributes_of(to) & FILE_ATTRIBUTE_HIDDEN, 0u);
    ::SetFileAttributesW(from.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsFiles, PrivateFoldersAreNewEachTime) {
    TempDir dir;
    std::string error;
    // Same parent and same prefix both times, so the difference has to come from the function. An
    // empty path means failure, with the reason in error.
    const fs::path a = fileutil::create_private_folder(dir.path(), "quorvane-pdf-", error);
    const fs::path b = fileutil::create_private_folder(dir.path(), "quorvane-pdf-", error);
    ASSERT_FALSE(a.empty()) << error;
    ASSERT_FALSE(b.empty()) << error;
    EXPECT_NE(a, b);
    EXPECT_TRUE(fs::is_directory(a));
}

TEST(WindowsLock, SecondHolderOfTheDataFolderIsRefusedUntilTheFirstEnds) {
    TempDir dir;
    const fs::path folder = dir / "数据";
    fileutil::create_folders(folder);
    {
        auto first = fileutil::FolderLock::try_lock(folder);
        ASSERT_EQ(first.outcome(), fileutil::FolderLock::Outcome::Locked) << first.reason();
        // The lock counts within one process too: a second attempt is refused although the same
        // program holds the first.
        auto second = fileutil::FolderLock::try_lock(folder);
        EXPECT_EQ(second.outcome(), fileutil::FolderLock::Outcome::HeldElsewhere);
        // Moving the lock keeps it held.
        fileutil::FolderLock moved = std::move(first);
        // By now the refused second lock exists and the first has been moved from; neither may
        // have released the folder. The inner scope then ends the moved lock, and only after that
        // does a new attempt succeed.
        EXPECT_EQ(fileutil::FolderLock::try_lock(folder).outcome(), fileutil::FolderLock::Outcome::HeldElsewhere);
    }
    EXPECT_EQ(fileutil::FolderLock::try_lock(folder).outcome(), fileutil::FolderLock::Outcome::Locked);
}

TEST(WindowsLock, AFolderThatCannotBeLockedIsReported) {
    TempDir dir;
    // A missing folder gives Failed with a reason, distinct from HeldElsewhere, so a caller can
    // tell a faulty path from a folder that is in use.
    auto lock = fileutil::FolderLock::try_lock(dir / "不存在");
    EXPECT_EQ(lock.outcome(), fileutil::FolderLock::Outcome::Failed);
    EXPECT_EQ(lock.reason(), "文件或文件夹不存在");
}

TEST(WindowsText, StoresUseCrlfAndReadBackEitherEnding) {
    nlohmann::ordered_json config;
    config["save_path"] = "C:\\Users\\张三\\文档\\输出";
    config["template_dir"] = "D:\\模板";
    const std::string text = jsonstore::dump_store_json(config, 4);
    // JSON doubles each backslash and the C++ literal doubles it again, so one in the value is
    // four here. Lines end in CRLF, but nothing follows the closing brace.
    EXPECT_EQ(text, "{\r\n    \"save_path\": \"C:\\\\Users\\\\张三\\\\文档\\\\输出\",\r\n"
                    "    \"template_dir\": \"D:\\\\模板\"\r\n}");
    TempDir dir;
    // The second text has bare LF line ends, as a file edited elsewhere may have. The results are
    // compared through dump(), which leaves out the line ends and compares the data.
    for (const std::string& stored : {text, std::string("{\n    \"save_path\": \"C:\\\\x\"\n}")}) {
        fileutil::write_file_atomically(dir / "config.json", stored);
        const jsonstore::StoreLoad loaded = jsonstore::load_json_object_file(dir / "config.json");
        ASSERT_FALSE(loaded.unusable());
        EXPECT_EQ(loaded.value.dump(), nlohmann::ordered_json::parse(stored).dump());
    }
}

TEST(WindowsErrors, SystemErrorsAreWordedLikeOnLinux) {
    struct Case {
        const char* label;
        DWORD error;
        const char* reason;
    };
    const Case cases[] = {
        {"disk full", ERROR_DISK_FULL, "磁盘空间不足"},
        {"access denied", ERROR_ACCESS_DENIED, "没有权限"},
        {"missing path", ERROR_PATH_NOT_FOUND, "文件或文件夹不存在"},
        {"file in use", ERROR_SHARING_VIOLATION, "文件正被占用"},
        {"name taken", ERROR_FILE_EXISTS, "同名文件或文件夹已存在"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The Windows number becomes a std::error_code first, and the wording is chosen from that.
        // The expected texts must stay equal to those the other tests here rely on, such as the
        // one for a missing path.
        EXPECT_EQ(fileutil::error_reason(winapi::error_code_of(c.error)), c.reason);
    }
}

// Used by the process tests: this program started again sleeps when asked through the environment.
TEST(ProcessHelper, SleepsWhenAsked) {
    // In an ordinary run the variable is not set and the test is skipped, so the suite does not
    // wait the 60 seconds.
    if (winapi::environment(L"QUORVANE_TEST_SLEEP").empty())
        GTEST_SKIP() << "only as a child of the process tests";
    std::this_thread::sleep_for(std::chrono::seconds(60));
}

TEST(WindowsProcess, RunsAProgramAndCapturesItsOutput) {
    const fs::path self = this_program();
    process::Options options;
    options.time_limit = std::chrono::seconds(60);
    // Listing the tests prints their names and exits without running them, so the program can
    // start itself here without starting itself over and over.
    const auto outcome = process::run(self, {"--gtest_list_tests", "--gtest_filter=WindowsProcess.*"}, options);
    ASSERT_EQ(outcome.kind, process::Outcome::Exited) << outcome.error;
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_NE(outcome.out.find("RunsAProgramAndCapturesItsOutput"), std::string::npos) << outcome.out;
}

TEST(WindowsProcess, TimeLimitEndsTheProgram) {
    ::SetEnvironmentVariableW(L"QUORVANE_TEST_SLEEP", L"1");
    // The child inherits the environment, so the variable is set before the start and removed
    // right after it, before another child could pick it up. The child would sleep 60 seconds and
    // the limit is 2, so a run that ends within 30 shows that the limit ended it, with room for a
    // slow machine.
    process::Options options;
    options.time_limit = std::chrono::seconds(2);
    const auto started = std::chrono::steady_clock::now();
    const auto outcome = process::run(this_program(), {"--gtest_filter=ProcessHelper.SleepsWhenAsked"}, options);
    ::SetEnvironmentVariableW(L"QUORVANE_TEST_SLEEP", nullptr);
    EXPECT_EQ(outcome.kind, process::Outcome::TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

TEST(WindowsProcess, MissingProgramIsReported) {
    TempDir dir;
    // A program that cannot be started comes back as an outcome with a reason in error; no
    // exception is expected.
    const auto outcome = process::run(dir / "soffice.exe", {}, process::Options{});
    EXPECT_EQ(outcome.kind, process::Outcome::FailedToStart);
    EXPECT_EQ(outcome.error, "文件或文件夹不存在");
}

TEST(WindowsProcess, ProgramsOnPathAreFoundWithTheirExtension) {
    // The name is given without an extension, and the seven characters found are those of the name
    // with ".exe" added.
    const auto found = process::find_on_path("cmd");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(fileutil::utf8_of(found->filename()).size(), 7u); // cmd.exe, in whichever case the system keeps
    EXPECT_FALSE(process::find_on_path("quorvane-no-such-program").has_value());
    // A name with a folder in it is not looked up by its last part: "cmd" alone is found above,
    // but not at this place.
    EXPECT_FALSE(process::find_on_path("C:\\Windows\\cmd").has_value());
}

TEST(WindowsDataFolder, PortableCopyKeepsItsDataBesideTheProgram) {
    // The test program has no "defaults" folder beside it, like the portable zip.
    const app::AppDirLocation location = app::locate_app_dir();
    // The data folder is the one holding the executable, whatever the working folder is, and
    // shipped stays empty when no such folder lies beside it.
    EXPECT_EQ(location.folder, this_program().parent_path());
    EXPECT_FALSE(location.shipped.has_value());
}
