#include "Vizuzuze/program.h"

#include "game/creators.h"
#include "kernel/entry.h"
#include "kernel/root.h"
#include "movies/creators.h"
#include "net/net_manager.h"
#include "platform/d3d/d3d8.h"
#include "platform/sys/end_request.h"
#include "scenes/creators.h"
#include "services/creators.h"
#include "test_console/creators.h"
#include "ui/creators.h"

#include <string>

void vizuzuze_register_creators()
{
    kernel_register_creators();
    services_register_creators();
    scenes_register_creators();
    movies_register_creators();
    test_console_register_creators();
    ui_register_creators();
    game_register_creators();
    net_register_creators();
}

void vizuzuze_prepare()
{
    vizuzuze_register_creators();
    // The program draws through OpenGL; tests keep the recording device.
    d3d_select_backend("gl");
}

int vizuzuze_run(int argc, char **argv)
{
    // Before any library starts a thread: a kill, Ctrl+C or the terminal's close from now on ends
    // the program in order (the options kept, the log closed with its line), not at once.
    end_request_watch();
    std::string command_line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            command_line += ' ';
        command_line += argv[i];
    }
    return engine_main(command_line.c_str());
}
