#include "platform/sys/cp1251.h"
#include "platform/window/display_watch.h"
#include "platform/window/sdl_video.h"
#include "platform/window/window_core.h"
#include "platform/window/window_sdl.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

const char *const window_data_key = "platform_window";
// The picture's size is kept with the SDL window, so that it goes with the window, whoever made
// it, and needs no record of its own: each number in a pointer of its own.
const char *const picture_width_key = "picture_width";
const char *const picture_height_key = "picture_height";
int sdl_windows = 0;
bool video_ready = false;
// Never destroyed: the windowing core, made before the first window and so destroyed after the
// statics of this file, destroys the windows still open when the process ends.
std::vector<platform_window_s *> &windows()
{
    static auto *list = new std::vector<platform_window_s *>;
    return *list;
}

SDL_Window *sdl(platform_window_s *w)
{
    return static_cast<SDL_Window *>(w->backend);
}

RECT client_on_screen(platform_window_s *w)
{
    RECT f = window_core_frame(w->style);
    return RECT{w->rect.left + f.left, w->rect.top + f.top, w->rect.right - f.right, w->rect.bottom - f.bottom};
}

bool sdl_create(platform_window_s *w)
{
    if (display_lost())
        return false;
    // Video stays up once started: a device may still hold a GL context on a window that is
    // already gone when the services shut down.
    if (!video_ready) {
        // SDL's own handlers would make Ctrl+C a close request, which asks the user; the
        // system's requests to end come as the program's quit instead (end_request.h).
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // Without a display the window system is not there at all: every window is refused,
        // and window_system_lost says why.
        if (const char *why = sdl_video_start()) {
            window_core_system_lost(why);
            return false;
        }
        video_ready = true;
    }
    RECT c = client_on_screen(w);
    int width = c.right - c.left, height = c.bottom - c.top;
    SDL_Window *window = SDL_CreateWindow(cp1251_to_utf8(w->title.c_str()).c_str(), c.left, c.top,
                                          width > 0 ? width : 1, height > 0 ? height : 1,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window)
        return false;
    SDL_SetWindowData(window, window_data_key, w);
    if (w->icon && w->icon->argb) {
        if (SDL_Surface *icon = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<uint32_t *>(w->icon->argb), w->icon->width, w->icon->height, 32, w->icon->width * 4,
                SDL_PIXELFORMAT_ARGB8888)) {
            SDL_SetWindowIcon(window, icon);
            SDL_FreeSurface(icon);
        }
    }
    w->backend = window;
    display_watch(window);
    ++sdl_windows;
    windows().push_back(w);
    return true;
}

void sdl_destroy(platform_window_s *w)
{
    if (!w->backend)
        return;
    // Without its display the window is gone already; SDL keeps its record until the end. The
    // socket is looked at first: a server gone since the last look (at the program's end, after
    // its last frame) would otherwise be met inside SDL's wait for the window's unmap.
    if (!display_check()) {
        display_wait_c wait;
        SDL_DestroyWindow(sdl(w));
    }
    w->backend = nullptr;
    windows().erase(std::remove(windows().begin(), windows().end(), w), windows().end());
    --sdl_windows;
}

void sdl_show(platform_window_s *w, bool visible)
{
    if (display_check())
        return;
    // SDL waits for the window's map or unmap.
    display_wait_c wait;
    if (visible) {
        SDL_ShowWindow(sdl(w));
        SDL_RaiseWindow(sdl(w));
    } else {
        SDL_HideWindow(sdl(w));
    }
}

void sdl_set_title(platform_window_s *w)
{
    if (display_lost())
        return;
    SDL_SetWindowTitle(sdl(w), cp1251_to_utf8(w->title.c_str()).c_str());
}

void sdl_place(platform_window_s *w)
{
    if (display_lost())
        return;
    RECT c = client_on_screen(w);
    SDL_SetWindowPosition(sdl(w), c.left, c.top);
    SDL_SetWindowSize(sdl(w), c.right > c.left ? c.right - c.left : 1, c.bottom > c.top ? c.bottom - c.top : 1);
}

platform_window_s *window_of(Uint32 id)
{
    SDL_Window *window = SDL_GetWindowFromID(id);
    return window ? static_cast<platform_window_s *>(SDL_GetWindowData(window, window_data_key)) : nullptr;
}

void window_event(const SDL_WindowEvent &we)
{
    platform_window_s *w = window_of(we.windowID);
    if (!w)
        return;
    window_event_s e{window_event_kind_e::close};
    switch (we.event) {
    case SDL_WINDOWEVENT_CLOSE: break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: e.kind = window_event_kind_e::focus; e.value = 1; break;
    case SDL_WINDOWEVENT_FOCUS_LOST: e.kind = window_event_kind_e::focus; e.value = 0; break;
    case SDL_WINDOWEVENT_ENTER: e.kind = window_event_kind_e::enter; break;
    case SDL_WINDOWEVENT_MOVED: e.kind = window_event_kind_e::moved; e.x = we.data1; e.y = we.data2; break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        e.kind = window_event_kind_e::resized;
        e.x = we.data1;
        e.y = we.data2;
        break;
    default: return;
    }
    window_core_event(w, e);
}

void sdl_pump()
{
    if (sdl_windows == 0)
        return;
    display_pump_events();
    SDL_Event ev;
    while (!display_lost() && SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        switch (ev.type) {
        case SDL_WINDOWEVENT: window_event(ev.window); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            window_event_s e{window_event_kind_e::key};
            e.scancode = ev.key.keysym.scancode;
            e.down = ev.type == SDL_KEYDOWN;
            e.repeat = ev.key.repeat != 0;
            window_core_event(window_of(ev.key.windowID), e);
            break;
        }
        case SDL_MOUSEMOTION: {
            window_event_s e{window_event_kind_e::mouse_move};
            e.x = ev.motion.x;
            e.y = ev.motion.y;
            window_core_event(window_of(ev.motion.windowID), e);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            window_event_s e{window_event_kind_e::button};
            e.down = ev.type == SDL_MOUSEBUTTONDOWN;
            if (ev.button.button == SDL_BUTTON_LEFT)
                e.button = 0;
            else if (ev.button.button == SDL_BUTTON_RIGHT)
                e.button = 1;
            else if (ev.button.button == SDL_BUTTON_MIDDLE)
                e.button = 2;
            else
                break;
            e.x = ev.button.x;
            e.y = ev.button.y;
            e.value = 1;
            window_core_event(window_of(ev.button.windowID), e);
            break;
        }
        case SDL_MOUSEWHEEL: {
            window_event_s e{window_event_kind_e::wheel};
            e.value = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y;
            if (e.value)
                window_core_event(window_of(ev.wheel.windowID), e);
            break;
        }
        default: break;
        }
    }
    if (const char *why = display_lost())
        window_core_system_lost(why);
}

// SDL can confine the pointer only to a part of one window's client area. A clip rectangle
// that reaches over the frame is left unenforced, and so is the whole rectangle of a captioned
// window (what the main window clips to; here the frame is the window manager's, outside it):
// the caption and its close button must stay within reach.
void sdl_clip_cursor(const RECT *rect)
{
    if (display_lost())
        return;
    for (platform_window_s *w : windows()) {
        RECT c = client_on_screen(w);
        bool whole_window = rect && (w->style & WS_CAPTION) == WS_CAPTION && rect->left <= w->rect.left &&
                            rect->top <= w->rect.top && rect->right >= w->rect.right &&
                            rect->bottom >= w->rect.bottom;
        bool inside = rect && !whole_window && rect->left >= c.left && rect->top >= c.top &&
                      rect->right <= c.right && rect->bottom <= c.bottom && rect->right > rect->left &&
                      rect->bottom > rect->top;
        if (!inside) {
            SDL_SetWindowMouseRect(sdl(w), nullptr);
            continue;
        }
        SDL_Rect r{rect->left - c.left, rect->top - c.top, rect->right - rect->left, rect->bottom - rect->top};
        SDL_SetWindowMouseRect(sdl(w), &r);
    }
}

void sdl_show_cursor(bool visible)
{
    if (sdl_windows && !display_lost())
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void sdl_set_cursor_pos(int x, int y)
{
    if (sdl_windows && !display_lost())
        SDL_WarpMouseGlobal(x, y);
}

bool sdl_get_cursor_pos(POINT *p)
{
    if (sdl_windows == 0 || display_lost())
        return false;
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    *p = POINT{x, y};
    return true;
}

} // namespace

const window_backend_s window_backend_sdl = {
    "sdl",           false,              sdl_create,         sdl_destroy,        sdl_show,           sdl_set_title, sdl_place,
    sdl_pump,        sdl_clip_cursor,    sdl_show_cursor,    sdl_set_cursor_pos, sdl_get_cursor_pos,
};

SDL_Window *window_sdl_handle(HWND hwnd)
{
    if (!IsWindow(hwnd) || &window_core_backend() != &window_backend_sdl)
        return nullptr;
    return sdl(hwnd);
}

void window_sdl_set_picture_size(SDL_Window *window, int width, int height)
{
    SDL_SetWindowData(window, picture_width_key, (void *)(intptr_t)width);
    SDL_SetWindowData(window, picture_height_key, (void *)(intptr_t)height);
}

void window_sdl_picture_size(SDL_Window *window, int *width, int *height)
{
    *width = (int)(intptr_t)SDL_GetWindowData(window, picture_width_key);
    *height = (int)(intptr_t)SDL_GetWindowData(window, picture_height_key);
    if (*width <= 0 || *height <= 0)
        SDL_GetWindowSize(window, width, height);
}
