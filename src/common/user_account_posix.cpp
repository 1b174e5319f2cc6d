/*
 * Finds the user's home folder on POSIX systems, from the value of HOME or else from the user
 * database.
 */
#include "common/user_account.h"

#include <cerrno>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace fileutil {

std::string home_folder(const char* home_variable) {
    if (home_variable && *home_variable)
        return home_variable;
    return home_folder_from_user_database();
}

std::string home_folder_from_user_database() {
    // sysconf gives -1 when it has no fixed value, and 1024 is used then.
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
    for (;;) {
        struct passwd entry {};
        struct passwd* found = nullptr;
        const int err = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        // Entries with long fields need a bigger buffer than the suggested size.
        if (err == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // ERANGE with a buffer of 1 MiB or more also ends here, which bounds the doubling.
        if (err != 0 || !found || !found->pw_dir)
            return {};
        return found->pw_dir;
    }
}

} // namespace fileutil
