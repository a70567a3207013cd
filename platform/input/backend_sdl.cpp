#include "platform/input/input_core.h"
#include "platform/window/display_watch.h"
#include "platform/window/keymap.h"
#include "platform/window/pictures_shown.h"
#include "platform/window/sdl_video.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <deque>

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
    int x, y;         // the pointer in that window then
    int rel_x, rel_y; // the plain motion since the change before
    uint32_t picture; // the pictures shown when it came
};
// A frame takes at most a few clicks; a program that stops reading must not keep every one.
constexpr size_t MOST_CHANGES_KEPT = 64;
std::deque<button_change_s> changes;
// The plain motion since the last change kept.
int rel_x = 0, rel_y = 0;
// The buttons as the reads have reported them.
Uint32 reported_buttons = 0;
// The latest read reported a change, that came when this many pictures had been shown.
bool change_reported = false;
uint32_t reported_picture = 0;
// Key presses since the last read: a tap inside one frame is seen down once.
bool pressed_keys[SDL_NUM_SCANCODES];
// Where the movement read so far has put the game's pointer: the sum of every movement
// reported since the mouse opened, from the window's top-left corner.
int shown_x = 0, shown_y = 0;

// The wheel has no state to ask SDL for: count its events as SDL queues them, and keep the
// button changes, the motion between them and the key presses beside it.
int SDLCALL watch_input(void *, SDL_Event *ev)
{
    if (ev->type == SDL_MOUSEWHEEL) {
        wheel_units += (ev->wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev->wheel.y : ev->wheel.y) * 120;
    } else if (ev->type == SDL_MOUSEMOTION) {
        rel_x += ev->motion.xrel;
        rel_y += ev->motion.yrel;
    } else if ((ev->type == SDL_MOUSEBUTTONDOWN || ev->type == SDL_MOUSEBUTTONUP) && ev->button.button >= 1 &&
               ev->button.button <= 32 && changes.size() < MOST_CHANGES_KEPT) {
        changes.push_back({ev->button.windowID, (Uint32)SDL_BUTTON(ev->button.button), ev->type == SDL_MOUSEBUTTONDOWN,
                           ev->button.x, ev->button.y, rel_x, rel_y, pictures_shown()});
        rel_x = rel_y = 0;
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
        wheel_units = 0;
        changes.clear();
        rel_x = rel_y = 0;
        reported_buttons = 0;
        change_reported = false;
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
    int x = 0, y = 0, dx = 0, dy = 0;
    Uint32 buttons = 0;
    SDL_Window *window = nullptr;
    change_reported = !changes.empty();
    if (change_reported) {
        const button_change_s change = changes.front();
        changes.pop_front();
        reported_picture = change.picture;
        buttons = change.down ? reported_buttons | change.button : reported_buttons & ~change.button;
        window = SDL_GetWindowFromID(change.window);
        x = change.x;
        y = change.y;
        dx = change.rel_x;
        dy = change.rel_y;
    } else {
        buttons = SDL_GetMouseState(&x, &y);
        window = SDL_GetMouseFocus();
        dx = rel_x;
        dy = rel_y;
        rel_x = rel_y = 0;
    }
    reported_buttons = buttons;
    // In a window the movement leads the game's pointer to the system pointer, so the two never
    // part: summed motion alone starts at the corner whatever the system pointer does, and
    // loses whatever happens outside the window or beyond an edge of the screen. Outside the
    // window the game's pointer waits at the edge; it jumps to where the system pointer comes
    // back in. A full-screen window keeps the plain motion, which the pointer cannot leave.
    if (!window) {
        dx = dy = 0;
    } else if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN)) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        // A press held over the edge still reports places outside; the game's pointer stops at it.
        x = std::clamp(x, 0, w);
        y = std::clamp(y, 0, h);
        dx = x - shown_x;
        dy = y - shown_y;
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

} // namespace

const input_backend_s input_backend_sdl = {
    "sdl", sdl_check, sdl_open, sdl_close, sdl_read_keyboard, sdl_read_mouse, sdl_lost, sdl_change_age,
};
