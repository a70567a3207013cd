// A press made while the game draws a picture was made before that picture showed. The device
// takes in the input that has come before it presents, so the press is counted before the
// picture: read after it, the press is one picture old. Taken in only at the read, it would
// count as made on the picture the player had not yet seen.
#include "platform/d3d/d3d8.h"
#include "platform/input/dinput.h"
#include "platform/window/window_sdl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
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

// In a child with an X server of its own: the game's window with a GL device and the mouse; a
// press sent by the X server while a picture is drawn, then the picture presented and the mouse
// read. Ends with a line that says how old the read tells the press is.
[[noreturn]] void press_during_a_picture()
{
    pid_t server = -1;
    HWND hwnd = window_on_own_server(server, "640x480x24", WS_VISIBLE, 320, 240);
    IDirect3D8 *d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    IDirect3DDevice8 *device = nullptr;
    if (!d3d || FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                         &p, &device)))
        end_with_server(server, 5);
    IDirectInput8 *input = nullptr;
    IDirectInputDevice8 *mouse = nullptr;
    if (FAILED(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, (void **)&input, nullptr)) ||
        FAILED(input->CreateDevice(GUID_SysMouse, &mouse, nullptr)) || FAILED(mouse->SetDataFormat(&c_dfDIMouse2)) ||
        FAILED(mouse->SetCooperativeLevel(hwnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)) || FAILED(mouse->Acquire()))
        end_with_server(server, 6);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_sdl_handle(hwnd), &info) || info.subsystem != SDL_SYSWM_X11)
        end_with_server(server, 7);
    Display *sender = XOpenDisplay(nullptr);
    if (!sender)
        end_with_server(server, 8);
    const Window xid = info.info.x11.window;
    program_shot::send_crossing(sender, xid, 20, 20, true);
    // Frames until the window is up and its focus more than SDL's 10 ms old: SDL takes a press
    // within them for the click that gave the focus.
    DIMOUSESTATE2 state{};
    for (int frame = 0; frame < 10; ++frame) {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        mouse->GetDeviceState(sizeof state, &state);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    program_shot::send_pointer(sender, xid, 20, 20, 1);
    if (!press_queued(info.info.x11.display))
        end_with_server(server, 9);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    if (FAILED(mouse->GetDeviceState(sizeof state, &state)))
        end_with_server(server, 10);
    std::fprintf(stderr, "the press reads %s; pictures presented since it was made: %u\n",
                 state.rgbButtons[0] & 0x80 ? "down" : "up", (unsigned)dinput_mouse_change_age());
    XCloseDisplay(sender);
    mouse->Release();
    input->Release();
    device->Release();
    d3d->Release();
    end_with_server(server, 0);
}

TEST(gl_present_input, a_press_that_came_while_a_picture_was_drawn_is_older_than_that_picture)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(press_during_a_picture(), ::testing::ExitedWithCode(0),
                "the press reads down; pictures presented since it was made: 1\n");
}

} // namespace
