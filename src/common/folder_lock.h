#pragma once

#include <filesystem>
#include <string>

namespace fileutil {

// An advisory lock that one process holds on a folder, taken on the folder itself so that nothing is written to
// take it. The system releases it when the process ends, however it ends, so a crash never leaves a stale lock.
class FolderLock {
public:
    enum class Outcome {
        Locked,        // this process holds the lock until the object dies
        HeldElsewhere, // another process holds it
        Failed,        // the lock could not be tried (see reason): the folder is used unlocked
    };

    // Tries to take the lock on `folder` (which must exist) without waiting.
    static FolderLock try_lock(const std::filesystem::path& folder);

    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    Outcome outcome() const { return outcome_; }
    // Why the lock could not be tried, in the user's words; empty unless Failed.
    const std::string& reason() const { return reason_; }

private:
    FolderLock(int fd, Outcome outcome, std::string reason) : fd_(fd), outcome_(outcome), reason_(std::move(reason)) {}

    int fd_ = -1;
    Outcome outcome_ = Outcome::Failed;
    std::string reason_;
};

} // namespace fileutil
