// An X server a test starts for itself (program_shot::start_x_server) stays its own while other
// X servers come and go on the machine: one started in another network namespace takes the same
// display number there, and puts its socket file of that number in /tmp/.X11-unix (removing it
// when it ends); a client of a third network namespace, which needs a socket file, still reaches
// the test's server through the server's mount namespace, and the test's server leaves the
// machine's socket files alone.
//
// All of it runs in a child process with a /tmp/.X11-unix of its own, so that the other server
// started here disturbs no X server of the machine.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "tools/netns/private_network.h"
// Last: Xlib's macros (None, Bool, Status) would meet other headers' names.
#include "tools/screenshot/program_shot.h"

namespace {

// A plain Xvfb of another network namespace, as another test run or a game on the machine
// starts one: it picks the lowest number free in its namespace and keeps its socket file in
// /tmp/.X11-unix. Its display name, "" when none started.
std::string start_other_server(pid_t &pid, const char *screen)
{
    return program_shot::start_xvfb(pid, screen, [] {
        return unshare(CLONE_NEWNET) == 0 ? std::string() : std::string("no network namespace of its own");
    });
}

// The width of the screen a client of a network namespace of its own finds at `display`, having
// entered the mount namespace `mounts` as the lab's programs do; 0 when it reaches no server.
int width_seen_from_elsewhere(const std::string &display, const std::string &mounts)
{
    const pid_t child = fork();
    if (child == 0) {
        const int ns = open(mounts.c_str(), O_RDONLY);
        if (unshare(CLONE_NEWNET) != 0 || ns < 0 || setns(ns, CLONE_NEWNS) != 0)
            _exit(0);
        Display *d = XOpenDisplay(display.c_str());
        // A width in units of 16 pixels fits an exit status.
        _exit(d ? DisplayWidth(d, DefaultScreen(d)) / 16 : 0);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) * 16 : 0;
}

void end_server(pid_t pid)
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

// The scene, in the child: what went wrong, one line each ("" when nothing did); a line
// starting "skip: " when namespaces cannot be had here.
std::string scene()
{
    std::string why = enter_private_mounts();
    if (why.empty() && mkdir("/tmp/.X11-unix", 01777) != 0 && errno != EEXIST)
        why = "no /tmp/.X11-unix";
    if (why.empty() && mount("tmpfs", "/tmp/.X11-unix", "tmpfs", 0, "mode=1777,size=64k") != 0)
        why = "no tmpfs on /tmp/.X11-unix";
    if (why.empty())
        why = enter_private_network();
    if (!why.empty())
        return "skip: " + why;

    std::string out;
    pid_t own_pid = -1, other_pid = -1;
    const std::string own = program_shot::start_x_server(own_pid, "1024x768x24");
    if (own.empty())
        return "no X server of the test's own\n";
    const std::string mounts = program_shot::x_server_mounts(own_pid);
    const std::string file = "/tmp/.X11-unix/X" + own.substr(1);
    if (access(file.c_str(), F_OK) == 0)
        out += "the own server " + own + " put its socket file in the machine's /tmp/.X11-unix\n";
    if (const int w = width_seen_from_elsewhere(own, mounts); w != 1024)
        out += "before any other server, a client elsewhere found a screen " + std::to_string(w) + " wide\n";

    const std::string other = start_other_server(other_pid, "640x480x24");
    if (other != own)
        out += "the other server took " + other + ", not the own server's " + own + ": nothing was tried\n";
    if (const int w = width_seen_from_elsewhere(own, mounts); w != 1024)
        out += "while another server of " + other + " ran, a client elsewhere found a screen " + std::to_string(w) +
               " wide\n";
    end_server(other_pid);
    if (const int w = width_seen_from_elsewhere(own, mounts); w != 1024)
        out += "after the other server ended, a client elsewhere found a screen " + std::to_string(w) + " wide\n";
    // In its own network namespace a client reaches it by name alone.
    Display *d = XOpenDisplay(own.c_str());
    if (!d || DisplayWidth(d, DefaultScreen(d)) != 1024)
        out += "a client of the server's network namespace did not reach it by " + own + "\n";
    if (d)
        XCloseDisplay(d);
    end_server(own_pid);
    return out;
}

TEST(own_x_server, another_server_of_the_same_number_elsewhere_takes_nothing_from_it)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        const std::string out = scene();
        const ssize_t written = write(fds[1], out.data(), out.size());
        _exit(written == (ssize_t)out.size() ? 0 : 1);
    }
    close(fds[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, (size_t)n);
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    if (out.rfind("skip: ", 0) == 0) {
        if (private_namespace_required())
            FAIL() << "CI=true and no private namespaces: " << out.substr(6);
        GTEST_SKIP() << out.substr(6);
    }
    EXPECT_EQ(out, "");
}

} // namespace
