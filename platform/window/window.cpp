/*
 * Gives the program a Win32-shaped window API over a backend table, with all state in one core_s.
 * A backend's pump reports system events through window_core_event, which packs them into MSG
 * records on a FIFO queue; PeekMessage pumps, then takes queued messages, and DispatchMessage or
 * SendMessage calls the window's procedure. DestroyWindow sends WM_DESTROY, drops the window from
 * the live list and its queued messages, and hands it to the backend, keeping the record. Once the
 * window system is lost, every window is destroyed and CreateWindowEx refuses.
 */
#include "platform/sys/end_request.h"
#include "platform/window/keymap.h"
#include "platform/window/window_core.h"

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace {

// A registered class: the name windows are matched by, the procedure copied into each window, and
// the icon chosen at registration.
struct class_s
{
    std::string name;
    WNDPROC proc;
    const window_icon_s *icon;
};

constexpr uintptr_t PROGRAM_ICON_ID = 102;
constexpr uintptr_t FIRST_SYSTEM_ID = 32512; // IDI_*, IDC_*: the system's own icons and cursors

struct core_s
{
    // Changed only by window_core_select_backend, and only while no window is alive.
    const window_backend_s *backend = &window_backend_sdl;
    std::vector<class_s> classes;
    // Destroyed windows keep their record (dead) so that a stale handle is never mistaken for a
    // new window at the same address.
    std::vector<std::unique_ptr<platform_window_s>> windows;
    // Windows made and not yet destroyed, oldest first; is_alive checks every handle against this
    // before its record is touched.
    std::vector<platform_window_s *> alive;
    // Posted messages in order; a null hwnd marks a thread message such as WM_QUIT.
    std::deque<MSG> queue;
    bool clipped = false;
    RECT clip{};
    // LoadCursor returns the name as the handle, so this equals LoadCursor(IDC_ARROW).
    HCURSOR cursor = (HCURSOR)IDC_ARROW;
    // ShowCursor's counter: the cursor shows while it is at least 0 and a cursor is set.
    int cursor_count = 0;
    bool lalt = false, ralt = false, ctrl_l = false, ctrl_r = false, shift_l = false, shift_r = false;
    // MK_* bits of the mouse buttons held, kept by post_button.
    WPARAM buttons = 0;
    POINT mouse{}; // last client position reported

    // Set once by window_core_system_lost; cleared only by window_core_reset.
    bool lost = false;
    std::string lost_why; // why the window system went away, once it has
    bool end_posted = false; // the WM_QUIT of the system's request to end

    core_s() = default;
    core_s(const core_s &) = delete;
    core_s &operator=(const core_s &) = delete;
    // Windows still open when the process ends (an exit() from anywhere, Xlib's own included)
    // go through the backend, whose state must outlive this.
    ~core_s()
    {
        // Only the backend is told; no procedure gets WM_DESTROY here.
        for (platform_window_s *w : alive)
            backend->destroy(w);
    }
};

core_s &core()
{
    static core_s c;
    return c;
}

// A handle counts only while it is in alive; null never does.
bool is_alive(HWND hwnd)
{
    if (!hwnd)
        return false;
    for (platform_window_s *w : core().alive)
        if (w == hwnd)
            return true;
    return false;
}

// Exact, case-sensitive match; a null name finds nothing.
const class_s *find_class(LPCSTR name)
{
    if (!name)
        return nullptr;
    for (const class_s &c : core().classes)
        if (c.name == name)
            return &c;
    return nullptr;
}

void post(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    core().queue.push_back(MSG{hwnd, message, wparam, lparam, 0, {}});
}

// The wParam of mouse messages: held buttons, plus MK_SHIFT or MK_CONTROL when either side's key
// is down.
WPARAM mouse_key_bits()
{
    const core_s &c = core();
    WPARAM bits = c.buttons;
    if (c.shift_l || c.shift_r)
        bits |= MK_SHIFT;
    if (c.ctrl_l || c.ctrl_r)
        bits |= MK_CONTROL;
    return bits;
}

// Keeps the left and right Alt, Ctrl and Shift flags by the key's dik code; any other code changes
// nothing.
void track_modifier(int dik, bool down)
{
    core_s &c = core();
    switch (dik) {
    case 0x38: c.lalt = down; break;
    case 0xB8: c.ralt = down; break;
    case 0x1D: c.ctrl_l = down; break;
    case 0x9D: c.ctrl_r = down; break;
    case 0x2A: c.shift_l = down; break;
    case 0x36: c.shift_r = down; break;
    default: break;
    }
}

void post_key(platform_window_s *w, const window_event_s &e)
{
    // A scancode the key map lacks posts nothing and leaves the modifier flags as they were.
    const key_map_s *k = key_map_from_sdl_scancode(e.scancode);
    if (!k)
        return;
    // Tracked before sys is worked out, so Alt's own press already sees alt held.
    track_modifier(k->dik, e.down);
    const core_s &c = core();
    bool alt = c.lalt || c.ralt;
    bool ctrl = c.ctrl_l || c.ctrl_r;
    // As on Windows: Alt itself, F10, and keys typed while Alt (without Ctrl) is held are
    // system keys; Alt held is the context bit of a system key.
    bool sys = k->vk == VK_MENU || k->vk == VK_F10 || (alt && !ctrl);
    UINT message = e.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // Repeat count 1 in the low word, scan code at bit 16, extended flag at bit 24; bit 30 is set
    // on release or auto-repeat, bit 31 on release. E.g. F4 pressed with Alt held: sys and alt, so
    // bit 29 is set, which DefWindowProc tests.
    DWORD bits = 1u | ((DWORD)k->scan << 16) | ((DWORD)k->extended << 24);
    if (sys && alt)
        bits |= 1u << 29;
    if (!e.down || e.repeat)
        bits |= 1u << 30;
    if (!e.down)
        bits |= 1u << 31;
    post(w, message, k->vk, (LPARAM)bits);
}

void post_mouse_move(platform_window_s *w, int x, int y)
{
    core_s &c = core();
    // Remembered for button events without a position and for the wheel's position.
    c.mouse = POINT{x, y};
    // Only the queue's last message is replaced, so a move queued before a button message stays
    // ahead of it.
    MSG m{w, WM_MOUSEMOVE, mouse_key_bits(), MAKELPARAM(x, y), 0, {}};
    // Like Windows, keep one pending move: a newer position replaces a move not yet taken.
    if (!c.queue.empty() && c.queue.back().hwnd == w && c.queue.back().message == WM_MOUSEMOVE)
        c.queue.back() = m;
    else
        c.queue.push_back(m);
}

void post_button(platform_window_s *w, int button, bool down, bool has_pos, int x, int y)
{
    // Indexed by button: 0 left, 1 right, 2 middle; other numbers are dropped below.
    static const WPARAM bits[3] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
    static const UINT downs[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const UINT ups[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    if (button < 0 || button > 2)
        return;
    core_s &c = core();
    if (has_pos)
        c.mouse = POINT{x, y};
    // Updated before mouse_key_bits, so a down message carries its own button and an up message no
    // longer does.
    if (down)
        c.buttons |= bits[button];
    else
        c.buttons &= ~bits[button];
    post(w, down ? downs[button] : ups[button], mouse_key_bits(), MAKELPARAM(c.mouse.x, c.mouse.y));
}

} // namespace

// Tests all of WS_CAPTION's bits; e.g. a captioned style gets WINDOW_FRAME_SIDE on three sides and
// SIDE plus CAPTION on top, a bordered one 1 on each side, an unframed backend 0 for every style.
RECT window_core_frame(DWORD style)
{
    if (!core().backend->framed)
        return RECT{0, 0, 0, 0};
    if ((style & WS_CAPTION) == WS_CAPTION)
        return RECT{WINDOW_FRAME_SIDE, WINDOW_FRAME_SIDE + WINDOW_FRAME_CAPTION, WINDOW_FRAME_SIDE,
                    WINDOW_FRAME_SIDE};
    if (style & WS_BORDER)
        return RECT{1, 1, 1, 1};
    return RECT{0, 0, 0, 0};
}

// A null or unknown name, or any live window (its backend record belongs to the current backend),
// leaves the backend as it is.
bool window_core_select_backend(const char *name)
{
    const window_backend_s *chosen = nullptr;
    if (name && std::strcmp(name, window_backend_sdl.name) == 0)
        chosen = &window_backend_sdl;
    else if (name && std::strcmp(name, window_backend_fake.name) == 0)
        chosen = &window_backend_fake;
    if (!chosen || !core().alive.empty())
        return false;
    core().backend = chosen;
    return true;
}

const window_backend_s &window_core_backend()
{
    return *core().backend;
}

void window_core_reset()
{
    core_s &c = core();
    // Newest first, through the backend only; no procedure gets WM_DESTROY.
    while (!c.alive.empty()) {
        platform_window_s *w = c.alive.back();
        c.alive.pop_back();
        c.backend->destroy(w);
    }
    c.classes.clear();
    c.windows.clear();
    c.queue.clear();
    c.clipped = false;
    c.clip = RECT{};
    c.cursor = (HCURSOR)IDC_ARROW;
    c.cursor_count = 0;
    c.lalt = c.ralt = c.ctrl_l = c.ctrl_r = c.shift_l = c.shift_r = false;
    c.buttons = 0;
    c.mouse = POINT{};
    c.lost = false;
    c.lost_why.clear();
    c.end_posted = false;
}

void window_core_system_lost(const char *why)
{
    core_s &c = core();
    if (c.lost)
        return;
    c.lost = true;
    // A null reason is kept as "", so window_system_lost still reports the loss (an empty text,
    // not null).
    c.lost_why = why ? why : "";
    // Newest first, as a program takes its windows down; each gets its WM_DESTROY.
    while (!c.alive.empty())
        DestroyWindow(c.alive.back());
}

const char *window_system_lost()
{
    return core().lost ? core().lost_why.c_str() : nullptr;
}

void window_core_event(platform_window_s *w, const window_event_s &e)
{
    // Events a backend reports for a window already destroyed are dropped.
    if (!is_alive(w))
        return;
    switch (e.kind) {
    case window_event_kind_e::close: post(w, WM_CLOSE, 0, 0); break;
    case window_event_kind_e::focus: post(w, WM_ACTIVATEAPP, e.value ? 1 : 0, 0); break;
    case window_event_kind_e::key: post_key(w, e); break;
    case window_event_kind_e::mouse_move: post_mouse_move(w, e.x, e.y); break;
    case window_event_kind_e::button: post_button(w, e.button, e.down, e.value != 0, e.x, e.y); break;
    case window_event_kind_e::wheel: {
        // The wheel message carries the last client position turned into screen coordinates; its
        // high word is notches times WHEEL_DELTA, e.g. -1 gives -120.
        POINT p = core().mouse;
        ClientToScreen(w, &p);
        post(w, WM_MOUSEWHEEL, MAKEWPARAM(mouse_key_bits(), e.value * WHEEL_DELTA), MAKELPARAM(p.x, p.y));
        break;
    }
    case window_event_kind_e::enter:
        // Hit test HTCLIENT, so the procedure can set its cursor as the pointer enters.
        post(w, WM_SETCURSOR, (WPARAM)w, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        break;
    case window_event_kind_e::moved: {
        // The event gives the client corner; the window rectangle starts a frame earlier and keeps
        // its size. E.g. client at (100, 100), captioned: left 100 - SIDE, top 100 - SIDE -
        // CAPTION.
        RECT f = window_core_frame(w->style);
        LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
        w->rect.left = e.x - f.left;
        w->rect.top = e.y - f.top;
        w->rect.right = w->rect.left + width;
        w->rect.bottom = w->rect.top + height;
        break;
    }
    case window_event_kind_e::resized: {
        // Client size plus frame, the top-left corner kept.
        RECT f = window_core_frame(w->style);
        w->rect.right = w->rect.left + f.left + e.x + f.right;
        w->rect.bottom = w->rect.top + f.top + e.y + f.bottom;
        break;
    }
    }
}

ATOM RegisterClassEx(const WNDCLASSEX *wc)
{
    // Refused without name or procedure, or when the name is taken.
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || find_class(wc->lpszClassName))
        return 0;
    core().classes.push_back(class_s{wc->lpszClassName, wc->lpfnWndProc,
                                     static_cast<const window_icon_s *>(wc->hIconSm ? wc->hIconSm : wc->hIcon)});
    // The atom grows with the class count: the first class registered gives 0xC001.
    return (ATOM)(0xC000 + core().classes.size());
}

BOOL UnregisterClass(LPCSTR class_name, HINSTANCE)
{
    core_s &c = core();
    for (size_t i = 0; i < c.classes.size(); ++i) {
        // A null name matches only a class named "".
        if (c.classes[i].name == (class_name ? class_name : "")) {
            // A class still used by a live window stays registered.
            for (platform_window_s *w : c.alive)
                if (w->class_name == c.classes[i].name)
                    return FALSE;
            c.classes.erase(c.classes.begin() + (long)i);
            return TRUE;
        }
    }
    return FALSE;
}

HWND CreateWindowEx(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, void *param)
{
    const class_s *cls = find_class(class_name);
    // An unknown class or a lost window system makes no window.
    if (!cls || window_system_lost())
        return nullptr;
    core_s &c = core();
    auto record = std::make_unique<platform_window_s>();
    platform_window_s *w = record.get();
    w->class_name = cls->name;
    w->proc = cls->proc;
    w->icon = cls->icon;
    // Stored without WS_VISIBLE, so the ShowWindow below sees a change and tells the backend.
    w->style = style & ~WS_VISIBLE;
    w->ex_style = ex_style;
    w->rect = RECT{x, y, x + width, y + height};
    w->title = title ? title : "";
    // On failure the record is freed with the unique_ptr; nothing was queued for it.
    if (!c.backend->create(w))
        return nullptr;
    c.windows.push_back(std::move(record));
    // Alive before WM_CREATE, so calls the procedure makes on the handle work.
    c.alive.push_back(w);
    CREATESTRUCT cs{param, instance, menu, parent, height, width, y, x, (LONG)style, title, class_name, ex_style};
    // A -1 from WM_CREATE destroys the window, the procedure getting WM_DESTROY too.
    if (w->proc(w, WM_CREATE, 0, (LPARAM)&cs) == -1) {
        DestroyWindow(w);
        return nullptr;
    }
    if ((style & WS_VISIBLE) && is_alive(w))
        ShowWindow(w, SW_SHOW);
    // The procedure may have destroyed the window during WM_CREATE or while shown.
    return is_alive(w) ? w : nullptr;
}

BOOL DestroyWindow(HWND hwnd)
{
    if (!is_alive(hwnd))
        return FALSE;
    core_s &c = core();
    // Sent while the window is still alive, so the procedure can still use the handle.
    hwnd->proc(hwnd, WM_DESTROY, 0, 0);
    // The procedure may have destroyed the window itself meanwhile.
    for (size_t i = 0; i < c.alive.size(); ++i) {
        if (c.alive[i] == hwnd) {
            c.alive.erase(c.alive.begin() + (long)i);
            // Queued messages for the window go with it; erase returns the next position.
            for (auto it = c.queue.begin(); it != c.queue.end();)
                it = it->hwnd == hwnd ? c.queue.erase(it) : it + 1;
            // The record stays in windows, dead; only the backend's part goes.
            c.backend->destroy(hwnd);
            hwnd->visible = false;
            // When the procedure destroyed the window itself, that nested call returned TRUE and
            // this one FALSE.
            return TRUE;
        }
    }
    return FALSE;
}

BOOL IsWindow(HWND hwnd)
{
    return is_alive(hwnd) ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hwnd, int cmd)
{
    if (!is_alive(hwnd))
        return FALSE;
    bool was = hwnd->visible;
    // Any command but SW_HIDE shows; the result is the visibility before.
    bool show = cmd != SW_HIDE;
    if (show != was) {
        hwnd->visible = show;
        hwnd->style = show ? (hwnd->style | WS_VISIBLE) : (hwnd->style & ~WS_VISIBLE);
        // The backend is told only on a change; WM_ACTIVATEAPP is posted on every real show.
        core().backend->show(hwnd, show);
        // A shown window is the active one: say so even where the system never reports focus
        // (an X server without a window manager).
        if (show)
            post(hwnd, WM_ACTIVATEAPP, 1, 0);
    }
    return was ? TRUE : FALSE;
}

BOOL SetWindowText(HWND hwnd, LPCSTR title)
{
    if (!is_alive(hwnd))
        return FALSE;
    hwnd->title = title ? title : "";
    core().backend->set_title(hwnd);
    return TRUE;
}

LONG GetWindowLong(HWND hwnd, int index)
{
    if (!is_alive(hwnd))
        return 0;
    // Only the style words are answered; any other index, or a dead window, gives 0.
    if (index == GWL_STYLE)
        return (LONG)hwnd->style;
    if (index == GWL_EXSTYLE)
        return (LONG)hwnd->ex_style;
    return 0;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    if (index == GWLP_USERDATA)
        return is_alive(hwnd) ? hwnd->user_data : 0;
    return GetWindowLong(hwnd, index);
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    // Only the user data can be set; the old value is returned, 0 when refused.
    if (!is_alive(hwnd) || index != GWLP_USERDATA)
        return 0;
    LONG_PTR old = hwnd->user_data;
    hwnd->user_data = value;
    return old;
}

BOOL PeekMessage(MSG *msg, HWND hwnd, UINT filter_min, UINT filter_max, UINT remove)
{
    core_s &c = core();
    // Pumped on each call, so the system's events are queued before the search.
    c.backend->pump();
    // The system asks the program to end (end_request.h): as a quit that the program posted, so
    // that it ends by its own orderly path, asking nobody.
    if (!c.end_posted && end_request()) {
        c.end_posted = true;
        post(nullptr, WM_QUIT, 0, 0);
    }
    for (auto it = c.queue.begin(); it != c.queue.end(); ++it) {
        // A window filter still takes thread messages; filter 0, 0 takes every message; the oldest
        // match wins.
        if (hwnd && it->hwnd != hwnd && it->hwnd != nullptr)
            continue;
        if ((filter_min || filter_max) && (it->message < filter_min || it->message > filter_max))
            continue;
        if (msg)
            *msg = *it;
        // Erased only on PM_REMOVE; the loop returns at once, so the erased position is not used
        // again.
        if (remove & PM_REMOVE)
            c.queue.erase(it);
        return TRUE;
    }
    return FALSE;
}

BOOL TranslateMessage(const MSG *)
{
    // No character messages are made from key messages.
    return FALSE;
}

LRESULT DispatchMessage(const MSG *msg)
{
    // A thread message or one for a destroyed window reaches no procedure and gives 0.
    if (!msg || !is_alive(msg->hwnd))
        return 0;
    return msg->hwnd->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (!is_alive(hwnd))
        return 0;
    // Synchronous; a dead window gives 0.
    return hwnd->proc(hwnd, message, wparam, lparam);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    // A null hwnd posts a thread message; a dead window is refused.
    if (hwnd && !is_alive(hwnd))
        return FALSE;
    post(hwnd, message, wparam, lparam);
    return TRUE;
}

void PostQuitMessage(int exit_code)
{
    // WM_QUIT has a null hwnd, so every PeekMessage filter by window still takes it.
    post(nullptr, WM_QUIT, (WPARAM)exit_code, 0);
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    // WM_CLOSE's default destroys the window.
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 sends WM_CLOSE to the window's own procedure, which may call back here to destroy
        // it; every other message gives 0.
        if (wparam == VK_F4 && (lparam & (1 << 29)))
            SendMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
    default: return 0;
    }
}

BOOL GetWindowRect(HWND hwnd, RECT *rect)
{
    if (!is_alive(hwnd) || !rect)
        return FALSE;
    *rect = hwnd->rect;
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT *rect)
{
    if (!is_alive(hwnd) || !rect)
        return FALSE;
    // The window rectangle less the frame, clamped at zero; e.g. 800 wide captioned gives 800
    // minus twice WINDOW_FRAME_SIDE.
    RECT f = window_core_frame(hwnd->style);
    *rect = RECT{0, 0, hwnd->rect.right - hwnd->rect.left - f.left - f.right,
                 hwnd->rect.bottom - hwnd->rect.top - f.top - f.bottom};
    if (rect->right < 0)
        rect->right = 0;
    if (rect->bottom < 0)
        rect->bottom = 0;
    return TRUE;
}

BOOL AdjustWindowRectEx(RECT *rect, DWORD style, BOOL, DWORD)
{
    if (!rect)
        return FALSE;
    // Grows a client rectangle by the frame, undoing GetClientRect's subtraction; menu and
    // extended style are ignored.
    RECT f = window_core_frame(style);
    rect->left -= f.left;
    rect->top -= f.top;
    rect->right += f.right;
    rect->bottom += f.bottom;
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND, int x, int y, int cx, int cy, UINT flags)
{
    if (!is_alive(hwnd))
        return FALSE;
    // The insert-after handle and flags other than SWP_NOSIZE and SWP_NOMOVE are ignored; the
    // backend is told even when both are set.
    RECT &r = hwnd->rect;
    LONG width = r.right - r.left, height = r.bottom - r.top;
    if (!(flags & SWP_NOSIZE)) {
        width = cx;
        height = cy;
    }
    if (!(flags & SWP_NOMOVE)) {
        r.left = x;
        r.top = y;
    }
    r.right = r.left + width;
    r.bottom = r.top + height;
    core().backend->place(hwnd);
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT *point)
{
    if (!is_alive(hwnd) || !point)
        return FALSE;
    // The client corner is the window corner plus the frame's left and top.
    RECT f = window_core_frame(hwnd->style);
    point->x -= hwnd->rect.left + f.left;
    point->y -= hwnd->rect.top + f.top;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT *point)
{
    if (!is_alive(hwnd) || !point)
        return FALSE;
    RECT f = window_core_frame(hwnd->style);
    point->x += hwnd->rect.left + f.left;
    point->y += hwnd->rect.top + f.top;
    return TRUE;
}

BOOL ClipCursor(const RECT *rect)
{
    core_s &c = core();
    // A null rect asks for no clip, which is the same when none is set.
    bool same = rect ? (c.clipped && std::memcmp(&c.clip, rect, sizeof(RECT)) == 0) : !c.clipped;
    if (same)
        return TRUE; // the system is asked only on a change: the pump clips on every tick
    c.clipped = rect != nullptr;
    c.clip = rect ? *rect : RECT{};
    c.backend->clip_cursor(rect);
    // Setting the cursor where it already is pulls it inside the new clip through SetCursorPos.
    if (rect) {
        POINT p;
        if (GetCursorPos(&p))
            SetCursorPos(p.x, p.y);
    }
    return TRUE;
}

BOOL GetClipCursor(RECT *rect)
{
    if (!rect)
        return FALSE;
    const core_s &c = core();
    *rect = c.clipped ? c.clip : RECT{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
    return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    core_s &c = core();
    HCURSOR old = c.cursor;
    c.cursor = cursor;
    // A null cursor hides it whatever the counter says; the previous cursor is returned.
    c.backend->show_cursor(cursor != nullptr && c.cursor_count >= 0);
    return old;
}

int ShowCursor(BOOL show)
{
    core_s &c = core();
    // Starting from 0 (shown): ShowCursor(FALSE) gives -1 and hides, ShowCursor(TRUE) then gives 0
    // and shows.
    c.cursor_count += show ? 1 : -1;
    c.backend->show_cursor(c.cursor != nullptr && c.cursor_count >= 0);
    return c.cursor_count;
}

BOOL SetCursorPos(int x, int y)
{
    const core_s &c = core();
    if (c.clipped) {
        // The clip rectangle's right and bottom edges are outside it, as on Windows.
        if (x >= c.clip.right)
            x = c.clip.right - 1;
        if (x < c.clip.left)
            x = c.clip.left;
        if (y >= c.clip.bottom)
            y = c.clip.bottom - 1;
        if (y < c.clip.top)
            y = c.clip.top;
    }
    c.backend->set_cursor_pos(x, y);
    return TRUE;
}

BOOL GetCursorPos(POINT *point)
{
    if (!point)
        return FALSE;
    // The backend answers; FALSE when it cannot.
    return core().backend->get_cursor_pos(point) ? TRUE : FALSE;
}

// The program has one icon resource; the system's icons are accepted and shown as nothing.
HICON LoadIcon(HINSTANCE, LPCSTR name)
{
    static const window_icon_s system_icon{0, 0, nullptr};
    // E.g. id 102 gives the program's icon, 32512 the empty system icon, any other id, a string at
    // or above 0x10000 among them, null.
    uintptr_t id = (uintptr_t)name;
    if (id == PROGRAM_ICON_ID)
        return (HICON)&window_program_icon();
    return id >= FIRST_SYSTEM_ID && id < 0x10000 ? (HICON)&system_icon : nullptr;
}

HCURSOR LoadCursor(HINSTANCE, LPCSTR name)
{
    // The handle is the name itself.
    return (HCURSOR)name;
}

HGDIOBJ GetStockObject(int object)
{
    // The handle is 0x100 plus the index, e.g. 0 gives 0x100; nothing here reads through it.
    return (HGDIOBJ)(uintptr_t)(0x100 + object);
}
