// A GL device whose X server goes away under it: the program goes on drawing frames until its
// loop sees the window destroyed, releases its textures and the device, and ends by its own
// path. None of that may reach into the GL library's drawables, which went with the server.
#include "platform/d3d/d3d8.h"
#include "platform/d3d/d3d_backend.h"
#include "platform/window/winuser.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/wait.h>

// Last: Xlib's macros (None, Bool, Status) would meet other headers' names.
#include "tools/screenshot/program_shot.h"

namespace {

struct tl_vertex
{
    float x, y, z, rhw;
    D3DCOLOR color;
};
const DWORD fvf_tl = 0x044;

// One frame as the game draws it: a clear, a textured rectangle from a buffer, the swap.
void draw_frame(IDirect3DDevice8 *device, IDirect3DVertexBuffer8 *buffer, IDirect3DTexture8 *texture)
{
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0);
    device->BeginScene();
    device->SetTexture(0, texture);
    device->SetVertexShader(fvf_tl);
    device->SetStreamSource(0, buffer, sizeof(tl_vertex));
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
}

LRESULT plain_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// The child's whole run: ends the process, saying whether the window went and why.
[[noreturn]] void draw_through_the_loss()
{
    pid_t server = -1;
    const std::string display = program_shot::start_x_server(server);
    if (display.empty()) {
        std::fprintf(stderr, "no X server of its own (Xvfb)\n");
        _exit(3);
    }
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = plain_proc;
    wc.lpszClassName = "lost_gl";
    RegisterClassEx(&wc);
    HWND hwnd = CreateWindowEx(0, "lost_gl", "t", WS_VISIBLE | WS_POPUP, 0, 0, 160, 120, nullptr, nullptr,
                               nullptr, nullptr);
    if (!hwnd || !d3d_select_backend("gl"))
        _exit(4);
    IDirect3D8 *d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D16;
    IDirect3DDevice8 *device = nullptr;
    if (!d3d || FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd,
                                         D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device)))
        _exit(5);
    const tl_vertex quad[4] = {{10, 10, 0.5f, 1, 0xFFFFFFFF},
                               {150, 10, 0.5f, 1, 0xFFFF0000},
                               {10, 110, 0.5f, 1, 0xFF00FF00},
                               {150, 110, 0.5f, 1, 0xFF0000FF}};
    IDirect3DVertexBuffer8 *buffer = nullptr;
    IDirect3DTexture8 *texture = nullptr;
    BYTE *bytes = nullptr;
    if (FAILED(device->CreateVertexBuffer(sizeof quad, 0, fvf_tl, D3DPOOL_MANAGED, &buffer)) ||
        FAILED(buffer->Lock(0, 0, &bytes, 0)) ||
        FAILED(device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture)))
        _exit(6);
    std::memcpy(bytes, quad, sizeof quad);
    buffer->Unlock();
    for (int frame = 0; frame < 3; ++frame)
        draw_frame(device, buffer, texture);

    ::kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
    // The game's loop: a frame and the window's messages, until the window is gone;
    // then more of the program's shutdown, which still holds the device.
    int frames = 0;
    for (; IsWindow(hwnd) && frames < 500; ++frames) {
        draw_frame(device, buffer, texture);
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
    }
    const bool window_gone = !IsWindow(hwnd);
    for (int frame = 0; frame < 3; ++frame)
        draw_frame(device, buffer, texture);
    IDirect3DTexture8 *late = nullptr;
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(device->CreateTexture(32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &late)) &&
        SUCCEEDED(late->LockRect(0, &locked, nullptr, 0))) {
        std::memset(locked.pBits, 0x7F, 32 * 32 * 4);
        late->UnlockRect(0);
        late->Release();
    }
    texture->Release();
    buffer->Release();
    device->Release();
    d3d->Release();
    const char *why = window_system_lost();
    std::fprintf(stderr, "window %s: %s\n", window_gone ? "gone" : "kept", why ? why : "(not lost)");
    std::exit(0);
}

TEST(gl_lost_display, frames_and_releases_after_the_x_server_went_away_stay_out_of_the_gl_library)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(draw_through_the_loss(), ::testing::ExitedWithCode(0), "window gone: the X server went away\n");
}

} // namespace
