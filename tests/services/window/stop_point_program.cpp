// The program Vizuzuze with one script class more, "test_stop_point", for tests that must act at
// a known point of a tick. Created between two objects of the initial script, it stops the
// process (SIGSTOP) on the first tick that finds the file "stop_here" in the current directory,
// which it removes first: the objects before it have had their tick, those after it have not.
// It stops the same way at the program's end (app_shutdown, before any object's shutdown: the
// options are not yet saved) when it finds "stop_at_the_end". The test that started the program
// sees it stopped (waitpid with WUNTRACED), does what it wants at that point and lets it go on
// (SIGCONT).
#include "Vizuzuze/program.h"
#include "kernel/abstract.h"
#include "kernel/scripts.h"

#include <csignal>
#include <cstdio>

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

int main(int argc, char **argv)
{
    vizuzuze_prepare();
    register_creator("test_stop_point", make_object<stop_point_c>);
    return vizuzuze_run(argc, argv);
}
