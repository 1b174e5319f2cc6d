#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct RunResult {
    int exit_code = -1;
    std::string output;
};

// Runs the program at `binary` with `dir` as working directory, `input` on standard input and the given extra
// environment assignments ("NAME=value"; "-NAME" unsets NAME), and returns its exit status and standard output.
RunResult run_program(const std::filesystem::path& binary, const std::filesystem::path& dir,
                      const std::vector<std::string>& args, const std::string& input,
                      const std::vector<std::string>& env = {});

// What a program printed on its two output streams, kept apart.
struct SplitRunResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

// Like run_program, with standard output and standard error captured separately.
SplitRunResult run_program_split(const std::filesystem::path& binary, const std::filesystem::path& dir,
                                 const std::vector<std::string>& args, const std::string& input,
                                 const std::vector<std::string>& env = {});

// The lines printed before the first menu: the missing-toolkit warning in a build without the window.
std::string startup_preamble();

// The console menu with its prompt, as printed on each pass.
std::string menu_text();

} // namespace testing_support
