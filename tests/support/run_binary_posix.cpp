/*
 * Runs a program to its end through the shell and collects what it printed. Both entry points
 * store the input in a fresh temporary folder, build one command line and read the captured files
 * back before that folder is removed. They differ only in where standard error goes.
 */
#include "support/run_binary.h"

#include "support/temp_dir.h"

#include <cstdlib>

#include <sys/wait.h>

namespace fs = std::filesystem;

namespace testing_support {
namespace {

// A single quote cannot be escaped inside single quotes, so it closes the quoting, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The shell command that runs `binary` in `dir` with the environment changes, arguments and standard input.
std::string command_line(const fs::path& binary, const fs::path& dir, const std::vector<std::string>& args,
                         const fs::path& input, const std::vector<std::string>& env) {
    // The cd comes first, so a relative `binary` is looked up from `dir`. If cd fails, the
    // redirections are not opened either, and reading the output file then throws.
    std::string command = "cd " + quote(dir.string()) + " && env";
    // env takes its -u options before the first assignment.
    for (const auto& assignment : env)
        if (assignment[0] == '-')
            command += " -u " + quote(assignment.substr(1));
    for (const auto& assignment : env)
        if (assignment[0] != '-')
            command += " " + quote(assignment);
    command += " " + quote(binary.string());
    for (const auto& arg : args)
        command += " " + quote(arg);
    return command + " < " + quote(input.string());
}

} // namespace

RunResult run_program(const fs::path& binary, const fs::path& dir, const std::vector<std::string>& args,
                      const std::string& input, const std::vector<std::string>& env) {
    TempDir io;
    write_text(io / "stdin", input);
    // 2>&1 has to follow the output redirection; before it, standard error would go to the test's
    // own output.
    const std::string command =
        command_line(binary, dir, args, io / "stdin", env) + " > " + quote((io / "stdout").string()) + " 2>&1";
    const int status = std::system(command.c_str());
    RunResult result;
    // system returns a wait status, not an exit code, so it has to be unpacked. Anything but a
    // normal exit, including a failed system call, becomes -1.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = read_text(io / "stdout");
    return result;
}

SplitRunResult run_program_split(const fs::path& binary, const fs::path& dir, const std::vector<std::string>& args,
                                 const std::string& input, const std::vector<std::string>& env) {
    TempDir io;
    write_text(io / "stdin", input);
    const std::string command = command_line(binary, dir, args, io / "stdin", env) + " > " +
                                quote((io / "stdout").string()) + " 2> " + quote((io / "stderr").string());
    const int status = std::system(command.c_str());
    SplitRunResult result;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_text(io / "stdout");
    result.err = read_text(io / "stderr");
    return result;
}

} // namespace testing_support
