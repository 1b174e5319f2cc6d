/*
 * Tells, before Qt starts, whether its X11 plugin could open a window, so the program can report a
 * reason instead of being aborted. The platform is settled first, from the command line and then
 * from QT_QPA_PLATFORM; a choice naming anything but xcb ends the check with no reason. Otherwise
 * the display name is found the same way, from the command line and then DISPLAY, and a connection
 * to it is tried. An empty value counts as not given at each of these steps.
 */
#include "gui/display_probe.h"

#include <cstdlib>
#include <sstream>

#ifdef QUORVANE_HAS_XCB_PROBE
#include <xcb/xcb.h>
#endif

namespace {

// The value following `option` among the arguments (Qt's "-platform" and "-display"), if given.
std::optional<std::string> option_value(const std::vector<std::string>& args, const std::string& option) {
    // The loop runs on after a match, so the last occurrence wins. An option standing as the final
    // argument has no value and is passed over. The added dash also accepts the "--platform"
    // spelling.
    std::optional<std::string> value;
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == option || args[i] == "-" + option)
            value = args[i + 1];
    return value;
}

bool non_empty(const std::optional<std::string>& s) {
    return s && !s->empty();
}

// True when every plugin in a "name;name;..." fallback list is the X11 one.
bool only_xcb(const std::string& platforms) {
    std::istringstream in(platforms);
    std::string name;
    bool any = false;
    while (std::getline(in, name, ';')) {
        // Parameters after a colon are cut off, so "xcb:a=b;wayland" gives "xcb" and then
        // "wayland", and the second makes the answer false.
        const std::string plugin = name.substr(0, name.find(':'));
        if (plugin.empty())
            continue;
        if (plugin != "xcb")
            return false;
        any = true;
    }
    return any;
}

} // namespace

DisplayEnvironment process_display_environment(int argc, char** argv) {
    DisplayEnvironment env;
    env.getenv = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    for (int i = 1; i < argc; ++i)
        env.args.emplace_back(argv[i]);
    env.x_reachable = [](const std::string& display) {
#ifdef QUORVANE_HAS_XCB_PROBE
        xcb_connection_t* connection = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
        // xcb_connect returns an object even when connecting fails, so failure is read from that
        // object, and it must be disconnected either way.
        const bool ok = xcb_connection_has_error(connection) == 0;
        xcb_disconnect(connection);
        return ok;
#else
        (void)display;
        return true;
#endif
    };
    return env;
}

std::optional<std::string> display_unavailable_reason(const DisplayEnvironment& env) {
    std::optional<std::string> platform = option_value(env.args, "-platform");
    if (!non_empty(platform))
        platform = env.getenv("QT_QPA_PLATFORM");
    const bool explicit_platform = non_empty(platform);
    if (explicit_platform && !only_xcb(*platform))
        return std::nullopt;

    const std::optional<std::string> display_arg = option_value(env.args, "-display");
    const std::optional<std::string> display = non_empty(display_arg) ? display_arg : env.getenv("DISPLAY");
    // Without an explicit choice a Wayland session may be served by Qt's Wayland plugin; leave that to Qt.
    const bool wayland = !explicit_platform && non_empty(env.getenv("WAYLAND_DISPLAY"));
    if (!non_empty(display)) {
        if (wayland)
            return std::nullopt;
        return explicit_platform ? std::string("没有可连接的图形显示（未设置 DISPLAY）")
                                 : std::string("没有可连接的图形显示（未设置 DISPLAY 或 WAYLAND_DISPLAY）");
    }
    if (env.x_reachable(*display) || wayland)
        return std::nullopt;
    return "无法连接到图形显示 '" + *display + "'";
}
