#pragma once

#include "common/clock.h"
#include "common/json_store.h"

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

namespace app {

// The per-user data folder of an installed build: $XDG_DATA_HOME/quorvane when that is an absolute path, else
// $HOME/.local/share/quorvane.
std::filesystem::path user_data_folder(const char* xdg_data_home, const std::string& home);

// Where the running program keeps its data, found without creating or writing anything: the folder of the
// executable, or for an installed build (a shipped data folder beside it) the per-user data folder, whose home is
// $HOME or, when that is unset or empty, the user database's entry for this user. On Windows the shipped folder is
// "defaults" beside the executable (the installer puts it there; a portable copy has none) and the per-user data
// folder is %APPDATA%\Quorvane.
struct AppDirLocation {
    std::filesystem::path folder;
    std::optional<std::filesystem::path> shipped; // set for an installed build: seeds `folder`
};
AppDirLocation locate_app_dir();

// The folder a relative save_path of the shipped settings is taken against when a user's data folder is first made:
// the working folder (a desktop launcher starts the program in the home folder); on Windows, where a program started
// from the Start menu works in a folder of the system's, the user's Documents folder.
std::filesystem::path base_of_relative_save_path();

// config.json in `folder`, the settings file, with its warnings for a file that cannot be used.
jsonstore::JsonStore config_store(const std::filesystem::path& folder, std::ostream& out, timeutil::Clock clock,
                                  bool read_only = false);

// Creates `user_dir` and copies in each shipped store file it lacks. In the shipped config.json a relative
// save_path is taken against the working folder and a relative template_dir against `user_dir`, as the defaults
// of a settings file would give them for this user. Problems are reported as warnings on `out`; returns `user_dir`.
std::filesystem::path prepare_user_data_folder(const std::filesystem::path& shipped,
                                               const std::filesystem::path& user_dir, const std::filesystem::path& cwd,
                                               std::ostream& out);

} // namespace app
