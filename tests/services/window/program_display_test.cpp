// Runs the program on the demo data, started into the demo studio (where nothing asks before
// the program ends) or the main menu, and ends its window: closed the way a window manager's
// close button does (WM_DELETE_WINDOW) under the X server of the test run, or taken away with an
// X server of the test's own that is killed under it, between frames, inside one, or at a moment
// the test does not choose. Either way the program must end by itself, in order. So must it when
// the system asks it to end (SIGTERM, SIGINT, SIGHUP), at any moment, keeping the options changed
// before. Started with no display at all, it must end at once and say why.
#include <gtest/gtest.h>
#include "tools/imagegen/ui_textures.h"
// After gtest: Xlib defines macros (None, Bool) that gtest's own names would meet.
#include "tools/driver/scripted_game.h"
#include "tools/screenshot/program_shot.h"
#include "tools/screenshot/demo_studio.h"
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;
const std::string VIZUZUZE = std::string(ENGINE_BINARY_DIR) + "/bin/Vizuzuze";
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

// The user's options as the program stores them (ui/ui_screen_options.h), the defaults: music on
// at 80, effects on at 100, hints and camera movement on.
const std::string DEFAULT_OPTIONS("\1\0\0\0\x50\0\0\0\1\0\0\0\x64\0\0\0\1\0\0\0\1\0\0\0", 24);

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

    // Starts the program on the X server of $DISPLAY, in the demo studio; "" or why it could not.
    std::string start() { return start(VIZUZUZE, demo_studio::start_studio); }
    // Starts `program` on the X server of $DISPLAY with the demo's init.isc as `edit` changes
    // it (false: it could not); "" or why it could not.
    std::string start(const std::string &program, const std::function<bool(std::string &)> &edit)
    {
        std::string pattern = (fs::temp_directory_path() / "window_display_XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return "no temporary directory";
        m_dir = pattern;
        fs::copy(fs::path(ENGINE_BINARY_DIR) / "demo" / "data", m_dir / "data", fs::copy_options::recursive);
        std::string init = read_file(m_dir / "data" / "scripts" / "init.isc");
        if (!edit(init))
            return "the demo's init.isc is not as the test expects: " + init;
        std::ofstream(m_dir / "data" / "scripts" / "init.isc", std::ios::binary) << init;

        // The program keeps the user's options in the registry: here, a directory of the test's own.
        std::vector<std::string> env_text = {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                             "XDG_CONFIG_HOME=" + (m_dir / "config").string()};
        const auto named = [](const std::string &variable, const std::vector<std::string> &names) {
            for (const std::string &name : names)
                if (variable.rfind(name + "=", 0) == 0)
                    return true;
            return false;
        };
        env_text.erase(std::remove_if(env_text.begin(), env_text.end(),
                                      [&](const std::string &v) { return named(v, m_left_out); }),
                       env_text.end());
        for (char **e = environ; *e; ++e)
            if (!named(*e, {"SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "XDG_CONFIG_HOME"}) && !named(*e, m_left_out))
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
        // Started as a terminal starts its job: a runner that started the tests from a script's
        // background left SIGINT (and under nohup SIGHUP) ignored, and the program keeps what it
        // was started with ignored.
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGHUP, SIG_DFL);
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

    // Whether it ended by itself within the limit (else it is killed).
    bool wait_end(std::chrono::seconds limit = std::chrono::seconds(30))
    {
        m_ended = wait_exit(m_pid, m_status, limit);
        if (!m_ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &m_status, 0);
            m_ended = true;
            return false;
        }
        return true;
    }

    // Until it ended by itself (true), bound by its progress rather than by the clock: it is
    // killed (false) once it has spent `work` seconds of processor time since the call without
    // ending, as a program that spins in a loop that never ends does, however slowly a loaded
    // machine runs it; or after `limit` without an end, for a wait that uses none.
    bool wait_end_within_work(double work, std::chrono::seconds limit = std::chrono::seconds(120))
    {
        const double start = program_driver::cpu_seconds(m_pid);
        const auto end = std::chrono::steady_clock::now() + limit;
        m_spent = 0;
        while (waitpid(m_pid, &m_status, WNOHANG) != m_pid) {
            m_spent = program_driver::cpu_seconds(m_pid) - start;
            if (m_spent > work || std::chrono::steady_clock::now() >= end) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &m_status, 0);
                m_ended = true;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_ended = true;
        return true;
    }
    // The processor seconds the last wait_end_within_work saw spent.
    double spent() const { return m_spent; }

    // What an end in order shows: exit code 0, the log without an exception, the options
    // written (the defaults unless the run changed them).
    void expect_end_in_order() { expect_end_in_order(DEFAULT_OPTIONS); }
    void expect_end_in_order(const std::string &options)
    {
        const std::string log = this->log(), errors = read_file(m_errors_file);
        std::cerr << errors;
        const bool tracer_crashed = errors.find("Tracer caught signal") != std::string::npos &&
                                    errors.find("LeakSanitizer has encountered a fatal error.") != std::string::npos;
        ASSERT_TRUE(WIFEXITED(m_status)) << "ended by signal " << (WIFSIGNALED(m_status) ? WTERMSIG(m_status) : 0)
                                         << ":\n" << log;
        EXPECT_EQ(WEXITSTATUS(m_status), 0)
            << (tracer_crashed ? "the program's exit: LeakSanitizer's tracer crashed" : log);
        EXPECT_EQ(errors.find("AddressSanitizer"), std::string::npos) << errors;
        EXPECT_NE(log.find("Engine started: "), std::string::npos) << log;
        EXPECT_NE(log.find("DirectInput succesfully initialized.\n"), std::string::npos) << log;
        EXPECT_EQ(log.find("---------------------------"), std::string::npos) << "an exception reached the main loop:\n"
                                                                              << log;
        EXPECT_EQ(read_file(m_dir / "config" / "Varnholt" / "Telvoran" / "Options"), options);
    }

    // Asks the stop point (stop_point_program.cpp) to stop the program and waits (60 s at
    // most) until it has; false when it ended or did not stop.
    bool stop_at_the_point()
    {
        place_stop("stop_here");
        return wait_stopped();
    }
    // The stop point's file for a point ("stop_here": the next tick, "stop_at_the_end").
    void place_stop(const std::string &point) { std::ofstream(m_dir / point).put('\n'); }
    // Until the program has stopped (60 s at most); false when it ended or did not stop.
    bool wait_stopped()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            const pid_t got = waitpid(m_pid, &m_status, WNOHANG | WUNTRACED);
            if (got == m_pid && WIFSTOPPED(m_status))
                return true;
            if (got == m_pid) {
                m_ended = true;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    void go_on() { kill(m_pid, SIGCONT); }

    // Until the program takes the system's requests to end (SIGTERM among the signals its
    // process catches, as /proc shows them), 60 s at most: before that, the signal would end it
    // at once. False when it ended first or never did.
    bool wait_requests_taken()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            const std::string status = read_file("/proc/" + std::to_string(m_pid) + "/status");
            const size_t at = status.find("SigCgt:\t");
            if (at != std::string::npos && (std::stoull(status.substr(at + 8, 16), nullptr, 16) >> (SIGTERM - 1)) & 1)
                return true;
            if (waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
                m_ended = true;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void signal(int number) { kill(m_pid, number); }

    // A left click at (x, y) of the UI, as tools/driver gives one: the game's own pointer
    // follows the mouse's movements from where it is, so it goes to the corner first; a
    // quarter of a second between the events, as the program reads input once a frame.
    void click(Display *display, int x, int y)
    {
        const Window window = find_window_of(display, m_pid);
        const int steps[][3] = {{0, 0, 0}, {x, y, 0}, {x, y, 1}, {x, y, -1}}; // x, y, button change
        for (const auto &step : steps) {
            program_shot::send_pointer(display, window, step[0], step[1], step[2]);
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }
    // Until a picture of the window satisfies `ready` (60 s at most, looked at every fifth of a
    // second); false when the program ended first or the time ran out.
    bool wait_shot(Display *display, const std::function<bool(const program_shot::shot &)> &ready)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end && waitpid(m_pid, &m_status, WNOHANG) != m_pid) {
            program_shot::shot s;
            if (program_shot::grab(display, find_window_of(display, m_pid), s) && ready(s))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }

    // Variables of the environment that the program started next does not get (SDL_VIDEODRIVER
    // among them: SDL then finds its driver itself).
    void leave_out(std::vector<std::string> names) { m_left_out = std::move(names); }
    // Its exit code once it ended by itself, else -1.
    int exit_code() const { return m_ended && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1; }
    // What it wrote to its error stream.
    std::string errors() const { return read_file(m_errors_file); }

    std::string log() const { return read_file(m_dir / "console.log"); }
    pid_t pid() const { return m_pid; }
    const fs::path &directory() const { return m_dir; }

private:
    fs::path m_dir;
    std::string m_errors_file;
    std::vector<std::string> m_left_out;
    pid_t m_pid = -1;
    Window m_window = 0;
    bool m_ended = false;
    int m_status = 0;
    double m_spent = 0;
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

// An X server of the test's own (Xvfb, one screen of the given size), killed when the test says
// or at its end.
class own_server_c
{
public:
    explicit own_server_c(const std::string &screen = "1024x768x24") { m_name = program_shot::start_x_server(m_pid, screen); }
    ~own_server_c() { kill_server(); }
    own_server_c(const own_server_c &) = delete;
    own_server_c &operator=(const own_server_c &) = delete;

    // Killed and gone: every connection to it is hung up.
    void kill_server()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    // The program started by `run` (`program`, init.isc as `edit` changes it) on this server,
    // until its window is there and console.log holds `ready`; "" or why not.
    std::string start(program_run_c &run, const std::string &program,
                      const std::function<bool(std::string &)> &edit, const std::string &ready)
    {
        if (m_name.empty())
            return "no X server of the test's own (Xvfb)";
        const char *outer = std::getenv("DISPLAY");
        const std::string outer_display = outer ? outer : "";
        setenv("DISPLAY", m_name.c_str(), 1);
        Display *display = XOpenDisplay(nullptr);
        std::string error = display ? run.start(program, edit) : "cannot open the test's own X server " + m_name;
        if (outer)
            setenv("DISPLAY", outer_display.c_str(), 1);
        else
            unsetenv("DISPLAY");
        if (error.empty())
            error = run.wait_window(display);
        if (error.empty() && !run.wait_log(ready))
            error = "the program did not come to \"" + ready + "\":\n" + run.log();
        if (display)
            XCloseDisplay(display);
        return error;
    }

private:
    std::string m_name;
    pid_t m_pid = -1;
};

const char *const DISPLAY_LOST = "The window is gone with its display (the X server went away), the program ends\n";

// The X server ends under the running program (the user's session ended, the server crashed):
// the program is not ended from inside Xlib but by its own path, and its log says why.
TEST(program_display, the_x_server_going_away_ends_the_program_in_order)
{
    own_server_c server;
    program_run_c run;
    // The device made (a display lost before that ends the start-up with its own exception),
    // the program runs a few ticks, drawing, before the server goes.
    const std::string error = server.start(run, VIZUZUZE, demo_studio::start_studio, "Direct3D succesfully initialized.\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    server.kill_server();
    ASSERT_EQ(error, "");
    ASSERT_TRUE(run.wait_end()) << "the program did not end after its X server went away:\n" << run.log();
    run.expect_end_in_order();
    EXPECT_NE(run.log().find(DISPLAY_LOST), std::string::npos) << run.log();
}

// The server goes after the window's tick has looked at the window system's events and before
// the input's tick looks at the connection again: the frame of that tick is drawn with the
// display lost and the window still there. The main menu's frames make their buttons' texts
// anew each time, after the loss; they must draw as every other call does, and the program end
// at the next look at the events, as when the server goes between frames.
TEST(program_display, the_x_server_going_away_inside_a_frame_ends_the_program_in_order)
{
    const auto stop_after_the_window = [](std::string &init) {
        const size_t at = init.find("create dinput");
        if (at == std::string::npos || init.find("create main_window") > at)
            return false;
        init.insert(at, "create test_stop_point { };\n    ");
        return true;
    };
    own_server_c server;
    program_run_c run;
    ASSERT_EQ(server.start(run, STOP_POINT_PROGRAM, stop_after_the_window, "Location 'menu_space'"), "");
    ASSERT_TRUE(run.stop_at_the_point()) << "the program did not stop at the point:\n" << run.log();
    server.kill_server();
    run.go_on();
    ASSERT_TRUE(run.wait_end()) << "the program did not end after its X server went away:\n" << run.log();
    run.expect_end_in_order();
    EXPECT_NE(run.log().find(DISPLAY_LOST), std::string::npos) << run.log();
}

// The real program at its main menu, the server killed at a moment the test does not choose:
// whether it falls between frames, into the drawing or between the window's look at its events
// and the frame, the program ends in order.
TEST(program_display, the_x_server_going_away_at_any_moment_ends_the_program_in_order)
{
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment_ms(0, 999);
    const auto game_start = [](std::string &init) { return init.find(demo_studio::GAME_START) != std::string::npos; };
    // Four runs, fewer on a machine so loaded that they would take more than two minutes.
    const auto begun = std::chrono::steady_clock::now();
    for (int attempt = 1; attempt <= 4 && !::testing::Test::HasFailure() &&
                          (attempt == 1 || std::chrono::steady_clock::now() - begun < std::chrono::minutes(2));
         ++attempt) {
        const int wait = moment_ms(random);
        SCOPED_TRACE("run " + std::to_string(attempt) + ", the server killed " + std::to_string(wait) +
                     " ms after the main menu's location (seed " + std::to_string(seed) + ")");
        own_server_c server;
        program_run_c run;
        ASSERT_EQ(server.start(run, VIZUZUZE, game_start, "Location 'menu_space'"), "");
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        server.kill_server();
        ASSERT_TRUE(run.wait_end()) << "the program did not end after its X server went away:\n" << run.log();
        run.expect_end_in_order();
        EXPECT_NE(run.log().find(DISPLAY_LOST), std::string::npos) << run.log();
    }
}

// Started from a terminal without X (no display of any kind, SDL left to find a driver itself):
// the program must not run on unseen on a driver that shows nothing. It ends at once, before
// any device is made, with its reason on the terminal and in the log, and a non-zero exit code.
TEST(program_display, without_a_display_the_program_ends_at_once_and_says_why)
{
    const char *const why = "there is no display: DISPLAY is not set; start the game in a desktop session (an X display)";
    program_run_c run;
    run.leave_out({"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"});
    ASSERT_EQ(run.start(VIZUZUZE, [](std::string &) { return true; }), "");
    ASSERT_TRUE(run.wait_end()) << "the program ran on without a display:\n" << run.log();
    EXPECT_EQ(run.exit_code(), 1) << run.log();
    const std::string error = std::string("CreateWindowEx failed: ") + why + "\n";
    EXPECT_NE(run.errors().find(error), std::string::npos) << run.errors();
    EXPECT_NE(run.log().find("Exception: " + error), std::string::npos) << run.log();
    EXPECT_EQ(run.log().find("Initializing Direct3D"), std::string::npos) << run.log();
}

// The line of the log that says the system asked the program to end with `signal`.
std::string request_line(const char *signal)
{
    return std::string("The system asks the program to end (") + signal + "), the program ends\n";
}

bool ends_with(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A kill (SIGTERM), Ctrl+C in the terminal (SIGINT) or the terminal closed (SIGHUP) at a moment
// the test does not choose, from the start-up's scripts (the first run: as soon as the program
// takes requests) through the intro to the main menu: the program ends by the main loop's end,
// its options written and its log closed with the line that says why, asking nobody.
TEST(program_display, a_request_to_end_from_the_system_at_any_moment_ends_the_program_in_order)
{
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment_ms(0, 2999);
    const auto game_start = [](std::string &init) { return init.find(demo_studio::GAME_START) != std::string::npos; };
    const struct
    {
        int number;
        const char *name;
    } requests[] = {{SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}};
    for (const auto &r : requests) {
        const int wait = r.number == SIGHUP ? 0 : moment_ms(random);
        SCOPED_TRACE(std::string(r.name) + " " + std::to_string(wait) + " ms after the program took requests (seed " +
                     std::to_string(seed) + ")");
        program_run_c run;
        ASSERT_EQ(run.start(VIZUZUZE, game_start), "");
        ASSERT_TRUE(run.wait_requests_taken()) << "the program never took the system's requests to end:\n" << run.log();
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        run.signal(r.number);
        // Taken during the start-up, the request ends the program after it, at its first frame.
        ASSERT_TRUE(run.wait_end(std::chrono::seconds(120)))
            << "the program did not end after " << r.name << ":\n" << run.log();
        run.expect_end_in_order();
        EXPECT_TRUE(ends_with(run.log(), request_line(r.name))) << run.log();
    }
}

// The demo studio's init.isc with the stop point (stop_point_program.cpp) between the main
// window and the input; false when the text is not as expected.
bool with_stop_point(std::string &init)
{
    const size_t at = init.find("create dinput");
    if (at == std::string::npos || init.find("create main_window") > at || !demo_studio::start_studio(init))
        return false;
    init.insert(at, "create test_stop_point { };\n    ");
    return true;
}

// Requests that come while the program is inside a frame (held there by the stop point): all
// three at once, as a second Ctrl+C or a shell's SIGHUP after its terminal's may follow the
// first; the program ends once, in order, by the first it took. And a request that comes at the
// end, after the window was closed and before the options are written: the end goes on as it
// was, the options written.
TEST(program_display, requests_to_end_inside_a_frame_or_at_the_end_keep_the_end_in_order)
{
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "needs an X server (xvfb-run)";
    for (const bool at_the_end : {false, true}) {
        SCOPED_TRACE(at_the_end ? "at the end" : "inside a frame");
        program_run_c run;
        ASSERT_EQ(run.start(STOP_POINT_PROGRAM, with_stop_point), "");
        ASSERT_EQ(run.wait_window(display), "");
        ASSERT_TRUE(run.wait_log("Direct3D succesfully initialized.\n")) << "the device was not made:\n" << run.log();
        if (at_the_end) {
            run.place_stop("stop_at_the_end");
            send_close(display, find_window_of(display, run.pid()));
            ASSERT_TRUE(run.wait_stopped()) << "the program did not stop at its end:\n" << run.log();
            run.signal(SIGTERM);
        } else {
            ASSERT_TRUE(run.stop_at_the_point()) << "the program did not stop at the point:\n" << run.log();
            for (const int number : {SIGTERM, SIGINT, SIGHUP})
                run.signal(number);
        }
        run.go_on();
        ASSERT_TRUE(run.wait_end()) << "the program did not end:\n" << run.log();
        run.expect_end_in_order();
        const std::string log = run.log();
        size_t lines = 0;
        for (size_t at = log.find("The system asks the program to end ("); at != std::string::npos;
             at = log.find("The system asks the program to end (", at + 1))
            ++lines;
        EXPECT_EQ(lines, at_the_end ? 0u : 1u) << log;
        if (!at_the_end) {
            EXPECT_TRUE(ends_with(log, request_line("SIGHUP")) || ends_with(log, request_line("SIGINT")) ||
                        ends_with(log, request_line("SIGTERM")))
                << log;
        }
    }
    XCloseDisplay(display);
}

// The system asks the program to end (a kill, as at the main menu) and its X server goes while
// the program takes its window down: inside the window system's call that withdraws the window
// and waits for the server to say it is gone, in a window and full screen, or just before that
// call. The wait must not outlive the server: the program ends however slowly a loaded machine
// runs it, in order when it sees the loss before the call, else at once from inside it, its log
// closed by the lost display's line, exit code 0 either way.
TEST(program_display, the_x_server_going_away_as_the_window_goes_at_the_end_ends_the_program)
{
    const struct
    {
        const char *stop;   // the stop point's file: where the server is killed
        const char *screen; // the X server's screen
        const char *mode;   // the device's screen_mode
        bool in_order;      // the loss is seen before the window's call
    } rows[] = {
        {"stop_in_the_window_destruction", "1024x768x24", "windowed", false},
        {"stop_in_the_window_destruction", "1920x1080x24", "32bit", false},
        {"stop_at_the_end", "1024x768x24", "windowed", true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.stop) + ", " + row.mode + " on " + row.screen);
        const auto studio = [&row](std::string &init) {
            const std::string windowed = "string screen_mode = \"windowed\";";
            if (!with_stop_point(init))
                return false;
            const size_t mode = init.find(windowed);
            if (mode == std::string::npos)
                return false;
            init.replace(mode, windowed.size(), std::string("string screen_mode = \"") + row.mode + "\";");
            return true;
        };
        own_server_c server(row.screen);
        program_run_c run;
        ASSERT_EQ(server.start(run, STOP_POINT_PROGRAM, studio, "Direct3D succesfully initialized.\n"), "");
        ASSERT_TRUE(run.wait_requests_taken()) << run.log();
        run.place_stop(row.stop);
        run.signal(SIGTERM);
        ASSERT_TRUE(run.wait_stopped()) << "the program did not stop at " << row.stop << ":\n" << run.log();
        server.kill_server();
        run.go_on();
        // Its end after the loss makes no call that works: a few seconds of processor time are
        // more than it takes, even under the sanitizers.
        ASSERT_TRUE(run.wait_end_within_work(20))
            << "the program did not end after its X server went away at its end (" << run.spent()
            << " s of processor time spent):\n" << run.log();
        if (row.in_order) {
            run.expect_end_in_order();
            EXPECT_TRUE(ends_with(run.log(), request_line("SIGTERM"))) << run.log();
        } else {
            EXPECT_EQ(run.exit_code(), 0) << run.log();
            EXPECT_TRUE(ends_with(run.log(), request_line("SIGTERM") + DISPLAY_LOST)) << run.log();
            EXPECT_EQ(run.errors().find("AddressSanitizer"), std::string::npos) << run.errors();
        }
    }
}

// As a user meets it: in the main menu, the options screen, hints switched off, then the game killed
// from a terminal. The options changed in that session are kept, as an end from the exit window
// keeps them.
TEST(program_display, the_options_changed_before_a_request_to_end_are_kept)
{
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "needs an X server (xvfb-run)";
    program_run_c run;
    ASSERT_EQ(run.start(VIZUZUZE, [](std::string &init) { return init.find(demo_studio::GAME_START) != std::string::npos; }),
              "");
    ASSERT_EQ(run.wait_window(display), "");
    ASSERT_TRUE(run.wait_log("Location 'menu_space'")) << run.log();
    const std::string scripts = (run.directory() / "data" / "scripts").string();
    program_driver::box options, hints;
    std::string error;
    ASSERT_TRUE(program_driver::control_box(scripts + "/screen_main.isc", "options", options, &error)) << error;
    ASSERT_TRUE(program_driver::control_box(scripts + "/screen_options.isc", "check_box_3", hints, &error)) << error;
    // The check box's middle shows the check's colour while the hints are on (the game's pointer
    // may stand over part of it once it was clicked).
    const program_driver::box mark{hints.x + 8, hints.y + 8, 16, 16};
    const auto checked = [&mark](const program_driver::shot &s) {
        return program_driver::mostly(s, mark, imagegen::UI_CHECK_COLOUR);
    };
    ASSERT_TRUE(run.wait_shot(display, [&](const program_driver::shot &s) { return program_driver::label_shown(s, options); }))
        << "the main menu's \"options\" never showed:\n" << run.log();
    run.click(display, options.cx(), options.cy());
    ASSERT_TRUE(run.wait_shot(display, checked))
        << "clicked \"options\" once; no options screen with the hints on came:\n" << run.log();
    run.click(display, hints.cx(), hints.cy());
    ASSERT_TRUE(run.wait_shot(display, [&](const program_driver::shot &s) { return !checked(s); }))
        << "clicked the hints' check box once; it stayed checked";
    run.signal(SIGTERM);
    const bool ended = run.wait_end();
    XCloseDisplay(display);
    ASSERT_TRUE(ended) << "the program did not end after SIGTERM:\n" << run.log();
    std::string options_without_hints = DEFAULT_OPTIONS;
    options_without_hints[16] = 0;
    run.expect_end_in_order(options_without_hints);
    EXPECT_TRUE(ends_with(run.log(), request_line("SIGTERM"))) << run.log();
}

} // namespace
