// The Launcher program: started in the game's directory, it keeps "launcher.cfg" and
// "autoexec.cfg" there and starts the game.
#include "Launcher/launcher.h"
#include "kernel/exception.h"
#include "platform/sys/end_request.h"
#include "platform/sys/module.h"

#include <cstdio>

int main()
{
    // A kill, Ctrl+C or the terminal's close then closes the dialog, or lets the settings be
    // written whole, instead of ending the Launcher at once.
    end_request_watch();
    try {
        return launcher_main(GetModuleHandle(nullptr));
    } catch (const exception_c &e) {
        std::fprintf(stderr, "%s\n", e.format().c_str());
        return 1;
    }
}
