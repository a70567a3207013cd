#include "platform/input/input_core.h"
#include "platform/sys/systime.h"
#include "platform/window/display_watch.h"
#include "platform/window/keymap.h"
#include "platform/window/pictures_shown.h"
#include "platform/window/sdl_video.h"
#include "platform/window/window_sdl.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <algorithm>
#include <cstring>
#include <deque>

#include <time.h>

// Last: Xlib's macros (None, Bool, Status) would meet other headers' names.
#include <X11/Xlib.h>

namespace {

int opened = 0;
LONG wheel_units = 0;
// A frame slower than a click sees the press, the release and whatever the pointer did after
// them in one pump, and SDL's state then shows only the end of it all. The UI takes a press and a
// release where the pointer stands in the frame that reports them, so each button change is kept
// with where it happened and reported by a read of its own, in order: that read has the pointer
// where the change was made, and whatever came after it waits for the next read.
struct button_change_s
{
    Uint32 window; // the window the change came to, 0 for none
    Uint32 button; // SDL_BUTTON(n)
    bool down;
    int x, y;                   // the pointer in that window then
    unsigned long reads_before; // the reads of the mouse made before the change came
    uint32_t picture;           // the pictures shown when it came
    int64_t came;               // the high-resolution counter when it came
};
std::deque<button_change_s> changes;
// The reads of the mouse since it opened.
unsigned long reads = 0;
// A starved game reads a change a frame, at a frame a second or less, while a player who sees
// nothing happen clicks again and again: kept whole, the backlog would act for minutes on clicks
// long given up, and the click that matters would wait behind them all. So a click waits at most
// a few reads while a newer one waits behind it, and then goes whole, press and release, before
// any of it is read; the newest click, a press whose release has not come, and a release whose
// press was read always stay, so that no button is left held and no click made now is lost. Two
// clicks made in one slow frame (a double click) both act.
constexpr unsigned long LONGEST_WAIT_READS = 2;
// A program that stops reading must not keep every change: past this many the oldest clicks go.
constexpr size_t MOST_CHANGES_KEPT = 64;

// Drops the oldest whole click that has waited `reads_at_least` reads and is not the newest:
// its press and its release; what came between them stays. Whether there was one.
bool drop_oldest_click(unsigned long reads_at_least)
{
    for (auto press = changes.begin(); press != changes.end(); ++press) {
        if (!press->down)
            continue;
        if (reads - press->reads_before < reads_at_least)
            return false; // the changes after it came later still
        if (std::none_of(press + 1, changes.end(), [](const button_change_s &c) { return c.down; }))
            return false; // the newest click
        const auto release = std::find_if(press + 1, changes.end(), [&](const button_change_s &c) {
            return !c.down && c.button == press->button;
        });
        if (release == changes.end())
            continue; // still held
        // Erasing from a deque's middle moves the rest: the press's place is taken first.
        const auto press_at = press - changes.begin();
        changes.erase(release);
        changes.erase(changes.begin() + press_at);
        return true;
    }
    return false;
}

void keep_change(const button_change_s &change)
{
    changes.push_back(change);
    while (changes.size() > MOST_CHANGES_KEPT && drop_oldest_click(0)) {
    }
}
// The buttons as the reads have reported them.
Uint32 reported_buttons = 0;
// The latest read reported a change, that came when this many pictures had been shown.
bool change_reported = false;
uint32_t reported_picture = 0;
// When the latest read was made, and how long before it the change it reported came, in seconds.
double read_time = 0.0;
double reported_seconds = 0.0;

int64_t counter_now()
{
    int64_t now = 0;
    QueryPerformanceCounter(&now);
    return now;
}

double counter_seconds(int64_t count)
{
    int64_t frequency = 0;
    return QueryPerformanceFrequency(&frequency) && frequency > 0 ? double(count) / double(frequency) : 0.0;
}

// SDL stamps a button change when the program takes it in from the X server, which a starved
// game does once or twice a frame: a press and its release taken in by pumps of their own would
// seem held for the whole frame between. The server stamps each event it makes with its own
// millisecond clock, when the player pressed or let go. That clock and the real monotonic one run
// together a fixed offset apart (the counter may run faster, by the test clock's factor); each
// stamped event shows that offset plus the delay before the program took it in, so the smallest
// seen is the closest. Events sent by another client (a test's, a script's) carry whatever stamp
// their sender chose and are timed by the pump, as are changes from any other source.
struct server_clock_s
{
    bool known = false;   // an offset has been seen
    uint32_t offset = 0;  // the real clock's milliseconds less the server's, modulo 2^32
    bool stamped = false; // the button change SDL is about to report carries the server's stamp
    uint32_t stamp = 0;
};
server_clock_s server_clock;

uint32_t real_milliseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t((unsigned long long)ts.tv_sec * 1000ULL + (unsigned long long)ts.tv_nsec / 1000000ULL);
}

// SDL reports an X event to the watch just before the events it makes of it.
void note_server_event(const SDL_SysWMmsg *msg)
{
    server_clock.stamped = false;
    if (!msg || msg->subsystem != SDL_SYSWM_X11)
        return;
    const XEvent &x = msg->msg.x11.event;
    if (x.xany.send_event)
        return;
    uint32_t stamp = 0;
    switch (x.type) {
    case ButtonPress:
    case ButtonRelease: stamp = uint32_t(x.xbutton.time); break;
    case MotionNotify: stamp = uint32_t(x.xmotion.time); break;
    case KeyPress:
    case KeyRelease: stamp = uint32_t(x.xkey.time); break;
    default: return;
    }
    const uint32_t offset = real_milliseconds() - stamp;
    // Compared as a difference, so that neither clock's wrap after 49 days misleads.
    if (!server_clock.known || int32_t(offset - server_clock.offset) < 0)
        server_clock.offset = offset;
    server_clock.known = true;
    if (x.type == ButtonPress || x.type == ButtonRelease) {
        server_clock.stamped = true;
        server_clock.stamp = stamp;
    }
}

// When the change SDL reports now came on the counter: the server's stamp when it has one.
int64_t change_came(int64_t now)
{
    if (!server_clock.stamped)
        return now;
    server_clock.stamped = false;
    const int32_t age_ms = int32_t(real_milliseconds() - (server_clock.stamp + server_clock.offset));
    int64_t frequency = 0;
    if (age_ms <= 0 || !QueryPerformanceFrequency(&frequency) || frequency <= 0)
        return now;
    return now - int64_t(double(age_ms) * 0.001 * clock_rate() * double(frequency));
}

// Key presses since the last read: a tap inside one frame is seen down once.
bool pressed_keys[SDL_NUM_SCANCODES];
// Where the movement read so far has put the game's pointer: the sum of every movement
// reported since the mouse opened, from the picture's top-left corner.
int shown_x = 0, shown_y = 0;

// The wheel has no state to ask SDL for: count its events as SDL queues them, and keep the
// button changes and the key presses beside it.
int SDLCALL watch_input(void *, SDL_Event *ev)
{
    if (ev->type == SDL_SYSWMEVENT) {
        note_server_event(ev->syswm.msg);
    } else if (ev->type == SDL_MOUSEWHEEL) {
        wheel_units += (ev->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev->wheel.y : ev->wheel.y) * 120;
    } else if ((ev->type == SDL_MOUSEBUTTONDOWN || ev->type == SDL_MOUSEBUTTONUP) && ev->button.button >= 1 &&
               ev->button.button <= 32) {
        keep_change({ev->button.windowID, (Uint32)SDL_BUTTON(ev->button.button), ev->type == SDL_MOUSEBUTTONDOWN,
                     ev->button.x, ev->button.y, reads, pictures_shown(), change_came(counter_now())});
    } else if (ev->type == SDL_KEYDOWN && ev->key.keysym.scancode >= 0 &&
               ev->key.keysym.scancode < SDL_NUM_SCANCODES) {
        pressed_keys[ev->key.keysym.scancode] = true;
    }
    return 0;
}

HRESULT sdl_check(dinput_call_e, int)
{
    return S_OK;
}

bool sdl_open()
{
    if (opened == 0) {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (sdl_video_start())
            return false;
        SDL_AddEventWatch(watch_input, nullptr);
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        server_clock = server_clock_s{};
        wheel_units = 0;
        changes.clear();
        reads = 0;
        reported_buttons = 0;
        change_reported = false;
        read_time = reported_seconds = 0.0;
        shown_x = shown_y = 0;
        std::memset(pressed_keys, 0, sizeof pressed_keys);
    }
    ++opened;
    return true;
}

void sdl_close()
{
    if (opened > 0 && --opened == 0) {
        SDL_DelEventWatch(watch_input, nullptr);
        SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

bool sdl_read_keyboard(BYTE keys[256])
{
    display_pump_events();
    std::memset(keys, 0, 256);
    int count = 0;
    const Uint8 *state = SDL_GetKeyboardState(&count);
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        const bool down = (sc < count && state[sc]) || pressed_keys[sc];
        pressed_keys[sc] = false;
        if (!down)
            continue;
        if (const key_map_s *k = key_map_from_sdl_scancode(sc))
            keys[k->dik] = 0x80;
    }
    return true;
}

bool sdl_read_mouse(DIMOUSESTATE2 *state)
{
    display_pump_events();
    std::memset(state, 0, sizeof *state);
    int x = 0, y = 0;
    Uint32 buttons = 0;
    SDL_Window *window = nullptr;
    while (drop_oldest_click(LONGEST_WAIT_READS)) {
    }
    ++reads;
    const int64_t now = counter_now();
    read_time = counter_seconds(now);
    change_reported = !changes.empty();
    reported_seconds = 0.0;
    if (change_reported) {
        const button_change_s change = changes.front();
        changes.pop_front();
        reported_picture = change.picture;
        reported_seconds = counter_seconds(now - change.came);
        buttons = change.down ? reported_buttons | change.button : reported_buttons & ~change.button;
        window = SDL_GetWindowFromID(change.window);
        x = change.x;
        y = change.y;
    } else {
        buttons = SDL_GetMouseState(&x, &y);
        window = SDL_GetMouseFocus();
    }
    reported_buttons = buttons;
    // The movement leads the game's pointer to the system pointer's place in the picture, so
    // the two never part, from the first read on, in a window and in full screen alike: summed
    // motion alone starts at the corner whatever the system pointer does, and loses whatever
    // happens outside the window or beyond an edge of the screen. Outside the window the game's
    // pointer waits at the edge; it jumps to where the system pointer comes back in.
    int dx = 0, dy = 0;
    if (window) {
        int w = 0, h = 0, picture_w = 0, picture_h = 0;
        SDL_GetWindowSize(window, &w, &h);
        window_sdl_picture_size(window, &picture_w, &picture_h);
        // A press held over the edge still reports places outside; the game's pointer stops at it.
        x = std::clamp(x, 0, w);
        y = std::clamp(y, 0, h);
        dx = (w > 0 ? (int)((long long)x * picture_w / w) : 0) - shown_x;
        dy = (h > 0 ? (int)((long long)y * picture_h / h) : 0) - shown_y;
    }
    shown_x += dx;
    shown_y += dy;
    state->lX = dx;
    state->lY = dy;
    state->lZ = wheel_units;
    wheel_units = 0;
    state->rgbButtons[0] = (buttons & SDL_BUTTON_LMASK) ? 0x80 : 0;
    state->rgbButtons[1] = (buttons & SDL_BUTTON_RMASK) ? 0x80 : 0;
    state->rgbButtons[2] = (buttons & SDL_BUTTON_MMASK) ? 0x80 : 0;
    return true;
}

bool sdl_lost(int)
{
    return false;
}

DWORD sdl_change_age()
{
    return change_reported ? pictures_shown() - reported_picture : 0;
}

double sdl_change_seconds()
{
    return reported_seconds;
}

double sdl_read_time()
{
    return read_time;
}

} // namespace

const input_backend_s input_backend_sdl = {
    "sdl", sdl_check, sdl_open, sdl_close, sdl_read_keyboard, sdl_read_mouse, sdl_lost, sdl_change_age,
    sdl_change_seconds, sdl_read_time,
};
