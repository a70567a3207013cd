// The Launcher program itself under the X server of the test run, its dialog shown: asked to end
// by the system (a kill, Ctrl+C in its terminal, the terminal closed), it closes the dialog as its
// close button does and ends in order, soon, saving and starting nothing.
#include "tests/platform/shell/stub_program.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>

// Last: Xlib's macros (None, Bool, Status) would meet other headers' names.
#include "tools/screenshot/program_shot.h"

namespace {

TEST(launcher_display, asked_to_end_with_its_dialog_shown_it_ends_in_order)
{
    const std::unique_ptr<Display, int (*)(Display *)> display(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_NE(display, nullptr) << "needs an X server (xvfb-run)";
    const struct
    {
        int number;
        const char *name;
    } requests[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto &r : requests) {
        SCOPED_TRACE(r.name);
        fixture::temp_dir dir;
        fixture::in_dir enter(dir.path());
        fixture::write_stub_program("stub_game", "started.txt");
        fixture::write_file("launcher.cfg", "executable_name \"stub_game\";\n");
        // Started as a terminal starts its job: a runner that started the tests from a script's
        // background left SIGINT (and under nohup SIGHUP) ignored, and the Launcher keeps what it
        // was started with ignored.
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGHUP, SIG_DFL);
        const pid_t pid = program_shot::start(LAUNCHER_PROGRAM, {}, dir.path().string());
        ASSERT_GT(pid, 0);
        // A sanitized start on a loaded machine may take a minute or more.
        Window window = 0;
        int status = 0;
        bool ended = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(150);
        while (!window && !ended && std::chrono::steady_clock::now() < end) {
            window = program_shot::find_window_of(display.get(), pid);
            ended = !window && waitpid(pid, &status, WNOHANG) == pid;
            if (!window && !ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!window) {
            if (!ended) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
            FAIL() << (ended ? "the Launcher ended before its dialog showed" : "no dialog showed within 150 s");
        }
        kill(pid, r.number);
        ended = program_shot::wait_exit(pid, status, std::chrono::seconds(30));
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        ASSERT_TRUE(ended) << "the Launcher went on after " << r.name;
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_FALSE(fixture::fs::exists("autoexec.cfg"));
        EXPECT_EQ(fixture::read_file("launcher.cfg"), "executable_name \"stub_game\";\n");
        EXPECT_FALSE(fixture::fs::exists("started.txt"));
    }
}

} // namespace
