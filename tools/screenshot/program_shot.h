// Pictures of the running program: starts a program in a directory on the X server of $DISPLAY
// (SDL on x11, sound into SDL's dummy driver, its registry in the directory's "config", never
// the user's own), waits for the window it announces as its own
// (_NET_WM_PID), lets it run, reads the window's pixels back from the server, then closes it the
// way a window manager's close button does and waits for it to end (killed after 30 s).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Last: Xlib defines macros (None, Bool, Status) that other headers' names would meet.
#include <X11/Xlib.h>

namespace program_shot {

// Starts `program args...` in `directory` with SDL on x11, its sound into SDL's dummy driver
// and its registry in the directory's "config"; `environment` ("NAME=value" each) adds to or
// replaces the variables it inherits. The process id, or -1.
pid_t start(const std::string &program, const std::vector<std::string> &args, const std::string &directory,
            const std::vector<std::string> &environment = {});
// The shown top-level window that the process announced as its own, or 0 (its hidden ones,
// such as the driver's probe, are never the one).
Window find_window_of(Display *display, pid_t pid);
// The senders below give up quietly when the window is gone by the time the event reaches the
// server: the program may have ended or replaced it.
// A close request as a window manager's close button sends it (WM_DELETE_WINDOW).
void send_close(Display *display, Window w);
// Input as the X server delivers it to the window (events sent to it, the pointer itself stays):
// with button_change 0 the pointer moves to (x, y) of the window; 1 presses the left button
// there, -1 releases it.
void send_pointer(Display *display, Window w, int x, int y, int button_change);
// The pointer entering (true) or leaving the window at (x, y) of the window, as the X server
// reports a crossing (normal mode, from or to the parent).
void send_crossing(Display *display, Window w, int x, int y, bool enter);
// A key of the keyboard pressed (down) or released over the window.
void send_key(Display *display, Window w, KeySym key, bool down);
// Whether the process ended within the limit; its status in `status`.
bool wait_exit(pid_t pid, int &status, std::chrono::seconds limit);

struct shot
{
    bool ok = false;
    std::string error; // why there is no picture
    int width = 0, height = 0;
    std::vector<uint32_t> rgb; // top-down rows, 0xRRGGBB
    int exit_status = -1;      // the program's exit code, -1 when it did not end by itself
    uint32_t at(int x, int y) const { return rgb[(size_t)y * (size_t)width + (size_t)x]; }
};

// Reads the window's pixels (the part on the screen) into out; false, with out.error saying
// why, when it cannot: a window not (or no longer) viewable has no pixels to read, and an X
// error on the way is a failure, not the end of the process.
bool grab(Display *display, Window w, shot &out);

// While one lives, X errors of the requests that this thread makes are kept (text()) instead
// of ending the process as Xlib's default handler does: a window found a moment ago may be gone
// or not yet shown when the next request reaches the server. Errors of other threads go to the
// handler that was there before. One may live inside another on the same thread.
class x_errors_c
{
public:
    x_errors_c();
    ~x_errors_c();
    x_errors_c(const x_errors_c &) = delete;
    x_errors_c &operator=(const x_errors_c &) = delete;
    // The errors so far, one line each ("BadMatch (X_GetImage)"); "" when none.
    const std::string &text() const { return m_text; }

private:
    friend struct x_errors_handler_s;
    std::string m_text;
    x_errors_c *m_outer;
};

// Starts an X server of its own (Xvfb, one screen of the given size, "1024x768x24" unless said,
// no TCP, no window manager) as a child process and returns its display name (":N"), or "" when
// none started (why on the standard error stream); its process id in pid.
// The server picks its number itself among those free in this network namespace, where
// clients reach it by that name (Xlib tries the namespace's own abstract socket first). Its
// socket file, which clients of other network namespaces need, lies in a private
// /tmp/.X11-unix of the server's own mount namespace: servers of other namespaces take the
// same numbers, and each would replace the other's file in the machine's /tmp/.X11-unix
// (and remove it when it ends), so that a client connecting by it would reach the wrong server,
// or none. Such a client enters that mount namespace first (x_server_mounts; `nsenter
// --mount=... --wd=...`, which otherwise leaves the client in "/").
std::string start_x_server(pid_t &pid, const std::string &screen = "1024x768x24");
// The mount namespace of the X server `pid` that start_x_server started: /proc/<pid>/ns/mnt.
std::string x_server_mounts(pid_t pid);
// Starts Xvfb as start_x_server does, `setup` run first in its process (namespaces to enter,
// say; "" lets the server start, anything else is why it does not), and its socket file where
// that leaves /tmp/.X11-unix: for tests of what other programs' servers do to one's own.
std::string start_xvfb(pid_t &pid, const std::string &screen, const std::function<std::string()> &setup);

// Runs `program args...` in `directory`, takes the picture `seconds` after its window appeared.
shot take(const std::string &program, const std::vector<std::string> &args, const std::string &directory,
          double seconds);

} // namespace program_shot
