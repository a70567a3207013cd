// The windowing layer on SDL under the X server of the test run (no window manager): a captioned
// window made at (0, 0) and given a client area as the Direct3D service gives it (its window
// rectangle from AdjustWindowRectEx, then SetWindowPos) has exactly that client area, from the
// screen's corner, so the whole of it is on a screen of that size; and the layer's screen
// coordinates are the system's.
#include "platform/window/window_sdl.h"
#include "platform/window/winuser.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Last: Xlib's macros (None, Bool, Status) would meet other headers' names.
#include "tools/screenshot/program_shot.h"
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>

namespace {

LRESULT plain_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProc(hwnd, message, wparam, lparam);
}

TEST(window_sdl_display, the_client_area_is_as_asked_and_on_the_screen)
{
    setenv("SDL_VIDEODRIVER", "x11", 1);
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = plain_proc;
    wc.lpszClassName = "sdl_display_class";
    ASSERT_NE(RegisterClassEx(&wc), 0);
    const DWORD style = WS_VISIBLE | WS_CAPTION | WS_MINIMIZEBOX;
    struct
    {
        int width, height;
    } sizes[] = {{1024, 768}, {800, 600}};
    for (const auto &asked : sizes) {
        SCOPED_TRACE(asked.width);
        HWND hwnd = CreateWindowEx(0, "sdl_display_class", "t", style, 0, 0, 1024, 768, nullptr, nullptr, nullptr,
                                   nullptr);
        ASSERT_NE(hwnd, nullptr);
        RECT before;
        ASSERT_TRUE(GetWindowRect(hwnd, &before));
        RECT r{0, 0, asked.width, asked.height};
        AdjustWindowRectEx(&r, (DWORD)GetWindowLong(hwnd, GWL_STYLE), FALSE, (DWORD)GetWindowLong(hwnd, GWL_EXSTYLE));
        SetWindowPos(hwnd, nullptr, before.left, before.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER);
        for (int i = 0; i < 20; ++i) {
            MSG m;
            while (PeekMessage(&m, hwnd, 0, 0, PM_REMOVE))
                DispatchMessage(&m);
            SDL_Delay(10);
        }

        RECT client;
        ASSERT_TRUE(GetClientRect(hwnd, &client));
        EXPECT_EQ(client.right - client.left, asked.width);
        EXPECT_EQ(client.bottom - client.top, asked.height);
        SDL_Window *window = window_sdl_handle(hwnd);
        ASSERT_NE(window, nullptr);
        int x = -1, y = -1, w = 0, h = 0;
        SDL_GetWindowPosition(window, &x, &y);
        SDL_GetWindowSize(window, &w, &h);
        EXPECT_EQ(w, asked.width);
        EXPECT_EQ(h, asked.height);
        EXPECT_EQ(x, 0) << "the client area starts at the screen's corner";
        EXPECT_EQ(y, 0);
        POINT origin{0, 0};
        ASSERT_TRUE(ClientToScreen(hwnd, &origin));
        EXPECT_EQ(origin.x, x) << "the layer's screen coordinates are the system's";
        EXPECT_EQ(origin.y, y);
        DestroyWindow(hwnd);
    }
}

int destroyed = 0;

LRESULT counting_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_DESTROY)
        ++destroyed;
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// A shown window of the class "exit_class" on the X server of $DISPLAY, its first events taken.
HWND open_window()
{
    setenv("SDL_VIDEODRIVER", "x11", 1);
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = counting_proc;
    wc.lpszClassName = "exit_class";
    RegisterClassEx(&wc);
    HWND hwnd = CreateWindowEx(0, "exit_class", "t", WS_VISIBLE | WS_CAPTION, 0, 0, 320, 200, nullptr, nullptr,
                               nullptr, nullptr);
    for (int i = 0; hwnd && i < 10; ++i) {
        MSG m;
        while (PeekMessage(&m, hwnd, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        SDL_Delay(10);
    }
    return hwnd;
}

// In a death test's child: an X server of the child's own (Xvfb) for the windows from now on,
// its process in `server`; the child ends with code 3 without one.
void use_own_server(pid_t &server)
{
    const std::string display = program_shot::start_x_server(server);
    if (display.empty()) {
        std::fprintf(stderr, "no X server of its own (Xvfb)\n");
        _exit(3);
    }
    setenv("DISPLAY", display.c_str(), 1);
}

// The window's messages taken as a program's loop takes them, until the window is gone (60 s at
// most).
void take_messages_until_the_window_goes(HWND hwnd)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (IsWindow(hwnd) && std::chrono::steady_clock::now() < end) {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The exit handlers run while the window is open, as when Xlib itself calls exit(): the static
// state they meet must still be there (the sanitizer reports none of it freed).
TEST(window_sdl_display_exit, a_process_that_ends_with_its_window_open_ends_cleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (!open_window())
                _exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The X server ends under an open window: the program is not ended from inside Xlib nor by a
// write on the dead connection; the window is destroyed as the system would destroy it, the
// layer says why, makes no window any more, and the process ends by its own path.
TEST(window_sdl_display_exit, the_x_server_going_away_destroys_the_window_and_says_why)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            pid_t server = -1;
            use_own_server(server);
            HWND hwnd = open_window();
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            if (!hwnd || !SDL_GetWindowWMInfo(window_sdl_handle(hwnd), &info))
                _exit(4);
            ::kill(server, SIGKILL);
            waitpid(server, nullptr, 0);
            // A write on the connection before anything has read the hang-up, as when the server
            // goes between the library's look at the socket and its write: it fails, and must not
            // end the process by SIGPIPE.
            if (::write(ConnectionNumber(info.info.x11.display), "", 1) != -1)
                _exit(5);
            // The GL library reports a swap on the dead connection as an X error of its own,
            // handed to whatever handler is in place: it must not end the process.
            const XErrorHandler handler = XSetErrorHandler(nullptr);
            XSetErrorHandler(handler);
            XErrorEvent swap_failed{};
            swap_failed.display = info.info.x11.display;
            swap_failed.error_code = BadDrawable;
            if (handler)
                handler(info.info.x11.display, &swap_failed);
            take_messages_until_the_window_goes(hwnd);
            const char *why = window_system_lost();
            std::fprintf(stderr, "window %s, WM_DESTROY %d, new window %s: %s\n", IsWindow(hwnd) ? "kept" : "gone",
                         destroyed, open_window() ? "made" : "refused", why ? why : "(not lost)");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "window gone, WM_DESTROY 1, new window refused: the X server went away\n");
}

// The X server to kill (in a death test's child) as SDL asks Xlib for `kill_at`: before the
// request is even written, as when the server goes the moment the window layer calls.
pid_t server_to_kill = -1;
std::string kill_at;

void kill_server_at(const char *call)
{
    if (server_to_kill <= 0 || kill_at != call)
        return;
    ::kill(server_to_kill, SIGKILL);
    waitpid(server_to_kill, nullptr, 0);
    server_to_kill = -1;
}

template <typename F> F library_own(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void say_last_words(const char *why)
{
    std::fprintf(stderr, "last words: %s\n", why);
}

// The child's whole run: a window shown and then destroyed on an X server of its own, which is
// killed as SDL makes `call`. A child still going after 20 s of processor time spins, and is
// ended by it.
[[noreturn]] void lose_the_server_at(const char *call)
{
    rlimit work{};
    work.rlim_cur = 20; // then SIGXCPU, which ends it
    work.rlim_max = 30;
    setrlimit(RLIMIT_CPU, &work);
    use_own_server(server_to_kill);
    window_system_set_last_words(say_last_words);
    const bool at_the_show = std::string(call) == "XMapRaised";
    if (at_the_show)
        kill_at = call;
    HWND hwnd = open_window();
    if (!hwnd)
        _exit(4);
    kill_at = call;
    DestroyWindow(hwnd);
    std::fprintf(stderr, "the window went and the process goes on\n");
    _exit(5);
}

// The X server goes while the layer shows a window (at its creation) or takes a shown one down:
// SDL then waits inside Xlib for the server to say the window is mapped or unmapped, a wait that
// would never end. The process ends there instead, with exit code 0, after the last words the
// program gave.
TEST(window_sdl_display_exit, the_x_server_going_away_while_a_window_is_shown_or_destroyed_ends_the_process)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char *call : {"XMapRaised", "XWithdrawWindow"}) {
        SCOPED_TRACE(call);
        EXPECT_EXIT(lose_the_server_at(call), ::testing::ExitedWithCode(0), "^last words: the X server went away\n$");
    }
}

// The X server goes while SDL handles events it has read: a property of the root window changed
// (as the session's tools change them) asks SDL for the property's name, and the server is
// killed as it asks. The failed question must not take SDL any further (it would compare the
// null name it got): the layer sees the display lost, and the window goes by the layer's own
// path, as when the server goes between two pumps.
TEST(window_sdl_display_exit, the_x_server_going_away_while_its_events_are_handled_destroys_the_window_and_says_why)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            use_own_server(server_to_kill);
            HWND hwnd = open_window();
            Display *other = XOpenDisplay(nullptr);
            if (!hwnd || !other)
                _exit(4);
            const unsigned char value[] = "changed";
            XChangeProperty(other, DefaultRootWindow(other), XInternAtom(other, "TEST_PROPERTY", False), XA_STRING, 8,
                            PropModeReplace, value, sizeof value - 1);
            XCloseDisplay(other); // which waits until the server has done it
            kill_at = "XGetAtomName";
            take_messages_until_the_window_goes(hwnd);
            const char *why = window_system_lost();
            std::fprintf(stderr, "server %s, window %s, WM_DESTROY %d: %s\n", server_to_kill > 0 ? "kept" : "killed",
                         IsWindow(hwnd) ? "kept" : "gone", destroyed, why ? why : "(not lost)");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "server killed, window gone, WM_DESTROY 1: the X server went away\n");
}

} // namespace

// Found before the X library's own by SDL, which calls them to show and to hide a window and to
// learn a property's name.
extern "C" int XMapRaised(Display *display, Window window)
{
    kill_server_at("XMapRaised");
    static const auto own = library_own<int (*)(Display *, Window)>("XMapRaised");
    return own(display, window);
}

extern "C" Status XWithdrawWindow(Display *display, Window window, int screen)
{
    kill_server_at("XWithdrawWindow");
    static const auto own = library_own<Status (*)(Display *, Window, int)>("XWithdrawWindow");
    return own(display, window, screen);
}

extern "C" char *XGetAtomName(Display *display, Atom atom)
{
    kill_server_at("XGetAtomName");
    static const auto own = library_own<char *(*)(Display *, Atom)>("XGetAtomName");
    return own(display, atom);
}
