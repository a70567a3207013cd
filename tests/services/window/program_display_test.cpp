// Runs the program on the demo data, started into the demo studio (where nothing asks before
// the program ends), and ends its window: closed the way a window manager's close button does
// (WM_DELETE_WINDOW) under the X server of the test run, or taken away with an X server of the
// test's own that is killed under it. Either way the program must end by itself, in order.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that gtest's own names would meet.
#include "tools/screenshot/program_shot.h"
#include "tools/screenshot/demo_studio.h"
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;
using program_shot::find_window_of;
using program_shot::send_close;
using program_shot::wait_exit;

std::string read_file(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One run of the program in a directory of its own, on a copy of the demo data that starts
// the demo studio.
class program_run_c
{
public:
    ~program_run_c()
    {
        if (m_pid > 0 && !m_ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (!m_dir.empty())
            fs::remove_all(m_dir);
    }

    // Starts the program on the X server of $DISPLAY; "" or why it could not.
    std::string start()
    {
        const char *binary_dir = ENGINE_BINARY_DIR;
        std::string pattern = (fs::temp_directory_path() / "window_display_XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return "no temporary directory";
        m_dir = pattern;
        fs::copy(fs::path(binary_dir) / "demo" / "data", m_dir / "data", fs::copy_options::recursive);
        std::string init = read_file(m_dir / "data" / "scripts" / "init.isc");
        if (!demo_studio::start_studio(init))
            return "the demo's init.isc starts no game: " + init;
        std::ofstream(m_dir / "data" / "scripts" / "init.isc", std::ios::binary) << init;
        std::string program = (fs::path(binary_dir) / "bin" / "Vizuzuze").string();

        // The program keeps the user's options in the registry: here, a directory of the test's own.
        std::vector<std::string> env_text = {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                             "XDG_CONFIG_HOME=" + (m_dir / "config").string()};
        for (char **e = environ; *e; ++e)
            if (std::string(*e).rfind("SDL_VIDEODRIVER=", 0) != 0 &&
                std::string(*e).rfind("SDL_AUDIODRIVER=", 0) != 0 && std::string(*e).rfind("XDG_CONFIG_HOME=", 0) != 0)
                env_text.push_back(*e);
        std::vector<char *> env;
        for (std::string &s : env_text)
            env.push_back(s.data());
        env.push_back(nullptr);
        std::string a0 = program, a1 = "-datadir", a2 = "data";
        char *argv[] = {a0.data(), a1.data(), a2.data(), nullptr};

        // The program's own error stream goes to a file, to tell LeakSanitizer's tracer crashing
        // at its exit (a known crash outside our code, which tools/ctest_run.sh retries) from a
        // fault.
        m_errors_file = (m_dir / "stderr.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, m_dir.c_str());
        posix_spawn_file_actions_addopen(&actions, 2, m_errors_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Not the test's own output: a test process that dies would leave its runner waiting on
        // the pipe for as long as the program runs.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, env.data());
        posix_spawn_file_actions_destroy(&actions);
        return spawned == 0 ? "" : "could not start " + program;
    }

    // Its window, once it appeared (60 s at most); "" or why there is none.
    std::string wait_window(Display *display)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!m_window && std::chrono::steady_clock::now() < end) {
            if (waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
                m_ended = true;
                return "the program ended before its window appeared:\n" + log();
            }
            m_window = find_window_of(display, m_pid);
            if (!m_window)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return m_window ? "" : "no window appeared";
    }

    // Whether console.log holds `text` within 60 s (false also when the program ended first).
    bool wait_log(const std::string &text)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (log().find(text) == std::string::npos) {
            if (waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
                m_ended = true;
                return false;
            }
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    // Whether it ended by itself within 30 s (else it is killed).
    bool wait_end()
    {
        m_ended = wait_exit(m_pid, m_status, std::chrono::seconds(30));
        if (!m_ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &m_status, 0);
            m_ended = true;
            return false;
        }
        return true;
    }

    // What an end in order shows: exit code 0, the log without an exception, the options
    // written (the defaults: music on at 80, effects on at 100, hints and camera movement on).
    void expect_end_in_order()
    {
        const std::string log = this->log(), errors = read_file(m_errors_file);
        std::cerr << errors;
        const bool tracer_crashed = errors.find("Tracer caught signal") != std::string::npos &&
                                    errors.find("LeakSanitizer has encountered a fatal error.") != std::string::npos;
        ASSERT_TRUE(WIFEXITED(m_status)) << log;
        EXPECT_EQ(WEXITSTATUS(m_status), 0)
            << (tracer_crashed ? "the program's exit: LeakSanitizer's tracer crashed" : log);
        EXPECT_EQ(errors.find("AddressSanitizer"), std::string::npos) << errors;
        EXPECT_NE(log.find("Engine started: "), std::string::npos) << log;
        EXPECT_NE(log.find("DirectInput succesfully initialized.\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("---------------------------"), std::string::npos) << "an exception reached the main loop:\n"
                                                                              << log;
        EXPECT_EQ(read_file(m_dir / "config" / "Varnholt" / "Telvoran" / "Options"),
                  std::string("\1\0\0\0\x50\0\0\0\1\0\0\0\x64\0\0\0\1\0\0\0\1\0\0\0", 24));
    }

    std::string log() const { return read_file(m_dir / "console.log"); }
    pid_t pid() const { return m_pid; }

private:
    fs::path m_dir;
    std::string m_errors_file;
    pid_t m_pid = -1;
    Window m_window = 0;
    bool m_ended = false;
    int m_status = 0;
};

TEST(program_display, closing_the_window_ends_the_program_in_order)
{
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "needs an X server (xvfb-run)";
    program_run_c run;
    std::string error = run.start();
    ASSERT_EQ(error, "");
    error = run.wait_window(display);
    ASSERT_EQ(error, "");
    // The device made, the program runs a few ticks; then it is closed as the window manager
    // would, on the window it shows by then.
    ASSERT_TRUE(run.wait_log("Direct3D succesfully initialized.\n")) << "the device was not made:\n" << run.log();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Window shown = find_window_of(display, run.pid());
    ASSERT_NE(shown, 0u) << run.log();
    send_close(display, shown);
    const bool ended = run.wait_end();
    XCloseDisplay(display);
    ASSERT_TRUE(ended) << "the program did not end after its window was closed:\n" << run.log();
    run.expect_end_in_order();
    EXPECT_EQ(run.log().find("The window is gone with its display"), std::string::npos) << run.log();
}

// The X server ends under the running program (the user's session ended, the server crashed):
// the program is not ended from inside Xlib but by its own path, and its log says why.
TEST(program_display, the_x_server_going_away_ends_the_program_in_order)
{
    pid_t server = -1;
    const std::string name = program_shot::start_x_server(server);
    ASSERT_FALSE(name.empty()) << "no X server of the test's own (Xvfb)";
    const char *outer = std::getenv("DISPLAY");
    const std::string outer_display = outer ? outer : "";
    setenv("DISPLAY", name.c_str(), 1);
    Display *display = XOpenDisplay(nullptr);
    program_run_c run;
    std::string error = display ? run.start() : "cannot open the test's own X server " + name;
    if (outer)
        setenv("DISPLAY", outer_display.c_str(), 1);
    if (error.empty())
        error = run.wait_window(display);
    // The device made (a display lost before that ends the start-up with its own exception),
    // the program runs a few ticks, drawing, before the server goes.
    if (error.empty() && !run.wait_log("Direct3D succesfully initialized.\n"))
        error = "the device was not made:\n" + run.log();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (display)
        XCloseDisplay(display);
    ::kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
    ASSERT_EQ(error, "");
    ASSERT_TRUE(run.wait_end()) << "the program did not end after its X server went away:\n" << run.log();
    run.expect_end_in_order();
    EXPECT_NE(run.log().find("The window is gone with its display (the X server went away), the program ends\n"), std::string::npos)
        << run.log();
}

} // namespace
