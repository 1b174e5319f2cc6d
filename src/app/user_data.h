#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

// The folder of the running executable, absolute.
std::filesystem::path executable_folder();

// Where a program whose executable lies in `exe_dir` keeps its data: `exe_dir` itself for a build folder; for an
// installed build (a shipped data folder ../share/quorvane beside it) the per-user data folder, with `shipped` set.
struct AppDataLocation {
    std::filesystem::path folder;
    std::optional<std::filesystem::path> shipped;
};
// Finds the data folder of a program in `exe_dir` without creating anything; `home` may be null.
AppDataLocation locate_app_data(const std::filesystem::path& exe_dir, const char* xdg_data_home, const char* home);

// The per-user data folder of an installed build: $XDG_DATA_HOME/quorvane when that is an absolute path, else
// $HOME/.local/share/quorvane.
std::filesystem::path user_data_folder(const char* xdg_data_home, const std::string& home);

// Creates `user_dir` and copies in each shipped store file it lacks. In the shipped config.json a relative
// save_path is taken against the working folder and a relative template_dir against `user_dir`, as the defaults
// of a settings file would give them for this user. Problems are reported as warnings on `out`; returns `user_dir`.
std::filesystem::path prepare_user_data_folder(const std::filesystem::path& shipped,
                                               const std::filesystem::path& user_dir, const std::filesystem::path& cwd,
                                               std::ostream& out);
