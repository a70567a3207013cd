#include "dinput_fixture.h"
#include "platform/d3d/d3d8.h"
#include "platform/input/input_core.h"
#include "platform/sys/systime.h"
#include "platform/window/keymap.h"
#include "platform/window/window_sdl.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/wait.h>

// Last: Xlib's macros (None, Bool, Status) would meet other headers' names.
#include "tests/platform/sdl_settled.h"
#include "tools/screenshot/program_shot.h"

#include <X11/extensions/XTest.h>

namespace {

// A pointer event of the X server: a motion to (x, y), or a press (1) or release (-1) of the left
// button where the pointer is.
struct pointer_event_s
{
    int x, y;
    int button_change;
};

// The SDL backend over the display, fed with events as SDL queues them.
class dinput_sdl_test : public dinput_fixture
{
protected:
    void select_backend() override { input_core_select(&input_backend_sdl); }
    void SetUp() override
    {
        dinput_fixture::SetUp();
        mouse = open(GUID_SysMouse, c_dfDIMouse2);
        keyboard = open(GUID_SysKeyboard, c_dfDIKeyboard);
    }
    void TearDown() override
    {
        dinput_fixture::TearDown();
        input_core_select(&input_backend_fake);
    }
    static void push_button(Uint32 type)
    {
        SDL_Event ev{};
        ev.type = type;
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&ev);
    }
    // The input's clock: the high-resolution counter, in seconds.
    static double now()
    {
        int64_t frequency = 0, count = 0;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&count);
        return frequency > 0 ? double(count) / double(frequency) : 0.0;
    }
    static void push_key(Uint32 type)
    {
        SDL_Event ev{};
        ev.type = type;
        ev.key.keysym.scancode = SDL_SCANCODE_SPACE;
        ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&ev);
    }
};

TEST_F(dinput_sdl_test, a_click_or_a_tap_between_two_reads_is_seen_once)
{
    DIMOUSESTATE2 state{};
    BYTE keys[256]{};
    const int space = key_map_from_sdl_scancode(SDL_SCANCODE_SPACE)->dik;
    // A slow frame: press and release both came before the read.
    push_button(SDL_MOUSEBUTTONDOWN);
    push_button(SDL_MOUSEBUTTONUP);
    push_key(SDL_KEYDOWN);
    push_key(SDL_KEYUP);
    ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);
    ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
    EXPECT_EQ(state.rgbButtons[0], 0x80);
    EXPECT_EQ(keys[space], 0x80);
    // The next frame sees them up.
    ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);
    ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DI_OK);
    EXPECT_EQ(state.rgbButtons[0], 0);
    EXPECT_EQ(keys[space], 0);
}

// A press acts only on what was on the screen when it was made: the read that reports a button
// change tells how many pictures the Direct3D-shaped device has presented since the change came,
// counted up to the question; a read that reports none tells 0. Each case: steps ('p' a press
// comes, 'r' a release, 'P' a picture presented, 'R' a read, '?' the question) and the answers.
TEST_F(dinput_sdl_test, a_button_change_tells_the_pictures_presented_since_it_came)
{
    ASSERT_TRUE(d3d_select_backend("recording"));
    IDirect3D8 *d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    IDirect3DDevice8 *device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                                &device),
              D3D_OK);
    const struct
    {
        const char *name;
        const char *steps;
        const char *answers;
    } cases[] = {
        {"read before any picture", "pR?", "0"},
        {"read two pictures after it came", "pPPR?", "2"},
        {"the pictures after the read count too", "pRPP?", "2"},
        {"a read that reports no change", "pPRR?", "0"},
        {"a click before a picture: each change its own read, the same age", "prPR?PR?", "1 2"},
        {"a picture between the press and the release", "pPrR?R?", "1 0"},
    };
    DIMOUSESTATE2 state{};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Whatever the case before left.
        for (int i = 0; i < 3; ++i)
            mouse->GetDeviceState(sizeof state, &state);
        std::string answers;
        for (const char *step = c.steps; *step; ++step) {
            switch (*step) {
            case 'p': push_button(SDL_MOUSEBUTTONDOWN); break;
            case 'r': push_button(SDL_MOUSEBUTTONUP); break;
            case 'P': ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK); break;
            case 'R': ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK); break;
            case '?': answers += (answers.empty() ? "" : " ") + std::to_string(dinput_mouse_change_age()); break;
            }
        }
        EXPECT_EQ(answers, c.answers);
    }
    device->Release();
    d3d->Release();
}

// A hold is timed by when its press and its release came, not by the frames that read them: a
// read tells when it was made on the high-resolution counter's clock, and when it reports a
// button change, how long before it the change came (0 when it reports none). The test knows
// when it pushed each change and when it read, within bounds.
TEST_F(dinput_sdl_test, a_button_change_tells_how_long_before_the_read_it_came)
{
    const auto wait = [&](double seconds) {
        for (const double until = now() + seconds; now() < until;)
            Sleep(5);
    };
    struct bounds_s
    {
        double before, after;
    };
    const auto push = [&](Uint32 type) {
        const double before = now();
        push_button(type);
        return bounds_s{before, now()};
    };
    DIMOUSESTATE2 state{};
    const bounds_s press = push(SDL_MOUSEBUTTONDOWN);
    wait(0.1);
    const bounds_s release = push(SDL_MOUSEBUTTONUP);
    wait(0.1);
    for (const bounds_s &change : {press, release}) {
        const double read_before = now();
        ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);
        const double read_after = now();
        EXPECT_GE(dinput_mouse_read_time(), read_before);
        EXPECT_LE(dinput_mouse_read_time(), read_after);
        EXPECT_GE(dinput_mouse_change_seconds(), read_before - change.after);
        EXPECT_LE(dinput_mouse_change_seconds(), read_after - change.before);
    }
    const double read_before = now();
    ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_GE(dinput_mouse_read_time(), read_before);
    EXPECT_EQ(dinput_mouse_change_seconds(), 0.0) << "a read that reports no change";
}

// A window of SDL's own, fed with the pointer events the X server would send it, on an X server
// of its own: on the shared one a game beside it warps the real pointer to its window's middle,
// and the crossing and motion that brings would move this window's pointer under the test.
class dinput_pointer_test : public dinput_sdl_test
{
protected:
    void SetUp() override
    {
        if (const char *shared = std::getenv("DISPLAY"))
            shared_display = shared;
        const std::string own = program_shot::start_x_server(server);
        ASSERT_FALSE(own.empty()) << "no X server of its own (Xvfb)";
        setenv("DISPLAY", own.c_str(), 1);
        dinput_sdl_test::SetUp();
        window = SDL_CreateWindow("pointer", 0, 0, 400, 300, SDL_WINDOW_SHOWN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
        xid = info.info.x11.window;
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        ASSERT_TRUE(sdl_settled([this] {
            XWindowAttributes a{};
            return XGetWindowAttributes(display, xid, &a) && a.map_state == IsViewable;
        }));
        moved(); // whatever the window's appearance brought
    }
    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
        if (window)
            SDL_DestroyWindow(window);
        dinput_sdl_test::TearDown();
        if (server > 0) {
            ::kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
        if (shared_display.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", shared_display.c_str(), 1);
    }
    bool pointer_at(int x, int y) const
    {
        int px = -1, py = -1;
        SDL_GetMouseState(&px, &py);
        return SDL_GetMouseFocus() == window && px == x && py == y;
    }
    void enter(int x, int y)
    {
        program_shot::send_crossing(display, xid, x, y, true);
        ASSERT_TRUE(sdl_settled([&] { return pointer_at(x, y); }));
    }
    void leave(int x, int y)
    {
        program_shot::send_crossing(display, xid, x, y, false);
        ASSERT_TRUE(sdl_settled([] { return SDL_GetMouseFocus() == nullptr; }));
    }
    void move(int x, int y)
    {
        program_shot::send_pointer(display, xid, x, y, 0);
        ASSERT_TRUE(sdl_settled([&] { return pointer_at(x, y); }));
    }
    // The X server's own pointer to (x, y) in the window, and past the 10 ms after the window's
    // focus in which SDL drops a press, taking it for the click that gave the focus; the focus
    // came with the window.
    void server_pointer_to(int x, int y)
    {
        XWarpPointer(display, 0, xid, 0, 0, 0, 0, x, y);
        XSync(display, False);
        ASSERT_TRUE(sdl_settled([&] { return pointer_at(x, y); }));
        const Uint32 focused = SDL_GetTicks();
        while (!SDL_TICKS_PASSED(SDL_GetTicks(), focused + 11))
            SDL_Delay(1);
    }
    // The pointer's events as the X server delivers them, all taken in by SDL before the next read
    // of the mouse: the frame that reads them is slower than they are.
    void send_frame(const std::vector<pointer_event_s> &events)
    {
        int x = 0, y = 0;
        Uint32 held = SDL_GetMouseState(&x, &y) & SDL_BUTTON_LMASK;
        for (const pointer_event_s &e : events) {
            if (e.button_change == 0) {
                x = e.x;
                y = e.y;
            } else {
                held = e.button_change > 0 ? SDL_BUTTON_LMASK : 0;
            }
            program_shot::send_pointer(display, xid, x, y, e.button_change);
        }
        ASSERT_TRUE(sdl_settled([&] {
            return pointer_at(x, y) && (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) == held;
        }));
    }
    // One read: where the game's pointer stands and the left button, "x,y down|up".
    std::string frame_read()
    {
        DIMOUSESTATE2 state{};
        EXPECT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);
        game_pointer.x += state.lX;
        game_pointer.y += state.lY;
        return std::to_string(game_pointer.x) + "," + std::to_string(game_pointer.y) +
               (state.rgbButtons[0] & 0x80 ? " down" : " up");
    }
    // The movement the mouse reports, added to where the game's pointer stood: "x,y".
    std::string moved()
    {
        const std::string read = frame_read();
        return read.substr(0, read.find(' '));
    }

    pid_t server = -1;
    std::string shared_display;
    SDL_Window *window = nullptr;
    Display *display = nullptr;
    Window xid = 0;
    SDL_Point game_pointer{0, 0};
};

// The movement read adds up to the system pointer's place in the window: from the first entry
// on, through moves, and across a time outside the window, whose movement the window never sees.
TEST_F(dinput_pointer_test, the_game_pointer_stays_where_the_system_pointer_is)
{
    game_pointer = {0, 0};
    enter(300, 200);
    EXPECT_EQ(moved(), "300,200") << "the pointer came in there, not at the corner";
    move(120, 80);
    move(130, 85);
    EXPECT_EQ(moved(), "130,85");
    EXPECT_EQ(moved(), "130,85") << "no movement, no change";

    leave(399, 85);
    EXPECT_EQ(moved(), "130,85") << "outside the window nothing moves";
    enter(10, 290);
    EXPECT_EQ(moved(), "10,290") << "back in where the system pointer came in";
    move(11, 291);
    EXPECT_EQ(moved(), "11,291");
}

// A press and a release act where they were made, whatever the frame rate: a read reports at
// most one button change, with the pointer where it was then; what came after it waits for the
// next read. Each case: the pointer events of slow frames (one list for each, all in before the
// read), then what each read after that frame shows ("x,y" and the left button).
struct slow_frame_s
{
    std::vector<pointer_event_s> events;
    std::vector<std::string> reads;
};
struct slow_frames_case_s
{
    const char *name;
    std::vector<slow_frame_s> frames;
};
const pointer_event_s PRESS{0, 0, 1}, RELEASE{0, 0, -1};
pointer_event_s to(int x, int y) { return {x, y, 0}; }

// A read "x,y down|up" of a place in the window, as the place in a picture stretched over it
// that is `per_pixel` of the window's size ("200,20 up" at a half is "100,10 up").
std::string in_picture(const std::string &read, double per_pixel)
{
    int x = 0, y = 0;
    std::sscanf(read.c_str(), "%d,%d", &x, &y);
    return std::to_string((int)(x * per_pixel)) + "," + std::to_string((int)(y * per_pixel)) +
           read.substr(read.find(' '));
}

// The game's pointer is the system pointer's place in the picture, in a window and in full
// screen, where the picture may be stretched over a screen larger than it.
TEST_F(dinput_pointer_test, a_press_and_a_release_act_where_they_were_made_at_any_frame_rate)
{
    // The control clicked covers 20..60 x 130..170; the pointer leaves it by 300 pixels.
    // A player who sees nothing happen in a starved game clicks again and again off it.
    std::vector<pointer_event_s> burst{to(340, 150)};
    for (int i = 0; i < 40; ++i)
        burst.insert(burst.end(), {PRESS, RELEASE});
    // More changes than are kept, with a click on the control last: it must not be the one lost.
    std::vector<pointer_event_s> burst_then_click = burst;
    burst_then_click.insert(burst_then_click.end(), {to(40, 150), PRESS});
    // A held press's release, then more changes than are kept: the release must stay.
    std::vector<pointer_event_s> release_then_burst{RELEASE};
    release_then_burst.insert(release_then_burst.end(), burst.begin(), burst.end());
    const slow_frames_case_s cases[] = {
        {"a click, the pointer moved away at once",
         {{{to(40, 150), PRESS, RELEASE, to(340, 150)}, {"40,150 down", "40,150 up", "340,150 up", "340,150 up"}}}},
        {"a press held into the next frame, then the release and a move",
         {{{to(40, 150), PRESS}, {"40,150 down", "40,150 down"}},
          {{RELEASE, to(340, 150)}, {"40,150 up", "340,150 up"}}}},
        {"a press, a drag and the release",
         {{{to(40, 150), PRESS, to(340, 150), RELEASE}, {"40,150 down", "340,150 up", "340,150 up"}}}},
        {"two clicks in one frame",
         {{{to(40, 150), PRESS, RELEASE, to(340, 150), PRESS, RELEASE, to(200, 20)},
           {"40,150 down", "40,150 up", "340,150 down", "340,150 up", "200,20 up"}}}},
        {"forty clicks in a frame, then one on the control held into the next frame: the clicks long waiting go",
         {{burst, {"340,150 down", "340,150 up"}},
          {{to(40, 150), PRESS}, {"40,150 down", "40,150 down"}},
          {{RELEASE, to(340, 150)}, {"40,150 up", "340,150 up"}}}},
        {"forty clicks and then one on the control held, all in one frame: the oldest clicks go, not the newest",
         {{burst_then_click, {"340,150 down", "340,150 up", "40,150 down"}},
          {{RELEASE, to(340, 150)}, {"40,150 up", "340,150 up"}}}},
        {"a press held into the next frame, whose release comes before forty clicks: the button goes up first",
         {{{to(40, 150), PRESS}, {"40,150 down"}},
          {release_then_burst,
           {"40,150 up", "340,150 down", "340,150 up", "340,150 down", "340,150 up", "340,150 up"}}}},
    };
    // SDL holds the pointer while a button is down and, letting it go, hears from the X server
    // where the server's own pointer is: that pointer goes inside the window.
    ASSERT_NO_FATAL_FAILURE(server_pointer_to(390, 290));
    const struct
    {
        const char *name;
        bool full_screen;
        int picture_width, picture_height; // 0: the window's own size
    } shows[] = {
        {"in a window", false, 0, 0},
        {"full screen", true, 0, 0},
        {"full screen, a picture of half the screen's size stretched over it", true, 512, 384},
    };
    for (const auto &show : shows) {
        SCOPED_TRACE(show.name);
        if (show.full_screen) {
            ASSERT_EQ(SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP), 0) << SDL_GetError();
            ASSERT_TRUE(sdl_settled([this] {
                int w = 0, h = 0;
                SDL_GetWindowSize(window, &w, &h);
                return w == 1024 && h == 768;
            }));
        }
        window_sdl_set_picture_size(window, show.picture_width, show.picture_height);
        const double per_pixel = show.picture_width ? show.picture_width / 1024.0 : 1.0;
        for (const slow_frames_case_s &c : cases) {
            SCOPED_TRACE(c.name);
            move(200, 280);
            frame_read();
            for (const slow_frame_s &f : c.frames) {
                send_frame(f.events);
                std::vector<std::string> seen, expected;
                for (const std::string &read : f.reads) {
                    seen.push_back(frame_read());
                    expected.push_back(in_picture(read, per_pixel));
                }
                EXPECT_EQ(seen, expected);
            }
        }
    }
}

// A starved game takes the X server's events in once or twice a frame, seconds apart: a quick
// click whose press is taken in by one pump and its release by the next must still last as long
// as the player held the button, not the frame between, or a scale's "-" held for 50 ms steps for
// a whole frame. The server's own stamp tells when a change was made. Events another client sends
// carry whatever stamp it chose, so they are timed by the pump that takes them in.
TEST_F(dinput_pointer_test, a_quick_click_taken_in_by_two_pumps_lasts_as_long_as_it_was_held)
{
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) << "no XTest on the server";
    ASSERT_NO_FATAL_FAILURE(server_pointer_to(40, 150));
    // Events the server stamps, each taken in at once: how its clock stands to the counter's.
    for (int i = 0; i < 5; ++i) {
        XTestFakeMotionEvent(display, -1, 41 + i % 2, 150, 0);
        XSync(display, False);
        SDL_PumpEvents();
    }
    const struct
    {
        const char *name;
        bool from_the_server; // else sent by another client, as the test tools' clicks are
    } cases[] = {
        {"a click the X server made", true},
        {"a click another client sent", false},
    };
    DIMOUSESTATE2 state{};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 3; ++i)
            mouse->GetDeviceState(sizeof state, &state);
        const auto send = [&](bool down) {
            if (c.from_the_server) {
                XTestFakeButtonEvent(display, 1, down ? True : False, 0);
                XSync(display, False);
            } else {
                program_shot::send_pointer(display, xid, 40, 150, down ? 1 : -1);
            }
        };
        const double press_sent = now();
        send(true);
        SDL_PumpEvents(); // the frame takes the press in
        send(false);
        const double release_done = now();
        // The frame is slow: the release waits in the connection until the next pump.
        while (now() < release_done + 0.5)
            SDL_Delay(5);
        double at[2] = {0.0, 0.0};
        for (double &change : at) {
            ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), DI_OK);
            change = dinput_mouse_read_time() - dinput_mouse_change_seconds();
        }
        EXPECT_EQ(state.rgbButtons[0], 0) << "the release was read last";
        const double held = at[1] - at[0];
        if (c.from_the_server) {
            EXPECT_GE(held, -0.005);
            EXPECT_LE(held, release_done - press_sent + 0.02) << "timed by the pumps, not by the player";
        } else {
            EXPECT_GE(held, 0.45) << "a stamp another client chose must not be taken for the server's";
        }
    }
}

} // namespace
