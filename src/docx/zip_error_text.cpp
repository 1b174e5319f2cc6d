/*
 * Turns a libzip failure into Chinese text for the user. The overload that takes a zip_error first
 * asks which system the error came from: a system error goes to fileutil::error_reason, a zlib
 * error to zlib_reason. Anything else, or a system error without a code, falls back to the
 * overload that takes a plain libzip code. Nothing here keeps state, and both tables end in a
 * default, so an unlisted code still yields a text.
 */
#include "docx/zip_error_text.h"

#include "common/system_error_text.h"

#include <zip.h>

namespace docx {
namespace {

// zlib's codes as libzip passes them on with ZIP_ER_ZLIB (zlib.h: Z_DATA_ERROR, Z_MEM_ERROR, Z_BUF_ERROR).
constexpr int kZlibDataError = -3;
constexpr int kZlibMemoryError = -4;
constexpr int kZlibBufferError = -5;

std::string zlib_reason(int code) {
    switch (code) {
    case kZlibDataError:
        return "压缩数据已损坏";
    case kZlibMemoryError:
        return "内存不足";
    case kZlibBufferError:
        return "压缩数据不完整";
    default:
        return "解压数据出错";
    }
}

} // namespace

// With only the libzip code at hand, ZIP_ER_ZLIB gets a general text, the same one zlib_reason
// gives for codes it does not list. An unlisted code keeps its number for diagnosis: 99 gives "zip
// 错误（代码 99）".
std::string zip_error_reason(int zip_code) {
    switch (zip_code) {
    case ZIP_ER_OK:
        return "没有错误";
    case ZIP_ER_MULTIDISK:
        return "不支持分卷 zip 压缩包";
    case ZIP_ER_RENAME:
        return "重命名临时文件失败";
    case ZIP_ER_CLOSE:
        return "关闭 zip 压缩包失败";
    case ZIP_ER_SEEK:
        return "定位文件位置失败";
    case ZIP_ER_READ:
        return "读取数据失败";
    case ZIP_ER_WRITE:
        return "写入数据失败";
    case ZIP_ER_CRC:
        return "数据校验 (CRC) 不符，内容已损坏";
    case ZIP_ER_ZIPCLOSED:
        return "所属的 zip 压缩包已关闭";
    case ZIP_ER_NOENT:
        return "文件不存在";
    case ZIP_ER_EXISTS:
        return "文件已存在";
    case ZIP_ER_OPEN:
        return "无法打开文件";
    case ZIP_ER_TMPOPEN:
        return "无法创建临时文件";
    case ZIP_ER_ZLIB:
        return "解压数据出错";
    case ZIP_ER_MEMORY:
        return "内存不足";
    case ZIP_ER_CHANGED:
        return "条目已被修改";
    case ZIP_ER_COMPNOTSUPP:
        return "不支持的压缩方式";
    case ZIP_ER_EOF:
        return "文件提前结束，内容不完整";
    case ZIP_ER_INVAL:
        return "参数无效";
    case ZIP_ER_NOZIP:
        return "不是 zip 压缩包";
    case ZIP_ER_INTERNAL:
        return "zip 库内部错误";
    case ZIP_ER_INCONS:
        return "zip 压缩包结构不一致，已损坏";
    case ZIP_ER_REMOVE:
        return "无法删除文件";
    case ZIP_ER_DELETED:
        return "条目已被删除";
    case ZIP_ER_ENCRNOTSUPP:
        return "不支持的加密方式";
    case ZIP_ER_RDONLY:
        return "压缩包只能读取";
    case ZIP_ER_NOPASSWD:
        return "条目已加密，需要密码";
    case ZIP_ER_WRONGPASSWD:
        return "密码错误";
    case ZIP_ER_OPNOTSUPP:
        return "不支持的操作";
    case ZIP_ER_INUSE:
        return "资源仍在使用中";
    case ZIP_ER_TELL:
        return "获取文件位置失败";
    case ZIP_ER_COMPRESSED_DATA:
        return "压缩数据无效";
    case ZIP_ER_CANCELLED:
        return "操作已取消";
    default:
        return "zip 错误（代码 " + std::to_string(zip_code) + "）";
    }
}

#ifdef _WIN32
// Offset that keeps Windows codes apart from errno values: 10112 is turned back into Windows error
// 112, while 28 is handled as an errno.
constexpr int kWindowsErrorBase = 10000;
#endif

std::string zip_error_reason(const zip_error* error) {
    // The meaning of this number depends on the type tested next: an errno or shifted Windows code
    // for ZIP_ET_SYS, a zlib code for ZIP_ET_ZLIB.
    const int system_code = zip_error_code_system(error);
    switch (zip_error_system_type(error)) {
    case ZIP_ET_SYS:
#ifdef _WIN32
        // libzip's Windows file calls pass on the errno of the few errors they know, and any other Windows error
        // code as 10000 plus that code.
        if (system_code > kWindowsErrorBase)
            return fileutil::error_reason(std::error_code(system_code - kWindowsErrorBase, std::system_category()));
#endif
        // Zero means that no system reason was recorded, so libzip's own code supplies the text
        // below.
        if (system_code != 0)
            return fileutil::error_reason(system_code);
        break;
    case ZIP_ET_ZLIB:
        return zlib_reason(system_code);
    default:
        break;
    }
    return zip_error_reason(zip_error_code_zip(error));
}

} // namespace docx
