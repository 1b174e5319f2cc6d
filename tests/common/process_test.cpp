/*
 * Runs small shell scripts as child processes and checks what is reported about their end, their
 * output and the processes they leave behind, then checks the lookup of programs on PATH. A run
 * blocks until the script ends or its time limit passes, and the result comes back as one outcome
 * value, also when the program could not start. Scripts that start a background process write its
 * pid to a file, which the test reads after the run to see whether that process is gone. The PATH
 * tests replace the variable for the lifetime of a local object.
 */
#include "common/process.h"

#include "support/stand_in.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <signal.h>

namespace fs = std::filesystem;

namespace {

using testing_support::ScopedPath;
using testing_support::TempDir;
using testing_support::write_script;
using namespace std::chrono_literals;

// True once `pid` has ended: gone, or a zombie waiting for whoever adopted it to reap it.
bool process_gone(pid_t pid) {
    // Killing is not instantaneous, so this asks up to 100 times with 20 ms between, about two
    // seconds in all, before giving up.
    for (int i = 0; i < 100; ++i) {
        // Signal 0 delivers nothing and only asks whether the pid exists. A zombie still exists,
        // so that case needs the look into /proc below.
        if (::kill(pid, 0) != 0 && errno == ESRCH)
            return true;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The line looks like "123 (sleep) Z 1", and the name in parentheses may itself contain
        // spaces or a parenthesis. Searching from the right finds the real end of the name, and
        // the state letter is two characters further on.
        const auto close = line.rfind(')');
        if (close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z')
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

TEST(RunProcess, ReportsHowTheProgramEnded) {
    TempDir dir;
    struct Case {
        const char* label;
        std::string script;
        std::vector<std::string> args;
        process::Outcome::Kind kind;
        int exit_code;
        int signal;
        std::string out;
        std::string err;
    } cases[] = {
        {"exit status and both streams",
         "echo hello; echo oops >&2; exit 3",
         {},
         process::Outcome::Exited,
         3,
         0,
         "hello\n",
         "oops\n"},
        {"arguments as a list, nothing expanded",
         "for a in \"$@\"; do echo \"[$a]\"; done",
         {"two words", "'quoted'", "$HOME", "; rm -rf x", "", "*"},
         process::Outcome::Exited,
         0,
         0,
         "[two words]\n['quoted']\n[$HOME]\n[; rm -rf x]\n[]\n[*]\n",
         ""},
        {"standard input is empty", "cat; echo end", {}, process::Outcome::Exited, 0, 0, "end\n", ""},
        {"killed by a signal", "kill -TERM $$", {}, process::Outcome::Signalled, -1, SIGTERM, "", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path script = write_script(dir / ("script" + std::to_string(n++)), c.script);
        const process::Outcome outcome = process::run(script, c.args, {});
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.exit_code, c.exit_code);
        EXPECT_EQ(outcome.signal, c.signal);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, c.err);
    }
}

TEST(RunProcess, ProgramsThatCannotStart) {
    TempDir dir;
    // The content is a working script, so the lack of permission to execute is what keeps it from
    // starting.
    testing_support::write_text(dir / "plain", "#!/bin/sh\nexit 0\n");
    struct Case {
        const char* label;
        fs::path program;
    } cases[] = {
        {"missing", dir / "missing"},
        {"not executable", dir / "plain"},
        {"a folder", dir.path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const process::Outcome outcome = process::run(c.program, {}, {});
        EXPECT_EQ(outcome.kind, process::Outcome::FailedToStart);
        EXPECT_FALSE(outcome.error.empty());
    }
}

TEST(RunProcess, TimeLimitKillsTheWholeGroup) {
    TempDir dir;
    const fs::path pid_file = dir / "pid";
    // The shell waits for a sleep it put in the background. Killing the shell alone would leave
    // that sleep running for 30 seconds.
    const fs::path script = write_script(dir / "hang", "sleep 30 &\necho $! > '" + pid_file.string() + "'\nwait\n");
    process::Options options;
    options.time_limit = 500ms;
    int callbacks = 0;
    options.while_waiting = [&] { ++callbacks; };
    const auto start = std::chrono::steady_clock::now();
    const process::Outcome outcome = process::run(script, {}, options);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(outcome.kind, process::Outcome::TimedOut);
    // Far below the 30 seconds of the sleep, yet far above the limit of 500 ms, so a slow machine
    // does not fail the test.
    EXPECT_LT(took, 5s);
    // The callback has to run repeatedly during the wait, not just once at its start or end.
    EXPECT_GE(callbacks, 3);
    const pid_t child = std::stoi(testing_support::read_text(pid_file));
    EXPECT_TRUE(process_gone(child));
}

TEST(RunProcess, LeftoversOfAFinishedProgramAreKilled) {
    TempDir dir;
    const fs::path pid_file = dir / "pid";
    // Without a wait the shell exits at once and its sleep lives on. The run still counts as a
    // normal exit with code 0, although the leftover process is killed.
    const fs::path script = write_script(dir / "leave", "sleep 30 &\necho $! > '" + pid_file.string() + "'\n");
    process::Options options;
    options.capture_output = false;
    const process::Outcome outcome = process::run(script, {}, options);
    EXPECT_EQ(outcome.kind, process::Outcome::Exited);
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_TRUE(process_gone(std::stoi(testing_support::read_text(pid_file))));
}

TEST(RunProcess, DiscardedOutputIsNotKept) {
    TempDir dir;
    const fs::path script = write_script(dir / "talk", "echo out; echo err >&2\n");
    process::Options options;
    options.capture_output = false;
    const process::Outcome outcome = process::run(script, {}, options);
    EXPECT_EQ(outcome.kind, process::Outcome::Exited);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
}

TEST(FindOnPath, FirstExecutableFileInPathOrder) {
    TempDir dir;
    write_script(dir / "first" / "tool", "exit 0\n");
    write_script(dir / "second" / "tool", "exit 0\n");
    write_script(dir / "second" / "only_second", "exit 0\n");
    testing_support::write_text(dir / "first" / "plain", "not a program\n");
    fs::create_directories(dir / "first" / "folder");
    // The list starts with an empty entry, followed by a folder that does not exist. Neither may
    // end the search, or the two folders after them would not be reached.
    const ScopedPath path(":" + (dir / "missing").string() + ":" + (dir / "first").string() + ":" +
                          (dir / "second").string());
    struct Case {
        const char* label;
        std::string name;
        std::optional<fs::path> found;
    } cases[] = {
        {"first folder wins", "tool", dir / "first" / "tool"},
        {"later folder", "only_second", dir / "second" / "only_second"},
        {"not executable", "plain", std::nullopt},
        {"a folder", "folder", std::nullopt},
        {"absent", "absent", std::nullopt},
        {"a path is no name", "first/tool", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(process::find_on_path(c.name), c.found);
    }
}

} // namespace
