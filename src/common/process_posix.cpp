/*
 * Starts a program with fork and execve in its own process group and watches it through pipes. The
 * constructor sets running_ only after exec has succeeded, which is what started() reports. poll
 * then gathers output and notices the end without reaping, and finish kills the group, reaps the
 * program and fills in the outcome. Until that reaping the process id stays reserved, which makes
 * it possible to signal the group by number.
 */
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
    // Gives up ownership without closing; the caller must close the descriptor.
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
        // pipe2 sets close-on-exec as it creates the ends, so a program started by another thread
        // at that moment cannot inherit them.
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
            // Bytes past the limit are read and dropped, so the program does not block on a full
            // pipe. With a limit of 10, 8 bytes stored and 5 read, 2 are kept.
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
    // Zeroed because waitid can succeed with no child ended; si_pid is then 0 and the comparison
    // is false. An error other than EINTR counts as ended, so a caller does not poll forever.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        if (errno != EINTR)
            return true;
    return info.si_pid == pid;
}

// Blocks until the child ends, which is why finish sends SIGKILL first.
int reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            break;
    return status;
}

} // namespace

// A pipe is -1 when output is not captured, or once it has reached its end and been closed.
struct Child::Running {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
};

Child::Child(const fs::path& program, const std::vector<std::string>& args, const Options& options)
    : capture_limit_(options.capture_limit) {
    const bool capture = options.capture_output;
    std::vector<std::string> arg_store;
    arg_store.push_back(program.string());
    arg_store.insert(arg_store.end(), args.begin(), args.end());
    // The pointers lead into the strings of arg_store, so that vector must be complete before they
    // are taken and must not change until exec.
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
        // Including "=" makes the whole name count: an own entry "LANG=C" drops the inherited
        // "LANG=..." but leaves "LANGUAGE=..." in place.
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

    // exec_status reports a failed start: the child writes its errno there, while a successful
    // exec closes the child's end and the parent reads end of file.
    Pipe exec_status, out, err;
    Fd null_device(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (null_device.get() < 0 || !exec_status.open() || (capture && (!out.open() || !err.open()))) {
        outcome_.error = describe_errno(errno);
        return;
    }
    const int child_out = capture ? out.write_end.get() : null_device.get();
    const int child_err = capture ? err.write_end.get() : null_device.get();

    const pid_t pid = ::fork();
    if (pid < 0) {
        outcome_.error = describe_errno(errno);
        return;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec: the parent may have other threads.
        ::setpgid(0, 0);
        // Blocked and ignored signals survive exec, so the program would otherwise start with the
        // parent's signal mask and possibly an ignored SIGPIPE.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        // The copies made by dup2 lack close-on-exec, so they stay open in the program while the
        // originals close.
        if (::dup2(null_device.get(), 0) < 0 || ::dup2(child_out, 1) < 0 || ::dup2(child_err, 2) < 0) {
            const int e = errno;
            (void)!::write(exec_status.write_end.get(), &e, sizeof e);
            ::_exit(127);
        }
        ::execve(argv[0], argv.data(), envp.data());
        // Reached only when execve failed. _exit skips the exit handlers and buffered output
        // copied from the parent.
        const int e = errno;
        (void)!::write(exec_status.write_end.get(), &e, sizeof e);
        ::_exit(127);
    }
    // Set from both sides, so the group exists whichever runs first.
    ::setpgid(pid, pid);
    // The parent's write ends must go: while one is open, the read below could wait forever and
    // the output pipes would not reach their end.
    exec_status.write_end.reset();
    out.write_end.reset();
    err.write_end.reset();

    int exec_errno = 0;
    ssize_t got;
    do
        got = ::read(exec_status.read_end.get(), &exec_errno, sizeof exec_errno);
    while (got < 0 && errno == EINTR);
    // A full errno means that exec or the steps before it failed. The child is reaped here because
    // no Running object will exist for finish to do it.
    if (got == static_cast<ssize_t>(sizeof exec_errno)) {
        reap(pid);
        outcome_.error = describe_errno(exec_errno);
        return;
    }

    // Lets drain return when a pipe is momentarily empty. Without capture the ends are -1 and are
    // skipped.
    for (Fd* fd : {&out.read_end, &err.read_end})
        if (fd->get() >= 0)
            ::fcntl(fd->get(), F_SETFL, ::fcntl(fd->get(), F_GETFL) | O_NONBLOCK);
    running_ = std::make_unique<Running>();
    running_->out = out.read_end.release();
    running_->err = err.read_end.release();
    running_->pid = pid;
}

Child::~Child() {
    finish();
}

bool Child::started() const {
    return running_ != nullptr;
}

bool Child::poll(std::chrono::milliseconds wait) {
    // A child that never started counts as ended, so a polling loop stops and can fetch the error
    // from finish.
    if (!started() || finished_)
        return true;
    pollfd fds[2];
    nfds_t count = 0;
    for (int fd : {running_->out, running_->err})
        if (fd >= 0)
            fds[count++] = {fd, POLLIN, 0};
    // With both pipes closed or absent, poll serves as a plain sleep, so the caller's loop does
    // not spin while the program still runs.
    if (count > 0)
        ::poll(fds, count, static_cast<int>(wait.count()));
    else if (wait.count() > 0)
        ::poll(nullptr, 0, static_cast<int>(wait.count()));
    // Tried whatever the wait reported, since a read without data returns at once; false means
    // this pipe has nothing more to give.
    if (running_->out >= 0 && !drain(running_->out, outcome_.out, capture_limit_)) {
        ::close(running_->out);
        running_->out = -1;
    }
    if (running_->err >= 0 && !drain(running_->err, outcome_.err, capture_limit_)) {
        ::close(running_->err);
        running_->err = -1;
    }
    return has_ended(running_->pid);
}

Outcome Child::finish(std::optional<Outcome::Kind> stopped_as) {
    // A later call returns the stored outcome and ignores its argument. This is also how the
    // destructor does nothing after an explicit finish.
    if (!started() || finished_)
        return outcome_;
    finished_ = true;
    // The group is killed before the leader is reaped: the leader's zombie keeps the group id ours until then.
    ::kill(-running_->pid, SIGKILL);
    // A program that had already ended keeps its own status, because the signal does not alter a
    // zombie.
    const int status = reap(running_->pid);
    for (int* fd : {&running_->out, &running_->err}) {
        if (*fd < 0)
            continue;
        // Picks up what was written after the last poll and is still in the pipe.
        drain(*fd, fd == &running_->out ? outcome_.out : outcome_.err, capture_limit_);
        ::close(*fd);
        *fd = -1;
    }
    // Takes precedence over the status, which would usually show just the SIGKILL sent above;
    // exit_code and signal then keep their defaults.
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

std::optional<fs::path> find_on_path(const std::string& name) {
    // A name with a slash is a path, not something to look up in PATH.
    if (name.empty() || name.find('/') != std::string::npos)
        return std::nullopt;
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // For "/a:/b" the entries are at 0 to 2 and 3 to 5; start then becomes 6, past the size of 5,
    // and the loop ends.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        // An empty entry would mean the current folder; a program is never looked for there.
        if (end > start) {
            const fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
            struct stat st {};
            // The regular-file test is needed because folders usually have execute permission too.
            // stat follows links, so a link to a program is accepted.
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
