#include "common/file_util.h"

#include "common/file_util_platform.h"
#include "common/free_name.h"
#include "common/system_error_text.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace fileutil {
namespace {

// Closes a descriptor on every path; a close whose error matters is made explicitly before.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and returns 0, or the errno of a failed close (where some file systems report a full disk).
    int close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Removes a temporary file unless it was handed on.
struct TemporaryGuard {
    fs::path path;
    ~TemporaryGuard() {
        if (!path.empty())
            ::unlink(path.c_str());
    }
};

// Writes all of `size` bytes; returns 0 or the errno of the failure.
int write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Reads up to `size` bytes, again when a signal interrupts; 0 at the end of the file. Throws FileError naming `path`.
std::size_t read_some(int fd, char* buffer, std::size_t size, const fs::path& path) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            throw FileError(step_failed("读取文件 " + path.string(), errno));
    }
}

// Creates a new temporary file beside `target` exclusively, stepping past names that are taken (a leftover of an
// earlier process that had the same process id). Returns the descriptor, or -1 with errno set.
int create_temporary(const fs::path& target, mode_t mode, fs::path& created) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        created = temporary_sibling(target);
        const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

std::string folder_of(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path().string() : std::string(".");
}

} // namespace

std::string read_file(const fs::path& path) {
    Descriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        throw FileError(step_failed("打开文件 " + path.string(), errno));
    std::string content;
    char buffer[65536];
    while (const std::size_t n = read_some(in.get(), buffer, sizeof buffer, path))
        content.append(buffer, n);
    return content;
}

void create_folders(const fs::path& folder, const std::string& kind) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return;
    const std::string step = "创建" + kind + " " + folder.string();
    fs::path partial;
    for (auto part = folder.begin(); part != folder.end(); ++part) {
        partial /= *part;
        if (::mkdir(partial.c_str(), 0777) == 0)
            continue;
        int err = errno;
        // Folders above that exist already (or appear meanwhile) are fine; anything else at that name is not.
        if (::stat(partial.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        // A file above the folder is a path that does not lead through folders, not a name that is taken.
        const bool last = std::all_of(std::next(part), folder.end(), [](const fs::path& p) { return p.empty(); });
        if (err == EEXIST && !last)
            err = ENOTDIR;
        throw FileError(step_failed(step, err));
    }
}

void write_file_atomically(const fs::path& path, const std::string& content) {
    const std::string step = "写入文件 " + path.string();
    TemporaryGuard temporary;
    Descriptor out(create_temporary(path, 0666, temporary.path));
    if (out.get() < 0) {
        const int err = errno;
        temporary.path.clear();
        throw FileError(step_failed(step, err));
    }
    if (int err = write_all(out.get(), content.data(), content.size()))
        throw FileError(step_failed(step, err));
    if (::fsync(out.get()) != 0)
        throw FileError(step_failed(step, errno));
    if (int err = out.close())
        throw FileError(step_failed(step, err));
    if (::rename(temporary.path.c_str(), path.c_str()) != 0)
        throw FileError(step_failed("替换文件 " + path.string(), errno));
    temporary.path.clear();
}

std::error_code look_up(const fs::path& path, EntryInfo& info) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {errno, std::generic_category()};
    info.kind = S_ISREG(st.st_mode) ? EntryInfo::Kind::regular
                : S_ISDIR(st.st_mode) ? EntryInfo::Kind::folder
                                      : EntryInfo::Kind::other;
    info.size = static_cast<std::uintmax_t>(st.st_size);
    return {};
}

void write_new_file_atomically(const fs::path& path, const std::string& content) {
    const std::string step = "写入文件 " + path.string();
    if (is_taken(path))
        throw FileError(step_failed(step, EEXIST));
    TemporaryGuard temporary;
    Descriptor out(create_temporary(path, 0666, temporary.path));
    if (out.get() < 0) {
        const int err = errno;
        temporary.path.clear();
        throw FileError(step_failed(step, err));
    }
    if (int err = write_all(out.get(), content.data(), content.size()))
        throw FileError(step_failed(step, err));
    if (::fsync(out.get()) != 0)
        throw FileError(step_failed(step, errno));
    if (int err = out.close())
        throw FileError(step_failed(step, err));
    // A hard link fails when the name is taken, so nothing that appeared meanwhile is replaced either.
    if (::link(temporary.path.c_str(), path.c_str()) == 0)
        return; // the guard removes the temporary name
    const int err = errno;
    if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP && err != EXDEV && err != EMLINK && err != ENOSYS)
        throw FileError(step_failed(step, err));
    // File systems without hard links: rename after a check (a narrow window, but nothing better is portable).
    if (is_taken(path))
        throw FileError(step_failed(step, EEXIST));
    if (::rename(temporary.path.c_str(), path.c_str()) != 0)
        throw FileError(step_failed(step, errno));
    temporary.path.clear();
}

void copy_file_with_times(const fs::path& from, const fs::path& to) {
    struct stat st {};
    // Checked before opening: opening a named pipe would wait for a writer.
    if (::stat(from.c_str(), &st) != 0)
        throw FileError(step_failed("读取文件 " + from.string() + " 的属性", errno));
    if (!S_ISREG(st.st_mode))
        throw FileError(from.string() + " 不是普通文件");
    Descriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        throw FileError(step_failed("读取文件 " + from.string(), errno));
    if (::fstat(in.get(), &st) != 0)
        throw FileError(step_failed("读取文件 " + from.string() + " 的属性", errno));

    const std::string step = "复制文件 " + from.string() + " 到文件夹 " + folder_of(to);
    TemporaryGuard temporary;
    Descriptor out(create_temporary(to, 0600, temporary.path));
    if (out.get() < 0) {
        const int err = errno;
        temporary.path.clear();
        throw FileError(step_failed(step, err));
    }
    char buffer[65536];
    while (const std::size_t n = read_some(in.get(), buffer, sizeof buffer, from))
        if (int err = write_all(out.get(), buffer, n))
            throw FileError(step_failed(step, err));
    if (::fchmod(out.get(), st.st_mode & 07777) != 0)
        throw FileError(step_failed("设置文件 " + to.string() + " 的权限", errno));
    // Times last: every write before would move the modification time again.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::futimens(out.get(), times) != 0)
        throw FileError(step_failed("设置文件 " + to.string() + " 的时间", errno));
    if (::fsync(out.get()) != 0)
        throw FileError(step_failed(step, errno));
    if (int err = out.close())
        throw FileError(step_failed(step, err));
    if (::rename(temporary.path.c_str(), to.c_str()) != 0)
        throw FileError(step_failed("保存文件 " + to.string(), errno));
    temporary.path.clear();
}

std::error_code move_without_replacing(const fs::path& from, const fs::path& to) {
    // A hard link fails when the name is taken; the temporary name is removed once the file has its own.
    if (::link(from.c_str(), to.c_str()) != 0)
        return std::error_code(errno, std::generic_category());
    ::unlink(from.c_str());
    return {};
}

fs::path create_private_folder(const fs::path& parent, const std::string& prefix, std::string& error) {
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        error = error_reason(errno);
        return {};
    }
    return pattern;
}

std::string with_native_line_ends(const std::string& text) {
    return text;
}

namespace detail {

unsigned long process_id() {
    return static_cast<unsigned long>(::getpid());
}

} // namespace detail

} // namespace fileutil
