#include "platform/sys/end_request.h"

#include <atomic>
#include <signal.h>

namespace {

struct watched_signal
{
    int number;
    const char *name;
};

const watched_signal watched[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

// Written by the handler, so lock-free: the first signal taken, 0 before any.
std::atomic<int> g_taken{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free atomic");

void on_signal(int number)
{
    int none = 0;
    g_taken.compare_exchange_strong(none, number);
}

} // namespace

void end_request_watch()
{
    sigset_t unblock;
    sigemptyset(&unblock);
    for (const watched_signal &s : watched) {
        struct sigaction before{};
        if (sigaction(s.number, nullptr, &before) != 0)
            continue;
        // Ignored from the start, or someone's handler (ours too, after an earlier call): kept.
        if ((before.sa_flags & SA_SIGINFO) || before.sa_handler != SIG_DFL)
            continue;
        struct sigaction action{};
        action.sa_handler = on_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (sigaction(s.number, &action, nullptr) == 0)
            sigaddset(&unblock, s.number);
    }
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
}

const char *end_request()
{
    const int taken = g_taken.load();
    for (const watched_signal &s : watched)
        if (s.number == taken)
            return s.name;
    return nullptr;
}
