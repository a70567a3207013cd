/*
 * A window backend that shows nothing. Each window gets a fake_window_s holding only its
 * visibility and its UTF-8 title, and the cursor's clip, visibility and position live in one
 * process-wide window_fake_state_s. A test calls window_fake_use to switch the core to this
 * backend. The window_fake_* functions then build window_event_s values and pass them to
 * window_core_event as the SDL pump would, and read back what the core did through
 * window_fake_state, window_fake_visible and window_fake_title.
 */
#include "platform/sys/cp1251.h"
#include "platform/window/window_core.h"
#include "platform/window/window_fake.h"

namespace {

struct fake_window_s
{
    bool visible = false;
    std::string title;
};

window_fake_state_s &state()
{
    static window_fake_state_s s{{0, 0}, 0, false, {}, true};
    return s;
}

fake_window_s *rec(HWND hwnd)
{
    // A handle IsWindow rejects yields null, so the queries below answer false or an empty title
    // for it.
    return IsWindow(hwnd) ? static_cast<fake_window_s *>(hwnd->backend) : nullptr;
}

bool fake_create(platform_window_s *w)
{
    auto *f = new fake_window_s;
    // The title is kept converted, as the SDL backend hands it to the system, so tests compare
    // UTF-8 text.
    f->title = cp1251_to_utf8(w->title.c_str());
    w->backend = f;
    return true;
}

void fake_destroy(platform_window_s *w)
{
    delete static_cast<fake_window_s *>(w->backend);
    w->backend = nullptr;
}

void fake_show(platform_window_s *w, bool visible)
{
    static_cast<fake_window_s *>(w->backend)->visible = visible;
}

void fake_set_title(platform_window_s *w)
{
    static_cast<fake_window_s *>(w->backend)->title = cp1251_to_utf8(w->title.c_str());
}

// Placing and pumping do nothing: events arrive only through inject.
void fake_place(platform_window_s *) {}
void fake_pump() {}

void fake_clip_cursor(const RECT *rect)
{
    state().clipped = rect != nullptr;
    // A null rectangle ends the clip and resets the stored one to empty.
    state().clip = rect ? *rect : RECT{};
}

void fake_show_cursor(bool visible)
{
    state().cursor_visible = visible;
}

void fake_set_cursor_pos(int x, int y)
{
    state().cursor = POINT{x, y};
    // Only warps asked for through the backend are counted; window_fake_set_cursor moves the
    // cursor without counting.
    ++state().cursor_moves;
}

// Always succeeds, even with no window open.
bool fake_get_cursor_pos(POINT *p)
{
    *p = state().cursor;
    return true;
}

void inject(HWND hwnd, const window_event_s &e)
{
    window_core_event(hwnd, e);
}

} // namespace

// Registered under the name "fake", which window_fake_use selects.
const window_backend_s window_backend_fake = {
    "fake",           true,                fake_create,         fake_destroy,        fake_show,
    fake_set_title,   fake_place,          fake_pump,           fake_clip_cursor,
    fake_show_cursor, fake_set_cursor_pos, fake_get_cursor_pos,
};

void window_fake_use()
{
    // The core is reset both before and after the backend is chosen, and the fake state then
    // returns to the values it starts with.
    window_core_reset();
    window_core_select_backend("fake");
    window_core_reset();
    state() = window_fake_state_s{{0, 0}, 0, false, {}, true};
}

void window_fake_close(HWND hwnd)
{
    inject(hwnd, {window_event_kind_e::close});
}

void window_fake_focus(HWND hwnd, bool gained)
{
    window_event_s e{window_event_kind_e::focus};
    // 1 for gained and 0 for lost, as the SDL backend sends.
    e.value = gained ? 1 : 0;
    inject(hwnd, e);
}

void window_fake_key(HWND hwnd, int sdl_scancode, bool down, bool repeat)
{
    window_event_s e{window_event_kind_e::key};
    e.scancode = sdl_scancode;
    e.down = down;
    e.repeat = repeat;
    inject(hwnd, e);
}

void window_fake_mouse_move(HWND hwnd, int x, int y)
{
    window_event_s e{window_event_kind_e::mouse_move};
    e.x = x;
    e.y = y;
    inject(hwnd, e);
}

void window_fake_button(HWND hwnd, int button, bool down)
{
    window_event_s e{window_event_kind_e::button};
    e.button = button;
    e.down = down;
    inject(hwnd, e);
}

void window_fake_wheel(HWND hwnd, int notches)
{
    window_event_s e{window_event_kind_e::wheel};
    // The count goes through as given, zero included.
    e.value = notches;
    inject(hwnd, e);
}

void window_fake_system_lost(const char *why)
{
    // Goes straight to the core, which then refuses windows as it does when the real display is
    // gone.
    window_core_system_lost(why);
}

void window_fake_enter(HWND hwnd)
{
    inject(hwnd, {window_event_kind_e::enter});
}

window_fake_state_s window_fake_state()
{
    // A copy: the test sees the state as it is at this call.
    return state();
}

void window_fake_set_cursor(int x, int y)
{
    state().cursor = POINT{x, y};
}

bool window_fake_visible(HWND hwnd)
{
    fake_window_s *f = rec(hwnd);
    return f && f->visible;
}

std::string window_fake_title(HWND hwnd)
{
    fake_window_s *f = rec(hwnd);
    return f ? f->title : std::string();
}
