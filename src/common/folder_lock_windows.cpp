#include "common/folder_lock.h"

#include "common/system_error_text.h"
#include "common/windows_text.h"

#include <io.h>
#include <windows.h>

namespace fileutil {
namespace {

// Windows locks byte ranges of files, not folders: the lock is taken on this small hidden file in the folder,
// which stays there (removing it while another copy opens it would let two copies in).
constexpr wchar_t kLockFileName[] = L".quorvane.lock";

} // namespace

FolderLock FolderLock::try_lock(const std::filesystem::path& folder) {
    const std::filesystem::path lock_file = folder / kLockFileName;
    // Not inheritable: a program started from the window must not keep the lock.
    const HANDLE handle = ::CreateFileW(lock_file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return FolderLock(-1, Outcome::Failed, error_reason(winapi::last_error()));
    OVERLAPPED whole{};
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        const DWORD err = ::GetLastError();
        ::CloseHandle(handle);
        if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING)
            return FolderLock(-1, Outcome::HeldElsewhere, {});
        return FolderLock(-1, Outcome::Failed, error_reason(winapi::error_code_of(err)));
    }
    // Kept as a C runtime descriptor, like on the other systems; closing it closes the handle and ends the lock.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), 0);
    if (fd < 0) {
        ::CloseHandle(handle);
        return FolderLock(-1, Outcome::Failed, error_reason(std::make_error_code(std::errc::too_many_files_open)));
    }
    return FolderLock(fd, Outcome::Locked, {});
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : fd_(other.fd_), outcome_(other.outcome_), reason_(std::move(other.reason_)) {
    other.fd_ = -1;
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::_close(fd_);
        fd_ = other.fd_;
        outcome_ = other.outcome_;
        reason_ = std::move(other.reason_);
        other.fd_ = -1;
    }
    return *this;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0)
        ::_close(fd_);
}

} // namespace fileutil
