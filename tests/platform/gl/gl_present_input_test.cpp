// A press made while the game draws a picture, or while the X server has yet to put it up, was
// made before that picture showed. The device takes in the input that has come until the server
// has handled the picture's requests, so the press is counted before the picture: read after it,
// the press is one picture old. Taken in only at the read, it would count as made on the picture
// the player had not yet seen.
#include "platform/d3d/d3d8.h"
#include "platform/gl/gl_d3d.h"
#include "platform/input/dinput.h"
#include "platform/window/window_sdl.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

// Last: Xlib's macros (None, Bool, Status) would meet other headers' names.
#include "tests/platform/gl/own_server_window.h"
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace {

// Whether Xlib has the connection's button press in its queue, read from the socket but not yet
// handed to SDL.
bool press_queued(Display *x)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        XEventsQueued(x, QueuedAfterReading);
        bool found = false;
        XEvent ev;
        // A predicate that never matches looks at every queued event and takes none.
        XCheckIfEvent(
            x, &ev,
            [](Display *, XEvent *e, XPointer seen) {
                if (e->type == ButtonPress)
                    *reinterpret_cast<bool *>(seen) = true;
                return False;
            },
            reinterpret_cast<XPointer>(&found));
        if (found)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// In a child with an X server of its own: the game's window with a GL device and the mouse, and
// a second connection of the X server's that sends the pointer's events to it.
struct game_window_s
{
    pid_t server = -1;
    IDirect3D8 *d3d = nullptr;
    IDirect3DDevice8 *device = nullptr;
    IDirectInput8 *input = nullptr;
    IDirectInputDevice8 *mouse = nullptr;
    Display *game = nullptr; // the game's own connection
    Display *sender = nullptr;
    Window xid = 0;
};

void frame(game_window_s &g, DIMOUSESTATE2 &state)
{
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&m);
    g.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    g.device->Present(nullptr, nullptr, nullptr, nullptr);
    g.mouse->GetDeviceState(sizeof state, &state);
}

game_window_s open_game_window()
{
    game_window_s g;
    HWND hwnd = window_on_own_server(g.server, "640x480x24", WS_VISIBLE, 320, 240);
    g.d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    if (!g.d3d || FAILED(g.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd,
                                             D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &g.device)))
        end_with_server(g.server, 5);
    if (FAILED(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, (void **)&g.input, nullptr)) ||
        FAILED(g.input->CreateDevice(GUID_SysMouse, &g.mouse, nullptr)) ||
        FAILED(g.mouse->SetDataFormat(&c_dfDIMouse2)) ||
        FAILED(g.mouse->SetCooperativeLevel(hwnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)) ||
        FAILED(g.mouse->Acquire()))
        end_with_server(g.server, 6);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_sdl_handle(hwnd), &info) || info.subsystem != SDL_SYSWM_X11)
        end_with_server(g.server, 7);
    g.game = info.info.x11.display;
    g.sender = XOpenDisplay(nullptr);
    if (!g.sender)
        end_with_server(g.server, 8);
    g.xid = info.info.x11.window;
    program_shot::send_crossing(g.sender, g.xid, 20, 20, true);
    // Frames until the window is up and its focus more than SDL's 10 ms old: SDL takes a press
    // within them for the click that gave the focus.
    DIMOUSESTATE2 state{};
    for (int i = 0; i < 10; ++i) {
        frame(g, state);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return g;
}

// Reads the mouse after the picture and ends with a line that says how old the read tells the
// press is.
[[noreturn]] void read_the_press_and_end(game_window_s &g)
{
    DIMOUSESTATE2 state{};
    if (FAILED(g.mouse->GetDeviceState(sizeof state, &state)))
        end_with_server(g.server, 10);
    std::fprintf(stderr, "the press reads %s; pictures presented since it was made: %u\n",
                 state.rgbButtons[0] & 0x80 ? "down" : "up", (unsigned)dinput_mouse_change_age());
    XCloseDisplay(g.sender);
    g.mouse->Release();
    g.input->Release();
    g.device->Release();
    g.d3d->Release();
    end_with_server(g.server, 0);
}

// A press sent by the X server while a picture is drawn, then the picture presented.
[[noreturn]] void press_during_a_picture()
{
    game_window_s g = open_game_window();
    program_shot::send_pointer(g.sender, g.xid, 20, 20, 1);
    if (!press_queued(g.game))
        end_with_server(g.server, 9);
    g.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    g.device->Present(nullptr, nullptr, nullptr, nullptr);
    read_the_press_and_end(g);
}

// Whether the thread waits (for the X server's reply, for the rasterizer's threads), up to 10 s.
bool waits(pid_t thread)
{
    const std::string stat = "/proc/self/task/" + std::to_string(thread) + "/stat";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream f(stat);
        std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        const size_t name_end = text.rfind(')');
        if (name_end != std::string::npos && name_end + 2 < text.size() &&
            (text[name_end + 2] == 'S' || text[name_end + 2] == 'D'))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// As the device begins to present (before it swaps), the connection takes the server: no other
// client's request is handled until it lets go. Taken before, it would hold the GL library's own
// requests of the frame's drawing.
struct presenting_c : gl_d3d_observer_c
{
    explicit presenting_c(Display *holder) : m_holder(holder) {}
    void on_present(const IDirect3DDevice8 &) override
    {
        XGrabServer(m_holder);
        XSync(m_holder, False);
        begun = true;
    }
    std::atomic<bool> begun{false};
    Display *m_holder;
};

// A press that the X server sends while the device presents a picture, before the server has put
// that picture up: the server is held by the sender's connection (a grab) from the present's
// start, so the swap's requests wait behind the press, which the sender sends once the game's
// thread waits inside the present.
[[noreturn]] void press_while_a_picture_is_put()
{
    game_window_s g = open_game_window();
    presenting_c presenting(g.sender);
    if (!gl_d3d_observe(g.device, &presenting))
        end_with_server(g.server, 11);
    const pid_t game_thread = (pid_t)syscall(SYS_gettid);
    std::thread hand([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!presenting.begun)
            if (std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            else
                end_with_server(g.server, 12);
        waits(game_thread);
        program_shot::send_pointer(g.sender, g.xid, 20, 20, 1);
        XUngrabServer(g.sender);
        XSync(g.sender, False);
    });
    g.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    g.device->Present(nullptr, nullptr, nullptr, nullptr);
    hand.join();
    gl_d3d_observe(g.device, nullptr);
    read_the_press_and_end(g);
}

TEST(gl_present_input, a_press_that_came_while_a_picture_was_drawn_is_older_than_that_picture)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(press_during_a_picture(), ::testing::ExitedWithCode(0),
                "the press reads down; pictures presented since it was made: 1\n");
    // The software rasterizer draws inside the swap, and the server shows the picture once it has
    // handled the swap's requests: a press the server sent before them is older than the picture.
    EXPECT_EXIT(press_while_a_picture_is_put(), ::testing::ExitedWithCode(0),
                "the press reads down; pictures presented since it was made: 1\n");
}

} // namespace
