// Real starts of stub programs in the test's own directory: the Windows codes of failures, the
// ".exe" ending of a Windows program name, and what a started program inherits.
#include "platform/sys/shell.h"
#include "tests/platform/shell/stub_program.h"
#include "tests/vaultis/pack_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

namespace {

uintptr_t start(const char *file, const char *verb = "open", const char *parameters = nullptr)
{
    return (uintptr_t)ShellExecuteA(nullptr, verb, file, parameters, nullptr, SW_SHOWNORMAL);
}

class shell_launch_test : public ::testing::Test
{
protected:
    shell_launch_test() : m_enter(m_dir.path()) {}
    fixture::temp_dir m_dir;
    fixture::in_dir m_enter;
};

} // namespace

TEST_F(shell_launch_test, failures_have_windows_codes)
{
    fixture::write_file("plain.txt", "text");
    fixture::write_file("garbage", "\x7f" "ELF not really");
    std::filesystem::permissions("garbage", std::filesystem::perms::owner_all);
    std::filesystem::create_directory("folder");
    struct
    {
        const char *file;
        const char *verb;
        uintptr_t code;
    } cases[] = {
        {"missing", "open", 2},
        {"missing.exe", "open", 2},
        {"plain.txt/x", "open", 3},
        {"plain.txt", "open", 5},
        {"./folder", "open", 5},
        {"garbage", "open", 11},
        {"garbage", "print", 31},
    };
    for (const auto &c : cases)
        EXPECT_EQ(start(c.file, c.verb), c.code) << c.file << " " << (c.verb ? c.verb : "(no verb)");
}

TEST_F(shell_launch_test, programs_start_with_their_parameters)
{
    struct
    {
        const char *program;  // written in the test's directory
        const char *file;     // as given to the shell
        const char *parameters;
        const char *marker;
    } cases[] = {
        {"game", "game", nullptr, "started \n"},
        {"game.exe", "game.exe", nullptr, "started \n"},
    };
    for (const auto &c : cases) {
        std::filesystem::remove_all("run");
        std::filesystem::create_directory("run");
        fixture::write_stub_program(std::string("run/") + c.program, "started.txt");
        fixture::in_dir enter("run");
        EXPECT_GT(start(c.file, "open", c.parameters), 32u) << c.file;
        EXPECT_EQ(fixture::wait_for_marker("started.txt"), c.marker) << c.file;
    }
    // A name with a directory is used as given.
    fixture::write_stub_program("run/sub_game", "sub.txt");
    EXPECT_GT(start("run/sub_game.exe"), 32u);
    EXPECT_EQ(fixture::wait_for_marker("run/sub.txt"), "started \n");
}

namespace {

void no_handler(int) {}

// While it lives, this process ignores SIGPIPE and SIGHUP, handles SIGTERM and blocks SIGUSR1,
// as the game may (display_watch.h, end_request.h) and as a parent may have started it; then
// everything is as it was, and PATH too.
class signals_of_the_game_c
{
public:
    signals_of_the_game_c()
    {
        struct sigaction ignore{}, handle{};
        ignore.sa_handler = SIG_IGN;
        handle.sa_handler = no_handler;
        sigaction(SIGPIPE, &ignore, &m_pipe);
        sigaction(SIGHUP, &ignore, &m_hup);
        sigaction(SIGTERM, &handle, &m_term);
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &block, &m_mask);
        m_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    }
    ~signals_of_the_game_c()
    {
        sigaction(SIGPIPE, &m_pipe, nullptr);
        sigaction(SIGHUP, &m_hup, nullptr);
        sigaction(SIGTERM, &m_term, nullptr);
        pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
        setenv("PATH", m_path.c_str(), 1);
    }

private:
    struct sigaction m_pipe{}, m_hup{}, m_term{};
    sigset_t m_mask{};
    std::string m_path;
};

// The program that writes its own ignored and blocked signal sets to "<name>.txt", copied to
// `path`.
void copy_signal_stub(const std::string &path)
{
    std::filesystem::copy_file(SIGNAL_STATE_STUB, path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

} // namespace

// The signals of a /proc status's set ("SigIgn:\t<hex>") beyond those the C library keeps for
// itself (32 up to SIGRTMIN): glibc's posix_spawn leaves those ignored in every program it
// starts, and a program cannot set them anyway.
unsigned long long program_signals(const std::string &status, const std::string &set)
{
    const size_t at = status.find(set + ":\t");
    if (at == std::string::npos)
        return ~0ull;
    unsigned long long bits = std::stoull(status.substr(at + set.size() + 2, 16), nullptr, 16);
    for (int signal = 32; signal < SIGRTMIN; ++signal)
        bits &= ~(1ull << (signal - 1));
    return bits;
}

// A program the game starts, and xdg-open, which hands a link to the mail program, begin as from
// a desktop: nothing ignored, nothing blocked. Left ignored, SIGPIPE turns a shell pipeline's
// quiet end into "Broken pipe" errors.
TEST_F(shell_launch_test, a_started_program_has_default_signals_and_none_blocked)
{
    std::filesystem::create_directory("bin");
    copy_signal_stub("game");
    copy_signal_stub("bin/xdg-open");
    signals_of_the_game_c game;
    setenv("PATH", (std::filesystem::absolute("bin").string() + ":" + std::getenv("PATH")).c_str(), 1);
    struct
    {
        const char *file;
        const char *marker;
    } cases[] = {{"game", "game.txt"}, {"mailto:a@b.ru", "xdg-open.txt"}};
    for (const auto &c : cases) {
        EXPECT_GT(start(c.file), 32u) << c.file;
        const std::string status = fixture::wait_for_marker(c.marker);
        EXPECT_EQ(program_signals(status, "SigIgn"), 0u) << c.file << ":\n" << status;
        EXPECT_EQ(program_signals(status, "SigBlk"), 0u) << c.file << ":\n" << status;
    }
}
