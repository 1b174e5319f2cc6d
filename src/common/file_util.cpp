#include "common/file_util.h"

#include "common/free_name.h"
#include "common/system_error_text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace fileutil {
namespace {

constexpr char kTemporaryPrefix[] = ".quorvane-";
constexpr char kTemporarySuffix[] = ".tmp";
// Room left below the 255-byte name limit for the ".XXXXXX" the zip library appends to its own temporary.
constexpr std::size_t kTemporaryNameLimit = 240;
constexpr auto kStaleAge = std::chrono::hours(1);

std::atomic<unsigned long> temporary_counter{0};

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

fs::path temporary_sibling(const fs::path& target) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    remove_stale_temporaries(folder, fs::file_time_type::clock::now());
    const std::string name = target.filename().string();
    for (;;) {
        const std::string head =
            kTemporaryPrefix + std::to_string(::getpid()) + "-" + std::to_string(++temporary_counter) + "-";
        const std::size_t room = kTemporaryNameLimit - head.size() - (sizeof kTemporarySuffix - 1);
        std::string kept = name;
        if (kept.size() > room) {
            // Cut before a character's first byte, so the name stays valid UTF-8.
            std::size_t cut = room;
            while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80)
                --cut;
            kept.resize(cut);
        }
        fs::path candidate = folder / (head + kept + kTemporarySuffix);
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) != 0)
            return candidate;
    }
}

bool is_temporary_name(const std::string& file_name) {
    const std::string prefix = kTemporaryPrefix;
    if (file_name.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string suffix = kTemporarySuffix;
    if (file_name.size() >= prefix.size() + suffix.size() &&
        file_name.compare(file_name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return true;
    // The zip library writes through "{our temporary}.XXXXXX" and renames it onto our name.
    const std::size_t at = file_name.size() >= 11 ? file_name.size() - 11 : std::string::npos;
    return at != std::string::npos && at > prefix.size() && file_name.compare(at, 5, ".tmp.") == 0;
}

void remove_stale_temporaries(const fs::path& folder, fs::file_time_type now) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!is_temporary_name(name))
            continue;
        std::error_code entry_ec;
        if (!it->is_regular_file(entry_ec) || it->is_symlink(entry_ec))
            continue;
        const auto changed = it->last_write_time(entry_ec);
        if (!entry_ec && now - changed > kStaleAge)
            fs::remove(it->path(), entry_ec);
    }
}

namespace {

// Writes `content` to a fresh temporary beside `path`, flushed and closed, named in `temporary`. Throws FileError.
void fill_temporary(const fs::path& path, const std::string& content, const std::string& step,
                    TemporaryGuard& temporary) {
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
}

} // namespace

void write_file_atomically(const fs::path& path, const std::string& content) {
    const std::string step = "写入文件 " + path.string();
    TemporaryGuard temporary;
    fill_temporary(path, content, step, temporary);
    if (::rename(temporary.path.c_str(), path.c_str()) != 0)
        throw FileError(step_failed("替换文件 " + path.string(), errno));
    temporary.path.clear();
}

int move_to_new_name(const fs::path& from, const fs::path& to) {
    // A hard link fails when the name is taken, so nothing that appeared meanwhile is replaced either.
    if (::link(from.c_str(), to.c_str()) == 0) {
        // The file is in place; a temporary name that cannot be removed is a hidden leftover, cleaned up later.
        ::unlink(from.c_str());
        return 0;
    }
    const int err = errno;
    if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP && err != EXDEV && err != EMLINK && err != ENOSYS)
        return err;
    // File systems without hard links: rename after a check (a narrow window, but nothing better is portable).
    if (is_taken(to))
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void write_new_file_atomically(const fs::path& path, const std::string& content) {
    const std::string step = "写入文件 " + path.string();
    if (is_taken(path))
        throw FileError(step_failed(step, EEXIST));
    TemporaryGuard temporary;
    fill_temporary(path, content, step, temporary);
    if (int err = move_to_new_name(temporary.path, path))
        throw FileError(step_failed(step, err));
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

} // namespace fileutil
