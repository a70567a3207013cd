// The program Vizuzuze with one script class more, "test_stop_point", for tests that must act at
// a known point of a tick. Created between two objects of the initial script, it stops the
// process (SIGSTOP) on the first tick that finds the file "stop_here" in the current directory,
// which it removes first: the objects before it have had their tick, those after it have not.
// It stops the same way at the program's end (app_shutdown, before any object's shutdown: the
// options are not yet saved) when it finds "stop_at_the_end". The test that started the program
// sees it stopped (waitpid with WUNTRACED), does what it wants at that point and lets it go on
// (SIGCONT).
// A third point lies inside the window system's own call that takes a shown window down (the
// main window's destruction at the end): with "stop_in_the_window_destruction" there, the
// process stops as the X library is asked to withdraw the window, before the request goes out
// and before SDL waits for the server to say the window is unmapped.
#include "Vizuzuze/program.h"
#include "kernel/abstract.h"
#include "kernel/scripts.h"

#include <csignal>
#include <cstdio>

#include <dlfcn.h>

// Last: Xlib's macros (None, Bool, Status) would meet other headers' names.
#include <X11/Xlib.h>

namespace {

class stop_point_c final : public abstract_c
{
public:
    stop_point_c(abstract_c *parent, const attribute_list_c *attributes) : abstract_c(parent, attributes) {}
    int handle_message(const msg_c *message, abstract_c *) override
    {
        if (*message == MSG_VAR(tick) && std::remove("stop_here") == 0)
            std::raise(SIGSTOP);
        if (*message == MSG_VAR(app_shutdown) && std::remove("stop_at_the_end") == 0)
            std::raise(SIGSTOP);
        return 0;
    }
};

} // namespace

// Found before the X library's own by every library of the process (the program defines it):
// stops where asked, then goes on as the library does.
extern "C" Status XWithdrawWindow(Display *display, Window window, int screen)
{
    if (std::remove("stop_in_the_window_destruction") == 0)
        std::raise(SIGSTOP);
    using withdraw_f = Status (*)(Display *, Window, int);
    static const auto library_own = reinterpret_cast<withdraw_f>(dlsym(RTLD_NEXT, "XWithdrawWindow"));
    return library_own(display, window, screen);
}

int main(int argc, char **argv)
{
    vizuzuze_prepare();
    register_creator("test_stop_point", make_object<stop_point_c>);
    return vizuzuze_run(argc, argv);
}
