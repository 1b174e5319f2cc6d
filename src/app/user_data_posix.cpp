#include "app/user_data.h"

#include "common/user_account.h"

#include <cstdlib>

namespace app {

namespace fs = std::filesystem;

AppDirLocation locate_app_dir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty())
        exe = fs::current_path(ec) / "quorvane";
    const fs::path exe_dir = exe.parent_path();
    const fs::path shipped = (exe_dir / ".." / "share" / "quorvane").lexically_normal();
    if (!fs::is_directory(shipped, ec))
        return {exe_dir, std::nullopt};
    // An installed build: its shipped folder is read-only for users, so each user works in a data folder of
    // their own, seeded once from the shipped files.
    return {user_data_folder(std::getenv("XDG_DATA_HOME"), fileutil::home_folder(std::getenv("HOME"))), shipped};
}

fs::path base_of_relative_save_path() {
    std::error_code ec;
    return fs::current_path(ec);
}

} // namespace app
