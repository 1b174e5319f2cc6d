#include "common/file_util.h"

#include "common/file_util_platform.h"
#include "common/free_name.h"
#include "common/system_error_text.h"
#include "common/windows_text.h"

#include <random>
#include <system_error>

#include <windows.h>

namespace fs = std::filesystem;

namespace fileutil {
namespace {

// Closes a handle on every path; a close whose error matters is made explicitly before.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (handle_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Closes now; returns the error of a failed close, or none.
    std::error_code close() {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return ::CloseHandle(handle) ? std::error_code() : winapi::last_error();
    }

private:
    HANDLE handle_;
};

// Removes a temporary file unless it was handed on.
struct TemporaryGuard {
    fs::path path;
    ~TemporaryGuard() {
        if (!path.empty()) {
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(path.c_str());
        }
    }
};

std::error_code write_all(HANDLE handle, const char* data, std::size_t size) {
    while (size > 0) {
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(handle, data, chunk, &written, nullptr))
            return winapi::last_error();
        data += written;
        size -= written;
    }
    return {};
}

// Reads up to `size` bytes; 0 at the end of the file. Throws FileError naming `path`.
std::size_t read_some(HANDLE handle, char* buffer, std::size_t size, const fs::path& path) {
    DWORD got = 0;
    if (!::ReadFile(handle, buffer, static_cast<DWORD>(size), &got, nullptr))
        throw FileError(step_failed("读取文件 " + path.string(), winapi::last_error()));
    return got;
}

// Creates a new hidden temporary file beside `target`, never opening one that exists (a leftover of an earlier
// process that had the same process id is stepped past).
HANDLE create_temporary(const fs::path& target, fs::path& created, std::error_code& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        created = temporary_sibling(target);
        const HANDLE handle = ::CreateFileW(created.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            return handle;
        const DWORD err = ::GetLastError();
        if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) {
            error = winapi::error_code_of(err);
            return INVALID_HANDLE_VALUE;
        }
    }
    error = std::make_error_code(std::errc::file_exists);
    return INVALID_HANDLE_VALUE;
}

// Gives a finished temporary its final attributes (not hidden; read-only when asked) and its name, replacing a file
// of that name; the data reaches the disk before the name does.
std::error_code put_in_place(const fs::path& temporary, const fs::path& path, DWORD attributes) {
    if (!::SetFileAttributesW(temporary.c_str(), attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes))
        return winapi::last_error();
    if (!::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return winapi::last_error();
    return {};
}

std::string folder_of(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path().string() : std::string(".");
}

bool is_folder(const fs::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

std::string read_file(const fs::path& path) {
    Handle in(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!in.valid())
        throw FileError(step_failed("打开文件 " + path.string(), winapi::last_error()));
    if (is_folder(path))
        throw FileError(step_failed("读取文件 " + path.string(), std::make_error_code(std::errc::is_a_directory)));
    std::string content;
    char buffer[65536];
    while (const std::size_t n = read_some(in.get(), buffer, sizeof buffer, path))
        content.append(buffer, n);
    return content;
}

void create_folders(const fs::path& folder, const std::string& kind) {
    if (is_folder(folder))
        return;
    const std::string step = "创建" + kind + " " + folder.string();
    // The drive or network share the path starts with is taken as it is.
    fs::path partial = folder.root_path();
    const fs::path relative = folder.relative_path();
    for (auto part = relative.begin(); part != relative.end(); ++part) {
        if (part->empty())
            continue;
        partial /= *part;
        if (::CreateDirectoryW(partial.c_str(), nullptr))
            continue;
        std::error_code err = winapi::last_error();
        // Folders above that exist already (or appear meanwhile) are fine; anything else at that name is not.
        if (is_folder(partial))
            continue;
        // A file above the folder is a path that does not lead through folders, not a name that is taken.
        bool last = true;
        for (auto rest = std::next(part); rest != relative.end(); ++rest)
            last = last && rest->empty();
        if (err == std::errc::file_exists && !last)
            err = std::make_error_code(std::errc::not_a_directory);
        if (err == std::errc::no_such_file_or_directory && !last && fs::exists(partial.parent_path()))
            err = std::make_error_code(std::errc::not_a_directory);
        throw FileError(step_failed(step, err));
    }
}

void write_file_atomically(const fs::path& path, const std::string& content) {
    const std::string step = "写入文件 " + path.string();
    TemporaryGuard temporary;
    std::error_code error;
    Handle out(create_temporary(path, temporary.path, error));
    if (!out.valid()) {
        temporary.path.clear();
        throw FileError(step_failed(step, error));
    }
    if (auto err = write_all(out.get(), content.data(), content.size()))
        throw FileError(step_failed(step, err));
    if (!::FlushFileBuffers(out.get()))
        throw FileError(step_failed(step, winapi::last_error()));
    if (auto err = out.close())
        throw FileError(step_failed(step, err));
    if (auto err = put_in_place(temporary.path, path, 0))
        throw FileError(step_failed("替换文件 " + path.string(), err));
    temporary.path.clear();
}

std::error_code look_up(const fs::path& path, EntryInfo& info) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return winapi::last_error();
    info.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryInfo::Kind::folder
                : (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE)  ? EntryInfo::Kind::other
                                                                   : EntryInfo::Kind::regular;
    info.size = (static_cast<std::uintmax_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return {};
}

void write_new_file_atomically(const fs::path& path, const std::string& content) {
    const std::string step = "写入文件 " + path.string();
    if (is_taken(path))
        throw FileError(step_failed(step, std::make_error_code(std::errc::file_exists)));
    TemporaryGuard temporary;
    std::error_code error;
    Handle out(create_temporary(path, temporary.path, error));
    if (!out.valid()) {
        temporary.path.clear();
        throw FileError(step_failed(step, error));
    }
    if (auto err = write_all(out.get(), content.data(), content.size()))
        throw FileError(step_failed(step, err));
    if (!::FlushFileBuffers(out.get()))
        throw FileError(step_failed(step, winapi::last_error()));
    if (auto err = out.close())
        throw FileError(step_failed(step, err));
    if (!::SetFileAttributesW(temporary.path.c_str(), FILE_ATTRIBUTE_NORMAL))
        throw FileError(step_failed(step, winapi::last_error()));
    // Without the replace flag the move fails when the name is taken, so nothing that appeared meanwhile is
    // replaced either.
    if (!::MoveFileExW(temporary.path.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH))
        throw FileError(step_failed(step, winapi::last_error()));
    temporary.path.clear();
}

void copy_file_with_times(const fs::path& from, const fs::path& to) {
    const DWORD attributes = ::GetFileAttributesW(from.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        throw FileError(step_failed("读取文件 " + from.string() + " 的属性", winapi::last_error()));
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
        throw FileError(from.string() + " 不是普通文件");
    Handle in(::CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!in.valid())
        throw FileError(step_failed("读取文件 " + from.string(), winapi::last_error()));
    FILETIME access{}, write{};
    if (!::GetFileTime(in.get(), nullptr, &access, &write))
        throw FileError(step_failed("读取文件 " + from.string() + " 的属性", winapi::last_error()));

    const std::string step = "复制文件 " + from.string() + " 到文件夹 " + folder_of(to);
    TemporaryGuard temporary;
    std::error_code error;
    Handle out(create_temporary(to, temporary.path, error));
    if (!out.valid()) {
        temporary.path.clear();
        throw FileError(step_failed(step, error));
    }
    char buffer[65536];
    while (const std::size_t n = read_some(in.get(), buffer, sizeof buffer, from))
        if (auto err = write_all(out.get(), buffer, n))
            throw FileError(step_failed(step, err));
    // Times last: every write before would move the modification time again.
    if (!::SetFileTime(out.get(), nullptr, &access, &write))
        throw FileError(step_failed("设置文件 " + to.string() + " 的时间", winapi::last_error()));
    if (!::FlushFileBuffers(out.get()))
        throw FileError(step_failed(step, winapi::last_error()));
    if (auto err = out.close())
        throw FileError(step_failed(step, err));
    // The read-only mark is the one permission a Windows file carries over.
    if (auto err = put_in_place(temporary.path, to, attributes & FILE_ATTRIBUTE_READONLY))
        throw FileError(step_failed("保存文件 " + to.string(), err));
    temporary.path.clear();
}

std::error_code move_without_replacing(const fs::path& from, const fs::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
    if (!::SetFileAttributesW(from.c_str(), FILE_ATTRIBUTE_NORMAL))
        return winapi::last_error();
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH))
        return {};
    const DWORD err = ::GetLastError();
    ::SetFileAttributesW(from.c_str(), FILE_ATTRIBUTE_HIDDEN);
    return winapi::error_code_of(err);
}

fs::path create_private_folder(const fs::path& parent, const std::string& prefix, std::string& error) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed() ^ ::GetCurrentProcessId() ^ ::GetTickCount());
    std::uniform_int_distribution<int> pick(0, sizeof letters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 6; ++i)
            name += letters[pick(random)];
        const fs::path folder = parent / path_from_utf8(name);
        // A folder in the user's temporary folder inherits that folder's access list: the user's own.
        if (::CreateDirectoryW(folder.c_str(), nullptr))
            return folder;
        const DWORD err = ::GetLastError();
        if (err != ERROR_ALREADY_EXISTS && err != ERROR_FILE_EXISTS) {
            error = error_reason(winapi::error_code_of(err));
            return {};
        }
    }
    error = error_reason(std::make_error_code(std::errc::file_exists));
    return {};
}

std::string with_native_line_ends(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

namespace detail {

unsigned long process_id() {
    return ::GetCurrentProcessId();
}

} // namespace detail

} // namespace fileutil
