#include "platform/window/display_watch.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <poll.h>

#include <atomic>

// Last: Xlib's macros (None, Bool, Status) would meet other headers' names.
#include <X11/Xlib.h>

namespace {

const char *const gone = "the X server went away";
std::atomic<Display *> g_watched{nullptr};
std::atomic<XIOErrorHandler> g_previous{nullptr};
std::atomic<bool> g_lost{false};

int on_io_error(Display *display)
{
    if (display != g_watched.load()) {
        // Not ours: as before (Xlib's default prints and ends the process).
        const XIOErrorHandler previous = g_previous.load();
        return previous ? previous(display) : 0;
    }
    g_lost = true;
    return 0;
}

// Called where Xlib would call exit(1): the program goes on without the display.
void on_io_error_exit(Display *, void *) {}

} // namespace

void display_watch(SDL_Window *window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return;
    Display *display = info.info.x11.display;
    if (g_watched.load() == display)
        return;
    XSetIOErrorExitHandler(display, on_io_error_exit, nullptr);
    const XIOErrorHandler previous = XSetIOErrorHandler(on_io_error);
    if (previous != on_io_error)
        g_previous = previous;
    g_watched = display;
}

const char *display_check()
{
    Display *display = g_watched.load();
    if (display && !g_lost.load()) {
        // A closed peer shows as a hang-up on our end of the socket, before the events the
        // server wrote last are read.
        pollfd p{ConnectionNumber(display), POLLRDHUP, 0};
        if (poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)))
            g_lost = true;
    }
    return display_lost();
}

bool display_pump_events()
{
    // SDL reads the connection only after the look for a server gone: it does not expect a
    // request of its own to fail while it handles the events it has read.
    if (display_check())
        return false;
    SDL_PumpEvents();
    return !display_lost();
}

const char *display_lost()
{
    return g_lost.load() ? gone : nullptr;
}
