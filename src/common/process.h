#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace process {

// How one run of a program ended.
struct Outcome {
    enum Kind {
        Exited,        // ended by itself; exit_code holds its status
        Signalled,     // ended by a signal it did not expect; signal holds it
        TimedOut,      // still running at the time limit; it and everything it started were killed
        FailedToStart, // the program could not be started; error says why
        Cancelled,     // stopped on request before it ended; it and everything it started were killed
    } kind = FailedToStart;
    int exit_code = -1;
    int signal = 0;
    std::string error;
    std::string out; // standard output, when captured
    std::string err; // standard error, when captured
};

struct Options {
    std::chrono::milliseconds time_limit{60000};
    // Captured output is kept up to this many bytes per stream; false sends both streams to /dev/null.
    bool capture_output = true;
    std::size_t capture_limit = 1 << 20;
    // Called about every 50 ms while the program runs, so a window can handle its events meanwhile.
    std::function<void()> while_waiting;
    // Entries "NAME=value" that the program gets in its environment in place of those of the same name.
    std::vector<std::string> environment;
    // Asked about every 50 ms; true stops the program (Outcome::Cancelled).
    std::function<bool()> cancelled;
};

// A program started in a group of its own (a process group; on Windows a job), with standard input from the null
// device, that the caller watches: several can run side by side. Whatever still runs of its group is killed when the
// object goes.
class Child {
public:
    // Starts `program` with `args` (no shell); started() tells whether it did, outcome() of finish() says why not.
    Child(const std::filesystem::path& program, const std::vector<std::string>& args, const Options& options);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const;
    // Reads what the program wrote, waiting for output at most `wait`; true once the program has ended.
    bool poll(std::chrono::milliseconds wait);
    // Kills what is left of the group, reaps the program and says how it ended; `stopped_as` names why the caller
    // stopped it early (TimedOut or Cancelled). Only the first call does anything.
    Outcome finish(std::optional<Outcome::Kind> stopped_as = std::nullopt);

private:
    // The platform's handles on the running program.
    struct Running;
    Outcome outcome_;
    std::unique_ptr<Running> running_;
    std::size_t capture_limit_ = 0;
    bool finished_ = false;
};

// Runs `program` with `args` as its argument list (no shell, nothing is split or expanded) in its own process
// group, with standard input from /dev/null, and waits for it. On the time limit or a cancel the whole group is
// killed; whatever the program left running in its group when it ended is killed too.
Outcome run(const std::filesystem::path& program, const std::vector<std::string>& args, const Options& options);

// The first executable regular file named `name` in the folders of PATH, or nothing. On Windows a name without an
// extension is tried with the extensions of PATHEXT.
std::optional<std::filesystem::path> find_on_path(const std::string& name);

// Where LibreOffice's program usually is when it is not on PATH: on Windows soffice.exe in the LibreOffice folder of
// each Program Files folder; none on systems that install programs on PATH.
std::vector<std::filesystem::path> usual_libreoffice_locations();

} // namespace process
