// Inside the platform layer only: the X server under the SDL windows going away.
//
// Xlib's default answer to a broken connection (the X server ended or was killed) is exit(1)
// from inside whatever call noticed it, so nothing of the program's own end would run: no line
// in the log, no options saved. Once display_watch has seen a window on X11:
// - display_check, called before SDL is let near the connection (display_pump_events), finds a
//   connection the server has closed, even behind events still unread, and marks the display
//   lost without a call to Xlib;
// - an I/O error that Xlib meets inside some other call on that connection marks it lost too
//   and lets the call return instead of ending the process; the connection is then dead and
//   Xlib calls on it fail;
// - except inside a pump of SDL's events (display_pump_events), whose handling of the events
//   already read asks the server and would go on with what a failed question left (a null
//   name): the pump is left at once, from the handler, and returns as after a loss seen before;
// - and except inside a call that waits for the server's answer in an event (display_wait_c):
//   SDL waits so for a window it shows, hides or destroys to be mapped or unmapped, and on a
//   connection Xlib has given up that wait never ends (Xlib reads nothing more and the loop
//   spins for ever). An I/O error met there ends the process at once: the last words given to
//   window_system_set_last_words say why (the log's line), and the exit code is 0, as for a
//   program that ends by its own path when its display went;
// - an X error on that connection once the server has gone (the GL library reports a failed
//   swap as one) marks it lost as well instead of ending the process; other X errors go to the
//   handler that was there before;
// - a write on the connection after the server has gone fails instead of ending the process
//   by SIGPIPE: the watch ignores SIGPIPE for the process, unless a handler was set before
//   (the programs the process starts get it back at its default, shell.h).
// The windowing layer then stops calling SDL for its windows and destroys them as the system
// would (WM_DESTROY), so the program ends by its usual path. I/O errors on other connections of
// the process go to the handler that was there before.
#pragma once

struct SDL_Window;

// Watches the connection behind the window, when it is an X11 one; once for the connection.
void display_watch(SDL_Window *window);
// Looks whether the server has closed the watched connection; then the same as display_lost.
const char *display_check();
// SDL_PumpEvents, unless display_check finds the display lost: every pump of SDL's events goes
// through here. Whether the display is still there.
bool display_pump_events();
// After a picture was handed to the server: waits until the server has handled every request
// sent so far, the picture's among them, then pumps as display_pump_events does. An event the
// server made before it put the picture up is so taken in before the picture counts as shown.
// Without a watched X11 connection, a plain pump.
bool display_pump_events_after_picture();
// Why the display was lost ("the X server went away"), or null while it is there.
const char *display_lost();

// Lives around an SDL call that waits for the server's answer in an event (a window shown,
// hidden or destroyed): the display lost inside it ends the process (see above). One may live
// inside another.
class display_wait_c
{
public:
    display_wait_c();
    ~display_wait_c();
    display_wait_c(const display_wait_c &) = delete;
    display_wait_c &operator=(const display_wait_c &) = delete;
};
