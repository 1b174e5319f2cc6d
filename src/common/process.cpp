#include "common/process.h"

#include "common/system_error_text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace process {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kTick{50};

std::string describe_errno(int err) {
    return fileutil::error_reason(err);
}

// A file descriptor closed when it goes out of scope.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Fd read_end;
    Fd write_end;
    bool open() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        read_end.reset(fds[0]);
        write_end.reset(fds[1]);
        return true;
    }
};

// Reads what is available now; returns false at end of file or on an error.
bool drain(int fd, std::string& into, std::size_t limit) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            const std::size_t room = into.size() < limit ? limit - into.size() : 0;
            into.append(buffer, std::min(room, static_cast<std::size_t>(n)));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// True once the child has ended; it stays a zombie, so its process group id cannot be taken by another process.
bool has_ended(pid_t pid) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        if (errno != EINTR)
            return true;
    return info.si_pid == pid;
}

int reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            break;
    return status;
}

} // namespace

Child::Child(const fs::path& program, const std::vector<std::string>& args, const Options& options)
    : capture_(options.capture_output), capture_limit_(options.capture_limit) {
    std::vector<std::string> arg_store;
    arg_store.push_back(program.string());
    arg_store.insert(arg_store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : arg_store)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // The environment is made here: between fork and exec nothing may allocate.
    std::vector<std::string> env_store;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view line(*entry);
        const std::string_view name = line.substr(0, line.find('='));
        bool replaced = false;
        for (const std::string& own : options.environment)
            replaced = replaced || own.compare(0, name.size() + 1, std::string(name) + "=") == 0;
        if (!replaced)
            env_store.emplace_back(line);
    }
    env_store.insert(env_store.end(), options.environment.begin(), options.environment.end());
    std::vector<char*> envp;
    for (auto& entry : env_store)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    Pipe exec_status, out, err;
    Fd null_device(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (null_device.get() < 0 || !exec_status.open() || (capture_ && (!out.open() || !err.open()))) {
        outcome_.error = describe_errno(errno);
        return;
    }
    const int child_out = capture_ ? out.write_end.get() : null_device.get();
    const int child_err = capture_ ? err.write_end.get() : null_device.get();

    const pid_t pid = ::fork();
    if (pid < 0) {
        outcome_.error = describe_errno(errno);
        return;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec: the parent may have other threads.
        ::setpgid(0, 0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        if (::dup2(null_device.get(), 0) < 0 || ::dup2(child_out, 1) < 0 || ::dup2(child_err, 2) < 0) {
            const int e = errno;
            (void)!::write(exec_status.write_end.get(), &e, sizeof e);
            ::_exit(127);
        }
        ::execve(argv[0], argv.data(), envp.data());
        const int e = errno;
        (void)!::write(exec_status.write_end.get(), &e, sizeof e);
        ::_exit(127);
    }
    // Set from both sides, so the group exists whichever runs first.
    ::setpgid(pid, pid);
    exec_status.write_end.reset();
    out.write_end.reset();
    err.write_end.reset();

    int exec_errno = 0;
    ssize_t got;
    do
        got = ::read(exec_status.read_end.get(), &exec_errno, sizeof exec_errno);
    while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof exec_errno)) {
        reap(pid);
        outcome_.error = describe_errno(exec_errno);
        return;
    }

    for (Fd* fd : {&out.read_end, &err.read_end})
        if (fd->get() >= 0)
            ::fcntl(fd->get(), F_SETFL, ::fcntl(fd->get(), F_GETFL) | O_NONBLOCK);
    out_ = out.read_end.release();
    err_ = err.read_end.release();
    pid_ = pid;
}

Child::~Child() {
    finish();
}

bool Child::poll(std::chrono::milliseconds wait) {
    if (!started() || finished_)
        return true;
    pollfd fds[2];
    nfds_t count = 0;
    for (int fd : {out_, err_})
        if (fd >= 0)
            fds[count++] = {fd, POLLIN, 0};
    if (count > 0)
        ::poll(fds, count, static_cast<int>(wait.count()));
    else if (wait.count() > 0)
        ::poll(nullptr, 0, static_cast<int>(wait.count()));
    if (out_ >= 0 && !drain(out_, outcome_.out, capture_limit_)) {
        ::close(out_);
        out_ = -1;
    }
    if (err_ >= 0 && !drain(err_, outcome_.err, capture_limit_)) {
        ::close(err_);
        err_ = -1;
    }
    return has_ended(pid_);
}

Outcome Child::finish(std::optional<Outcome::Kind> stopped_as) {
    if (!started() || finished_)
        return outcome_;
    finished_ = true;
    // The group is killed before the leader is reaped: the leader's zombie keeps the group id ours until then.
    ::kill(-pid_, SIGKILL);
    const int status = reap(pid_);
    for (int* fd : {&out_, &err_}) {
        if (*fd < 0)
            continue;
        drain(*fd, fd == &out_ ? outcome_.out : outcome_.err, capture_limit_);
        ::close(*fd);
        *fd = -1;
    }
    if (stopped_as) {
        outcome_.kind = *stopped_as;
    } else if (WIFEXITED(status)) {
        outcome_.kind = Outcome::Exited;
        outcome_.exit_code = WEXITSTATUS(status);
    } else {
        outcome_.kind = Outcome::Signalled;
        outcome_.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return outcome_;
}

Outcome run(const fs::path& program, const std::vector<std::string>& args, const Options& options) {
    Child child(program, args, options);
    if (!child.started())
        return child.finish();
    const auto deadline = Clock::now() + options.time_limit;
    auto next_callback = Clock::now() + kTick;
    for (;;) {
        if (child.poll(kTick))
            return child.finish();
        const auto now = Clock::now();
        if (now >= deadline)
            return child.finish(Outcome::TimedOut);
        if (options.cancelled && options.cancelled())
            return child.finish(Outcome::Cancelled);
        if (options.while_waiting && now >= next_callback) {
            options.while_waiting();
            next_callback = Clock::now() + kTick;
        }
    }
}

std::optional<fs::path> find_on_path(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos)
        return std::nullopt;
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        // An empty entry would mean the current folder; a program is never looked for there.
        if (end > start) {
            const fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
            struct stat st {};
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return std::nullopt;
}

} // namespace process
