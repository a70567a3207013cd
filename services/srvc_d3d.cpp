/*
 * Runs the program's Direct3D 8 device. The app_startup message drives startup, which reads the
 * screen attributes, fits the size to the desktop, chooses the back-buffer and texture formats,
 * then creates the device and applies the default state. After that, the service keeps the world,
 * view and projection matrices, the viewport, the fog colour and a per-frame list of lights, so
 * the state can be put back after a device reset. Most methods do nothing, or throw, until
 * m_initialized is set. Other objects reach the service through the get_d3d message, which
 * get_d3d_service wraps.
 */
#include "services/srvc_d3d.h"

#include "basics/console_log.h"
#include "basics/helpers.h"
#include "kernel/exception.h"
#include "platform/d3d/d3dx8.h"
#include "platform/window/winuser.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

// ---- colours, formats and row converters ---------------------------------------------------

static DWORD color_channel(float x)
{
    // Clamps to 0..255 and rounds to the nearest step, so 0.5 gives (DWORD)(127.5 + 0.5) = 128,
    // and NaN fails both tests and is cast as it is.
    if (x >= 1.0f)
        return 255;
    if (x <= 0.0f)
        return 0;
    return (DWORD)(x * 255.0f + 0.5f);
}

D3DCOLOR d3d_color(float r, float g, float b, float a)
{
    // Packs A, R, G, B from the top byte down, so (1, 0, 0, 1) gives 0xFFFF0000.
    return color_channel(a) << 24 | color_channel(r) << 16 | color_channel(g) << 8 | color_channel(b);
}

// matrix_c and the device's matrix are both four rows of four floats.
static D3DXMATRIX to_d3d(const matrix_c &m)
{
    D3DXMATRIX d;
    std::memcpy(d.m, m.m, sizeof d.m);
    return d;
}

static void from_d3d(matrix_c &m, const D3DXMATRIX &d)
{
    std::memcpy(m.m, d.m, sizeof m.m);
}

static void set_transform(IDirect3DDevice8 *device, D3DTRANSFORMSTATETYPE state, const matrix_c &m)
{
    const D3DXMATRIX d = to_d3d(m);
    device->SetTransform(state, &d);
}

static D3DCOLORVALUE color_value(const float c[4])
{
    return D3DCOLORVALUE{c[0], c[1], c[2], c[3]};
}

// Render states take a DWORD, so the fog distances go in as their IEEE bit pattern rather than as
// rounded integers.
static DWORD float_bits(float f)
{
    DWORD v;
    std::memcpy(&v, &f, 4);
    return v;
}

namespace {

// Source pixels are B, G, R (3 bytes) or B, G, R, A (4 bytes), as bitmap rows keep them.
void convert_r5g6b5(void *dest, const void *source, int count)
{
    const BYTE *s = (const BYTE *)source;
    WORD *d = (WORD *)dest;
    // Keeps the top 5, 6 and 5 bits of red, green and blue from a three-byte pixel, so white (255,
    // 255, 255) becomes 31 << 11 | 63 << 5 | 31 = 0xFFFF.
    for (int i = 0; i < count; ++i, s += 3)
        d[i] = (WORD)((s[2] >> 3) << 11 | (s[1] >> 2) << 5 | s[0] >> 3);
}

void convert_x1r5g5b5(void *dest, const void *source, int count)
{
    const BYTE *s = (const BYTE *)source;
    WORD *d = (WORD *)dest;
    // Five bits per channel with the top bit left zero, so white gives 0x7FFF.
    for (int i = 0; i < count; ++i, s += 3)
        d[i] = (WORD)((s[2] >> 3) << 10 | (s[1] >> 3) << 5 | s[0] >> 3);
}

void convert_x4r4g4b4(void *dest, const void *source, int count)
{
    const BYTE *s = (const BYTE *)source;
    WORD *d = (WORD *)dest;
    for (int i = 0; i < count; ++i, s += 3)
        d[i] = (WORD)((s[2] >> 4) << 8 | (s[1] >> 4) << 4 | s[0] >> 4);
}

void convert_a4r4g4b4(void *dest, const void *source, int count)
{
    const BYTE *s = (const BYTE *)source;
    WORD *d = (WORD *)dest;
    // Reads four-byte pixels and takes alpha from the fourth byte, keeping the high nibble of each
    // channel.
    for (int i = 0; i < count; ++i, s += 4)
        d[i] = (WORD)((s[3] >> 4) << 12 | (s[2] >> 4) << 8 | (s[1] >> 4) << 4 | s[0] >> 4);
}

void convert_a1r5g5b5(void *dest, const void *source, int count)
{
    const BYTE *s = (const BYTE *)source;
    WORD *d = (WORD *)dest;
    // The alpha bit is set only when the source alpha is 128 or more.
    for (int i = 0; i < count; ++i, s += 4)
        d[i] = (WORD)((s[3] >> 7) << 15 | (s[2] >> 3) << 10 | (s[1] >> 3) << 5 | s[0] >> 3);
}

void convert_r8g8b8(void *dest, const void *source, int count)
{
    // The bytes are copied unchanged, because the source rows are already B, G, R in memory.
    std::memcpy(dest, source, (size_t)count * 3);
}

void convert_a8r8g8b8(void *dest, const void *source, int count)
{
    std::memcpy(dest, source, (size_t)count * 4);
}

void convert_x8r8g8b8(void *dest, const void *source, int count)
{
    const BYTE *s = (const BYTE *)source;
    BYTE *d = (BYTE *)dest;
    // Widens each three-byte pixel to four bytes with the top byte zero, written in host byte
    // order.
    for (int i = 0; i < count; ++i, s += 3, d += 4) {
        const DWORD v = (DWORD)s[2] << 16 | (DWORD)s[1] << 8 | s[0];
        std::memcpy(d, &v, 4);
    }
}

// A display mode format together with its bit depth, which decides whether it serves the 16-bit or
// the 32-bit screen mode.
struct display_format_s
{
    D3DFORMAT format;
    int bits;
};

// Searched in this order.
const display_format_s display_formats[] = {
    {D3DFMT_X1R5G5B5, 16},
    {D3DFMT_R5G6B5, 16},
    {D3DFMT_X8R8G8B8, 32},
    {D3DFMT_A8R8G8B8, 32},
};

// A texture format with its depth, whether it carries alpha, and the routine that turns bitmap
// rows into it.
struct texture_format_s
{
    D3DFORMAT format;
    int bits;
    int alpha;
    pixel_converter_t convert;
};

// Searched in this order: the order decides which format a device gets.
const texture_format_s texture_formats[] = {
    {D3DFMT_R5G6B5, 16, 0, convert_r5g6b5},     {D3DFMT_X1R5G5B5, 16, 0, convert_x1r5g5b5},
    {D3DFMT_X4R4G4B4, 16, 0, convert_x4r4g4b4}, {D3DFMT_A4R4G4B4, 16, 1, convert_a4r4g4b4},
    {D3DFMT_A1R5G5B5, 16, 1, convert_a1r5g5b5}, {D3DFMT_R8G8B8, 24, 0, convert_r8g8b8},
    {D3DFMT_A8R8G8B8, 32, 1, convert_a8r8g8b8}, {D3DFMT_X8R8G8B8, 32, 0, convert_x8r8g8b8},
};

// Returned by select_name when no name matches.
const int NO_VALUE = -1;
// What a screen size that does not fit the screen gives way to: the size the program is made for.
const int FALLBACK_SCREEN_WIDTH = 1024, FALLBACK_SCREEN_HEIGHT = 768;
// The smallest size kept: the screens are laid out in 1024 x 768, and at 800 x 600 (the smallest
// size the Launcher offers) the main menu still shows whole; at 640 x 480 its last items, the
// way out among them, lie off the screen.
int g_smallest_width = 800, g_smallest_height = 600;

} // namespace

// ---- construction and start-up -------------------------------------------------------------

d3d_service_c::d3d_service_c(abstract_c *parent, const attribute_list_c *attributes)
    : abstract_c(parent, attributes), m_initialized(0), m_screen_mode(0), m_full_screen(0), m_textures32(0),
      m_screen_width(0), m_screen_height(0), m_hWnd(nullptr), m_pD3D(nullptr), m_pDevice(nullptr), m_present{},
      m_viewport{}, m_format16(0), m_format32(0), m_desktop_format(0), m_back_buffer_format(0),
      m_texture_format(0), m_texture_format_alpha(0), m_caps{}, m_vertex_format(VERTEX_FORMAT_NONE),
      m_near_clip(0.0f), m_far_clip(0.0f), m_world(1.0f), m_view(1.0f), m_projection(1.0f), m_camera(),
      m_fog_color{}, m_light_count(0), m_lights{}, m_ambient{}
{
}

// Releases the COM objects, so destroying the service frees the device.
d3d_service_c::~d3d_service_c() noexcept(false)
{
    release();
}

// The device is released before the Direct3D object that made it. Clearing m_initialized turns the
// guarded methods into no-ops and lets startup run again.
void d3d_service_c::release()
{
    if (m_pDevice) {
        m_pDevice->Release();
        m_pDevice = nullptr;
    }
    if (m_pD3D) {
        m_pD3D->Release();
        m_pD3D = nullptr;
    }
    m_hWnd = nullptr;
    m_initialized = 0;
}

// Returns every field to the value the constructor gives it, so a later start-up begins from the
// same state.
void d3d_service_c::on_shutdown()
{
    release();
    m_screen_mode = m_full_screen = m_textures32 = m_screen_width = m_screen_height = 0;
    m_present = D3DPRESENT_PARAMETERS{};
    m_viewport = D3DVIEWPORT8{};
    m_format16 = m_format32 = m_desktop_format = m_back_buffer_format = 0;
    m_texture_format = m_texture_format_alpha = 0;
    m_caps = D3DCAPS8{};
    m_vertex_format = VERTEX_FORMAT_NONE;
    m_near_clip = m_far_clip = 0.0f;
    m_world = m_view = m_projection = matrix_c(1.0f);
    m_camera = placement();
    std::memset(m_fog_color, 0, sizeof m_fog_color);
    m_light_count = 0;
    for (light_s &l : m_lights)
        l = light_s{};
    std::memset(m_ambient, 0, sizeof m_ambient);
    abstract_c::on_shutdown();
}

// app_startup runs the whole device start-up. Any exception from it propagates to whoever sent the
// message.
int d3d_service_c::handle_message(const msg_c *message, abstract_c *sender)
{
    if (*message == MSG_VAR(app_startup)) {
        startup();
        return 0;
    }
    // The first argument points at a d3d_service_c pointer, which receives this service. Returning
    // 1 marks the message as answered, and get_d3d_service checks for that.
    if (*message == MSG_VAR(get_d3d)) {
        *(d3d_service_c **)msg_arg(0)->get_ptr() = this;
        return 1;
    }
    return abstract_c::handle_message(message, sender);
}

// Exact, case-sensitive match; returns the index into names, or NO_VALUE.
static int select_name(const char *text, const char *const names[], int count)
{
    for (int i = 0; i < count; ++i)
        if (std::strcmp(text, names[i]) == 0)
            return i;
    return NO_VALUE;
}

// Throws on a second call without a release. Everything inside the try releases whatever was
// created before rethrowing, so a failed start leaves no device or Direct3D object behind.
void d3d_service_c::startup()
{
    print_message("Initializing Direct3D...\n");
    if (m_initialized)
        ENGINE_THROW(d3d_exception_c, "Already initialized");
    try {
        static const char *const modes[] = {"16bit", "32bit", "windowed"};
        const int mode = select_name(attribute("screen_mode")->get_const_pchar(), modes, 3);
        if (mode == NO_VALUE)
            ENGINE_THROW(d3d_exception_c,
                         "Invalid 'screen_mode' attribute, valid values are \"16bit\", \"32bit\", \"windowed\"");
        // 1 = 16bit, 2 = 32bit, 3 = windowed. choose_formats and the log lines below test these
        // numbers.
        m_screen_mode = mode + 1;
        m_full_screen = m_screen_mode != 3;
        m_textures32 = attribute("textures32")->get_int();
        m_screen_width = attribute("screen_width")->get_int();
        m_screen_height = attribute("screen_height")->get_int();
        if (m_full_screen)
            print_message("%ix%ix%ibit, ", m_screen_width, m_screen_height, m_screen_mode == 1 ? 16 : 32);
        else
            print_message("%ix%i window, ", m_screen_width, m_screen_height);
        print_message("%i bit textures\n", m_textures32 ? 32 : 16);

        // The window handle is needed both for resizing the window and as the device's focus
        // window.
        ENGINE_ASSERT(root()->message(msg_c("mainwnd_get_handles"), 0, this, MSG_ARG((void *)&m_hWnd),
                                      MSG_ARG((void *)NULL), MSG_ARGS_END));

        // The adapter tells the screen's size, which the size asked for must fit into.
        m_pD3D = Direct3DCreate8(D3D_SDK_VERSION);
        if (!m_pD3D)
            ENGINE_THROW(d3d_exception_c, "Could not Initialize Direct3D (incorrect version of DirectX)");
        // Needs m_pD3D to ask for the desktop mode. It runs before the window is sized and the
        // present parameters are filled, because both use the fitted size.
        fit_screen_size();

        RECT window_rect;
        // Grows the outer window so that its client area, not its frame, has the fitted size. For
        // example, 800 x 600 grows by the border and caption sizes of the window's style. The
        // top-left corner stays where it was.
        if (!m_full_screen && GetWindowRect(m_hWnd, &window_rect)) {
            RECT r{0, 0, m_screen_width, m_screen_height};
            AdjustWindowRectEx(&r, (DWORD)GetWindowLong(m_hWnd, GWL_STYLE), FALSE,
                               (DWORD)GetWindowLong(m_hWnd, GWL_EXSTYLE));
            SetWindowPos(m_hWnd, nullptr, window_rect.left, window_rect.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER);
        }

        // Sets m_back_buffer_format, which the present parameters below need, and throws when the
        // chosen mode has no usable formats.
        choose_formats();

        m_present = D3DPRESENT_PARAMETERS{};
        // In a window, zero lets the device take the size of the window's client area.
        m_present.BackBufferWidth = m_full_screen ? (UINT)m_screen_width : 0;
        m_present.BackBufferHeight = m_full_screen ? (UINT)m_screen_height : 0;
        m_present.BackBufferFormat = m_back_buffer_format;
        m_present.BackBufferCount = 0;
        m_present.MultiSampleType = D3DMULTISAMPLE_NONE;
        m_present.SwapEffect = D3DSWAPEFFECT_DISCARD;
        m_present.hDeviceWindow = nullptr;
        m_present.Windowed = !m_full_screen;
        m_present.EnableAutoDepthStencil = TRUE;
        m_present.AutoDepthStencilFormat = D3DFMT_D16;
        m_present.Flags = 0;
        m_present.FullScreen_RefreshRateInHz = 0;
        // Full screen presents without waiting for the vertical retrace; a window uses the default
        // interval.
        m_present.FullScreen_PresentationInterval =
            m_full_screen ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_DEFAULT;

        static const char *const processing[] = {"software", "hardware", "mixed"};
        const int vp = select_name(attribute("vertex_processing")->get_const_pchar(), processing, 3);
        if (vp == NO_VALUE)
            ENGINE_THROW(d3d_exception_c, "Invalid 'vertex_processing' attribute, valid values are \"software\", "
                                          "\"hardware\", \"mixed\"");
        // Indexed by vp, so the order must match the processing names above. Every choice adds the
        // multithreaded flag.
        static const DWORD behaviour[] = {D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED,
                                          D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED,
                                          D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_MULTITHREADED};

        HRESULT hr = m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_hWnd, behaviour[vp], &m_present,
                                          &m_pDevice);
        if (FAILED(hr))
            ENGINE_THROW(d3d_exception_c, std::string("CreateDevice failed: ") + dx_error_name(hr));
        if (FAILED(m_pDevice->GetDeviceCaps(&m_caps)))
            ENGINE_THROW(d3d_exception_c, "GetDeviceCaps failed");
        // Textures are expected to carry mip levels, so a device without mipmapping is refused
        // here rather than failing later.
        if (!(m_caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP))
            ENGINE_THROW(d3d_exception_c, "Direct3D device does not support mipmapping");

        // Set before set_default_state, because set_world_transform and set_camera return at once
        // while it is 0.
        m_initialized = 1;
        set_default_state();
        print_message("Direct3D succesfully initialized.\n");
    } catch (...) {
        // Undoes a partly finished start-up; m_initialized is cleared as well.
        release();
        throw;
    }
}

// A size of nothing, a negative one, one far too small to show the screens (below 800 x 600) or
// one larger than the screen would give a window nobody can see or reach, one the window system
// refuses (ending the program), or a picture whose menus lie off the screen: such a size gives
// way to 1024 x 768, or to the screen's own size on a screen smaller than that, and the log says
// so. A size that is already what it would give way to (the screen's own, on a screen smaller
// than 800 x 600) stays, unremarked.
void d3d_service_c::fit_screen_size()
{
    D3DDISPLAYMODE desktop{};
    if (FAILED(m_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop)) || desktop.Width == 0 ||
        desktop.Height == 0)
        return; // the format choice that follows fails with its own message
    // The desktop size is a UINT; it is clamped so the comparisons below stay in int.
    const int screen_w = desktop.Width > INT_MAX ? INT_MAX : (int)desktop.Width;
    const int screen_h = desktop.Height > INT_MAX ? INT_MAX : (int)desktop.Height;
    // Kept only when both sides lie between the smallest size and the screen. For example, 1920 x
    // 1080 asked on a 1600 x 900 screen fails and becomes min(1024, 1600) x min(768, 900) = 1024 x
    // 768. A request of 640 x 480 on any larger screen also becomes 1024 x 768.
    if (m_screen_width >= g_smallest_width && m_screen_height >= g_smallest_height &&
        m_screen_width <= screen_w && m_screen_height <= screen_h)
        return;
    const int width = std::min(FALLBACK_SCREEN_WIDTH, screen_w), height = std::min(FALLBACK_SCREEN_HEIGHT, screen_h);
    // On a 640 x 480 screen a 640 x 480 request fails the test above, yet its fallback is 640 x
    // 480 itself, so it stays without a log line.
    if (width == m_screen_width && height == m_screen_height)
        return;
    print_message("Screen size %ix%i does not fit the screen of %ix%i, %ix%i is used instead\n", m_screen_width,
                  m_screen_height, screen_w, screen_h, width, height);
    m_screen_width = width;
    m_screen_height = height;
}

// Writes file-scope bounds, so the change applies to every later fit_screen_size of any service
// instance.
void d3d_service_c::set_smallest_screen_size(int width, int height)
{
    g_smallest_width = width;
    g_smallest_height = height;
}

// Walks texture_formats in table order and returns the first entry with the asked depth class
// (more than 16 bits when want32) and alpha flag that the adapter accepts as a texture on the
// display format. Returns 0 when none fits. For example, want32 = 0 and want_alpha = 1 tries
// A4R4G4B4 first, then A1R5G5B5.
D3DFORMAT d3d_service_c::find_texture_format(D3DFORMAT display, int want32, int want_alpha)
{
    for (const texture_format_s &t : texture_formats) {
        if (!want32 && t.bits > 16)
            continue;
        if (want32 && t.bits <= 16)
            continue;
        if (t.alpha != want_alpha)
            continue;
        if (m_pD3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, display, 0, D3DRTYPE_TEXTURE, t.format) ==
            D3D_OK)
            return t.format;
    }
    return 0;
}

void d3d_service_c::choose_formats()
{
    // Cleared first, so a throw below never leaves formats from an earlier choice behind.
    m_format16 = m_format32 = m_desktop_format = m_back_buffer_format = 0;
    m_texture_format = m_texture_format_alpha = 0;
    D3DDISPLAYMODE mode{};
    if (FAILED(m_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)))
        ENGINE_THROW(d3d_exception_c, "GetAdapterDisplayMode failed");
    m_desktop_format = mode.Format;

    D3DFORMAT window_textures[2] = {0, 0}, textures16[2] = {0, 0}, textures32[2] = {0, 0};
    const display_format_s *desktop = nullptr;
    for (const display_format_s &d : display_formats)
        if (d.format == m_desktop_format)
            desktop = &d;
    // Windowed rendering must use the desktop's format. It is usable only when that format is in
    // display_formats and both an opaque and an alpha texture format exist for it; otherwise
    // m_desktop_format becomes 0.
    if (desktop) {
        const int want32 = desktop->bits > 16;
        window_textures[0] = find_texture_format(desktop->format, want32, 0);
        window_textures[1] = find_texture_format(desktop->format, want32, 1);
    }
    if (!desktop || !window_textures[0] || !window_textures[1])
        m_desktop_format = 0;

    // Takes the first 16-bit display format, in table order, that has both texture kinds. Once one
    // is found, the pair in textures16 belongs to it and is not overwritten.
    for (const display_format_s &d : display_formats) {
        if (d.bits == 16 && !m_format16) {
            textures16[0] = find_texture_format(d.format, 0, 0);
            textures16[1] = find_texture_format(d.format, 0, 1);
            if (textures16[0] && textures16[1])
                m_format16 = d.format;
        }
    }
    for (const display_format_s &d : display_formats) {
        if (d.bits == 32 && !m_format32) {
            // On a 32-bit display the texture depth follows the textures32 attribute, so 16-bit
            // textures are used unless it is set.
            textures32[0] = find_texture_format(d.format, m_textures32 ? 1 : 0, 0);
            textures32[1] = find_texture_format(d.format, m_textures32 ? 1 : 0, 1);
            if (textures32[0] && textures32[1])
                m_format32 = d.format;
        }
    }

    // The screen mode picks the back-buffer format and the pair of texture formats, and throws
    // when that mode found no format.
    const D3DFORMAT *chosen = nullptr;
    if (m_screen_mode == 1) {
        if (!m_format16)
            ENGINE_THROW(d3d_exception_c, "Cannot render with 16 bits");
        m_back_buffer_format = m_format16;
        chosen = textures16;
    } else if (m_screen_mode == 2) {
        if (!m_format32)
            ENGINE_THROW(d3d_exception_c, "Cannot render with 32 bits");
        m_back_buffer_format = m_format32;
        chosen = textures32;
    } else {
        if (!m_desktop_format)
            ENGINE_THROW(d3d_exception_c, "Cannot render in window");
        m_back_buffer_format = m_desktop_format;
        chosen = window_textures;
    }
    m_texture_format = chosen[0];
    m_texture_format_alpha = chosen[1];
}

// The clip planes are read before set_camera, because the projection is built from them.
void d3d_service_c::set_default_state()
{
    ENGINE_ASSERT(m_pDevice);
    set_lit_vertex_format();
    m_pDevice->GetViewport(&m_viewport);
    m_near_clip = attribute("near_clip_plane")->get_float();
    m_far_clip = attribute("far_clip_plane")->get_float();
    m_fog_color[0] = m_fog_color[1] = m_fog_color[2] = 0.0f;
    m_fog_color[3] = 1.0f;
    m_light_count = 0;
    m_ambient[0] = m_ambient[1] = m_ambient[2] = 0.0f;
    m_ambient[3] = 1.0f;
    set_world_transform(placement());
    // Starts with an identity-placed camera and a 90-degree field of view.
    set_camera(placement(), 90.0f);
    apply_device_defaults();
}

// The device part of the start-up state; a reset puts the device back to Direct3D's defaults,
// so it is applied again after one, together with the transforms the service holds.
void d3d_service_c::apply_device_defaults()
{
    m_pDevice->SetRenderState(D3DRS_ZENABLE, 1);
    m_pDevice->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    set_cull_mode(1);
    // Read again before set_depth_range writes it back, so the depth range change keeps the
    // device's current rectangle, including after a reset.
    m_pDevice->GetViewport(&m_viewport);
    set_depth_range(0.0f, 1.0f);
    set_transform(m_pDevice, D3DTS_WORLD, m_world);
    set_transform(m_pDevice, D3DTS_VIEW, m_view);
    set_transform(m_pDevice, D3DTS_PROJECTION, m_projection);
    set_texture_modulate();
    set_fog_enable(0);
    set_fog_range(1.0f, 100.0f);
    m_pDevice->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    m_pDevice->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    m_pDevice->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
}

// ---- transforms ----------------------------------------------------------------------------

void d3d_service_c::client_size(int *width, int *height)
{
    RECT r;
    // A zero or inverted height, as for a minimized window, falls back to the viewport so the
    // aspect ratio never divides by zero.
    if (m_hWnd && GetClientRect(m_hWnd, &r) && r.bottom > r.top) {
        *width = r.right - r.left;
        *height = r.bottom - r.top;
    } else {
        // No window to ask (tests, or a window that is gone): the device's own size.
        *width = (int)m_viewport.Width;
        *height = (int)m_viewport.Height;
    }
}

// The matrix is kept in m_world so apply_device_defaults can set it again after a reset.
void d3d_service_c::set_world_transform(const placement &p)
{
    if (!m_initialized)
        return;
    make_matrix(m_world, p);
    set_transform(m_pDevice, D3DTS_WORLD, m_world);
}

void d3d_service_c::set_world_matrix(const matrix_c &m)
{
    if (!m_initialized)
        return;
    m_world = m;
    set_transform(m_pDevice, D3DTS_WORLD, m_world);
}

// Builds the camera's own placement matrix and inverts it to get the view. If the inverse does not
// exist, the previous m_view is sent again.
void d3d_service_c::set_camera(const placement &c, float fov_degrees)
{
    if (!m_initialized)
        return;
    vec3 left, up, forward;
    angles_to_axes(c.angles, vec3_one, left, up, forward);
    matrix_c camera;
    make_matrix_from_axes(camera, c, left, up, forward);
    const D3DXMATRIX cam = to_d3d(camera);
    D3DXMATRIX view;
    if (D3DXMatrixInverse(&view, nullptr, &cam))
        from_d3d(m_view, view);
    set_transform(m_pDevice, D3DTS_VIEW, m_view);

    int width, height;
    client_size(&width, &height);
    // For example, a 1024 x 768 client area gives 1.333; a height of 0 gives 1.
    const float aspect = height > 0 ? (float)width / (float)height : 1.0f;
    D3DXMATRIX projection;
    // The degrees are turned into radians (0.017453292 per degree) and then halved, so 90 degrees
    // reaches the call as about 0.785 radians.
    D3DXMatrixPerspectiveFovLH(&projection, fov_degrees * 0.017453292f * 0.5f, aspect, m_near_clip, m_far_clip);
    from_d3d(m_projection, projection);
    set_transform(m_pDevice, D3DTS_PROJECTION, m_projection);
    m_camera = c;
}

// ---- lights and fog ------------------------------------------------------------------------

void d3d_service_c::set_ambient_color(float r, float g, float b)
{
    // Only stored here; it reaches the device in apply_lights, and end_scene sets it back to
    // black.
    m_ambient[0] = r;
    m_ambient[1] = g;
    m_ambient[2] = b;
    m_ambient[3] = 1.0f;
}

// Lights build up in m_lights until end_scene clears the count; more than MAX_LIGHTS in one frame
// throws. Kind 1 marks a point light.
void d3d_service_c::add_point_light(float radius, const vec3 &position, float r, float g, float b)
{
    if (m_light_count >= MAX_LIGHTS)
        ENGINE_THROW(d3d_exception_c, "Too many lights");
    m_lights[m_light_count++] = light_s{1, radius, position, vec3_zero, {r, g, b, 1.0f}};
}

void d3d_service_c::add_directional_light(const vec3 &direction, float r, float g, float b)
{
    if (m_light_count >= MAX_LIGHTS)
        ENGINE_THROW(d3d_exception_c, "Too many lights");
    // The direction is normalized before it is stored, with kind 0 marking a directional light.
    D3DXVECTOR3 in(direction.x, direction.y, direction.z), unit;
    D3DXVec3Normalize(&unit, &in);
    m_lights[m_light_count++] = light_s{0, 0.0f, vec3_zero, vec3(unit), {r, g, b, 1.0f}};
}

// Sends the ambient colour and every collected light, then switches off the slots above the count
// so lights from an earlier frame do not stay on.
void d3d_service_c::apply_lights()
{
    if (!m_initialized)
        return;
    m_pDevice->SetRenderState(D3DRS_AMBIENT, d3d_color(m_ambient[0], m_ambient[1], m_ambient[2], m_ambient[3]));
    for (int i = 0; i < m_light_count; ++i) {
        const light_s &l = m_lights[i];
        D3DLIGHT8 d{};
        d.Diffuse = color_value(l.color);
        d.Specular = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
        d.Ambient = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 0.0f};
        if (l.kind == 1) {
            d.Type = D3DLIGHT_POINT;
            d.Position = l.position;
            // The light reaches three radii. Because the distance term is divided by radius
            // squared, at a distance equal to the radius the quadratic part of the denominator is
            // exactly POINT_ATTENUATION2.
            d.Range = 3.0f * l.radius;
            d.Falloff = 0.0f;
            d.Attenuation0 = POINT_ATTENUATION0;
            d.Attenuation1 = 0.0f;
            d.Attenuation2 = POINT_ATTENUATION2 / (l.radius * l.radius);
        } else {
            d.Type = D3DLIGHT_DIRECTIONAL;
            d.Direction = l.direction;
        }
        m_pDevice->SetLight((DWORD)i, &d);
        m_pDevice->LightEnable((DWORD)i, TRUE);
    }
    for (int i = m_light_count; i < MAX_LIGHTS; ++i)
        m_pDevice->LightEnable((DWORD)i, FALSE);
}

// Guarded by the device pointer only, so it also works while set_default_state runs.
void d3d_service_c::set_fog_enable(int on)
{
    if (m_pDevice)
        m_pDevice->SetRenderState(D3DRS_FOGENABLE, on ? TRUE : FALSE);
}

void d3d_service_c::set_fog_range(float start, float end)
{
    if (!m_pDevice)
        return;
    // Linear fog is set for both the per-vertex and the per-pixel paths.
    m_pDevice->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    m_pDevice->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    m_pDevice->SetRenderState(D3DRS_FOGSTART, float_bits(start));
    m_pDevice->SetRenderState(D3DRS_FOGEND, float_bits(end));
}

void d3d_service_c::set_fog_color(float r, float g, float b)
{
    // The colour is kept even without a device, because clear uses it as the background.
    m_fog_color[0] = r;
    m_fog_color[1] = g;
    m_fog_color[2] = b;
    m_fog_color[3] = 1.0f;
    if (m_pDevice)
        m_pDevice->SetRenderState(D3DRS_FOGCOLOR, d3d_color(r, g, b, 1.0f));
}

// ---- frame and lost device -----------------------------------------------------------------

void d3d_service_c::clear(int clear_target, float z)
{
    // Clears the target to the fog colour. A z of exactly 0 skips the depth buffer; any other
    // value clears it to z.
    if (!m_initialized)
        return;
    DWORD flags = 0;
    if (clear_target)
        flags |= D3DCLEAR_TARGET;
    if (z != 0.0f)
        flags |= D3DCLEAR_ZBUFFER;
    m_pDevice->Clear(0, nullptr, flags, d3d_color(m_fog_color[0], m_fog_color[1], m_fog_color[2], m_fog_color[3]), z,
                     0);
}

void d3d_service_c::begin_scene()
{
    if (!m_initialized)
        return;
    // A white material with zero alpha. Ambient light takes its colour from the vertices' first
    // colour, so lit geometry keeps its vertex colours.
    D3DMATERIAL8 material{};
    material.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
    material.Ambient = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
    m_pDevice->SetMaterial(&material);
    m_pDevice->SetRenderState(D3DRS_LOCALVIEWER, 0);
    m_pDevice->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
    m_pDevice->BeginScene();
}

void d3d_service_c::end_scene()
{
    if (!m_initialized)
        return;
    // The light list and ambient colour are emptied after each frame, so each frame adds its
    // lights again before apply_lights.
    m_pDevice->EndScene();
    m_light_count = 0;
    m_ambient[0] = m_ambient[1] = m_ambient[2] = 0.0f;
    m_ambient[3] = 1.0f;
}

void d3d_service_c::present()
{
    if (m_initialized)
        m_pDevice->Present(nullptr, nullptr, m_hWnd, nullptr);
}

int d3d_service_c::is_device_lost()
{
    // An uninitialized service counts as lost.
    if (!m_initialized)
        return 1;
    const HRESULT hr = m_pDevice->TestCooperativeLevel();
    return hr == D3DERR_DEVICELOST || hr == D3DERR_DEVICENOTRESET;
}

int d3d_service_c::can_reset_device()
{
    if (!m_initialized)
        return 0;
    // True only when the device may be reset now, not while it is still lost.
    return m_pDevice->TestCooperativeLevel() == D3DERR_DEVICENOTRESET;
}

// Resets with the present parameters from start-up. The vertex-format cache is cleared so the next
// set_*_vertex_format call really sets the shader again, and the stored transforms and defaults
// are reapplied.
void d3d_service_c::reset_device()
{
    if (!m_initialized)
        ENGINE_THROW(d3d_exception_c, "Device not ready");
    const HRESULT hr = m_pDevice->Reset(&m_present);
    if (FAILED(hr))
        ENGINE_THROW(d3d_exception_c, std::string("IDirect3DDevice8::Reset failed: ") + dx_error_name(hr));
    m_vertex_format = VERTEX_FORMAT_NONE;
    apply_device_defaults();
}

// ---- picking -------------------------------------------------------------------------------

vec3 d3d_service_c::get_view_axis(char axis)
{
    // Maps a view-space axis into world space through the inverse view. Any letter other than x, y
    // or z gives the normalized (1, 1, 1) diagonal, and a view that cannot be inverted acts as
    // identity.
    if (!m_initialized)
        return vec3_zero;
    D3DXVECTOR3 v = axis == 'x'   ? D3DXVECTOR3(1, 0, 0)
                    : axis == 'y' ? D3DXVECTOR3(0, 1, 0)
                    : axis == 'z' ? D3DXVECTOR3(0, 0, 1)
                                  : D3DXVECTOR3(1, 1, 1);
    const D3DXMATRIX view = to_d3d(m_view);
    D3DXMATRIX inverse;
    if (!D3DXMatrixInverse(&inverse, nullptr, &view))
        D3DXMatrixIdentity(&inverse);
    D3DXVECTOR3 world, unit;
    D3DXVec3TransformNormal(&world, &v, &inverse);
    D3DXVec3Normalize(&unit, &world);
    return vec3(unit);
}

vec3 d3d_service_c::screen_to_world_ray(int x, int y)
{
    if (!m_initialized)
        return vec3_zero;
    // Stays all zero when there is no window.
    RECT client{0, 0, 0, 0};
    if (m_hWnd)
        GetClientRect(m_hWnd, &client);
    const int w = (int)m_viewport.Width, h = (int)m_viewport.Height;
    if (w <= 0 || h <= 0)
        return vec3_zero;
    // Turns the pixel into -1..1 device coordinates, with y flipped upwards. For example, with w =
    // 1024, h = 768 and the viewport at 0, 0, the pixel (512, 384) gives (0, 0), a ray straight
    // along the camera's forward axis.
    const float nx = 2.0f * (float)(x - w / 2 - (int)m_viewport.X - client.left) / (float)w;
    const float ny = 2.0f * (float)(h / 2 + (int)m_viewport.Y + client.top - y) / (float)h;
    const D3DXMATRIX projection = to_d3d(m_projection), view = to_d3d(m_view);
    D3DXMATRIX inverse, transposed;
    if (!D3DXMatrixInverse(&inverse, nullptr, &projection))
        return vec3_zero;
    D3DXMatrixTranspose(&transposed, &view);
    D3DXVECTOR3 p(nx, ny, 0.0f), camera_space, world, unit;
    // A point on the near plane is unprojected into camera space, then turned by the transposed
    // view. TransformNormal ignores translation, so only a direction comes back, never an origin.
    D3DXVec3TransformCoord(&camera_space, &p, &inverse);
    D3DXVec3TransformNormal(&world, &camera_space, &transposed);
    D3DXVec3Normalize(&unit, &world);
    return vec3(unit);
}

// ---- formats and resources -----------------------------------------------------------------

int d3d_service_c::is_texture_format_supported(D3DFORMAT f)
{
    // Checks against the chosen back-buffer format; 0 before Direct3D exists.
    if (!m_pD3D)
        return 0;
    return m_pD3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_back_buffer_format, 0, D3DRTYPE_TEXTURE,
                                     f) == D3D_OK;
}

pixel_converter_t d3d_service_c::find_pixel_converter(D3DFORMAT f)
{
    // Null for any format not listed in texture_formats.
    for (const texture_format_s &t : texture_formats)
        if (t.format == f)
            return t.convert;
    return nullptr;
}

// Managed-pool textures survive a device reset. A levels value of 0 asks Direct3D for the full mip
// chain, and non-positive sizes throw before the call.
IDirect3DTexture8 *d3d_service_c::create_texture(int width, int height, D3DFORMAT format, int levels)
{
    if (!m_initialized)
        ENGINE_THROW(d3d_exception_c, "create_texture: not initialized");
    IDirect3DTexture8 *texture = nullptr;
    if (width <= 0 || height <= 0 || levels < 0 ||
        FAILED(m_pDevice->CreateTexture((UINT)width, (UINT)height, (UINT)levels, 0, format, D3DPOOL_MANAGED,
                                        &texture)))
        ENGINE_THROW(d3d_exception_c, "Could not create texture");
    return texture;
}

// Locks the whole level; unlock_texture must follow with the same level.
D3DLOCKED_RECT d3d_service_c::lock_texture(IDirect3DTexture8 *pTex, int level)
{
    if (!m_initialized)
        ENGINE_THROW(d3d_exception_c, "lock_texture: not initialized");
    ENGINE_ASSERT(pTex);
    D3DLOCKED_RECT locked{};
    if (level < 0 || FAILED(pTex->LockRect((UINT)level, &locked, nullptr, 0)))
        ENGINE_THROW(d3d_exception_c, "Could not lock texture");
    return locked;
}

void d3d_service_c::unlock_texture(IDirect3DTexture8 *pTex, int level)
{
    if (!m_initialized)
        ENGINE_THROW(d3d_exception_c, "unlock_texture: not initialized");
    ENGINE_ASSERT(pTex);
    if (level < 0 || FAILED(pTex->UnlockRect((UINT)level)))
        ENGINE_THROW(d3d_exception_c, "Could not unlock texture");
}

// Sizes come from files and callers as ints: anything that does not fit a device length fails
// like the device call would.
static bool byte_length(int size, int count, UINT *out)
{
    // Guards the int-to-UINT conversion. For example, 6 * 400,000,000 = 2.4e9 exceeds 0x7FFFFFFF
    // and fails, and so does a size or count of 0.
    if (size <= 0 || count <= 0)
        return false;
    const long long bytes = (long long)size * count;
    if (bytes > 0x7FFFFFFFLL)
        return false;
    *out = (UINT)bytes;
    return true;
}

// vertex_size * count bytes in the managed pool, so the buffer survives a reset. The caller owns
// the reference.
IDirect3DVertexBuffer8 *d3d_service_c::create_vbuffer(int vertex_size, int count, DWORD fvf)
{
    if (!m_initialized)
        ENGINE_THROW(d3d_exception_c, "create_vbuffer: not initialized");
    UINT length;
    IDirect3DVertexBuffer8 *buffer = nullptr;
    if (!byte_length(vertex_size, count, &length) ||
        FAILED(m_pDevice->CreateVertexBuffer(length, 0, fvf, D3DPOOL_MANAGED, &buffer)))
        ENGINE_THROW(d3d_exception_c, "Could not create vertex buffer");
    return buffer;
}

// Locks from byte 0 for vertex_size * count bytes with discard, so the caller must write every
// vertex it draws.
void *d3d_service_c::lock_vbuffer(int vertex_size, IDirect3DVertexBuffer8 *buffer, int, int count)
{
    if (!m_initialized)
        ENGINE_THROW(d3d_exception_c, "lock_vbuffer: not initialized");
    UINT length;
    BYTE *data = nullptr;
    if (!buffer || !byte_length(vertex_size, count, &length) ||
        FAILED(buffer->Lock(0, length, &data, D3DLOCK_DISCARD)))
        ENGINE_THROW(d3d_exception_c, "Could not lock vertex buffer");
    return data;
}

void d3d_service_c::unlock_vbuffer(IDirect3DVertexBuffer8 *buffer)
{
    if (!m_initialized)
        ENGINE_THROW(d3d_exception_c, "unlock_vbuffer: not initialized");
    if (!buffer || FAILED(buffer->Unlock()))
        ENGINE_THROW(d3d_exception_c, "Could not unlock vertex buffer");
}

// Six bytes per triangle: three 16-bit indices.
IDirect3DIndexBuffer8 *d3d_service_c::create_ibuffer(int triangles)
{
    if (!m_initialized)
        ENGINE_THROW(d3d_exception_c, "create_ibuffer: not initialized");
    UINT length;
    IDirect3DIndexBuffer8 *buffer = nullptr;
    if (!byte_length(6, triangles, &length) ||
        FAILED(m_pDevice->CreateIndexBuffer(length, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &buffer)))
        ENGINE_THROW(d3d_exception_c, "Could not create index buffer");
    return buffer;
}

// Same length rule as create_ibuffer, locked from byte 0 with discard.
WORD *d3d_service_c::lock_ibuffer(IDirect3DIndexBuffer8 *buffer, int, int triangles)
{
    if (!m_initialized)
        ENGINE_THROW(d3d_exception_c, "lock_ibuffer: not initialized");
    UINT length;
    BYTE *data = nullptr;
    if (!buffer || !byte_length(6, triangles, &length) || FAILED(buffer->Lock(0, length, &data, D3DLOCK_DISCARD)))
        ENGINE_THROW(exception_c, "Could not lock index buffer");
    return (WORD *)data;
}

void d3d_service_c::unlock_ibuffer(IDirect3DIndexBuffer8 *buffer)
{
    if (!m_initialized)
        ENGINE_THROW(d3d_exception_c, "unlock_ibuffer: not initialized");
    if (!buffer || FAILED(buffer->Unlock()))
        ENGINE_THROW(d3d_exception_c, "Could not unlock index buffer");
}

// ---- vertex formats and render-state groups ------------------------------------------------

void d3d_service_c::set_lit_vertex_format()
{
    // Remembers the current format so repeated calls skip SetVertexShader. reset_device clears the
    // memory because a reset drops the shader.
    if (!m_pDevice || m_vertex_format == VERTEX_FORMAT_LIT)
        return;
    m_pDevice->SetVertexShader(LIT_FVF);
    m_vertex_format = VERTEX_FORMAT_LIT;
}

void d3d_service_c::set_unlit_vertex_format()
{
    if (!m_pDevice || m_vertex_format == VERTEX_FORMAT_UNLIT)
        return;
    m_pDevice->SetVertexShader(UNLIT_FVF);
    m_vertex_format = VERTEX_FORMAT_UNLIT;
}

void d3d_service_c::set_cull_mode(int on)
{
    if (m_pDevice)
        m_pDevice->SetRenderState(D3DRS_CULLMODE, on ? D3DCULL_CCW : D3DCULL_NONE);
}

void d3d_service_c::set_shade_mode(int smooth)
{
    if (m_pDevice)
        m_pDevice->SetRenderState(D3DRS_SHADEMODE, smooth ? D3DSHADE_GOURAUD : D3DSHADE_FLAT);
}

void d3d_service_c::set_lighting(int on)
{
    if (m_pDevice)
        m_pDevice->SetRenderState(D3DRS_LIGHTING, (DWORD)on);
}

void d3d_service_c::set_wireframe(int on)
{
    if (m_pDevice)
        m_pDevice->SetRenderState(D3DRS_FILLMODE, on ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
}

void d3d_service_c::set_texture_modulate()
{
    if (!m_pDevice)
        return;
    m_pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_pDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
}

void d3d_service_c::set_opaque_mode()
{
    if (!m_pDevice)
        return;
    m_pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    m_pDevice->SetRenderState(D3DRS_ZWRITEENABLE, 1);
}

// Turns on blending and turns off depth writes; set_opaque_mode undoes both. Additive adds the
// source onto the target, otherwise the source alpha mixes the two.
void d3d_service_c::set_blend_mode(int additive, int alpha_source, int alpha)
{
    if (!m_pDevice)
        return;
    IDirect3DDevice8 *d = m_pDevice;
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, additive ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA);
    // The alpha byte goes into the top of the texture factor, so alpha 128 gives 0x80000000.
    const DWORD factor = (DWORD)alpha << 24;
    // Alpha comes from the constant factor (0), the vertex colour (1), the texture (2), factor
    // times texture (3) or vertex colour times texture (4). Any other value leaves the alpha stage
    // as it was.
    switch (alpha_source) {
    case 0:
        d->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
        break;
    case 1:
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        break;
    case 2:
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        break;
    case 3:
        d->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
        break;
    case 4:
        d->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE);
        break;
    default:
        break;
    }
}

void d3d_service_c::set_depth_range(float min_z, float max_z)
{
    // Kept in m_viewport even without a device, so the next SetViewport carries it.
    m_viewport.MinZ = min_z;
    m_viewport.MaxZ = max_z;
    if (m_pDevice)
        m_pDevice->SetViewport(&m_viewport);
}

// Fills a new managed vertex buffer with count unlit vertices. If locking, copying or unlocking
// throws, the buffer is released before the exception goes on. Otherwise the caller owns the
// returned reference.
IDirect3DVertexBuffer8 *make_unlit_vbuffer(d3d_service_c *d3d, const unlit_vertex_s *vertices, int count)
{
    const int size = (int)sizeof(unlit_vertex_s);
    IDirect3DVertexBuffer8 *buffer = d3d->create_vbuffer(size, count, d3d_service_c::UNLIT_FVF);
    try {
        void *data = d3d->lock_vbuffer(size, buffer, 0, count);
        std::memcpy(data, vertices, (size_t)count * sizeof(unlit_vertex_s));
        d3d->unlock_vbuffer(buffer);
    } catch (...) {
        buffer->Release();
        throw;
    }
    return buffer;
}

// ---- finding the service -------------------------------------------------------------------

d3d_service_c *get_d3d_service(abstract_c *for_who)
{
    // Filled through the get_d3d message's pointer argument. A missing reply throws with the
    // assertion text, and a null pointer fails ENGINE_ASSERT.
    d3d_service_c *ptr = nullptr;
    abstract_c *root = abstract_c::root();
    // Spelled out rather than asserted in place: for_who may be null (the renderer asks
    // without a sender), and the root is the same for every object.
    if (!root->message(MSG_VAR(get_d3d), 0, for_who, MSG_ARG((void *)&ptr), MSG_ARGS_END))
        throw exception_c(__TIMESTAMP__, __FILE__, __LINE__,
                          "Debug assertion failed! Expression: \"for_who->root()->message(MSG_VAR(get_d3d), 0, "
                          "for_who, MSG_ARG((void *)&ptr), MSG_ARGS_END)\"");
    ENGINE_ASSERT(ptr);
    return ptr;
}
