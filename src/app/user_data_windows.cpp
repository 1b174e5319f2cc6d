/*
 * Finds the program's folders on Windows. locate_app_dir starts from the executable's folder and
 * moves to the roaming application data folder when "defaults" lies beside the program. Where the
 * system call yields no folder, the lookups fall back to the working folder or the APPDATA
 * variable.
 */
#include "app/user_data.h"

#include "common/windows_text.h"

#include <shlobj.h>
#include <windows.h>

namespace app {

namespace fs = std::filesystem;

namespace {

fs::path known_folder(REFKNOWNFOLDERID id) {
    PWSTR folder = nullptr;
    fs::path found;
    // The path is copied before the buffer is freed, and the buffer has to be freed even when the
    // call fails; CoTaskMemFree accepts null.
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &folder)) && folder)
        found = fs::path(folder);
    ::CoTaskMemFree(folder);
    return found;
}

fs::path executable_folder() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        // A count equal to the buffer size means the path was cut off, so the buffer doubles, from
        // 260 to 520 characters, and the call is repeated.
        if (n < buffer.size()) {
            buffer.resize(n);
            return fs::path(buffer).parent_path();
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

AppDirLocation locate_app_dir() {
    std::error_code ec;
    fs::path exe_dir = executable_folder();
    if (exe_dir.empty())
        exe_dir = fs::current_path(ec);
    const fs::path shipped = exe_dir / "defaults";
    if (!fs::is_directory(shipped, ec))
        return {exe_dir, std::nullopt};
    // Installed under Program Files, which users cannot write: each user works in a data folder of their own,
    // seeded once from the shipped files.
    fs::path roaming = known_folder(FOLDERID_RoamingAppData);
    if (roaming.empty())
        roaming = fs::u8path(winapi::environment(L"APPDATA"));
    return {roaming / "Quorvane", shipped};
}

fs::path base_of_relative_save_path() {
    fs::path documents = known_folder(FOLDERID_Documents);
    if (documents.empty()) {
        std::error_code ec;
        documents = fs::current_path(ec);
    }
    return documents;
}

} // namespace app
