#include "common/user_account.h"

#include "common/windows_text.h"

#include <shlobj.h>
#include <windows.h>

namespace fileutil {

std::string home_folder(const char* home_variable) {
    if (home_variable && *home_variable)
        return home_variable;
    return home_folder_from_user_database();
}

// The user's profile folder (C:\Users\{name}), as the shell knows it; USERPROFILE when the shell cannot say.
std::string home_folder_from_user_database() {
    PWSTR folder = nullptr;
    std::string home;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Profile, KF_FLAG_DEFAULT, nullptr, &folder)) && folder)
        home = winapi::utf8(folder);
    ::CoTaskMemFree(folder);
    if (home.empty())
        home = winapi::environment(L"USERPROFILE");
    return home;
}

} // namespace fileutil
