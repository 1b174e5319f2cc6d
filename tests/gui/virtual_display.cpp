/*
 * Starts an X server of its own for a test and works with the windows on it over a plain xcb
 * connection. VirtualDisplay forks Xvfb and learns its display number through a pipe; the
 * resulting name is what a WindowWatcher connects to. The watcher listens for windows being
 * mapped, and the window id that wait_for_window returns is then used to measure, click or close
 * that window. It sees only windows mapped after it has connected, so it must exist before the
 * program under test shows its window.
 */
#include "virtual_display.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

VirtualDisplay::VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        close(fds[0]);
        // The child passes on the number of the pipe's write end, which stays open across exec.
        // With fds[1] being 4, the arguments read "-displayfd 4".
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        // Reached only if exec fails. _exit skips the exit handlers and the buffered output that
        // the child copied from the test process.
        _exit(127);
    }
    // The parent has to give up its copy of the write end. Otherwise a server that dies early
    // would never cause an end of file, and the read below would wait forever.
    close(fds[1]);
    // Xvfb writes its display number and a line break once it accepts connections.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty()) {
        // The destructor does not run for an object whose constructor throws, so the ended child
        // is collected here.
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
    }
    // An answer of "99" and a line break becomes ":99".
    name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
    // The check matters because kill with -1 would signal every process the user may signal.
    // Waiting afterwards leaves no zombie behind.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

WindowWatcher::WindowWatcher(const std::string& display) {
    int screen_number = 0;
    // xcb_connect reports failure through the connection's error state, not by returning null. It
    // also sets the screen number named in the display, 0 for ":99" and 1 for ":99.1", which the
    // loop below steps to.
    connection_ = xcb_connect(display.c_str(), &screen_number);
    if (xcb_connection_has_error(connection_))
        throw std::runtime_error("cannot connect to " + display);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screen_number; ++i)
        xcb_screen_next(&screens);
    root_ = screens.data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Substructure events on the root window report its direct children, the top-level windows.
    // Checking the request waits for the server, so the watch is in force when the constructor
    // returns.
    xcb_request_check(connection_, xcb_change_window_attributes_checked(connection_, root_, XCB_CW_EVENT_MASK, &mask));
}

WindowWatcher::~WindowWatcher() {
    xcb_disconnect(connection_);
}

xcb_atom_t WindowWatcher::atom(const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr),
        &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::string WindowWatcher::title_of(xcb_window_t window) {
    // _NET_WM_NAME holds the title as UTF-8 and is tried first; WM_NAME is the older fallback.
    const xcb_atom_t properties[] = {atom("_NET_WM_NAME"), XCB_ATOM_WM_NAME};
    for (xcb_atom_t property : properties) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                connection_, xcb_get_property(connection_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                nullptr),
            &std::free);
        // The value has no terminating zero, so its length must be passed along. The limit of 1024
        // in the request counts units of four bytes, which allows 4096 bytes.
        if (reply && xcb_get_property_value_length(reply.get()) > 0)
            return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                               xcb_get_property_value_length(reply.get()));
    }
    return {};
}

xcb_window_t WindowWatcher::wait_for_window(const std::string& title, int limit_seconds, bool (*alive)(pid_t),
                                            pid_t pid) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
    pollfd watched{xcb_get_file_descriptor(connection_), POLLIN, 0};
    while (std::chrono::steady_clock::now() < limit) {
        // Empties the queue before sleeping. The request in title_of can pull further events off
        // the socket, and poll would not notice those, since it watches only the descriptor.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
            // The top bit marks events sent by another client; masking it leaves the plain event
            // type.
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
                continue;
            const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
            if (title_of(window) == title)
                return window;
        }
        if (!alive(pid))
            return 0;
        // Wakes for the next X event, or every half second to see whether the program is still running.
        poll(&watched, 1, 500);
    }
    return 0;
}

std::pair<int, int> WindowWatcher::size_of(xcb_window_t window) {
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> reply(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr), &std::free);
    return reply ? std::pair<int, int>(reply->width, reply->height) : std::pair<int, int>(0, 0);
}

void WindowWatcher::request_close(xcb_window_t window) {
    // A format of 32 makes the data five 32-bit values: the first names the protocol, the second
    // is the time.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    // No reply is awaited here, so without the flush the message could stay in xcb's output
    // buffer.
    xcb_flush(connection_);
}

void WindowWatcher::click(xcb_window_t window, int x, int y) {
    // The motion comes first so that the program knows where the pointer is before the button goes
    // down.
    for (const std::uint8_t type : {XCB_MOTION_NOTIFY, XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE}) {
        // Motion, press and release events share one layout; sent with an empty mask they go to the window's owner.
        xcb_button_press_event_t event{};
        event.response_type = type;
        event.detail = type == XCB_MOTION_NOTIFY ? 0 : 1;
        event.time = XCB_CURRENT_TIME;
        event.root = root_;
        event.event = window;
        event.root_x = event.event_x = static_cast<int16_t>(x);
        event.root_y = event.event_y = static_cast<int16_t>(y);
        // The state describes the buttons just before the event: none at the press, the left one
        // at the release.
        event.state = type == XCB_BUTTON_RELEASE ? XCB_BUTTON_MASK_1 : 0;
        event.same_screen = 1;
        // xcb_send_event reads a full 32 bytes, whatever the event's type.
        char buffer[32] = {};
        std::memcpy(buffer, &event, sizeof event);
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, buffer);
    }
    xcb_flush(connection_);
}
