// A device in full screen on an X server without a window manager, as on a bare X screen: the
// game's window (made 1024 x 768 with its caption, as the main window is) must cover the whole
// screen the adapter reports, and the picture with it, whatever the screen's size. A windowed
// device keeps the window as it was made.
#include "platform/d3d/d3d8.h"
#include "platform/d3d/d3d_backend.h"
#include "platform/window/window_sdl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// Last: Xlib's macros (None, Bool, Status) would meet other headers' names.
#include "tests/platform/gl/own_server_window.h"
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
[[noreturn]] void show(const char *screen, bool windowed)
{
    pid_t server = -1;
    HWND hwnd = window_on_own_server(server, screen, WS_VISIBLE | WS_CAPTION | WS_MINIMIZEBOX, 1024, 768);
    IDirect3D8 *d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DDISPLAYMODE mode{};
    if (!d3d || FAILED(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)))
        end_with_server(server, 5);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = windowed ? 0 : mode.Width;
    p.BackBufferHeight = windowed ? 0 : mode.Height;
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

} // namespace
