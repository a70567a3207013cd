// The system's requests to end the program, each case in a process of its own (dispositions and
// masks are the process's): the first signal taken is noted and the process goes on; a signal
// ignored at the start, or handled by someone else, stays so; one blocked at the start is taken.
#include "platform/sys/end_request.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

volatile sig_atomic_t g_theirs = 0;

void their_handler(int)
{
    g_theirs = 1;
}

struct case_s
{
    const char *what;
    void (*before)();           // the state the process was started in
    std::vector<int> raised;
    const char *taken;          // null: none
    bool theirs_called;
};

void as_started() {}

void started_with_sighup_ignored()
{
    std::signal(SIGHUP, SIG_IGN);
}

void started_with_sigterm_blocked()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void started_with_a_sigint_handler()
{
    std::signal(SIGINT, their_handler);
}

// The child's whole run: exit code 0 when it went as the case says (the process lived through
// every signal it raised).
[[noreturn]] void run(const case_s &c)
{
    c.before();
    end_request_watch();
    end_request_watch();
    for (int signal : c.raised)
        raise(signal);
    const char *taken = end_request();
    const bool as_expected = (c.taken ? taken && std::strcmp(taken, c.taken) == 0 : !taken) &&
                             (g_theirs == 1) == c.theirs_called;
    std::fprintf(stderr, "taken: %s, their handler %s\n", taken ? taken : "none", g_theirs ? "called" : "not called");
    _exit(as_expected ? 0 : 1);
}

TEST(end_request, the_first_signal_is_taken_and_what_the_process_was_started_with_stays)
{
    const case_s cases[] = {
        {"SIGTERM (kill)", as_started, {SIGTERM}, "SIGTERM", false},
        {"SIGINT (Ctrl+C)", as_started, {SIGINT}, "SIGINT", false},
        {"SIGHUP (the terminal closed)", as_started, {SIGHUP}, "SIGHUP", false},
        {"none", as_started, {}, nullptr, false},
        // A second Ctrl+C, or the SIGHUP a shell sends after its terminal's, changes nothing.
        {"several", as_started, {SIGINT, SIGHUP, SIGINT, SIGTERM}, "SIGINT", false},
        // nohup: the user wants the program to outlive its terminal.
        {"SIGHUP ignored at the start", started_with_sighup_ignored, {SIGHUP}, nullptr, false},
        {"SIGTERM blocked at the start", started_with_sigterm_blocked, {SIGTERM}, "SIGTERM", false},
        {"SIGINT handled by someone else", started_with_a_sigint_handler, {SIGINT, SIGTERM}, "SIGTERM", true},
    };
    for (const case_s &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(run(c), ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
