/*
 * Checks the Direct3D service against a recording device: what start-up logs, refuses and leaves
 * behind, which back-buffer and texture formats it picks, the render, fog, light and viewport
 * state it sets, how it creates and locks buffers and textures, and how colours, pixel rows, view
 * axes and picking rays come out. The d3d_fixture helpers build a service from d3d_settings_s with
 * make_service, start it and return what start-up threw with startup_error or start, and expose
 * the recording device as rec, with rs and ts reading render and stage-0 states back. Most
 * table-driven tests reset recording_d3d_config before a case and shut the service tree down after
 * it, so no case sees state left by another.
 */
#include "d3d_fixture.h"

#include "platform/window/window_fake.h"
#include "services/srvc_mainwnd.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>

using lines = std::vector<std::string>;

TEST_F(d3d_fixture, startup_logs_its_settings_and_chooses_formats)
{
    struct
    {
        const char *mode;
        int textures32;
        lines log;
        // Texture formats follow the display depth, except that 32bit with textures32 0 drops them
        // to R5G6B5 and A4R4G4B4; the log line reports textures32 as set, so windowed with 0 says
        // 16 bit though its textures come out X8R8G8B8.
        D3DFORMAT back_buffer, texture, texture_alpha;
    } cases[] = {
        {"windowed", 0, {"Initializing Direct3D...", "800x600 window, 16 bit textures", "Direct3D succesfully initialized."},
         D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8},
        {"16bit", 1, {"Initializing Direct3D...", "800x600x16bit, 32 bit textures", "Direct3D succesfully initialized."},
         D3DFMT_R5G6B5, D3DFMT_R5G6B5, D3DFMT_A4R4G4B4},
        {"32bit", 1, {"Initializing Direct3D...", "800x600x32bit, 32 bit textures", "Direct3D succesfully initialized."},
         D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8},
        {"32bit", 0, {"Initializing Direct3D...", "800x600x32bit, 16 bit textures", "Direct3D succesfully initialized."},
         D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A4R4G4B4},
    };
    for (const auto &c : cases) {
        // Each failure is tagged with the case's mode and textures32, e.g. "32bit 0".
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.textures32));
        d3d_settings_s s;
        s.screen_mode = c.mode;
        s.textures32 = c.textures32;
        // log_mark and log_since limit the compared log to the lines written by this case's
        // start-up.
        const std::string mark = log_mark();
        make_service(s);
        ASSERT_EQ(startup_error(), "");
        EXPECT_EQ(log_since(mark), c.log);
        EXPECT_EQ(d3d->back_buffer_format(), c.back_buffer);
        // Index 0 gives the plain texture format and index 1 the one with alpha, as the table's
        // two texture columns show.
        EXPECT_EQ(d3d->get_texture_format(0), c.texture);
        EXPECT_EQ(d3d->get_texture_format(1), c.texture_alpha);
        const D3DPRESENT_PARAMETERS &p = d3d->device()->presentation();
        EXPECT_EQ(p.Windowed, c.mode[0] == 'w');
        // A windowed back buffer has width 0 so it takes the window's size; full screen uses the
        // 800 of the settings.
        EXPECT_EQ(p.BackBufferWidth, c.mode[0] == 'w' ? 0u : 800u);
        EXPECT_EQ(p.FullScreen_PresentationInterval, c.mode[0] == 'w' ? 0u : 0x80000000u);
        EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D16);
        EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_DISCARD);
        // The tree is shut down and d3d nulled so that the next case's make_service builds a fresh
        // service.
        d3d->shutdown_tree();
        d3d = nullptr;
    }
}

TEST_F(d3d_fixture, startup_errors_release_what_was_made)
{
    struct
    {
        const char *what;
        std::string error;
        // Each setup changes either the settings or the recording device's config; the captureless
        // lambdas convert to this plain function pointer.
        void (*setup)(d3d_settings_s &, recording_d3d_config_s &);
    } cases[] = {
        {"screen mode",
         "Invalid 'screen_mode' attribute, valid values are \"16bit\", \"32bit\", \"windowed\"",
         [](d3d_settings_s &s, recording_d3d_config_s &) { s.screen_mode = "full"; }},
        {"vertex processing",
         "Invalid 'vertex_processing' attribute, valid values are \"software\", \"hardware\", \"mixed\"",
         [](d3d_settings_s &s, recording_d3d_config_s &) { s.vertex_processing = "Hardware"; }},
        {"mipmapping", "Direct3D device does not support mipmapping",
         [](d3d_settings_s &, recording_d3d_config_s &c) { c.caps.TextureCaps &= ~D3DPTEXTURECAPS_MIPMAP; }},
        {"device", "CreateDevice failed: D3DERR_OUTOFVIDEOMEMORY",
         [](d3d_settings_s &, recording_d3d_config_s &c) { c.create_device_result = D3DERR_OUTOFVIDEOMEMORY; }},
        {"display mode", "GetAdapterDisplayMode failed",
         [](d3d_settings_s &, recording_d3d_config_s &c) { c.display_mode_result = D3DERR_INVALIDCALL; }},
        {"attribute", "Could not find required attribute 'far_clip_plane'",
         [](d3d_settings_s &s, recording_d3d_config_s &) { s.leave_out = "far_clip_plane"; }},
    };
    // The failures come from different steps, from attribute checks to CreateDevice; whichever it
    // is, the service must end with no device, no window and is_device_lost 1. Values are matched
    // exactly: "Hardware" fails where "hardware" passes.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        recording_d3d_reset_config();
        d3d_settings_s s;
        c.setup(s, recording_d3d_config());
        d3d = nullptr;
        make_service(s);
        EXPECT_EQ(startup_error(), c.error);
        EXPECT_FALSE(d3d->initialized());
        EXPECT_EQ(d3d->device(), nullptr);
        EXPECT_EQ(d3d->window(), nullptr);
        EXPECT_EQ(d3d->is_device_lost(), 1);
        d3d->shutdown_tree();
    }
}

TEST_F(d3d_fixture, second_startup_is_refused_and_keeps_the_device)
{
    start();
    IDirect3DDevice8 *device = d3d->device();
    const std::string mark = log_mark();
    // A second start-up still logs its first line, then refuses and leaves the device it already
    // had.
    EXPECT_EQ(startup_error(), "Already initialized");
    EXPECT_EQ(log_since(mark), lines{"Initializing Direct3D..."});
    EXPECT_EQ(d3d->device(), device);
    EXPECT_TRUE(d3d->initialized());
}

TEST_F(d3d_fixture, window_handle_comes_from_the_main_window)
{
    // With answer 0 the fake window does not answer mainwnd_get_handles, and start-up fails on the
    // assertion of that message call.
    window->answer = 0;
    EXPECT_EQ(startup_error(), "Debug assertion failed! Expression: \"root()->message(msg_c(\"mainwnd_get_handles\"), 0, "
                               "this, MSG_ARG((void *)&m_hWnd), MSG_ARG((void *)NULL), MSG_ARGS_END)\"");
}

TEST_F(d3d_fixture, format_selection_by_desktop_and_texture_support)
{
    struct
    {
        const char *what;
        const char *mode;
        D3DFORMAT desktop;
        std::vector<D3DFORMAT> display, textures;
        std::string error;
        D3DFORMAT back_buffer, texture, texture_alpha;
    } cases[] = {
        {"24-bit desktop", "windowed", D3DFMT_R8G8B8, {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8}, {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8},
         "Cannot render in window", 0, 0, 0},
        {"8-bit desktop", "windowed", D3DFMT_P8, {D3DFMT_R5G6B5}, {D3DFMT_R5G6B5, D3DFMT_A4R4G4B4},
         "Cannot render in window", 0, 0, 0},
        {"24-bit desktop, full screen", "32bit", D3DFMT_R8G8B8, {D3DFMT_X8R8G8B8},
         {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}, "", D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8},
        {"16-bit desktop window", "windowed", D3DFMT_R5G6B5, {D3DFMT_R5G6B5},
         {D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}, "", D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
         D3DFMT_A1R5G5B5},
        {"16-bit fallbacks", "16bit", D3DFMT_X8R8G8B8, {D3DFMT_X1R5G5B5, D3DFMT_R5G6B5},
         {D3DFMT_X4R4G4B4, D3DFMT_A1R5G5B5}, "", D3DFMT_X1R5G5B5, D3DFMT_X4R4G4B4, D3DFMT_A1R5G5B5},
        {"no 16-bit alpha", "16bit", D3DFMT_X8R8G8B8, {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8},
         {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}, "Cannot render with 16 bits", 0, 0, 0},
        {"no 32-bit display", "32bit", D3DFMT_R5G6B5, {D3DFMT_R5G6B5}, {D3DFMT_R5G6B5, D3DFMT_A4R4G4B4},
         "Cannot render with 32 bits", 0, 0, 0},
        {"A8R8G8B8 display", "32bit", D3DFMT_X8R8G8B8, {D3DFMT_A8R8G8B8},
         {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}, "", D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8},
    };
    // Windowed needs a desktop format it can render to: 24-bit R8G8B8 and 8-bit P8 desktops fail,
    // while 32bit full screen on the same 24-bit desktop picks X8R8G8B8 from the display list.
    // With a 16-bit display, 16-bit textures win over 32-bit ones listed with them; 16bit fails
    // when no 16-bit alpha texture exists even though A8R8G8B8 does, and 32bit takes an A8R8G8B8
    // back buffer when X8R8G8B8 is not offered.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        recording_d3d_reset_config();
        recording_d3d_config().desktop.Format = c.desktop;
        recording_d3d_config().display_formats = c.display;
        // These lists replace what the recording device reports as supported; in the 16-bit
        // fallback case X1R5G5B5 becomes the back buffer with R5G6B5 also listed, and X4R4G4B4 and
        // A1R5G5B5 the textures.
        recording_d3d_config().texture_formats = c.textures;
        d3d_settings_s s;
        s.screen_mode = c.mode;
        d3d = nullptr;
        make_service(s);
        EXPECT_EQ(startup_error(), c.error);
        // After a failed start-up every format reads 0.
        EXPECT_EQ(d3d->back_buffer_format(), c.back_buffer);
        EXPECT_EQ(d3d->get_texture_format(0), c.texture);
        EXPECT_EQ(d3d->get_texture_format(1), c.texture_alpha);
        d3d->shutdown_tree();
    }
}

TEST_F(d3d_fixture, default_state_after_startup)
{
    start();
    // Start-up leaves the lit vertex format selected, whose shader value 0x152 is also what
    // vertex_format_is_set_only_on_change sees when switching back to lit.
    EXPECT_EQ(d3d->vertex_format(), d3d_service_c::VERTEX_FORMAT_LIT);
    const d3d_device_state_s &st = d3d->device()->state();
    EXPECT_EQ(st.vertex_shader, 0x152u);
    EXPECT_EQ(rs(D3DRS_ZENABLE), 1u);
    EXPECT_EQ(rs(D3DRS_ZWRITEENABLE), 1u);
    EXPECT_EQ(rs(D3DRS_CULLMODE), D3DCULL_CCW);
    EXPECT_EQ(rs(D3DRS_FOGENABLE), 0u);
    EXPECT_EQ(rs(D3DRS_FOGTABLEMODE), D3DFOG_LINEAR);
    EXPECT_EQ(rs(D3DRS_FOGVERTEXMODE), D3DFOG_LINEAR);
    float start, end;
    // Fog start and end are floats stored bit for bit in the DWORD render state, so they are
    // copied back with memcpy rather than converted.
    DWORD bits = rs(D3DRS_FOGSTART);
    std::memcpy(&start, &bits, 4);
    bits = rs(D3DRS_FOGEND);
    std::memcpy(&end, &bits, 4);
    EXPECT_EQ(start, 1.0f);
    EXPECT_EQ(end, 100.0f);
    EXPECT_EQ(ts(D3DTSS_COLOROP), D3DTOP_MODULATE);
    EXPECT_EQ(ts(D3DTSS_COLORARG1), D3DTA_TEXTURE);
    EXPECT_EQ(ts(D3DTSS_COLORARG2), D3DTA_DIFFUSE);
    for (DWORD f : {D3DTSS_MAGFILTER, D3DTSS_MINFILTER, D3DTSS_MIPFILTER})
        EXPECT_EQ(ts(f), D3DTEXF_LINEAR);
    EXPECT_EQ(st.viewport.Width, 640u); // the recording window's client size
    EXPECT_EQ(st.viewport.MinZ, 0.0f);
    EXPECT_EQ(st.viewport.MaxZ, 1.0f);
    const float *fog = d3d->fog_color();
    // The default fog colour is opaque with red 0.
    EXPECT_EQ(fog[3], 1.0f);
    EXPECT_EQ(fog[0], 0.0f);
    // A 90 degree camera passes 45 degrees on as the whole vertical angle, at 640/480.
    EXPECT_NEAR(st.projection.m[1][1], 1.0f / std::tan(0.3926991f), 1e-5f);
    // m[1][1] is 1 / tan(22.5 degrees), about 2.414, and m[0][0] scales it by 480 / 640 = 0.75 for
    // the aspect.
    EXPECT_NEAR(st.projection.m[0][0], st.projection.m[1][1] * 0.75f, 1e-5f);
    EXPECT_NEAR(st.projection.m[2][2], 1000.0f / 999.0f, 1e-5f);
}

TEST_F(d3d_fixture, lights_of_a_frame)
{
    start();
    // Channels outside 0..1 saturate when packed: 0.5, 2.0 and -1.0 become 0x80, 0xFF and 0x00
    // under alpha 0xFF, hence 0xFF80FF00.
    d3d->set_ambient_color(0.5f, 2.0f, -1.0f);
    d3d->add_point_light(10.0f, vec3(1, 2, 3), 1.0f, 0.5f, 0.25f);
    d3d->add_directional_light(vec3(0, 3, 4), 0.2f, 0.2f, 0.2f);
    d3d->apply_lights();
    IDirect3DDevice8 *dev = d3d->device();
    EXPECT_EQ(rs(D3DRS_AMBIENT), 0xFF80FF00u);
    D3DLIGHT8 point{}, dir{};
    ASSERT_EQ(dev->GetLight(0, &point), D3D_OK);
    EXPECT_EQ(point.Type, D3DLIGHT_POINT);
    // A point light given 10 comes out with Range 30, constant attenuation 1.5, no linear term and
    // a quadratic term of 0.04; its colour goes to both diffuse and specular while ambient stays
    // 0.
    EXPECT_EQ(point.Range, 30.0f);
    EXPECT_EQ(point.Attenuation0, 1.5f);
    EXPECT_EQ(point.Attenuation1, 0.0f);
    EXPECT_FLOAT_EQ(point.Attenuation2, 0.04f);
    EXPECT_EQ(point.Position.z, 3.0f);
    EXPECT_EQ(point.Diffuse.g, 0.5f);
    EXPECT_EQ(point.Diffuse.a, 1.0f);
    EXPECT_EQ(point.Specular.r, 1.0f);
    EXPECT_EQ(point.Ambient.r, 0.0f);
    ASSERT_EQ(dev->GetLight(1, &dir), D3D_OK);
    EXPECT_EQ(dir.Type, D3DLIGHT_DIRECTIONAL);
    // The direction (0, 3, 4) has length 5, so it is stored normalised as (0, 0.6, 0.8).
    EXPECT_FLOAT_EQ(dir.Direction.y, 0.6f);
    EXPECT_FLOAT_EQ(dir.Direction.z, 0.8f);
    // Only the indices used this frame are enabled; 2 to 7 stay off.
    for (DWORD i = 0; i < 8; ++i) {
        BOOL on = -1;
        dev->GetLightEnable(i, &on);
        EXPECT_EQ(on, i < 2 ? TRUE : FALSE) << i;
    }

    // Six more fill all eight slots; a ninth throws whether it is point or directional, and the
    // add after it throws as well.
    for (int i = 2; i < 8; ++i)
        d3d->add_point_light(1.0f, vec3_zero, 1, 1, 1);
    try {
        d3d->add_directional_light(vec3_unit_x, 1, 1, 1);
        FAIL() << "a ninth light";
    } catch (const d3d_exception_c &e) {
        EXPECT_EQ(e.get_message(), "Too many lights");
    }
    EXPECT_THROW(d3d->add_point_light(1.0f, vec3_zero, 1, 1, 1), d3d_exception_c);

    // end_scene empties the list: eight fit again; no lights leaves every index off.
    d3d->begin_scene();
    d3d->end_scene();
    EXPECT_EQ(d3d->light_count(), 0);
    EXPECT_EQ(d3d->ambient_color()[0], 0.0f);
    d3d->apply_lights();
    // After the empty frame the ambient packs as black under alpha 0xFF.
    EXPECT_EQ(rs(D3DRS_AMBIENT), 0xFF000000u);
    BOOL on = TRUE;
    dev->GetLightEnable(0, &on);
    EXPECT_FALSE(on);
    for (int i = 0; i < 8; ++i)
        d3d->add_point_light(1.0f, vec3_zero, 1, 1, 1);
    EXPECT_EQ(d3d->light_count(), 8);
}

TEST_F(d3d_fixture, fog_states_and_the_clear_colour)
{
    start();
    d3d->set_fog_enable(1);
    d3d->set_fog_range(5.0f, 50.0f);
    d3d->set_fog_color(1.0f, 0.5f, 0.0f);
    EXPECT_EQ(rs(D3DRS_FOGENABLE), 1u);
    float f;
    DWORD bits = rs(D3DRS_FOGEND);
    std::memcpy(&f, &bits, 4);
    EXPECT_EQ(f, 50.0f);
    // Colour 1, 0.5, 0 packs as 0xFFFF8000, with 0.5 rounded up to 0x80; the service also keeps
    // the float values it was given.
    EXPECT_EQ(rs(D3DRS_FOGCOLOR), 0xFFFF8000u);
    EXPECT_EQ(d3d->fog_color()[1], 0.5f);

    struct
    {
        int target;
        float z;
        DWORD flags;
    } clears[] = {{1, 0.0f, D3DCLEAR_TARGET}, {0, 1.0f, D3DCLEAR_ZBUFFER}, {1, 1.0f, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER}};
    // clear uses the fog colour as its clear colour; target 1 adds D3DCLEAR_TARGET and a nonzero z
    // adds D3DCLEAR_ZBUFFER, while the z value is passed on as the depth either way.
    for (const auto &c : clears) {
        rec->clear_log();
        d3d->clear(c.target, c.z);
        ASSERT_EQ(rec->count(recording_call_e::clear), 1u);
        EXPECT_EQ(rec->log[0].a, c.flags);
        EXPECT_EQ(rec->log[0].b, 0xFFFF8000u);
        EXPECT_EQ(rec->log[0].z, c.z);
    }
}

TEST(d3d_color, channels_round_and_saturate)
{
    struct
    {
        float r, g, b, a;
        D3DCOLOR expected;
    } cases[] = {
        {0.0f, 0.0f, 0.0f, 1.0f, 0xFF000000u}, {1.0f, 1.5f, -0.5f, 0.0f, 0x00FFFF00u},
        {0.5f, 0.25f, 0.1f, 1.0f, 0xFF80401Au}, {0.998f, 0.002f, 0.001f, 0.5f, 0x80FE0100u},
    };
    // The expected bytes match each channel times 255, rounded to nearest and clamped: 0.25 gives
    // 63.75 so 0x40, 0.1 gives 25.5 so 0x1A, 0.998 gives 254.49 so 0xFE, 0.002 gives 0.51 so 0x01
    // and 0.001 gives 0.255 so 0x00; 1.5 and -0.5 clamp to 0xFF and 0x00.
    for (const auto &c : cases)
        EXPECT_EQ(d3d_color(c.r, c.g, c.b, c.a), c.expected) << c.r << " " << c.g << " " << c.b;
}

TEST(d3d_formats, row_converters_as_a_pixel_table)
{
    // One source pixel: B 0xF8, G 0x84, R 0x1F (and A 0x90 for the formats with alpha).
    const BYTE rgb[] = {0xF8, 0x84, 0x1F, 0x11, 0x22, 0x33};
    // Formats with alpha read 4 source bytes per pixel and the others 3; the second pixel is 0x11,
    // 0x22, 0x33 in the 3-byte source and all zero in the 4-byte one.
    const BYTE rgba[] = {0xF8, 0x84, 0x1F, 0x90, 0x00, 0x00, 0x00, 0x00};
    struct
    {
        D3DFORMAT format;
        bool alpha;
        std::vector<BYTE> expected; // the first destination pixel, little-endian
    } cases[] = {
        {D3DFMT_R5G6B5, false, {0x3F, 0x1C}},    // 00011 100001 11111
        {D3DFMT_X1R5G5B5, false, {0x1F, 0x0E}},  // 0 00011 10000 11111
        {D3DFMT_X4R4G4B4, false, {0x8F, 0x01}},  // 0000 0001 1000 1111
        {D3DFMT_A4R4G4B4, true, {0x8F, 0x91}},   // 1001 0001 1000 1111
        {D3DFMT_A1R5G5B5, true, {0x1F, 0x8E}},   // 1 00011 10000 11111
        {D3DFMT_R8G8B8, false, {0xF8, 0x84, 0x1F}},
        {D3DFMT_A8R8G8B8, true, {0xF8, 0x84, 0x1F, 0x90}},
        {D3DFMT_X8R8G8B8, false, {0xF8, 0x84, 0x1F, 0x00}},
    };
    for (const auto &c : cases) {
        pixel_converter_t convert = d3d_service_c::find_pixel_converter(c.format);
        ASSERT_NE(convert, nullptr) << c.format;
        BYTE out[8];
        // The 0xEE fill makes any byte the converter did not write stand out.
        std::memset(out, 0xEE, sizeof out);
        // Two pixels are converted so that the stride of both source and destination gets checked.
        convert(out, c.alpha ? (const void *)rgba : (const void *)rgb, 2);
        EXPECT_EQ(std::vector<BYTE>(out, out + c.expected.size()), c.expected) << c.format;
        // The second pixel lands right after the first.
        const size_t size = c.expected.size();
        // For X8R8G8B8 the second destination pixel starts at byte 4 and its blue is the 0x11 of
        // the second source pixel; for R8G8B8 it starts at byte 3, so byte 5 is its red 0x33.
        if (!c.alpha && size == 4) {
            EXPECT_EQ(out[4], 0x11);
        }
        if (c.format == D3DFMT_R8G8B8) {
            EXPECT_EQ(out[5], 0x33);
        }
    }
    // Compressed formats and others without a row converter give null.
    EXPECT_EQ(d3d_service_c::find_pixel_converter(D3DFMT_DXT1), nullptr);
    EXPECT_EQ(d3d_service_c::find_pixel_converter(D3DFMT_A8R3G3B2), nullptr);
}

TEST_F(d3d_fixture, resources_before_startup_and_device_failures)
{
    // Only made, not started: the service exists but has no device yet.
    make_service();
    IDirect3DVertexBuffer8 *no_vb = nullptr;
    IDirect3DIndexBuffer8 *no_ib = nullptr;
    IDirect3DTexture8 *no_tex = nullptr;
    struct
    {
        std::string error;
        std::function<void()> call;
    } before[] = {
        {"create_texture: not initialized", [&] { d3d->create_texture(4, 4, D3DFMT_A8R8G8B8, 1); }},
        {"lock_texture: not initialized", [&] { d3d->lock_texture(no_tex, 0); }},
        {"unlock_texture: not initialized", [&] { d3d->unlock_texture(no_tex, 0); }},
        {"create_vbuffer: not initialized", [&] { d3d->create_vbuffer(36, 4, 0x152); }},
        {"lock_vbuffer: not initialized", [&] { d3d->lock_vbuffer(36, no_vb, 0, 4); }},
        {"unlock_vbuffer: not initialized", [&] { d3d->unlock_vbuffer(no_vb); }},
        {"create_ibuffer: not initialized", [&] { d3d->create_ibuffer(2); }},
        {"lock_ibuffer: not initialized", [&] { d3d->lock_ibuffer(no_ib, 0, 2); }},
        {"unlock_ibuffer: not initialized", [&] { d3d->unlock_ibuffer(no_ib); }},
    };
    // Before start-up every resource call throws d3d_exception_c with a message naming the method.
    for (const auto &c : before) {
        try {
            c.call();
            ADD_FAILURE() << "no exception for " << c.error;
        } catch (const d3d_exception_c &e) {
            EXPECT_EQ(e.get_message(), c.error);
        }
    }
    // Queries that need a device answer with zero vectors, a lost device and no reset, and the
    // state setters do nothing rather than throw.
    EXPECT_EQ(d3d->get_view_axis('x'), vec3_zero);
    EXPECT_EQ(d3d->screen_to_world_ray(10, 10), vec3_zero);
    EXPECT_EQ(d3d->is_device_lost(), 1);
    EXPECT_EQ(d3d->can_reset_device(), 0);
    d3d->set_fog_enable(1); // no device: nothing happens
    d3d->set_blend_mode(1, 3, 128);

    startup();
    // rec is fetched here because the device only exists once startup has run.
    rec = recording_d3d_device(d3d->device());
    IDirect3DVertexBuffer8 *vb = d3d->create_vbuffer(36, 4, 0x152);
    IDirect3DIndexBuffer8 *ib = d3d->create_ibuffer(3);
    IDirect3DTexture8 *tex = d3d->create_texture(8, 8, D3DFMT_A8R8G8B8, 0);
    struct
    {
        unsigned fail;
        std::string error;
        bool plain; // a plain exception_c, not d3d_exception_c
        std::function<void()> call;
    } failing[] = {
        {RECORDING_FAIL_CREATE_TEXTURE, "Could not create texture", false,
         [&] { d3d->create_texture(4, 4, D3DFMT_A8R8G8B8, 1); }},
        {0, "Could not create texture", false, [&] { d3d->create_texture(4, 4, D3DFMT_R8G8B8, 1); }},
        {RECORDING_FAIL_LOCK_TEXTURE, "Could not lock texture", false, [&] { d3d->lock_texture(tex, 0); }},
        {0, "Could not unlock texture", false, [&] { d3d->unlock_texture(tex, 1); }}, // not locked
        {RECORDING_FAIL_CREATE_VBUFFER, "Could not create vertex buffer", false,
         [&] { d3d->create_vbuffer(36, 4, 0x152); }},
        {RECORDING_FAIL_LOCK_VBUFFER, "Could not lock vertex buffer", false, [&] { d3d->lock_vbuffer(36, vb, 0, 4); }},
        {0, "Could not lock vertex buffer", false, [&] { d3d->lock_vbuffer(36, vb, 0, 5); }}, // past the end
        {0, "Could not unlock vertex buffer", false, [&] { d3d->unlock_vbuffer(vb); }},
        {RECORDING_FAIL_CREATE_IBUFFER, "Could not create index buffer", false, [&] { d3d->create_ibuffer(3); }},
        {RECORDING_FAIL_LOCK_IBUFFER, "Could not lock index buffer", true, [&] { d3d->lock_ibuffer(ib, 0, 3); }},
        {0, "Could not unlock index buffer", false, [&] { d3d->unlock_ibuffer(ib); }},
        {0, "Debug assertion failed! Expression: \"pTex\"", true, [&] { d3d->lock_texture(nullptr, 0); }},
    };
    // rec->fail makes the recording device fail the named call; cases with 0 fail by their own
    // arguments instead: an R8G8B8 texture, which the device does not support, unlocking a level
    // never locked, locking 5 vertices of a 4-vertex buffer, or unlocking buffers whose lock
    // failed.
    for (const auto &c : failing) {
        rec->fail = c.fail;
        try {
            c.call();
            ADD_FAILURE() << "no exception for " << c.error;
        } catch (const d3d_exception_c &e) {
            EXPECT_FALSE(c.plain) << c.error;
            EXPECT_EQ(e.get_message(), c.error);
        } catch (const exception_c &e) {
            EXPECT_TRUE(c.plain) << c.error;
            EXPECT_EQ(e.get_message(), c.error);
        }
    }
    // The three objects made after start-up are released by the test itself.
    vb->Release();
    ib->Release();
    tex->Release();
}

TEST_F(d3d_fixture, buffer_sizes_and_locks)
{
    start();
    IDirect3DIndexBuffer8 *ib = d3d->create_ibuffer(5);
    D3DINDEXBUFFER_DESC idesc{};
    ib->GetDesc(&idesc);
    // create_ibuffer counts three 16-bit indices per unit: 5 gives 15 indices, 30 bytes.
    EXPECT_EQ(idesc.Size, 30u);
    EXPECT_EQ(idesc.Format, D3DFMT_INDEX16);
    EXPECT_EQ(idesc.Pool, D3DPOOL_MANAGED);
    WORD *indices = d3d->lock_ibuffer(ib, 3, 2); // first is not used: the lock starts at 0
    EXPECT_EQ((const BYTE *)indices, ib->bytes().data());
    // indices[5] covers bytes 10 and 11; little-endian puts the low byte 0x34 at byte 10.
    indices[5] = 0x1234;
    d3d->unlock_ibuffer(ib);
    EXPECT_EQ(ib->bytes()[10], 0x34);

    IDirect3DVertexBuffer8 *vb = d3d->create_vbuffer(28, 10, d3d_service_c::UNLIT_FVF);
    D3DVERTEXBUFFER_DESC vdesc{};
    vb->GetDesc(&vdesc);
    // Vertex size times count: 28 x 10 = 280 bytes, tagged with the unlit FVF.
    EXPECT_EQ(vdesc.Size, 280u);
    EXPECT_EQ(vdesc.FVF, 0x144u);
    // Like the index lock, the vertex lock returns the buffer's start whatever first vertex is
    // asked for.
    void *vertices = d3d->lock_vbuffer(28, vb, 7, 3);
    EXPECT_EQ(vertices, (const void *)vb->bytes().data());
    d3d->unlock_vbuffer(vb);
    // The lock covers size x count bytes: 10 vertices fit, 11 do not.
    d3d->unlock_vbuffer((d3d->lock_vbuffer(28, vb, 0, 10), vb));
    EXPECT_THROW(d3d->lock_vbuffer(28, vb, 0, 11), d3d_exception_c);

    IDirect3DTexture8 *tex = d3d->create_texture(16, 4, D3DFMT_R5G6B5, 0);
    // A 16 x 4 texture asked for 0 levels gets the full chain, widths 16, 8, 4, 2 and 1: five
    // levels.
    EXPECT_EQ(tex->GetLevelCount(), 5u);
    D3DLOCKED_RECT lr = d3d->lock_texture(tex, 2);
    // Level 2 is 4 x 1 pixels of 2 bytes each in R5G6B5, so its pitch is 8.
    EXPECT_EQ(lr.Pitch, 8);
    d3d->unlock_texture(tex, 2);
    EXPECT_EQ(tex->pool(), D3DPOOL_MANAGED);

    EXPECT_EQ(d3d->is_texture_format_supported(D3DFMT_DXT5), 1);
    EXPECT_EQ(d3d->is_texture_format_supported(D3DFMT_R8G8B8), 0);
    ib->Release();
    vb->Release();
    tex->Release();
}

TEST_F(d3d_fixture, vertex_format_is_set_only_on_change_and_forgotten_by_reset)
{
    start();
    d3d->set_lit_vertex_format();
    EXPECT_EQ(rec->count(recording_call_e::vertex_shader), 0u); // already lit since start-up
    // Two unlit calls in a row send the shader once; only the change to 0x144 and the one back to
    // 0x152 reach the device.
    d3d->set_unlit_vertex_format();
    d3d->set_unlit_vertex_format();
    d3d->set_lit_vertex_format();
    auto shaders = rec->calls(recording_call_e::vertex_shader);
    ASSERT_EQ(shaders.size(), 2u);
    EXPECT_EQ(shaders[0].a, 0x144u);
    EXPECT_EQ(shaders[1].a, 0x152u);

    rec->make_resettable();
    // A device reset forgets the cached format, so the next set_lit_vertex_format sends the shader
    // again even though lit was the last one set.
    d3d->reset_device();
    EXPECT_EQ(d3d->vertex_format(), d3d_service_c::VERTEX_FORMAT_NONE);
    rec->clear_log();
    d3d->set_lit_vertex_format();
    EXPECT_EQ(rec->count(recording_call_e::vertex_shader), 1u);
}

TEST_F(d3d_fixture, render_state_groups)
{
    start();
    struct
    {
        const char *what;
        std::function<void()> call;
        std::vector<std::pair<DWORD, DWORD>> render; // state, value
        std::vector<std::pair<DWORD, DWORD>> stage;  // stage-0 state, value
    } cases[] = {
        {"cull off", [&] { d3d->set_cull_mode(0); }, {{D3DRS_CULLMODE, D3DCULL_NONE}}, {}},
        {"cull on", [&] { d3d->set_cull_mode(7); }, {{D3DRS_CULLMODE, D3DCULL_CCW}}, {}},
        {"flat", [&] { d3d->set_shade_mode(0); }, {{D3DRS_SHADEMODE, D3DSHADE_FLAT}}, {}},
        {"smooth", [&] { d3d->set_shade_mode(1); }, {{D3DRS_SHADEMODE, D3DSHADE_GOURAUD}}, {}},
        {"lighting", [&] { d3d->set_lighting(0); }, {{D3DRS_LIGHTING, 0}}, {}},
        {"wireframe", [&] { d3d->set_wireframe(1); }, {{D3DRS_FILLMODE, D3DFILL_WIREFRAME}}, {}},
        {"solid", [&] { d3d->set_wireframe(0); }, {{D3DRS_FILLMODE, D3DFILL_SOLID}}, {}},
        {"opaque", [&] { d3d->set_opaque_mode(); }, {{D3DRS_ALPHABLENDENABLE, 0}, {D3DRS_ZWRITEENABLE, 1}}, {}},
        {"blend 0", [&] { d3d->set_blend_mode(0, 0, 0x80); },
         {{D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_ZWRITEENABLE, 0}, {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
          {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, {D3DRS_TEXTUREFACTOR, 0x80000000u}},
         {{D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}, {D3DTSS_ALPHAARG1, D3DTA_TFACTOR}}},
        {"blend 1 additive", [&] { d3d->set_blend_mode(1, 1, 0x10); },
         {{D3DRS_DESTBLEND, D3DBLEND_ONE}, {D3DRS_TEXTUREFACTOR, 0x80000000u}},
         {{D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}, {D3DTSS_ALPHAARG1, D3DTA_DIFFUSE}}},
        {"blend 2", [&] { d3d->set_blend_mode(0, 2, 0x10); }, {},
         {{D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}, {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}}},
        {"blend 3", [&] { d3d->set_blend_mode(0, 3, 0xFF); }, {{D3DRS_TEXTUREFACTOR, 0xFF000000u}},
         {{D3DTSS_ALPHAOP, D3DTOP_MODULATE}, {D3DTSS_ALPHAARG1, D3DTA_TFACTOR}, {D3DTSS_ALPHAARG2, D3DTA_TEXTURE}}},
        {"blend 4", [&] { d3d->set_blend_mode(0, 4, 0x40); }, {{D3DRS_TEXTUREFACTOR, 0x40000000u}},
         {{D3DTSS_ALPHAOP, D3DTOP_MODULATE}, {D3DTSS_ALPHAARG1, D3DTA_DIFFUSE}, {D3DTSS_ALPHAARG2, D3DTA_TEXTURE}}},
    };
    // The cases share one device and run in order, so each lists only the states its call writes;
    // blend 1 leaves standing the texture factor 0x80000000 set by blend 0 rather than writing its
    // own 0x10.
    for (const auto &c : cases) {
        // The second argument of set_blend_mode picks the alpha source: 0 the texture factor, 1
        // diffuse, 2 texture, 3 factor times texture, 4 diffuse times texture; the third becomes
        // the factor's alpha byte, e.g. 0x40 gives 0x40000000, and a first argument of 1 makes the
        // destination blend ONE.
        c.call();
        for (auto [state, value] : c.render)
            EXPECT_EQ(rs(state), value) << c.what << " render state " << state;
        for (auto [state, value] : c.stage)
            EXPECT_EQ(ts(state), value) << c.what << " stage state " << state;
    }
    // Another alpha source sets only the four blend states.
    rec->clear_log();
    d3d->set_blend_mode(0, 5, 0x40);
    // rec->log holds every recorded call, so a size of 4 means nothing else was sent.
    EXPECT_EQ(rec->log.size(), 4u);
    EXPECT_EQ(rec->count(recording_call_e::stage_state), 0u);

    // set_depth_range writes MinZ and MaxZ to the device viewport and to the service's own copy
    // alike.
    d3d->set_depth_range(0.25f, 0.5f);
    EXPECT_EQ(d3d->device()->state().viewport.MinZ, 0.25f);
    EXPECT_EQ(d3d->viewport().MaxZ, 0.5f);
}

TEST_F(d3d_fixture, view_axes_and_picking_ray)
{
    start();
    auto expect_vec = [](const vec3 &got, const vec3 &want, const char *what) {
        EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
        EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
        EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
    };
    const float r3 = 1.0f / std::sqrt(3.0f);
    const float t = std::tan(0.3926991f); // half of the 45 degrees the projection gets
    const float a = 640.0f / 480.0f;
    // The ray through the top-left pixel: -a t along the camera's x, t along its y, 1 forward.
    auto corner = [&](const vec3 &x_axis, const vec3 &y_axis, const vec3 &forward) {
        // With a = 4/3 and t about 0.4142, the corner ray before normalising is forward - 0.5523 x
        // + 0.4142 y.
        vec3 v = forward + x_axis * (-a * t) + y_axis * t;
        return v * (1.0f / v.length());
    };
    struct
    {
        const char *what;
        vec3 position, angles;
        vec3 x, y, z; // the world directions of the camera's axes
    } cases[] = {
        {"default", vec3_zero, vec3_zero, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {"turned left", vec3(5, 6, 7), vec3(0, ENGINE_PI / 2, 0), {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {"looking up", vec3_zero, vec3(ENGINE_PI / 2, 0, 0), {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
    };
    // With no rotation the camera looks along world x, with its x axis on world y and its y axis
    // on world z; a quarter turn in the second angle swings forward to world y, one in the first
    // angle to world z.
    for (const auto &c : cases) {
        placement cam;
        cam.position = c.position;
        cam.angles = c.angles;
        d3d->set_camera(cam, 90.0f);
        expect_vec(d3d->get_view_axis('x'), c.x, c.what);
        expect_vec(d3d->get_view_axis('y'), c.y, c.what);
        expect_vec(d3d->get_view_axis('z'), c.z, c.what);
        // The letter 'q' gives the three axes summed and divided by the square root of 3.
        expect_vec(d3d->get_view_axis('q'), (c.x + c.y + c.z) * r3, c.what);
        // The centre pixel's ray is the forward axis; the bottom-right pixel mirrors the top-left
        // on both camera axes.
        expect_vec(d3d->screen_to_world_ray(320, 240), c.z, c.what);
        expect_vec(d3d->screen_to_world_ray(0, 0), corner(c.x, c.y, c.z), c.what);
        expect_vec(d3d->screen_to_world_ray(640, 480), corner(c.x * -1.0f, c.y * -1.0f, c.z), c.what);
    }
    // The camera keeps the last case's position, the origin.
    EXPECT_EQ(d3d->camera().position, vec3(0, 0, 0));
}

TEST_F(d3d_fixture, found_through_the_root)
{
    // Before any service exists the get_d3d query goes unanswered and get_d3d_service fails on the
    // assertion of that message call.
    EXPECT_EQ(std::string([&] {
                  try {
                      get_d3d_service(window);
                  } catch (const exception_c &e) {
                      return e.get_message();
                  }
                  return std::string();
              }()),
              "Debug assertion failed! Expression: \"for_who->root()->message(MSG_VAR(get_d3d), 0, for_who, "
              "MSG_ARG((void *)&ptr), MSG_ARGS_END)\"");
    make_service();
    EXPECT_EQ(get_d3d_service(window), d3d);
    // Once the service is under root, asking on behalf of the window or of no one finds it.
    EXPECT_EQ(get_d3d_service(nullptr), d3d);
}

TEST_F(d3d_fixture, windowed_mode_sizes_the_main_window_client_area)
{
    window_fake_use();
    window->answer = 0; // the real main window answers
    attribute_list_c attrs;
    add_attribute(nullptr, attrs, "name", value_c("d3d", value_c::STRING), 0);
    new main_window_c(root, &attrs);
    root->message(MSG_VAR(app_hinstance), 0, nullptr, MSG_ARG(1), MSG_ARGS_END);
    d3d_settings_s s;
    s.width = 1000;
    s.height = 600;
    // With a real main window under root, start-up sizes that window so its client area, not its
    // frame, is 1000 x 600.
    start(s);
    ASSERT_NE(d3d->window(), nullptr);
    RECT client{}, frame{};
    GetClientRect(d3d->window(), &client);
    GetWindowRect(d3d->window(), &frame);
    EXPECT_EQ(client.right - client.left, 1000);
    EXPECT_EQ(client.bottom - client.top, 600);
    EXPECT_EQ(frame.left, 0); // where the main window put it
    EXPECT_EQ(frame.top, 0);
    EXPECT_EQ(d3d->viewport().Width, 1000u);
    EXPECT_EQ(d3d->viewport().Height, 600u);
    const D3DMATRIX &p = d3d->device()->state().projection;
    EXPECT_NEAR(p.m[0][0], p.m[1][1] * 0.6f, 1e-5f); // aspect 5 / 3
    // The ray through a pixel takes client coordinates.
    const vec3 centre = d3d->screen_to_world_ray(500, 300);
    // The default camera looks along world x, so the ray through the centre pixel (500, 300) has x
    // 1.
    EXPECT_NEAR(centre.x, 1.0f, 1e-5f);
}

// A size the screen cannot hold, or one too small to show the screens (below 800 x 600), gives
// way to 1024 x 768, or to the screen's own size where that is smaller; the window's client area
// and the back buffer take the size used.
TEST_F(d3d_fixture, a_screen_size_the_screen_cannot_hold_gives_way_to_one_that_fits)
{
    struct
    {
        const char *mode;
        int width, height;
        UINT screen_w, screen_h;
        int used_w, used_h;
        bool said;
    } cases[] = {
        {"windowed", 1024, 768, 1024, 768, 1024, 768, false},
        // The smallest size kept, and one just below it in either direction.
        {"windowed", 800, 600, 1024, 768, 800, 600, false},
        {"32bit", 800, 600, 800, 600, 800, 600, false},
        {"windowed", 799, 600, 1024, 768, 1024, 768, true},
        {"windowed", 800, 599, 1024, 768, 1024, 768, true},
        // Far too small to show the screens: an invisible window, a picture without its menu.
        {"windowed", 1, 1, 1024, 768, 1024, 768, true},
        {"windowed", 1, 768, 1024, 768, 1024, 768, true},
        {"32bit", 1, 1, 1920, 1080, 1024, 768, true},
        {"windowed", 640, 480, 1024, 768, 1024, 768, true},
        // A screen smaller than the smallest size: its own size is all there is.
        {"windowed", 640, 480, 640, 480, 640, 480, false},
        {"windowed", 320, 200, 640, 480, 640, 480, true},
        {"windowed", 0, 0, 1024, 768, 1024, 768, true},
        {"windowed", 0, 600, 1024, 768, 1024, 768, true},
        {"windowed", -640, 480, 1024, 768, 1024, 768, true},
        {"windowed", 800, -1, 1024, 768, 1024, 768, true},
        {"windowed", 100000, 100000, 1024, 768, 1024, 768, true},
        {"windowed", 1025, 768, 1024, 768, 1024, 768, true},
        {"windowed", 1024, 769, 1024, 768, 1024, 768, true},
        {"windowed", INT_MAX, INT_MAX, 1920, 1080, 1024, 768, true},
        {"windowed", 1280, 1024, 800, 600, 800, 600, true},
        {"32bit", 100000, 100000, 1024, 768, 1024, 768, true},
        {"16bit", 0, 0, 1920, 1080, 1024, 768, true},
        {"16bit", INT_MIN, INT_MIN, 640, 480, 640, 480, true},
    };
    window_fake_use();
    window->answer = 0; // the real main window answers
    // Zero, negative, INT_MIN and INT_MAX requests are handled like any other misfit, e.g. INT_MIN
    // in 16bit on 640 x 480 gives 640 x 480 and INT_MAX on 1920 x 1080 gives 1024 x 768.
    for (const auto &c : cases) {
        // Failures are tagged like "windowed 799x600 on 1024x768".
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) + " on " +
                     std::to_string(c.screen_w) + "x" + std::to_string(c.screen_h));
        // The config is reset so each case sees only its own desktop size, and each case gets its
        // own main window.
        recording_d3d_reset_config();
        recording_d3d_config().desktop.Width = c.screen_w;
        recording_d3d_config().desktop.Height = c.screen_h;
        attribute_list_c attrs;
        add_attribute(nullptr, attrs, "name", value_c("d3d", value_c::STRING), 0);
        main_window_c *main = new main_window_c(root, &attrs);
        // app_hinstance goes out again after the new main window is added.
        root->message(MSG_VAR(app_hinstance), 0, nullptr, MSG_ARG(1), MSG_ARGS_END);
        d3d_settings_s s;
        s.screen_mode = c.mode;
        s.width = c.width;
        s.height = c.height;
        const std::string mark = log_mark();
        make_service(s);
        ASSERT_EQ(startup_error(), "");
        EXPECT_EQ(d3d->screen_width(), c.used_w);
        EXPECT_EQ(d3d->screen_height(), c.used_h);
        const bool windowed = c.mode[0] == 'w';
        const D3DPRESENT_PARAMETERS &p = d3d->device()->presentation();
        // A windowed back buffer stays 0 and takes the client area, which must then be the size
        // used; full screen sets the back buffer to that size itself.
        EXPECT_EQ(p.BackBufferWidth, windowed ? 0u : (UINT)c.used_w);
        EXPECT_EQ(p.BackBufferHeight, windowed ? 0u : (UINT)c.used_h);
        if (windowed) {
            RECT client{};
            ASSERT_TRUE(GetClientRect(d3d->window(), &client));
            EXPECT_EQ(client.right, c.used_w);
            EXPECT_EQ(client.bottom, c.used_h);
        }
        const lines log = log_since(mark);
        // E.g. "Screen size 799x600 does not fit the screen of 1024x768, 1024x768 is used
        // instead".
        const std::string said = "Screen size " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                                 " does not fit the screen of " + std::to_string(c.screen_w) + "x" +
                                 std::to_string(c.screen_h) + ", " + std::to_string(c.used_w) + "x" +
                                 std::to_string(c.used_h) + " is used instead";
        // The line must appear exactly once when the size was replaced and never when it was kept.
        EXPECT_EQ(std::count(log.begin(), log.end(), said), c.said ? 1 : 0) << ::testing::PrintToString(log);
        // Both trees are shut down so that the next case starts with neither a main window nor a
        // service under root.
        d3d->shutdown_tree();
        main->shutdown_tree();
        d3d = nullptr;
    }
}
