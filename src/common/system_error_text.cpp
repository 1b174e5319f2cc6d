/*
 * Turns system errors and exceptions into short Chinese texts for the user. The error_reason
 * overload for errno values holds the wording; the one for error codes reduces a code to an errno
 * value where it can and passes it on. step_failed and describe_error put a step or a path in
 * front of that reason.
 */
#include "common/system_error_text.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace fileutil {
namespace {

// The system's description of an errno value.
std::string system_description(int errnum) {
    const std::string text = std::generic_category().message(errnum);
    // An errno value without a description still gives a text, made from its number.
    return text.empty() ? "错误码 " + std::to_string(errnum) : text;
}

} // namespace

std::string error_reason(int errnum) {
    switch (errnum) {
    case ENAMETOOLONG:
        return "名称过长";
    case ENOSPC:
        return "磁盘空间不足";
#ifdef EDQUOT // not on Windows
    // Guarded because a case label needs the macro to be defined.
    case EDQUOT:
        return "磁盘配额已用完";
#endif
    case EACCES:
    case EPERM:
        return "没有权限";
    case EROFS:
        return "只读文件系统";
    case ENOTDIR:
        return "路径中有一项不是文件夹";
    case EISDIR:
        return "这是一个文件夹，不是文件";
    case EEXIST:
        return "同名文件或文件夹已存在";
    case ENOENT:
        return "文件或文件夹不存在";
    case ENOTEMPTY:
        return "文件夹不是空的";
    case EFBIG:
        return "文件过大";
    case EMFILE:
    case ENFILE:
        return "打开的文件过多";
    case ENOMEM:
        return "内存不足";
    case EIO:
        return "读写设备出错";
    case EBUSY:
    case ETXTBSY:
        return "文件正被占用";
    case ELOOP:
        return "符号链接层数过多";
    case EXDEV:
        return "不能跨文件系统移动";
    case EINVAL:
        return "名称或参数无效";
    default:
        return system_description(errnum);
    }
}

std::string error_reason(const std::error_code& code) {
    if (code.category() == std::generic_category())
        return error_reason(code.value());
    // A system error the C library knows by an errno value (on Linux every one; on Windows the common causes).
    const std::error_condition condition = code.default_error_condition();
    // A system code for a full disk, for example, maps to ENOSPC and gets the same text as the
    // errno value. A code without a generic equivalent keeps its category's own message.
    if (condition.category() == std::generic_category())
        return error_reason(condition.value());
    return code.message();
}

// With the step "打开" and ENOENT the text is "打开 失败: 文件或文件夹不存在".
std::string step_failed(const std::string& step, int errnum) {
    return step + " 失败: " + error_reason(errnum);
}

std::string step_failed(const std::string& step, const std::error_code& code) {
    return step + " 失败: " + error_reason(code);
}

std::string describe_error(const std::exception& error) {
    if (const auto* fs_error = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        // Only the first path of the exception is shown; when it is empty, a general phrase for a
        // file operation takes its place.
        std::string text = fs_error->path1().empty() ? std::string("文件操作") : fs_error->path1().string();
        return text + ": " + error_reason(fs_error->code());
    }
    return error.what();
}

} // namespace fileutil
