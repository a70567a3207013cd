#include "platform/window/display_watch.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include "platform/window/winuser.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <csetjmp>
#include <csignal>

// Last: Xlib's macros (None, Bool, Status) would meet other headers' names.
#include <X11/Xlib.h>

namespace {

const char *const gone = "the X server went away";
std::atomic<Display *> g_watched{nullptr};
std::atomic<XIOErrorHandler> g_previous{nullptr};
std::atomic<bool> g_lost{false};
std::atomic<int> g_waits{0}; // calls waiting for an event from the server, one inside another
std::atomic<void (*)(const char *)> g_last_words{nullptr};
// Where a pump of SDL's events is left from when the display goes inside it.
std::jmp_buf g_pump_left;
std::atomic<bool> g_pumping{false};

int on_io_error(Display *display)
{
    if (display != g_watched.load()) {
        // Not ours: as before (Xlib's default prints and ends the process).
        const XIOErrorHandler previous = g_previous.load();
        return previous ? previous(display) : 0;
    }
    g_lost = true;
    if (g_pumping.exchange(false)) {
        // Returned to, SDL would go on with what the failed call left it (a null atom name that
        // it compares, in its handling of a property's change): the pump is left at once
        // instead. Only C frames lie between, none holding a lock of SDL's, no other thread
        // calls Xlib, and SDL's video is not called again: every call is behind display_lost.
        std::longjmp(g_pump_left, 1);
    }
    if (g_waits.load() > 0) {
        // Returned to, the call would wait for ever: Xlib, having given up the connection, reads
        // nothing more, and SDL asks again and again for the event it waits for. Nothing of the
        // process's own end can run from here (this is inside Xlib, inside the window layer, in
        // whatever the program was doing), so it ends here. The words are said on the thread
        // that met the loss, as from any other call of it, not from a signal handler.
        if (void (*last_words)(const char *) = g_last_words.load())
            last_words(gone);
        _exit(0);
    }
    return 0;
}

// Called where Xlib would call exit(1): the program goes on without the display.
void on_io_error_exit(Display *, void *) {}

std::atomic<XErrorHandler> g_previous_error{nullptr};

// Whether the server has hung up the watched connection (the socket says so before Xlib does).
bool hung_up(Display *display)
{
    pollfd p{ConnectionNumber(display), POLLRDHUP, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

// A request on a connection already gone fails, and the GL library reports that failure itself
// as an X error (a swap's GLXBadDrawable), whose default answer is exit(1): on the watched
// connection after the server went, it only marks the display lost. Every other error goes to
// the handler that was there before.
int on_error(Display *display, XErrorEvent *e)
{
    if (display == g_watched.load() && (g_lost.load() || hung_up(display))) {
        g_lost = true;
        return 0;
    }
    const XErrorHandler previous = g_previous_error.load();
    return previous ? previous(display, e) : 0;
}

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
    // The server may go between the library's look at the socket and its write of a request
    // (a loaded machine leaves time for it): the write then raises SIGPIPE, whose default ends
    // the process at once, with no word and nothing saved. Ignored, the write fails instead, as
    // the I/O error that marks the display lost. A handler someone else has set stays.
    struct sigaction pipe_action{};
    if (sigaction(SIGPIPE, nullptr, &pipe_action) == 0 && !(pipe_action.sa_flags & SA_SIGINFO) &&
        pipe_action.sa_handler == SIG_DFL)
        std::signal(SIGPIPE, SIG_IGN);
    XSetIOErrorExitHandler(display, on_io_error_exit, nullptr);
    const XIOErrorHandler previous = XSetIOErrorHandler(on_io_error);
    if (previous != on_io_error)
        g_previous = previous;
    const XErrorHandler previous_error = XSetErrorHandler(on_error);
    if (previous_error != on_error)
        g_previous_error = previous_error;
    g_watched = display;
}

const char *display_check()
{
    Display *display = g_watched.load();
    if (display && !g_lost.load()) {
        // A closed peer shows as a hang-up on our end of the socket, before the events the
        // server wrote last are read.
        if (hung_up(display))
            g_lost = true;
    }
    return display_lost();
}

bool display_pump_events()
{
    // SDL reads the connection only after the look for a server gone: it does not expect a
    // request of its own to fail while it handles the events it has read. A server that goes
    // during the pump all the same (a loaded machine leaves time between the look and the
    // reads, and some events need a question to the server) is left by the I/O error's handler.
    if (display_check())
        return false;
    if (setjmp(g_pump_left) == 0) {
        g_pumping = true;
        SDL_PumpEvents();
        g_pumping = false;
    }
    return !display_lost();
}

bool display_pump_events_after_picture()
{
    if (display_check())
        return false;
    if (Display *display = g_watched.load())
        XSync(display, False);
    return display_pump_events();
}

const char *display_lost()
{
    return g_lost.load() ? gone : nullptr;
}

display_wait_c::display_wait_c()
{
    ++g_waits;
}

display_wait_c::~display_wait_c()
{
    --g_waits;
}

void window_system_set_last_words(void (*last_words)(const char *why))
{
    g_last_words = last_words;
}
