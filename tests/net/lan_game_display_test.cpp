// LAN games between real programs: three PCs of the network lab (each in a network namespace of
// its own on the lab's bridge, no default route) each run the program on the
// demo data under the test's X server, on the test clock; scripted players answer for the
// humans. PC 1 creates the server, PCs 2 and 3 find it in their host lists and join, and the
// server starts the game. Every PC that plays to the end writes the same leavers, accounts, bank
// and winner (console.log's "Round <r>: seat <s> leaves|wins; accounts ...; bank ..." lines).
//
// Each client joins with one click on its connect button and must find its own way in. In the game with
// faults PC 3's input drops the first answer to its join (type 5): it must ask again by itself.
// PC 2's input drops the first step put to its human (round 1's second) and round 2's vote's
// start, each with all its copies, and the server's input drops PC 2's vote in it, with all its
// copies: the server puts the step again, the vote opens with the first vote confirmed or the
// start put again, which PC 2 never heard and which says that the server waits still, so that
// PC 2's vote goes again 30 s after it went, and the game goes on.
//
// The game with faults: in round 2 a set-up change is sent to the server from PC 2's address
// (a ready switch of a computer seat, the datagram a client still editing its seat sends): the
// game goes on. PC 3's input drops a computer player's step of round 2 and that step's verdict,
// each with all its copies: nothing tells PC 3 of the loss until the vote's start, before it has
// counted the round's last step, and then it leaves to its main menu saying why ("LAN game left:
// ..."); the server, hearing nothing more from it, gives its seat to a computer player during the
// vote, and the two others play the game to its winner.
//
// The game over a lossy network: every PC's input drops 5 % of the game's datagrams (UDP port
// 1980), each at random on its own (an nftables rule in the PC's namespace), and all three PCs
// play to the same winner.
//
// The programs know nothing of the test: where the game is comes from console.log (the studio
// of each round, what the server logged), the window's pixels and the files it writes.
#include "net/net_packets.h"
#include "tests/net/lab/net_lab.h"

#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that gtest's own names would meet.
#include "tools/driver/scripted_player.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using program_driver::box;
using program_driver::driver_c;
using program_driver::scripted_player_c;
using program_driver::shot;
using clock_type = std::chrono::steady_clock;

// A PC silent for 10 s of the game's time is lost, so no program's longest frame (a location's
// load) may take 10 s / CLOCK_RATE real seconds. At 8 (1.25 s) frames of 1.2 to 2.9 s on a loaded
// eight-core machine lost peers; at 4 (2.5 s) they fit, and the game takes 7.5 to 9.5 minutes
// alone there. On two cores beside a busy loop frames reach 2.6 to 4.5 s, more than that: of two
// games there one lost a peer in its set-up, the other reached its winner in 12.5 minutes.
constexpr double CLOCK_RATE = 4.0;
// The processor seconds the three programs may work together with nothing new in the game (no
// PC in another location, no click of a scripted player, no click lost) before it counts as
// stalled: a loaded machine stretches the game's real time many times over, not the work of
// its steps.
constexpr double PROGRESS_WORK = 300.0;
// Real seconds for the whole test: ctest's limit for it (TEST_TIMEOUT, from the test's
// CMakeLists.txt) less the time to say why and to end the programs, so that a game that goes
// on too slowly fails here, with the server's log, before ctest kills it without one.
constexpr double TEST_LIMIT = TEST_TIMEOUT - 30.0;
// Real seconds a scripted player waits to see its click taken: on a client the sign (the answer's
// colour, a card closing) comes back from the server, a few frames of two programs of seconds each.
constexpr double CLICK_LIMIT = 60.0;
constexpr int SERVER = 1, STAYS = 2, THIRD = 3;

void pause_seconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// A datagram sent from inside the network namespace of the process `pid`, so that it comes from
// that PC's address.
bool send_from_namespace_of(int pid, const void *data, size_t size, const char *to, int port)
{
    const pid_t child = fork();
    if (child == 0) {
        const int ns = open(("/proc/" + std::to_string(pid) + "/ns/net").c_str(), O_RDONLY);
        if (ns < 0 || setns(ns, CLONE_NEWNET) != 0)
            _exit(2);
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons((uint16_t)port);
        inet_pton(AF_INET, to, &a.sin_addr);
        _exit(s >= 0 && sendto(s, data, size, 0, (const sockaddr *)&a, sizeof a) == (ssize_t)size ? 0 : 3);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs the command in the network namespace of the process `pid`; its output, and whether it
// exited 0.
bool run_in_namespace_of(int pid, const std::string &command, std::string &output)
{
    const std::string line = "nsenter --net=/proc/" + std::to_string(pid) + "/ns/net -- " + command + " 2>&1";
    output.clear();
    FILE *f = popen(line.c_str(), "r");
    if (!f)
        return false;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        output.append(buffer, n);
    return pclose(f) == 0;
}

// The PC's input drops the game's datagrams that `what` picks (an nft match); false, with nft's
// words in `output`, when the rule could not be made.
bool lose_datagrams(int pid, const std::string &table, const std::string &what, std::string &output)
{
    return run_in_namespace_of(pid, "nft add table inet " + table, output) &&
           run_in_namespace_of(pid,
                               "nft add chain inet " + table + " in '{ type filter hook input priority 0; policy accept; }'",
                               output) &&
           run_in_namespace_of(pid,
                               "nft add rule inet " + table + " in udp dport " + std::to_string(NET_PORT) + " " + what +
                                   " counter drop",
                               output);
}
// `percent` % of them, each at random.
bool lose_datagrams(int pid, int percent, std::string &output)
{
    return lose_datagrams(pid, "loss", "numgen random mod 100 '<' " + std::to_string(percent), output);
}
// The first answer to its join (type 5: 05 00 00 00 after the length): once its 1,152 bytes are
// used of the quota, the rule no longer matches.
bool lose_first_join_answer(int pid, std::string &output)
{
    return lose_datagrams(pid, "join", "@th,96,32 0x05000000 quota until 2000 bytes", output);
}
// The first step put to the human in slot 1, which PC 2 joins first, in round 1, where every seat
// is in the game and a model number is its slot (type 9, the computer flag 0, model number 1),
// and its copies: four of 819 bytes. The step put again then passes.
bool lose_first_step_of_slot_1(int pid, std::string &output)
{
    return lose_datagrams(pid, "step", "@th,96,32 0x09000000 @th,128,8 0x00 @th,176,32 0x01000000 quota until 3300 bytes",
                          output);
}
// The first vote's start (type 10, its command "start_vote") and its copies: four of 292 bytes.
bool lose_first_vote_start(int pid, std::string &output)
{
    return lose_datagrams(pid, "vote", "@th,96,32 0x0a000000 @th,128,32 0x73746172 quota until 1200 bytes", output);
}
// Round 2's first step put to model 5 (after round 1's leaving player the humans of PCs 1 to 3 are
// models 0 to 2, the others computer players) and its copies, four of 819 bytes; and the first
// verdict on model 5 after it (type 13, its model number at 12), four of 53 bytes: that step's. A
// datagram passes a quota that it would overrun.
bool lose_computer_step_and_verdict(int pid, std::string &output)
{
    return lose_datagrams(pid, "lost_step", "@th,96,32 0x09000000 @th,176,32 0x05000000 quota until 3300 bytes",
                          output) &&
           lose_datagrams(pid, "lost_verdict", "@th,96,32 0x0d000000 @th,160,32 0x05000000 quota until 240 bytes",
                          output);
}
// At the server's input, the first vote from the PC at `from` (type 14) and its copies: four of
// 44 bytes. The vote sent again then passes.
bool lose_first_vote_from(int pid, const std::string &from, std::string &output)
{
    return lose_datagrams(pid, "client_vote", "ip saddr " + from + " @th,96,32 0x0e000000 quota until 180 bytes",
                          output);
}
// The PC's output counts the datagrams that its human's clicks make it send: answers and choices
// (type 12) and votes (type 14), their copies and a re-send among them.
bool count_clicks_sent(int pid, std::string &output)
{
    return run_in_namespace_of(pid, "nft add table inet sent", output) &&
           run_in_namespace_of(pid, "nft add chain inet sent out '{ type filter hook output priority 0; policy accept; }'",
                               output) &&
           run_in_namespace_of(pid,
                               "nft add rule inet sent out udp dport " + std::to_string(NET_PORT) +
                                   " '@th,96,32 { 0x0c000000, 0x0e000000 }' counter",
                               output);
}
// What that rule has counted; -1 when nft cannot say.
long long clicks_sent(int pid)
{
    std::string output;
    run_in_namespace_of(pid, "nft list chain inet sent out", output);
    const size_t counter = output.find("counter packets ");
    return counter == std::string::npos ? -1 : std::atoll(output.c_str() + counter + 16);
}
// What the PC's rule of the table has dropped: nft's "packets N bytes M".
std::string dropped_by(int pid, const std::string &table)
{
    std::string output;
    run_in_namespace_of(pid, "nft list chain inet " + table + " in", output);
    const size_t counter = output.find("counter ");
    return counter == std::string::npos ? "?"
                                        : output.substr(counter + 8, output.find(" drop", counter) - counter - 8);
}

// The lines "Round <r>: seat <s> ...; accounts ...; bank ..." of a console.log, in order.
std::vector<std::string> standings(const std::string &log)
{
    std::vector<std::string> lines;
    for (size_t at = log.find("Round "); at != std::string::npos; at = log.find("Round ", at + 1)) {
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if ((at == 0 || log[at - 1] == '\n') && line.find("; accounts ") != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

// One game of the test: the loss on every PC's input, whether the game meets its faults (a
// forged set-up change, a client that leaves), and whether a client may fall behind (a loss so heavy
// that a packet and all its copies are lost): it must then be back in the main menu, running,
// and the others play on.
struct game_s
{
    const char *name;
    int loss_percent;
    bool faults;
    bool behind_allowed;
};
constexpr int JOIN_LIMIT = 30;

// The client has left its game: it fell behind, or its server (which took it for lost) fell
// silent.
bool left_game(const std::string &log)
{
    return log.find("LAN game left: ") != std::string::npos || log.find("LAN server ") != std::string::npos;
}

class lan_game_display_test : public ::testing::TestWithParam<game_s>
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "lan_game_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        if (const char *keep = std::getenv("LAN_GAME_SHOTS"))
            shots_dir = keep;
    }
    void TearDown() override
    {
        for (auto &p : pcs) {
            p.player.reset();
            p.program.reset();
            if (p.x_server > 0) {
                ::kill(p.x_server, SIGTERM);
                waitpid(p.x_server, nullptr, 0);
            }
        }
        lab.reset();
        if (!root.empty())
            fs::remove_all(root);
    }

    struct pc_s
    {
        fs::path dir;
        std::unique_ptr<driver_c> program;
        std::unique_ptr<scripted_player_c> player;
        pid_t x_server = -1;
    };

    // The program of lab PC n, in that PC's network namespace, on its own copy of the demo data,
    // under an X server of its own. The program reaches the server by its socket file, which
    // lies in the server's mount namespace (program_shot::start_x_server), where the program
    // runs too: the machine's /tmp/.X11-unix is any server's that takes the same number.
    void start_program(int n)
    {
        pc_s &pc = pcs[n];
        pc.dir = root / ("pc" + std::to_string(n));
        fs::create_directories(pc.dir);
        fs::copy(fs::path(ENGINE_BINARY_DIR) / "demo" / "data", pc.dir / "data", fs::copy_options::recursive);
        ASSERT_GE(program_driver::mark_right_answers((pc.dir / "data" / "questions").string()), 40);
        ASSERT_GE(program_driver::weaken_computer_players((pc.dir / "data" / "scripts" / "players.isc").string()), 8);
        const std::string display = program_shot::start_x_server(pc.x_server);
        ASSERT_FALSE(display.empty()) << "no X server for PC " << n;
        // The driver and the program take the display from the environment.
        setenv("DISPLAY", display.c_str(), 1);
        pc.program = std::make_unique<driver_c>(pc.dir.string());
        const std::string ns = "/proc/" + std::to_string(lab->pid(n)) + "/ns/";
        ASSERT_TRUE(pc.program->start("/usr/bin/nsenter",
                                      {"--net=" + ns + "net", "--mount=" + program_shot::x_server_mounts(pc.x_server),
                                       "--wd=" + pc.dir.string(), "--",
                                       (fs::path(ENGINE_BINARY_DIR) / "bin" / "Vizuzuze").string(), "-datadir", "data"},
                                      CLOCK_RATE, {"HOME=" + pc.dir.string()}))
            << pc.program->error();
        pc.player = std::make_unique<scripted_player_c>(*pc.program, (pc.dir / "data" / "scripts").string());
    }
    std::string script(int n, const char *name) const { return (pcs[n].dir / "data" / "scripts" / name).string(); }
    box control(int n, const char *screen, const char *name) const
    {
        box b;
        std::string error;
        EXPECT_TRUE(program_driver::control_box(script(n, screen), name, b, &error)) << error;
        return b;
    }
    void click(int n, const box &b) { program_driver::click_aside(*pcs[n].program, b); }
    // Clicks `first` and then `next` until the program's log shows `text` after what it held
    // before: `next` is on the screen `first` brings up and is clicked half a second later,
    // whether that screen has come or not, so a try may miss it and the pair is clicked again.
    // Only the set-up's screens are reached so; the game's own clicks are the scripted players',
    // made once each and seen taken.
    bool click_until_log(int n, const box &first, const box &next, const std::string &text, double seconds)
    {
        const size_t mark = pcs[n].program->log().size();
        const auto end = clock_type::now() + std::chrono::duration<double>(seconds);
        while (clock_type::now() < end) {
            click(n, first);
            pause_seconds(0.5);
            click(n, next);
            if (pcs[n].program->wait_log(text, 3, mark) != std::string::npos)
                return true;
        }
        return false;
    }
    void keep_picture(int n, const char *what)
    {
        shot s;
        if (!shots_dir.empty() && pcs[n].program->grab(s))
            program_driver::save_png((fs::path(shots_dir) / ("pc" + std::to_string(n) + "_" + what + ".png")).string(), s);
    }
    // A client joins the server listed first on its connect screen.
    void join(int n)
    {
        box first;
        ASSERT_TRUE(program_driver::control_attribute_box(script(n, "screen_client.isc"), "available_hosts_menu",
                                                          "item_rect_1", first));
        const auto listed = [&](const shot &s) {
            int text = 0;
            for (int y = first.y; y < first.y + first.h; ++y)
                for (int x = first.x; x < first.x + first.w; ++x)
                    text += (s.at(x, y) & 0xf0f0f0) == 0xf0f0f0 ? 1 : 0;
            return text >= 20;
        };
        shot s;
        bool found = false;
        for (int attempt = 0; attempt < 10 && !found; ++attempt) {
            click(n, control(n, "screen_main.isc", "connect"));
            found = pcs[n].program->wait_shot(listed, 6, s);
        }
        if (!found)
            keep_picture(n, "no_hosts");
        ASSERT_TRUE(found) << "PC " << n << " lists no server:\n" << pcs[n].program->log();
        keep_picture(n, "hosts");
        // One click that the program takes; then it is on its own.
        const size_t mark = pcs[n].program->log().size();
        ASSERT_TRUE(click_until_log(n, first, control(n, "screen_client.isc", "connect_to_server"),
                                    "LAN join of " + net_lab::pc_address(SERVER) + " asked", JOIN_LIMIT))
            << "PC " << n << " did not ask to join:\n"
            << pcs[n].program->log();
        keep_picture(n, "joining");
        ASSERT_NE(pcs[n].program->wait_log("Location 'player_3'", JOIN_LIMIT, mark), std::string::npos)
            << "PC " << n << " did not join:\n"
            << pcs[n].program->log();
    }
    bool finished(int n) const
    {
        const std::string log = pcs[n].program->log();
        const size_t final = log.find("Location 'final_studio'");
        return final != std::string::npos &&
               (log.find("Location 'player_3'", final) != std::string::npos ||
                fs::exists(pcs[n].dir / "config" / "Varnholt" / "Telvoran" / "Hiscore"));
    }

    // What each PC still playing shows and has logged since the server's last round, for a game
    // that stalls: which screen waits for whom.
    std::string stall_report() const
    {
        std::string out;
        const std::string server_log = pcs[SERVER].program->log();
        const size_t since = server_log.rfind("Location '");
        for (int n : {SERVER, STAYS, THIRD}) {
            const std::string log = pcs[n].program->log();
            const size_t from = n == SERVER ? since : log.rfind("Location '");
            out += "\nPC " + std::to_string(n) + " in " + pcs[n].program->location() + ", its player sees: " +
                   pcs[n].player->seen + "; its log since its last location:\n";
            std::string tail = from == std::string::npos ? log : log.substr(from);
            for (size_t at = 0; at < tail.size();) {
                const size_t eol = std::min(tail.find('\n', at), tail.size());
                const std::string line = tail.substr(at, eol - at);
                if (line.rfind("Geometry ", 0) != 0 && line.rfind("Texture ", 0) != 0)
                    out += line + "\n";
                at = eol + 1;
            }
        }
        return out;
    }

    fs::path root;
    std::string shots_dir;
    std::unique_ptr<net_lab::lab_c> lab;
    pc_s pcs[4];
};

TEST_P(lan_game_display_test, three_pcs_play_to_the_same_winner)
{
    NET_LAB_OR_SKIP();
    const game_s game = GetParam();
    const auto test_start = clock_type::now();
    lab = std::make_unique<net_lab::lab_c>();
    // The PCs' own processes only hold their namespaces while the programs run in them.
    for (int n : {SERVER, STAYS, THIRD})
        lab->start_pc(n, 0.0, 1.0, [](net_lab::pc_c &pc) { pc.run([](const std::string &) {}, {}, TEST_TIMEOUT); });
    if (game.loss_percent > 0)
        for (int n : {SERVER, STAYS, THIRD}) {
            std::string output;
            ASSERT_TRUE(lose_datagrams(lab->pid(n), game.loss_percent, output)) << "PC " << n << ": " << output;
        }
    // The helpers' failures end only the helper: the test stops here, not at its limit.
    for (int n : {SERVER, STAYS, THIRD})
        start_program(n);
    ASSERT_FALSE(HasFatalFailure());
    // A click of the game is made once and must be seen taken. Over a lossy network the datagram
    // that carries a client's click (an answer, a vote) may be lost with its copies, so that its
    // sign never comes: there such a click is counted and the game's own handling of the loss is
    // what the test holds; it is never clicked again. A click after which its PC sent nothing was
    // lost by the program, and the server's clicks never cross the network: those fail.
    for (int n : {SERVER, STAYS, THIRD}) {
        pcs[n].player->lost_click_fails = game.loss_percent == 0 || n == SERVER;
        pcs[n].player->set_click_limit(CLICK_LIMIT);
        if (n != SERVER) {
            std::string output;
            ASSERT_TRUE(count_clicks_sent(lab->pid(n), output)) << "PC " << n << ": " << output;
            pcs[n].player->sent = [pid = lab->pid(n)] { return clicks_sent(pid); };
        }
    }
    for (int n : {SERVER, STAYS, THIRD})
        ASSERT_NE(pcs[n].program->wait_log("Location 'menu_space'", 90), std::string::npos) << pcs[n].program->log();

    // The main menu's "server" and the create-server screen's "create_server": the server's set-up.
    ASSERT_TRUE(click_until_log(SERVER, control(SERVER, "screen_main.isc", "server"),
                                control(SERVER, "screen_server.isc", "create_server"), "Location 'player_3'", 30))
        << pcs[SERVER].program->log();
    if (game.faults) {
        std::string output;
        ASSERT_TRUE(lose_first_join_answer(lab->pid(THIRD), output)) << output;
    }
    for (int n : {STAYS, THIRD}) {
        join(n);
        ASSERT_FALSE(HasFatalFailure());
    }
    if (game.faults) {
        EXPECT_EQ(dropped_by(lab->pid(THIRD), "join"), "packets 1 bytes 1152") << "PC 3's first join answer";
        std::string output;
        ASSERT_TRUE(lose_first_step_of_slot_1(lab->pid(STAYS), output)) << output;
        ASSERT_TRUE(lose_first_vote_start(lab->pid(STAYS), output)) << output;
        ASSERT_TRUE(lose_first_vote_from(lab->pid(SERVER), net_lab::pc_address(STAYS), output)) << output;
    }
    keep_picture(STAYS, "set_up");
    const box start = control(SERVER, "screen_command.isc", "start_game");
    ASSERT_TRUE(click_until_log(SERVER, start, start, "Location 'studio'", 60)) << pcs[SERVER].program->log();
    for (int n : {STAYS, THIRD})
        ASSERT_NE(pcs[n].program->wait_log("Location 'studio'", 60), std::string::npos) << pcs[n].program->log();

    bool injected = false;
    std::vector<int> to_the_end = game.faults ? std::vector<int>{SERVER, STAYS} : std::vector<int>{SERVER, STAYS, THIRD};
    const auto all_finished = [&] {
        if (game.behind_allowed)
            for (int n : {STAYS, THIRD})
                if (left_game(pcs[n].program->log()))
                    to_the_end.erase(std::remove(to_the_end.begin(), to_the_end.end(), n), to_the_end.end());
        for (int n : to_the_end)
            if (!finished(n))
                return false;
        return true;
    };
    const auto begin = clock_type::now();
    const auto end = test_start + std::chrono::duration<double>(TEST_LIMIT);
    // The programs' processor seconds so far (those running).
    const auto work = [&] {
        double seconds = 0;
        for (int n : {SERVER, STAYS, THIRD})
            seconds += std::max(0.0, pcs[n].program->cpu_seconds());
        return seconds;
    };
    // What is new in the game: where each PC is and what its player did.
    const auto seen_so_far = [&] {
        std::string seen;
        for (int n : {SERVER, STAYS, THIRD}) {
            const scripted_player_c &p = *pcs[n].player;
            seen += "PC " + std::to_string(n) + " in " + pcs[n].program->location() + ": " + std::to_string(p.answers) +
                    " answers, " + std::to_string(p.topics) + " topics, " + std::to_string(p.opponents) +
                    " opponents, " + std::to_string(p.votes) + " votes, " + std::to_string(p.lost_clicks) +
                    " clicks lost; ";
        }
        return seen;
    };
    program_driver::progress_watch_c progress(PROGRESS_WORK, work);
    int pictures = 0;
    while (!all_finished()) {
        // With LAN_GAME_SHOTS, every PC's window every 15 s.
        const double seconds = std::chrono::duration<double>(clock_type::now() - begin).count();
        if (seconds >= 15.0 * pictures) {
            ++pictures;
            for (int n : {SERVER, STAYS, THIRD})
                keep_picture(n, ("at_" + std::to_string((int)seconds)).c_str());
        }
        for (int n : {SERVER, STAYS, THIRD}) {
            ASSERT_TRUE(pcs[n].program->running()) << "PC " << n << " ended:\n" << pcs[n].program->log();
            // Two humans who never miss would play the final's tie-break for ever. In the final
            // PC 1's human never misses, PC 2's misses every other question, PC 3's every one:
            // whichever two meet there, one of them wins.
            const bool final = pcs[n].program->location() == "final_studio";
            pcs[n].player->answers_right =
                !final || n == SERVER || (n == STAYS && pcs[n].player->answers % 2 == 0);
            pcs[n].player->step();
            if (!pcs[n].player->failure().empty())
                keep_picture(n, "lost_click");
            ASSERT_EQ(pcs[n].player->failure(), "") << "PC " << n << stall_report();
            if (std::getenv("LAN_GAME_TRACE"))
                std::printf("%.1f pc%d %s: %s\n", std::chrono::duration<double>(clock_type::now() - begin).count(), n,
                            pcs[n].program->location().c_str(), pcs[n].player->seen.c_str());
        }
        ASSERT_TRUE(progress.look(seen_so_far()))
            << "nothing new in the game for " << progress.quiet_for() << " " << seen_so_far() << "the server's log:\n"
            << pcs[SERVER].program->log() << stall_report();
        ASSERT_LT(clock_type::now(), end) << "no winner " << TEST_LIMIT << " s after the start, though the game went on: "
                                          << seen_so_far() << "the server's log:\n"
                                          << pcs[SERVER].program->log() << stall_report();
        const std::string server_log = pcs[SERVER].program->log();
        // A peer lost before the kill can only be a false loss (a stalled program on a loaded
        // machine, or a datagram loss taken for a lost PC): the game cannot reach its winner on
        // every PC, and waiting for the limit tells nothing more.
        for (int n : {STAYS, THIRD}) {
            // PC 3 of the game with faults leaves when it has missed a step: the server then loses it.
            if (game.behind_allowed || (game.faults && n == THIRD && left_game(pcs[n].program->log())))
                continue;
            ASSERT_EQ(server_log.find("LAN client " + net_lab::pc_address(n) + " lost"), std::string::npos)
                << "PC " << n << " lost:\n" << server_log << stall_report();
            ASSERT_EQ(pcs[n].program->log().find("LAN server " + net_lab::pc_address(SERVER) + " lost"),
                      std::string::npos)
                << "PC " << n << " lost the server:\n" << pcs[n].program->log() << stall_report();
        }
        if (game.faults && !injected && server_log.find("Location 'studio2'") != std::string::npos) {
            // A ready switch of computer seat 6 from PC 2, as its set-up screen sends it.
            np_change_player_info change;
            std::memset(&change, 0, sizeof change);
            change.header = {sizeof change, NP_CHANGE_PLAYER_INFO};
            change.slot = 6;
            change.address = (int32_t)inet_addr(net_lab::pc_address(STAYS).c_str());
            change.code = 2;
            ASSERT_TRUE(send_from_namespace_of(lab->pid(STAYS), &change, sizeof change,
                                               net_lab::pc_address(SERVER).c_str(), NET_PORT));
            // Round 2's steps come after its 20 s introduction: none has gone yet.
            std::string output;
            ASSERT_TRUE(lose_computer_step_and_verdict(lab->pid(THIRD), output)) << output;
            injected = true;
        }
    }
    std::printf("%s: the winner %.0f s after the game's start; the longest stretch with nothing new %.0f s; the "
                "most the programs worked in one %.1f s\n",
                game.name, std::chrono::duration<double>(clock_type::now() - begin).count(), progress.longest_waited(),
                progress.longest_worked());
    if (game.loss_percent > 0)
        for (int n : {SERVER, STAYS, THIRD})
            std::printf("PC %d dropped %s; of its clicks %d not seen taken\n", n, dropped_by(lab->pid(n), "loss").c_str(),
                        pcs[n].player->lost_clicks);
    for (int n : to_the_end)
        keep_picture(n, "the_end");
    const std::string server_log = pcs[SERVER].program->log();
    const size_t round2 = server_log.find("Location 'studio2'");
    EXPECT_EQ(server_log.find("Location 'studio'", round2), std::string::npos) << "round 1 again:\n" << server_log;
    if (game.faults) {
        EXPECT_EQ(dropped_by(lab->pid(STAYS), "step"), "packets 4 bytes 3276") << "PC 2's first step, every copy";
        EXPECT_EQ(dropped_by(lab->pid(STAYS), "vote"), "packets 4 bytes 1168") << "PC 2's vote's start, every copy";
        EXPECT_EQ(dropped_by(lab->pid(SERVER), "client_vote"), "packets 4 bytes 176") << "PC 2's vote, every copy";
        EXPECT_NE(pcs[STAYS].program->log().find("LAN vote sent again: nothing heard of it for 30 s"), std::string::npos)
            << pcs[STAYS].program->log();
        EXPECT_NE(server_log.find("LAN step sent again to " + net_lab::pc_address(STAYS)), std::string::npos)
            << server_log;
        EXPECT_NE(server_log.find("Set-up change of seat 6 refused: a game is on"), std::string::npos) << server_log;
        EXPECT_EQ(dropped_by(lab->pid(THIRD), "lost_step"), "packets 4 bytes 3276") << "PC 3's computer step";
        EXPECT_EQ(dropped_by(lab->pid(THIRD), "lost_verdict"), "packets 4 bytes 212") << "and its verdict";
        const std::string third_log = pcs[THIRD].program->log();
        EXPECT_NE(third_log.find("LAN game left: a vote after a step and its verdict this PC never had"),
                  std::string::npos)
            << third_log;
        const std::vector<std::string> all = standings(server_log);
        EXPECT_EQ(standings(third_log), std::vector<std::string>(all.begin(), all.begin() + std::min<size_t>(1, all.size())))
            << "round 1's leaving only:\n"
            << third_log;
        EXPECT_NE(server_log.find("LAN client " + net_lab::pc_address(THIRD) + " lost"), std::string::npos)
            << server_log;
    }
    // A client that left is in the main menu and runs.
    for (int n : {STAYS, THIRD})
        if ((game.behind_allowed || game.faults) && left_game(pcs[n].program->log())) {
            const std::string log = pcs[n].program->log();
            const size_t left = std::min(log.find("LAN game left: "), log.find("LAN server "));
            std::printf("PC %d left: %s\n", n, log.substr(left, log.find('\n', left) - left).c_str());
            EXPECT_NE(log.find("Location 'menu_space'", left), std::string::npos) << log;
            EXPECT_TRUE(pcs[n].program->running()) << log;
        }
    // Six players leave, one a round, and the final's winner: the same on every PC.
    const std::vector<std::string> server_standings = standings(server_log);
    EXPECT_EQ(server_standings.size(), 7u) << server_log;
    if (!server_standings.empty()) {
        EXPECT_NE(server_standings.back().find(" wins;"), std::string::npos) << server_log;
    }
    for (int n : to_the_end) {
        SCOPED_TRACE(n);
        EXPECT_EQ(standings(pcs[n].program->log()), server_standings) << pcs[n].program->log();
        // History: the final's winner, with his score on the PC whose human won (then also in
        // Hiscore), with 0 on the others.
        const fs::path store = pcs[n].dir / "config" / "Varnholt" / "Telvoran";
        const std::vector<program_driver::score_entry> history =
            program_driver::read_score_table((store / "History").string());
        ASSERT_EQ(history.size(), 1u);
        if (fs::exists(store / "Hiscore"))
            EXPECT_GT(history[0].score, 0);
        else
            EXPECT_EQ(history[0].score, 0) << history[0].name;
        EXPECT_GE(pcs[n].player->answers, 10);
        EXPECT_GE(pcs[n].player->votes, 1);
        EXPECT_EQ(pcs[n].program->log().find("xception"), std::string::npos) << pcs[n].program->log();
    }
}

INSTANTIATE_TEST_SUITE_P(lan, lan_game_display_test,
                         // The third is played by hand (too slow for CI beside the others).
                         ::testing::Values(game_s{"faults", 0, true, false}, game_s{"loss_5_percent", 5, false, false},
                                           game_s{"loss_20_percent", 20, false, true}),
                         [](const ::testing::TestParamInfo<game_s> &info) { return std::string(info.param.name); });

} // namespace
