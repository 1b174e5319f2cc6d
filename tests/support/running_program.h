#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testing_support {

// The program running in the background with its standard input and output on pipes, for tests that need two
// copies at once or kill one on purpose. Killed (SIGKILL) when the object dies while it still runs.
class RunningProgram {
public:
    RunningProgram(const std::filesystem::path& binary, const std::filesystem::path& dir,
                   const std::vector<std::string>& args);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Writes `text` to the program's standard input.
    void send(const std::string& text);
    // Reads standard output until everything read so far ends with `marker`, or `limit_seconds` pass; returns what
    // was read since the last call.
    std::string read_until(const std::string& marker, int limit_seconds = 30);
    // Sends `signal` and waits for the end; returns the wait status.
    int kill_and_wait(int signal);
    // Closes standard input and waits for the end; returns the exit status, or -1 when the program did not exit.
    int finish();

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string pending_;
};

} // namespace testing_support
