#include "gui/display_probe.h"

#include "common/windows_text.h"

namespace {

std::wstring wide_name(const char* name) {
    return winapi::wide(name);
}

} // namespace

DisplayEnvironment process_display_environment(int argc, char** argv) {
    DisplayEnvironment env;
    env.getenv = [](const char* name) -> std::optional<std::string> {
        const std::wstring variable = wide_name(name);
        const std::string value = winapi::environment(variable.c_str());
        if (value.empty())
            return std::nullopt;
        return value;
    };
    env.args.assign(argv, argv + argc);
    // No X server is involved on Windows.
    env.x_reachable = [](const std::string&) { return true; };
    return env;
}

// A Windows session always has its desktop: Qt's windows platform plugin opens the window there.
std::optional<std::string> display_unavailable_reason(const DisplayEnvironment&) {
    return std::nullopt;
}
