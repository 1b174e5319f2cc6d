#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What decides whether Qt can open a window in this process: the environment, the process arguments and a way to
// try an X connection.
struct DisplayEnvironment {
    std::function<std::optional<std::string>(const char* name)> getenv;
    std::vector<std::string> args;
    // Tries to connect to the named X display ("" means $DISPLAY); returns true when the server answers.
    std::function<bool(const std::string& display)> x_reachable;
};

// The environment of this process, with a real X connection attempt when built with xcb.
DisplayEnvironment process_display_environment(int argc, char** argv);

// Why Qt would fail to start here (Qt aborts the process instead of reporting it), or nothing when a window can be
// tried. Only Qt's default X11 platform is checked in depth; any other platform plugin chosen explicitly is trusted.
std::optional<std::string> display_unavailable_reason(const DisplayEnvironment& env);
