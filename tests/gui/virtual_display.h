#pragma once

#include <xcb/xcb.h>

#include <string>

#include <sys/types.h>

// An Xvfb server started for one test on a display number that the server picks itself (so parallel tests never
// race for one), stopped when the object dies.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", for DISPLAY.
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// A client connection to a display that watches top-level windows being mapped.
class WindowWatcher {
public:
    explicit WindowWatcher(const std::string& display);
    ~WindowWatcher();
    WindowWatcher(const WindowWatcher&) = delete;
    WindowWatcher& operator=(const WindowWatcher&) = delete;

    // Waits until a top-level window titled `title` is mapped; gives up (returning 0) when `alive` says the
    // program that should show it has ended, or after `limit_seconds` as a safety net.
    xcb_window_t wait_for_window(const std::string& title, int limit_seconds, bool (*alive)(pid_t), pid_t pid);
    // Width and height of a window.
    std::pair<int, int> size_of(xcb_window_t window);
    // Asks the window to close the way a window manager does: WM_PROTOCOLS / WM_DELETE_WINDOW.
    void request_close(xcb_window_t window);
    // Clicks the left mouse button at (x, y) inside the window, as events sent to the program that owns it.
    void click(xcb_window_t window, int x, int y);

private:
    std::string title_of(xcb_window_t window);
    xcb_atom_t atom(const char* name);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};
