/*
 * Drives a program's window on an X server from outside. start spawns the program with SDL on x11
 * and a dummy audio driver. find_window_of finds its shown top-level window by _NET_WM_PID, the
 * send_* functions post synthetic events to that window, and grab copies its on-screen pixels into
 * a shot. take chains these: spawn, poll for the window, wait, grab, ask the window to close, then
 * reap or kill the process. The X requests that may meet a vanished window run under an
 * x_errors_c, which records errors per thread instead of letting Xlib end the process. start_xvfb
 * launches a private Xvfb and learns its display number over a pipe.
 */
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tools/netns/private_network.h"
#include "tools/screenshot/program_shot.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

// Used by start, which copies the inherited variables into the child's environment after the ones
// it sets itself.
extern char **environ;

namespace program_shot {

namespace {

// Where an X server makes its socket files (X<n>).
const char X_SOCKETS[] = "/tmp/.X11-unix";

// The pid the window's client stored in _NET_WM_PID, or -1. Passing True as only_if_exists means
// no atom is created, so a server where no client ever used the name answers None at once.
long window_pid(Display *display, Window w)
{
    Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
    if (pid_atom == None)
        return -1;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    long pid = -1;
    // A length of 1 asks for a single 32-bit item; Xlib hands format-32 data back as an array of
    // long, hence the unsigned long read.
    if (XGetWindowProperty(display, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data && count == 1)
        pid = (long)*(unsigned long *)data;
    // Xlib may allocate data even when the type or count is not the one asked for, so it is freed
    // whenever set.
    if (data)
        XFree(data);
    return pid;
}

} // namespace

Window find_window_of(Display *display, pid_t pid)
{
    // The program makes hidden windows of its own for a moment (the driver's probe) and may
    // destroy any of them between two of these requests: only a shown one is its window, and a
    // window gone on the way is skipped, not the end of this process.
    x_errors_c errors;
    // Only the root's direct children are searched, in the order XQueryTree returns them, and the
    // first match wins.
    Window root = DefaultRootWindow(display), parent, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) {
            XWindowAttributes wa;
            // The pid test comes first, so && spares the attribute request for windows of other
            // processes.
            if (window_pid(display, children[i]) == pid && XGetWindowAttributes(display, children[i], &wa) &&
                wa.map_state == IsViewable)
                found = children[i];
        }
        XFree(children);
    }
    return found;
}

// A ClientMessage of type WM_PROTOCOLS carrying WM_DELETE_WINDOW asks the program to close;
// whether and how it does so is up to the program.
void send_close(Display *display, Window w)
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    ev.xclient.data.l[1] = CurrentTime;
    x_errors_c errors;
    // An empty event mask with propagate False delivers the event to the client that created the
    // window.
    XSendEvent(display, w, False, NoEventMask, &ev);
    // XSync waits for the server's reply, so any error arrives while `errors` still collects it.
    XSync(display, False);
}

namespace {

// The fields that pointer events share, for the window point (x, y).
template <class E> void place(E &e, Display *display, Window w, int x, int y)
{
    // The root coordinates come from the server. A window at (100, 50) on the root with the point
    // (10, 20) gives x_root 110 and y_root 70.
    const Window root = DefaultRootWindow(display);
    Window child;
    e.display = display;
    e.window = w;
    e.root = root;
    e.x = e.x_root = x;
    e.y = e.y_root = y;
    XTranslateCoordinates(display, w, root, x, y, &e.x_root, &e.y_root, &child);
    e.same_screen = True;
}

} // namespace

void send_pointer(Display *display, Window w, int x, int y, int button_change)
{
    x_errors_c errors;
    XEvent ev{};
    if (button_change == 0) {
        ev.xmotion.type = MotionNotify;
        place(ev.xmotion, display, w, x, y);
        // Delivered only if the window's client selected pointer motion on w.
        XSendEvent(display, w, False, PointerMotionMask, &ev);
    } else {
        // A positive button_change presses and a negative one releases.
        ev.xbutton.type = button_change > 0 ? ButtonPress : ButtonRelease;
        place(ev.xbutton, display, w, x, y);
        ev.xbutton.button = Button1;
        // X reports the state as it was before the event: no button was down at the press, and
        // button 1 was down at the release.
        ev.xbutton.state = button_change > 0 ? 0 : Button1Mask;
        XSendEvent(display, w, False, button_change > 0 ? ButtonPressMask : ButtonReleaseMask, &ev);
    }
    XSync(display, False);
}

void send_crossing(Display *display, Window w, int x, int y, bool enter)
{
    x_errors_c errors;
    XEvent ev{};
    ev.xcrossing.type = enter ? EnterNotify : LeaveNotify;
    place(ev.xcrossing, display, w, x, y);
    ev.xcrossing.mode = NotifyNormal;
    // NotifyAncestor reports the pointer as coming from, or going to, the parent window.
    ev.xcrossing.detail = NotifyAncestor;
    XSendEvent(display, w, False, enter ? EnterWindowMask : LeaveWindowMask, &ev);
    XSync(display, False);
}

void send_key(Display *display, Window w, KeySym key, bool down)
{
    x_errors_c errors;
    XEvent ev{};
    ev.xkey.type = down ? KeyPress : KeyRelease;
    ev.xkey.display = display;
    ev.xkey.window = w;
    ev.xkey.root = DefaultRootWindow(display);
    // The keycode comes from the server's current keyboard map. state stays 0, so no modifier
    // comes with the key.
    ev.xkey.keycode = XKeysymToKeycode(display, key);
    ev.xkey.same_screen = True;
    XSendEvent(display, w, False, down ? KeyPressMask : KeyReleaseMask, &ev);
    XSync(display, False);
}

// Polls every 50 ms with WNOHANG. On true the child is reaped and status is filled; on false it is
// still unreaped.
bool wait_exit(pid_t pid, int &status, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

namespace {

// The innermost live collector of this thread. The previous handler is shared because Xlib keeps
// one handler per process.
thread_local x_errors_c *t_errors = nullptr;
std::atomic<XErrorHandler> g_previous_handler{nullptr};

} // namespace

struct x_errors_handler_s
{
    // With no collector on this thread, the error goes to the handler found before, or is ignored.
    // Otherwise it is appended as "name (request)", and returning 0 lets the process go on.
    static int on_error(Display *display, XErrorEvent *e)
    {
        if (!t_errors) {
            const XErrorHandler previous = g_previous_handler.load();
            return previous ? previous(display, e) : 0;
        }
        char name[128] = "", request[128] = "";
        XGetErrorText(display, e->error_code, name, sizeof name);
        const std::string code = std::to_string(e->request_code);
        // The request code is looked up under "XRequest" in Xlib's error database; when it is
        // unknown, the number itself is the default text.
        XGetErrorDatabaseText(display, "XRequest", code.c_str(), code.c_str(), request, sizeof request);
        t_errors->m_text += std::string(name) + " (" + request + ")\n";
        return 0;
    }
};

// m_outer keeps the enclosing collector of this thread, so collectors can nest and must end in
// reverse order.
x_errors_c::x_errors_c() : m_outer(t_errors)
{
    // Put back on every use: a library that sets a handler of its own for a while (SDL does)
    // may have put back another.
    const XErrorHandler previous = XSetErrorHandler(x_errors_handler_s::on_error);
    // When on_error is already installed, storing it as the previous handler would make on_error
    // forward to itself without end.
    if (previous != x_errors_handler_s::on_error)
        g_previous_handler = previous;
    t_errors = this;
}

x_errors_c::~x_errors_c()
{
    t_errors = m_outer;
    // The outer collector also sees the inner one's errors.
    if (m_outer)
        m_outer->m_text += m_text;
}

bool grab(Display *display, Window w, shot &out)
{
    x_errors_c errors;
    const auto failed = [&](const char *why) {
        XSync(display, False);
        out.error = errors.text().empty() ? why : "X error: " + errors.text();
        return false;
    };
    // Only the part of the window on the screen can be read: a window as large as the screen
    // may be placed partly outside it. A window that is not viewable (made but not yet mapped,
    // or an ancestor unmapped) has no contents to read: asking is an error.
    XWindowAttributes wa, ra;
    const Window root = DefaultRootWindow(display);
    int x = 0, y = 0;
    Window child;
    if (!XGetWindowAttributes(display, w, &wa) || !XGetWindowAttributes(display, root, &ra) ||
        !XTranslateCoordinates(display, w, root, 0, 0, &x, &y, &child))
        return failed("the window is gone");
    if (wa.map_state != IsViewable)
        return failed("the window is not viewable yet");
    // x0 and y0 skip the part of the window left of or above the screen. For a window at x = -100,
    // 1124 wide, on a 1024-wide screen: x0 = 100 and the width becomes min(1124, 1124) - 100 =
    // 1024.
    const int x0 = x < 0 ? -x : 0, y0 = y < 0 ? -y : 0;
    wa.width = std::min(wa.width, ra.width - x) - x0;
    wa.height = std::min(wa.height, ra.height - y) - y0;
    if (wa.width <= 0 || wa.height <= 0)
        return failed("the window is off the screen");
    // XGetImage takes coordinates relative to the window, so reading starts at (x0, y0).
    XImage *image = XGetImage(display, w, x0, y0, (unsigned)wa.width, (unsigned)wa.height, AllPlanes, ZPixmap);
    if (!image)
        return failed("XGetImage failed");
    out.error.clear();
    out.width = wa.width;
    out.height = wa.height;
    out.rgb.resize((size_t)wa.width * (size_t)wa.height);
    // The usual 24-bit visual keeps a pixel in 32 bits, 8 of them a channel: its rows are copied
    // as they stand. Tests look at a window several times a second, and a call a pixel took a
    // good part of a core from the programs they watch on a small machine.
    if (image->bits_per_pixel == 32 && image->byte_order == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst) &&
        image->red_mask == 0xff0000 && image->green_mask == 0xff00 && image->blue_mask == 0xff) {
        for (int y = 0; y < wa.height; ++y) {
            // Rows are stepped by bytes_per_line because the server may pad them beyond width * 4.
            const auto *row = reinterpret_cast<const uint32_t *>(image->data + (size_t)y * (size_t)image->bytes_per_line);
            uint32_t *to = out.rgb.data() + (size_t)y * (size_t)wa.width;
            for (int x = 0; x < wa.width; ++x)
                to[x] = row[x] & 0xffffff;
        }
        XDestroyImage(image);
        return true;
    }
    for (int y = 0; y < wa.height; ++y)
        for (int x = 0; x < wa.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            // Each channel is scaled to 0..255 by its own mask. With a 565 red mask of 0xf800,
            // full red gives 0xf800 * 255 / 0xf800 = 255.
            const uint32_t r = (uint32_t)((p & image->red_mask) * 255 / image->red_mask);
            const uint32_t g = (uint32_t)((p & image->green_mask) * 255 / image->green_mask);
            const uint32_t b = (uint32_t)((p & image->blue_mask) * 255 / image->blue_mask);
            out.rgb[(size_t)y * (size_t)wa.width + (size_t)x] = r << 16 | g << 8 | b;
        }
    XDestroyImage(image);
    return true;
}

namespace {

// Enters a mount namespace of the calling process's own where /tmp/.X11-unix is an empty
// tmpfs; why not, or "".
std::string private_socket_directory()
{
    // The mount point, where no X server has made it yet.
    if (mkdir(X_SOCKETS, 01777) == 0)
        chmod(X_SOCKETS, 01777);
    else if (errno != EEXIST)
        return std::string("no ") + X_SOCKETS + ": " + std::strerror(errno);
    // Any reason it returns becomes this function's reason, and the tmpfs is not mounted.
    const std::string why = enter_private_mounts();
    if (!why.empty())
        return why;
    // Sticky and writable by all, like the usual socket directory; nosuid, nodev and noexec
    // because it only holds socket files.
    if (mount("tmpfs", X_SOCKETS, "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "mode=1777,size=64k") != 0)
        return std::string("no private ") + X_SOCKETS + " (mount: " + std::strerror(errno) + ")";
    return "";
}

} // namespace

std::string start_xvfb(pid_t &pid, const std::string &screen, const std::function<std::string()> &setup)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    // If fork fails, pid is -1, the read loop is skipped and "" comes back.
    pid = fork();
    if (pid == 0) {
        // The child keeps only the write end, whose number is handed to Xvfb through -displayfd.
        close(fds[0]);
        const std::string why = setup();
        if (!why.empty()) {
            std::fprintf(stderr, "Xvfb not started: %s\n", why.c_str());
            // Exit code 126 marks a setup failure and 127 a failed exec, which tells the two apart
            // in the wait status.
            _exit(126);
        }
        const std::string fd = std::to_string(fds[1]);
        // With -displayfd, the server writes the display number it picked, ended by a newline, to
        // that descriptor.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               (char *)nullptr);
        _exit(127);
    }
    // The parent closes its write end, so a child that dies before writing gives EOF instead of a
    // read that never returns.
    close(fds[1]);
    std::string number;
    char c;
    while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    return number.empty() ? "" : ":" + number;
}

std::string start_x_server(pid_t &pid, const std::string &screen)
{
    return start_xvfb(pid, screen, private_socket_directory);
}

std::string x_server_mounts(pid_t pid) { return "/proc/" + std::to_string(pid) + "/ns/mnt"; }

pid_t start(const std::string &program, const std::vector<std::string> &args, const std::string &directory,
            const std::vector<std::string> &environment)
{
    // The fixed variables come first, then the caller's; inherited ones are added only under names
    // not already present.
    std::vector<std::string> env_text = {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                         "XDG_CONFIG_HOME=" + (std::filesystem::absolute(directory) / "config").string()};
    env_text.insert(env_text.end(), environment.begin(), environment.end());
    const auto given = [&env_text](const std::string &s) {
        // The name keeps its '=', so "HOME=" does not match "HOMEPATH=". An entry without '='
        // gives an empty name, which matches everything, so it is dropped.
        const std::string name = s.substr(0, s.find('=') + 1);
        return std::any_of(env_text.begin(), env_text.end(),
                           [&name](const std::string &e) { return e.rfind(name, 0) == 0; });
    };
    for (char **e = environ; *e; ++e) {
        const std::string s(*e);
        if (!given(s))
            env_text.push_back(s);
    }
    std::vector<char *> env;
    // The pointers point into env_text and argv_text, which stay alive until posix_spawn has
    // returned.
    for (std::string &s : env_text)
        env.push_back(s.data());
    env.push_back(nullptr);
    std::vector<std::string> argv_text = {program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &s : argv_text)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child changes into directory before exec, so relative arguments such as "-datadir data"
    // resolve there.
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

shot take(const std::string &program, const std::vector<std::string> &args, const std::string &directory,
          double seconds)
{
    shot out;
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        out.error = "no X server ($DISPLAY); run under xvfb-run";
        return out;
    }
    const pid_t pid = start(program, args, directory);
    if (pid < 0) {
        out.error = "could not start " + program;
        XCloseDisplay(display);
        return out;
    }

    Window w = 0;
    int status = 0;
    bool ended = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls every 50 ms for up to 60 s. An exited child is detected first and never searched for.
    while (!w && !ended && std::chrono::steady_clock::now() < end) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        w = ended ? 0 : find_window_of(display, pid);
        if (!w)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (w) {
        // This wait gives the program time to draw before the picture is taken.
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended && grab(display, w, out))
            out.ok = true;
        else
            out.error = ended ? "the program ended before the picture" : "could not read the window";
        if (!ended) {
            // The close request is the polite way out; the process then gets 30 s to end.
            send_close(display, w);
            ended = wait_exit(pid, status, std::chrono::seconds(30));
        }
    } else {
        out.error = ended ? "the program ended before its window appeared" : "no window appeared";
    }
    if (!ended) {
        // SIGKILL is followed by a blocking waitpid so that no zombie is left; exit_status stays
        // -1.
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else if (WIFEXITED(status)) {
        out.exit_status = WEXITSTATUS(status);
    }
    XCloseDisplay(display);
    return out;
}

} // namespace program_shot
