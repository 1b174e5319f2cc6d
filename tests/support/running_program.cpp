/*
 * Starts a program on two pipes and lets a test talk to it while it runs. The constructor forks
 * and keeps the parent's pipe ends; sending and reading then alternate as the test needs, until
 * one of the two waiting methods collects the child. Those set the process id to -1, which tells
 * the destructor that nothing is left to kill.
 */
#include "support/running_program.h"

#include <chrono>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testing_support {

RunningProgram::RunningProgram(const fs::path& binary, const fs::path& dir, const std::vector<std::string>& args) {
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0)
        throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(to_child[0], 0);
        dup2(from_child[1], 1);
        dup2(from_child[1], 2);
        // The originals must go once they are duplicated. A child still holding the write end of
        // its own input would never see that input end.
        close(to_child[0]);
        close(to_child[1]);
        close(from_child[0]);
        close(from_child[1]);
        // _exit leaves the child without running the exit handlers or flushing the stream buffers
        // it copied from the test process.
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        // The pointers refer to the caller's strings, which stay alive until execv replaces the
        // process; execv needs the closing null.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(binary.c_str()));
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    // While the parent held the child's output end open, reading would not report the end after
    // the child exits.
    close(to_child[0]);
    close(from_child[1]);
    in_ = to_child[1];
    out_ = from_child[0];
    // A program that ends early must not kill the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
}

RunningProgram::~RunningProgram() {
    if (in_ >= 0)
        close(in_);
    // A result of 0 means the child still runs. If it has already ended, this same call collects
    // it and no signal is sent.
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0)
        close(out_);
}

void RunningProgram::send(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // write may accept only part of the text, so the loop goes on from the first byte not yet
        // taken.
        const ssize_t n = write(in_, text.data() + done, text.size() - done);
        if (n <= 0)
            throw std::runtime_error("cannot write to the program");
        done += static_cast<std::size_t>(n);
    }
}

// The marker must be the very end of the text: with marker "): ", output "): x" keeps waiting.
// Running out of time is not an error, so callers have to check the returned text.
std::string RunningProgram::read_until(const std::string& marker, int limit_seconds) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
    auto ends_with_marker = [&] {
        return pending_.size() >= marker.size() &&
               pending_.compare(pending_.size() - marker.size(), marker.size(), marker) == 0;
    };
    while (!ends_with_marker() && std::chrono::steady_clock::now() < limit) {
        pollfd watched{out_, POLLIN, 0};
        // Waiting in slices of 200 ms lets the loop look at the time limit again while the program
        // is silent.
        if (poll(&watched, 1, 200) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(out_, buffer, sizeof buffer);
        // The program closed its output or reading failed, so more waiting would bring nothing.
        if (n <= 0)
            break;
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
    std::string text;
    text.swap(pending_);
    return text;
}

// The result is the raw wait status, to be taken apart with macros such as WTERMSIG.
int RunningProgram::kill_and_wait(int signal) {
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
}

// Closing the input is the program's cue to end. The wait has no time limit, so this suits only
// programs that stop at end of input.
int RunningProgram::finish() {
    close(in_);
    in_ = -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace testing_support
