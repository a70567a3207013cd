// A device in full screen on an X server without a window manager, as on a bare X screen: the
// game's window (made 1024 x 768 with its caption, as the main window is) must cover the whole
// screen the adapter reports, and the picture with it, whatever the screen's size. A windowed
// device keeps the window as it was made. The game's pointer is where the X server's pointer is
// in that picture, either way.
#include "platform/d3d/d3d8.h"
#include "platform/d3d/d3d_backend.h"
#include "platform/input/dinput.h"
#include "platform/window/window_sdl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// Last: Xlib's macros (None, Bool, Status) would meet other headers' names.
#include "tests/platform/gl/own_server_window.h"
#include "tests/platform/sdl_settled.h"
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xutil.h>

namespace {

const D3DCOLOR picture = 0xFF2080C0;

// In a child with an X server of its own of the given screen ("640x480x24"): the game's window,
// a GL device on it (full screen with a back buffer of the screen's size, as the Direct3D service
// asks for it, or windowed), a few frames of one colour. Ends the process with a line that says
// where the window is and how much of the screen the picture covers; any failure on the way
// ends it with a code of its own.
// A device on the window, full screen with a back buffer of the given size (the screen's when 0)
// or windowed, that has shown a few frames of one colour.
IDirect3DDevice8 *show_frames(pid_t server, HWND hwnd, IDirect3D8 *d3d, bool windowed, UINT back_width = 0,
                              UINT back_height = 0)
{
    D3DDISPLAYMODE mode{};
    if (!d3d || FAILED(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)))
        end_with_server(server, 5);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = windowed ? 0 : back_width ? back_width : mode.Width;
    p.BackBufferHeight = windowed ? 0 : back_height ? back_height : mode.Height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = windowed;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D16;
    p.FullScreen_PresentationInterval = windowed ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice8 *device = nullptr;
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                                 &device)))
        end_with_server(server, 6);
    for (int frame = 0; frame < 3; ++frame) {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, picture, 1.0f, 0);
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    return device;
}

[[noreturn]] void show(const char *screen, bool windowed)
{
    pid_t server = -1;
    HWND hwnd = window_on_own_server(server, screen, WS_VISIBLE | WS_CAPTION | WS_MINIMIZEBOX, 1024, 768);
    IDirect3D8 *d3d = Direct3DCreate8(D3D_SDK_VERSION);
    IDirect3DDevice8 *device = show_frames(server, hwnd, d3d, windowed);

    // What the server shows, through the program's own connection once it has done all that
    // was asked of it.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_sdl_handle(hwnd), &info) || info.subsystem != SDL_SYSWM_X11)
        end_with_server(server, 7);
    Display *x = info.info.x11.display;
    XSync(x, False);
    XWindowAttributes window{};
    int left = 0, top = 0;
    Window child;
    const Window root = DefaultRootWindow(x);
    if (!XGetWindowAttributes(x, info.info.x11.window, &window) ||
        !XTranslateCoordinates(x, info.info.x11.window, root, 0, 0, &left, &top, &child))
        end_with_server(server, 8);
    const int screen_w = DisplayWidth(x, DefaultScreen(x)), screen_h = DisplayHeight(x, DefaultScreen(x));
    XImage *image = XGetImage(x, root, 0, 0, (unsigned)screen_w, (unsigned)screen_h, AllPlanes, ZPixmap);
    if (!image)
        end_with_server(server, 9);
    long covered = 0;
    for (int py = 0; py < screen_h; ++py)
        for (int px = 0; px < screen_w; ++px)
            covered += (XGetPixel(image, px, py) & 0xFFFFFF) == (picture & 0xFFFFFF);
    XDestroyImage(image);
    std::fprintf(stderr, "window %dx%d at %d,%d on a screen of %dx%d; the picture covers %s of it\n", window.width,
                 window.height, left, top, screen_w, screen_h,
                 covered == (long)screen_w * screen_h ? "all"
                                                      : (std::to_string(covered) + " pixels").c_str());
    device->Release();
    d3d->Release();
    end_with_server(server, 0);
}

TEST(gl_full_screen, the_window_and_the_picture_cover_the_screen_without_a_window_manager)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct
    {
        const char *screen;
        bool windowed;
        const char *said;
    } cases[] = {
        {"640x480x24", false, "window 640x480 at 0,0 on a screen of 640x480; the picture covers all of it\n"},
        {"800x600x24", false, "window 800x600 at 0,0 on a screen of 800x600; the picture covers all of it\n"},
        {"1280x1024x24", false, "window 1280x1024 at 0,0 on a screen of 1280x1024; the picture covers all of it\n"},
        // In a window it stays as it was made.
        {"1280x1024x24", true,
         "window 1024x768 at 0,0 on a screen of 1280x1024; the picture covers 786432 pixels of it\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.screen) + (c.windowed ? " windowed" : " full screen"));
        EXPECT_EXIT(show(c.screen, c.windowed), ::testing::ExitedWithCode(0), c.said);
    }
}

// The game's pointer on a screen of the given size, the X server's pointer in the screen's middle
// as the game starts: its window, a device on it (full screen with the game's 1024 x 768 back
// buffer, or windowed), then the mouse, read as the UI reads it (the movements summed from the
// corner). Ends the process with a line of where the reads put the game's pointer: at the first
// read; at a click of an absolute pointer (a tablet, a remote desktop, XTest: the X server's
// pointer put at three quarters of the screen's width and height, the button pressed there and let
// go); after a mouse's move far to the right and down, and one far to the left and up, which the
// screen's edges stop.
[[noreturn]] void point(const char *screen, bool windowed)
{
    int screen_w = 0, screen_h = 0;
    std::sscanf(screen, "%dx%d", &screen_w, &screen_h);
    pid_t server = -1;
    const POINT middle{screen_w / 2, screen_h / 2};
    HWND hwnd = window_on_own_server(server, screen, WS_VISIBLE | WS_CAPTION | WS_MINIMIZEBOX, 1024, 768, &middle);
    IDirect3D8 *d3d = Direct3DCreate8(D3D_SDK_VERSION);
    IDirect3DDevice8 *device = show_frames(server, hwnd, d3d, windowed, 1024, 768);
    IDirectInput8 *input = nullptr;
    IDirectInputDevice8 *mouse = nullptr;
    if (FAILED(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, (void **)&input, nullptr)) ||
        FAILED(input->CreateDevice(GUID_SysMouse, &mouse, nullptr)) || FAILED(mouse->SetDataFormat(&c_dfDIMouse2)) ||
        FAILED(mouse->SetCooperativeLevel(hwnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)) || FAILED(mouse->Acquire()))
        end_with_server(server, 7);
    SDL_Window *window = window_sdl_handle(hwnd);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    Display *x = XOpenDisplay(nullptr);
    if (!x || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        end_with_server(server, 8);
    const Window xid = info.info.x11.window;
    // Where the X server's pointer is, as the program has heard it; the window's corner is the
    // screen's.
    const auto heard_at = [window](int px, int py, bool down) {
        int wx = -1, wy = -1;
        const bool held = SDL_GetMouseState(&wx, &wy) & SDL_BUTTON_LMASK;
        return SDL_GetMouseFocus() == window && wx == px && wy == py && held == down;
    };
    SDL_Point game{0, 0};
    bool down = false;
    const auto read = [&] {
        DIMOUSESTATE2 state{};
        if (FAILED(mouse->GetDeviceState(sizeof state, &state)))
            end_with_server(server, 9);
        game.x += state.lX;
        game.y += state.lY;
        return std::to_string(game.x) + "," + std::to_string(game.y) + (state.rgbButtons[0] & 0x80 ? " down" : "");
    };
    const auto moved_to = [&](int px, int py) {
        if (!sdl_settled([&] { return heard_at(px, py, down); })) {
            int wx = -1, wy = -1;
            const Uint32 held = SDL_GetMouseState(&wx, &wy);
            std::fprintf(stderr, "the program never heard the pointer at %d,%d (it has %d,%d, buttons %u, %s)\n", px,
                         py, wx, wy, held, SDL_GetMouseFocus() == window ? "over the window" : "not over the window");
            end_with_server(server, 10);
        }
        return read();
    };
    std::string said = "at the start " + moved_to(middle.x, middle.y);
    // SDL drops a press within 10 ms of the window's focus, taking it for the click that gave the
    // focus; the focus comes with the window.
    if (!sdl_settled([window] { return SDL_GetKeyboardFocus() == window; }))
        end_with_server(server, 11);
    const Uint32 focused = SDL_GetTicks();
    while (!SDL_TICKS_PASSED(SDL_GetTicks(), focused + 11))
        SDL_Delay(1);
    const int click_x = screen_w * 3 / 4, click_y = screen_h * 3 / 4;
    XWarpPointer(x, 0, DefaultRootWindow(x), 0, 0, 0, 0, click_x, click_y);
    XSync(x, False);
    said += "; a click " + moved_to(click_x, click_y);
    program_shot::send_pointer(x, xid, click_x, click_y, 1);
    down = true;
    said += ", " + moved_to(click_x, click_y);
    program_shot::send_pointer(x, xid, click_x, click_y, -1);
    down = false;
    said += ", " + moved_to(click_x, click_y);
    XWarpPointer(x, 0, 0, 0, 0, 0, 0, 10 * screen_w, 10 * screen_h);
    XSync(x, False);
    said += "; right and down " + moved_to(screen_w - 1, screen_h - 1);
    XWarpPointer(x, 0, 0, 0, 0, 0, 0, -10 * screen_w, -10 * screen_h);
    XSync(x, False);
    said += "; left and up " + moved_to(0, 0);
    std::fprintf(stderr, "%s\n", said.c_str());
    XCloseDisplay(x);
    mouse->Release();
    input->Release();
    device->Release();
    d3d->Release();
    end_with_server(server, 0);
}

TEST(gl_full_screen, the_game_pointer_is_where_the_system_pointer_is_in_the_picture)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct
    {
        const char *screen;
        bool windowed;
    } cases[] = {
        // The window covers the screen and the picture is the screen's size.
        {"1024x768x24", true},
        {"1024x768x24", false},
        // The picture is stretched over a larger screen, in both directions by as much, or not.
        {"1280x960x24", false},
        {"1920x1080x24", false},
    };
    // Where the pointer is in the picture, whatever the screen.
    const char *said = "at the start 512,384; a click 768,576, 768,576 down, 768,576; right and down 1023,767; "
                       "left and up 0,0\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.screen) + (c.windowed ? " windowed" : " full screen"));
        EXPECT_EXIT(point(c.screen, c.windowed), ::testing::ExitedWithCode(0), said);
    }
}

} // namespace
