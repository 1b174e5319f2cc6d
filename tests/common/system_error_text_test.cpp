#include "common/system_error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

TEST(SystemErrorText, CommonCausesInChineseTheRestAsTheSystemSaysIt) {
    struct Case {
        const char* label;
        int errnum;
        const char* reason;
    };
    const Case cases[] = {
        {"name too long", ENAMETOOLONG, "名称过长"},
        {"disk full", ENOSPC, "磁盘空间不足"},
        {"permission denied", EACCES, "没有权限"},
        {"operation not permitted", EPERM, "没有权限"},
        {"read-only file system", EROFS, "只读文件系统"},
        {"not a folder", ENOTDIR, "路径中有一项不是文件夹"},
        {"already exists", EEXIST, "同名文件或文件夹已存在"},
        {"no such file or folder", ENOENT, "文件或文件夹不存在"},
        {"file too large", EFBIG, "文件过大"},
        {"rare: broken pipe", EPIPE, "Broken pipe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(fileutil::error_reason(c.errnum), c.reason);
        EXPECT_EQ(fileutil::error_reason(std::error_code(c.errnum, std::generic_category())), c.reason);
        EXPECT_EQ(fileutil::error_reason(std::error_code(c.errnum, std::system_category())), c.reason);
        EXPECT_EQ(fileutil::step_failed("写入文件 a", c.errnum), std::string("写入文件 a 失败: ") + c.reason);
    }
}

TEST(SystemErrorText, FilesystemErrorLosesItsEnglishWrapper) {
    const std::filesystem::filesystem_error error("cannot create directories", "/x/项目",
                                                  std::make_error_code(std::errc::filename_too_long));
    EXPECT_EQ(fileutil::describe_error(error), "/x/项目: 名称过长");
    EXPECT_EQ(fileutil::describe_error(std::runtime_error("写入失败")), "写入失败");
}
