/*
 * Takes an exclusive flock on the folder's own descriptor and ties the lock to the object's life:
 * try_lock opens and locks without waiting, a move hands the descriptor on, and the destructor
 * closes it, which ends the lock. A descriptor of -1 marks an object that holds nothing.
 */
#include "common/folder_lock.h"

#include "common/system_error_text.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fileutil {

FolderLock FolderLock::try_lock(const std::filesystem::path& folder) {
    // Close-on-exec: a program started from the window (the file browser) must not inherit and keep the lock.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return FolderLock(-1, Outcome::Failed, error_reason(errno));
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, because close may overwrite errno before it is examined below.
        const int err = errno;
        if (err == EINTR)
            continue;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return FolderLock(-1, Outcome::HeldElsewhere, {});
        return FolderLock(-1, Outcome::Failed, error_reason(err));
    }
    return FolderLock(fd, Outcome::Locked, {});
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : fd_(other.fd_), outcome_(other.outcome_), reason_(std::move(other.reason_)) {
    // Without this both objects would close the same number, which by then could belong to another
    // open file.
    other.fd_ = -1;
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        outcome_ = other.outcome_;
        reason_ = std::move(other.reason_);
        other.fd_ = -1;
    }
    return *this;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace fileutil
