/*
 * Converts text and error codes between the Windows API and the rest of the program, which uses
 * UTF-8 strings and std::error_code. Error numbers with a close errno equivalent become generic
 * codes, so that they can be worded the same way on each platform.
 */
#include "common/windows_text.h"

#include <cerrno>
#include <vector>

#include <windows.h>

namespace winapi {

std::wstring wide(const std::string& utf8) {
    if (utf8.empty())
        return {};
    // The first call only measures and the second fills a string of exactly that size. Empty text
    // returns earlier because the conversion treats a length of 0 as an error.
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

std::string utf8(const wchar_t* wide, std::size_t length) {
    if (length == 0)
        return {};
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), out.data(), size, nullptr, nullptr);
    return out;
}

std::string utf8(const std::wstring& wide) {
    return utf8(wide.data(), wide.size());
}

// ERROR_SHARING_VIOLATION, for example, becomes EBUSY in the generic category. A number outside
// the table keeps its value in the system category, so no detail is lost.
std::error_code error_code_of(unsigned long windows_error) {
    int err = 0;
    switch (windows_error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        err = ENOENT;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        err = EACCES;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        err = ENOSPC;
        break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        err = EEXIST;
        break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
        err = EBUSY;
        break;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
        err = ENAMETOOLONG;
        break;
    case ERROR_DIRECTORY:
        err = ENOTDIR;
        break;
    case ERROR_WRITE_PROTECT:
        err = EROFS;
        break;
    case ERROR_DIR_NOT_EMPTY:
        err = ENOTEMPTY;
        break;
    case ERROR_NOT_SAME_DEVICE:
        err = EXDEV;
        break;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
        err = EINVAL;
        break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        err = ENOMEM;
        break;
    case ERROR_TOO_MANY_OPEN_FILES:
        err = EMFILE;
        break;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_IO_DEVICE:
        err = EIO;
        break;
    default:
        return std::error_code(static_cast<int>(windows_error), std::system_category());
    }
    return std::error_code(err, std::generic_category());
}

// Must be called right after the failed call, since a later Windows call may overwrite the
// thread's last error.
std::error_code last_error() {
    return error_code_of(::GetLastError());
}

std::string environment(const wchar_t* name) {
    std::vector<wchar_t> buffer(256);
    for (;;) {
        // On success the result is the length without the terminating null, otherwise the size
        // needed with it. A value of 300 characters first gives 301, then 300 after the resize.
        // The loop also copes with a value that grows between two calls.
        const DWORD n = ::GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size())
            return utf8(buffer.data(), n);
        buffer.resize(n);
    }
}

} // namespace winapi
