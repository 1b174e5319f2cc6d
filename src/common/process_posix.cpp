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

Outcome run(const fs::path& program, const std::vector<std::string>& args, const Options& options) {
    Outcome outcome;
    std::vector<std::string> arg_store;
    arg_store.push_back(program.string());
    arg_store.insert(arg_store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : arg_store)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    Pipe exec_status, out, err;
    Fd null_device(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (null_device.get() < 0 || !exec_status.open() || (options.capture_output && (!out.open() || !err.open()))) {
        outcome.error = describe_errno(errno);
        return outcome;
    }
    const int child_out = options.capture_output ? out.write_end.get() : null_device.get();
    const int child_err = options.capture_output ? err.write_end.get() : null_device.get();

    const pid_t pid = ::fork();
    if (pid < 0) {
        outcome.error = describe_errno(errno);
        return outcome;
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
        ::execv(argv[0], argv.data());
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
        outcome.error = describe_errno(exec_errno);
        return outcome;
    }

    for (Fd* fd : {&out.read_end, &err.read_end})
        if (fd->get() >= 0)
            ::fcntl(fd->get(), F_SETFL, ::fcntl(fd->get(), F_GETFL) | O_NONBLOCK);

    // Whatever happens below, no process of the group outlives this call.
    struct GroupGuard {
        pid_t pid;
        bool reaped = false;
        ~GroupGuard() {
            if (!reaped) {
                ::kill(-pid, SIGKILL);
                reap(pid);
            }
        }
    } guard{pid};

    const auto deadline = Clock::now() + options.time_limit;
    auto next_callback = Clock::now() + kTick;
    bool timed_out = false;
    for (;;) {
        pollfd fds[2];
        nfds_t count = 0;
        for (Fd* fd : {&out.read_end, &err.read_end})
            if (fd->get() >= 0)
                fds[count++] = {fd->get(), POLLIN, 0};
        ::poll(fds, count, static_cast<int>(kTick.count()));
        if (out.read_end.get() >= 0 && !drain(out.read_end.get(), outcome.out, options.capture_limit))
            out.read_end.reset();
        if (err.read_end.get() >= 0 && !drain(err.read_end.get(), outcome.err, options.capture_limit))
            err.read_end.reset();
        if (has_ended(pid))
            break;
        const auto now = Clock::now();
        if (now >= deadline) {
            timed_out = true;
            break;
        }
        if (options.while_waiting && now >= next_callback) {
            options.while_waiting();
            next_callback = Clock::now() + kTick;
        }
    }
    // The group is killed before the leader is reaped: the leader's zombie keeps the group id ours until then.
    ::kill(-pid, SIGKILL);
    const int status = reap(pid);
    guard.reaped = true;
    if (out.read_end.get() >= 0)
        drain(out.read_end.get(), outcome.out, options.capture_limit);
    if (err.read_end.get() >= 0)
        drain(err.read_end.get(), outcome.err, options.capture_limit);

    if (timed_out) {
        outcome.kind = Outcome::TimedOut;
    } else if (WIFEXITED(status)) {
        outcome.kind = Outcome::Exited;
        outcome.exit_code = WEXITSTATUS(status);
    } else {
        outcome.kind = Outcome::Signalled;
        outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return outcome;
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

std::vector<fs::path> usual_libreoffice_locations() {
    return {};
}

} // namespace process
