// For the GL tests that run in a child process: an X server of the child's own (Xvfb, one screen
// of the given size, no window manager), SDL pointed at it, the GL backend chosen, and a window
// of a plain class on it, made as CreateWindowEx makes the game's. A failure ends the child with
// code 3 (no server) or 4 (no window or no GL backend), its server ended with it. The X server's
// pointer is put at `pointer` of the screen, when given, before the window is made.
#pragma once

#include "platform/d3d/d3d_backend.h"
#include "platform/window/winuser.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

// Last: Xlib's macros (None, Bool, Status) would meet other headers' names.
#include "tools/screenshot/program_shot.h"

// Ends the child and its X server, which would otherwise keep the death test's pipe open.
[[noreturn]] inline void end_with_server(pid_t server, int code)
{
    if (server > 0) {
        ::kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
    }
    _exit(code);
}

inline LRESULT own_server_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProc(hwnd, message, wparam, lparam);
}

inline HWND window_on_own_server(pid_t &server, const std::string &screen, DWORD style, int width, int height,
                                const POINT *pointer = nullptr)
{
    const std::string display = program_shot::start_x_server(server, screen);
    if (display.empty()) {
        std::fprintf(stderr, "no X server of its own (Xvfb)\n");
        end_with_server(server, 3);
    }
    setenv("DISPLAY", display.c_str(), 1);
    if (pointer) {
        Display *x = XOpenDisplay(nullptr);
        if (!x)
            end_with_server(server, 3);
        XWarpPointer(x, 0, DefaultRootWindow(x), 0, 0, 0, 0, pointer->x, pointer->y);
        XCloseDisplay(x); // which waits until the server has done it
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = own_server_window_proc;
    wc.lpszClassName = "own_server_window";
    RegisterClassEx(&wc);
    HWND hwnd =
        CreateWindowEx(0, "own_server_window", "t", style, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd || !d3d_select_backend("gl"))
        end_with_server(server, 4);
    return hwnd;
}
