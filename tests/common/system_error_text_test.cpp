/*
 * Compares error texts for system error numbers with fixed Chinese reasons, or with the system's
 * own message where no translation exists. The same cause is passed as a bare number, as an error
 * code and inside a sentence about a failed step, and these must agree on the reason. Exceptions
 * are covered last.
 */
#include "common/system_error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

TEST(SystemErrorText, CommonCausesInChineseTheRestAsTheSystemSaysIt) {
    struct Case {
        const char* label;
        int errnum;
        int windows_code; // the Windows error with this cause; 0: none to check
        const char* reason; // nullptr: as the system says it
    };
    const Case cases[] = {
        {"name too long", ENAMETOOLONG, 206 /* ERROR_FILENAME_EXCED_RANGE */, "名称过长"},
        {"disk full", ENOSPC, 112 /* ERROR_DISK_FULL */, "磁盘空间不足"},
        {"permission denied", EACCES, 5 /* ERROR_ACCESS_DENIED */, "没有权限"},
        {"operation not permitted", EPERM, 0, "没有权限"},
        {"read-only file system", EROFS, 19 /* ERROR_WRITE_PROTECT */, "只读文件系统"},
        {"not a folder", ENOTDIR, 0, "路径中有一项不是文件夹"},
        {"already exists", EEXIST, 183 /* ERROR_ALREADY_EXISTS */, "同名文件或文件夹已存在"},
        {"no such file or folder", ENOENT, 3 /* ERROR_PATH_NOT_FOUND */, "文件或文件夹不存在"},
        {"file too large", EFBIG, 0, "文件过大"},
        {"in use", EBUSY, 32 /* ERROR_SHARING_VIOLATION */, "文件正被占用"},
        {"rare: broken pipe", EPIPE, 1224 /* ERROR_USER_MAPPED_FILE */, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Taken from the library at run time, since the wording of system messages differs between
        // platforms.
        const std::string reason = c.reason ? c.reason : std::generic_category().message(c.errnum);
        EXPECT_EQ(fileutil::error_reason(c.errnum), reason);
        EXPECT_EQ(fileutil::error_reason(std::error_code(c.errnum, std::generic_category())), reason);
        EXPECT_EQ(fileutil::step_failed("写入文件 a", c.errnum), "写入文件 a 失败: " + reason);
        // What the system's calls report: errno values on POSIX, Windows error codes on Windows.
#ifdef _WIN32
        const std::error_code system(c.windows_code, std::system_category());
        // Causes with no Windows code are skipped here, because 0 means success and has no reason
        // to compare.
        if (c.windows_code != 0)
            EXPECT_EQ(fileutil::error_reason(system), c.reason ? c.reason : system.message());
#else
        // On POSIX the system category also uses errno values, so the same number has to give the
        // same reason in both categories.
        EXPECT_EQ(fileutil::error_reason(std::error_code(c.errnum, std::system_category())), reason);
#endif
    }
}

TEST(SystemErrorText, FilesystemErrorLosesItsEnglishWrapper) {
    const std::filesystem::filesystem_error error("cannot create directories", std::filesystem::u8path("/x/项目"),
                                                  std::make_error_code(std::errc::filename_too_long));
    // The text is built from the path and the error code, because what() would bring in the
    // English words. An exception without a code, as below, passes its message through unchanged.
    EXPECT_EQ(fileutil::describe_error(error), "/x/项目: 名称过长");
    EXPECT_EQ(fileutil::describe_error(std::runtime_error("写入失败")), "写入失败");
}
