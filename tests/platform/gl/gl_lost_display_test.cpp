// A GL device whose X server goes away under it, between frames or inside one: the program goes
// on drawing frames until its loop sees the window destroyed, releases its textures and the
// device, and ends by its own path. None of that may reach into the GL library's drawables,
// which went with the server, and no call of a frame may fail for the loss.
#include "platform/d3d/d3d8.h"
#include "platform/d3d/d3d_backend.h"
#include "platform/window/display_watch.h"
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
#include "tests/platform/gl/own_server_window.h"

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

// A device on a window of an X server of the child's own, a buffer with a quad and a texture:
// what the game has made before its display goes. Any failure ends the child with a code of
// its own.
struct rig_s
{
    pid_t server = -1;
    HWND hwnd = nullptr;
    IDirect3D8 *d3d = nullptr;
    IDirect3DDevice8 *device = nullptr;
    IDirect3DVertexBuffer8 *buffer = nullptr;
    IDirect3DTexture8 *texture = nullptr;
};

const tl_vertex quad[4] = {{10, 10, 0.5f, 1, 0xFFFFFFFF},
                           {150, 10, 0.5f, 1, 0xFFFF0000},
                           {10, 110, 0.5f, 1, 0xFF00FF00},
                           {150, 110, 0.5f, 1, 0xFF0000FF}};

// A buffer holding the quad, or null.
IDirect3DVertexBuffer8 *make_quad(IDirect3DDevice8 *device)
{
    IDirect3DVertexBuffer8 *buffer = nullptr;
    BYTE *bytes = nullptr;
    if (FAILED(device->CreateVertexBuffer(sizeof quad, 0, fvf_tl, D3DPOOL_MANAGED, &buffer)))
        return nullptr;
    if (FAILED(buffer->Lock(0, 0, &bytes, 0))) {
        buffer->Release();
        return nullptr;
    }
    std::memcpy(bytes, quad, sizeof quad);
    buffer->Unlock();
    return buffer;
}

// A texture of the given size, every byte `fill`, or null.
IDirect3DTexture8 *make_texture(IDirect3DDevice8 *device, UINT size, BYTE fill)
{
    IDirect3DTexture8 *texture = nullptr;
    D3DLOCKED_RECT locked;
    if (FAILED(device->CreateTexture(size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture)))
        return nullptr;
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
        texture->Release();
        return nullptr;
    }
    std::memset(locked.pBits, fill, (size_t)size * size * 4);
    texture->UnlockRect(0);
    return texture;
}

rig_s open_rig()
{
    rig_s r;
    r.hwnd = window_on_own_server(r.server, "1024x768x24", WS_VISIBLE | WS_POPUP, 160, 120);
    r.d3d = Direct3DCreate8(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D16;
    if (!r.d3d || FAILED(r.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, r.hwnd,
                                             D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &r.device)))
        end_with_server(r.server, 5);
    r.buffer = make_quad(r.device);
    r.texture = make_texture(r.device, 64, 0xFF);
    if (!r.buffer || !r.texture)
        end_with_server(r.server, 6);
    return r;
}

// The X server killed and gone: the program's connection is hung up from now on.
void kill_server(rig_s &r)
{
    ::kill(r.server, SIGKILL);
    waitpid(r.server, nullptr, 0);
}

// The game's loop after a frame: the window's messages, a frame, until the window is gone (500
// frames at most). Whether it went.
bool frames_until_the_window_goes(rig_s &r)
{
    for (int frames = 0; IsWindow(r.hwnd) && frames < 500; ++frames) {
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&m);
        if (IsWindow(r.hwnd))
            draw_frame(r.device, r.buffer, r.texture);
    }
    return !IsWindow(r.hwnd);
}

void release_rig(rig_s &r)
{
    r.texture->Release();
    r.buffer->Release();
    r.device->Release();
    r.d3d->Release();
}

// The child's whole run: ends the process, saying whether the window went and why.
[[noreturn]] void draw_through_the_loss()
{
    rig_s r = open_rig();
    for (int frame = 0; frame < 3; ++frame)
        draw_frame(r.device, r.buffer, r.texture);
    kill_server(r);
    draw_frame(r.device, r.buffer, r.texture);
    const bool window_gone = frames_until_the_window_goes(r);
    // More of the program's shutdown, which still holds the device.
    for (int frame = 0; frame < 3; ++frame)
        draw_frame(r.device, r.buffer, r.texture);
    if (IDirect3DTexture8 *late = make_texture(r.device, 32, 0x7F))
        late->Release();
    release_rig(r);
    const char *why = window_system_lost();
    std::fprintf(stderr, "window %s: %s\n", window_gone ? "gone" : "kept", why ? why : "(not lost)");
    std::exit(0);
}

// The server goes in the middle of a frame, and a call of that frame on the connection finds it
// gone while the window is still there: the frame goes on making and drawing its text's buffers
// (the game makes them anew every frame) and ends; the window goes at the next look at the
// window system's events. Ends the process, naming the calls that failed.
[[noreturn]] void lose_the_display_inside_a_frame()
{
    rig_s r = open_rig();
    for (int frame = 0; frame < 3; ++frame)
        draw_frame(r.device, r.buffer, r.texture);
    std::string failed;
    const auto check = [&failed](HRESULT hr, const char *call) {
        if (FAILED(hr))
            failed += std::string(" ") + call;
    };
    IDirect3DDevice8 *d = r.device;
    check(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040, 1.0f, 0), "Clear");
    check(d->BeginScene(), "BeginScene");
    check(d->SetTexture(0, r.texture), "SetTexture");
    check(d->SetVertexShader(fvf_tl), "SetVertexShader");
    check(d->SetStreamSource(0, r.buffer, sizeof(tl_vertex)), "SetStreamSource");
    check(d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), "DrawPrimitive (before the loss)");
    kill_server(r);
    // The look at the connection that the input's reading makes before the frame is drawn (or a
    // call of the frame itself on the connection) finds the server gone.
    if (!display_check() || !IsWindow(r.hwnd)) {
        std::fprintf(stderr, "the loss was not seen inside the frame\n");
        _exit(7);
    }
    IDirect3DVertexBuffer8 *text = make_quad(d);
    IDirect3DTexture8 *glyphs = make_texture(d, 16, 0x40);
    if (!text || !glyphs) {
        std::fprintf(stderr, "no buffer or texture made after the loss\n");
        _exit(8);
    }
    check(d->SetTexture(0, glyphs), "SetTexture");
    check(d->SetStreamSource(0, text, sizeof(tl_vertex)), "SetStreamSource");
    check(d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), "DrawPrimitive (after the loss)");
    check(d->SetTexture(0, nullptr), "SetTexture");
    check(d->SetStreamSource(0, nullptr, 0), "SetStreamSource");
    text->Release();
    glyphs->Release();
    check(d->EndScene(), "EndScene");
    check(d->Present(nullptr, nullptr, nullptr, nullptr), "Present");
    const bool window_gone = frames_until_the_window_goes(r);
    release_rig(r);
    const char *why = window_system_lost();
    std::fprintf(stderr, "failed:%s; window %s: %s\n", failed.empty() ? " none" : failed.c_str(),
                 window_gone ? "gone" : "kept", why ? why : "(not lost)");
    std::exit(0);
}

TEST(gl_lost_display, frames_and_releases_after_the_x_server_went_away_stay_out_of_the_gl_library)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(draw_through_the_loss(), ::testing::ExitedWithCode(0), "window gone: the X server went away\n");
}

TEST(gl_lost_display, a_frame_in_which_the_display_is_lost_draws_to_its_end_and_the_window_goes_after_it)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(lose_the_display_inside_a_frame(), ::testing::ExitedWithCode(0),
                "failed: none; window gone: the X server went away\n");
}

} // namespace
