// The network manager in a private network namespace: this PC is 127.0.0.1, its peers are
// plain sockets on other loopback addresses, and the test ticks the manager's tree itself.
#include "tests/net/lab/address_text.h"
#include "tests/net/lab/manager_tree.h"
#include "tests/net/lab/net_lab.h"
#include "tests/net/lab/packet_bytes.h"
#include "tests/net/lab/peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace
{
std::string thrown(const std::function<void()> &f)
{
    try {
        f();
    } catch (const exception_c &e) {
        return e.get_message();
    }
    return "";
}

bytes_t announce(const char *name)
{
    bytes_t b = valid_packet(NP_HOST_ANNOUNCE);
    std::strncpy((char *)b.data() + 8, name, 127);
    return b;
}
bytes_t keep_alive(const std::string &host)
{
    bytes_t b = valid_packet(NP_KEEP_ALIVE);
    std::strncpy((char *)b.data() + 8, host.c_str(), 127);
    return b;
}
bytes_t answer(int item)
{
    bytes_t b = valid_packet(NP_ANSWER);
    put(b, 8, item);
    return b;
}
bytes_t vote(int target, int voter)
{
    bytes_t b = valid_packet(NP_VOTE);
    put(b, 8, target);
    put(b, 12, voter);
    return b;
}
int type_of(const bytes_t &b) { return b.size() >= 8 ? (int)b[4] : -1; }
bytes_t round_start(int round)
{
    bytes_t b = valid_packet(NP_ROUND_STARTED);
    put(b, 8, round);
    put(b, 12, 180.0f);
    return b;
}
// A set-up change of seat 6 (a ready switch) from the PC at 127.0.0.2.
bytes_t ready_switch()
{
    bytes_t b = valid_packet(NP_CHANGE_PLAYER_INFO);
    put(b, 8, 6);
    put(b, 12, (int32_t)htonl(0x7f000002u));
    put(b, 16, 2);
    return b;
}

class net_manager_test : public private_pc_test<manager_tree_s>
{
protected:
    // Ticks often enough to take every datagram waiting (one per tick), without a ping.
    void drain(int n = 50) { pc->ticks(n, 0.0f); }
    void server_with_clients(std::vector<peer_s *> peers)
    {
        start_net_server("Studio");
        pc->manager->set_announce_address("127.0.0.1");
        for (peer_s *p : peers) {
            p->send(valid_packet(NP_JOIN_REQUEST));
            drain(2);
        }
        ASSERT_EQ(pc->manager->client_count(), (int)peers.size());
    }
    // This PC joins the session the peer announces.
    void client_of(peer_s &server)
    {
        start_net_client("Player");
        server.send(announce("Studio"));
        drain(2);
        ASSERT_TRUE(connect_to_host(0));
        np_session_joined joined = np_session_joined_new();
        joined.address = (int32_t)htonl(0x7f000001u);
        server.send(&joined);
        drain(2);
        ASSERT_EQ((int32_t)m().server().address.sin_addr.s_addr, server.address());
    }
    // This PC serves the peer, its one client, or is the peer's client; the game's log cleared.
    void session_with(peer_s &peer, bool server)
    {
        if (server)
            server_with_clients({&peer});
        else
            client_of(peer);
        pc->game->m_log.clear();
    }
    net_manager &m() { return *pc->manager; }
    // The next row on a fresh session, the hosts aged out.
    void end_session()
    {
        m().set_net_status(NET_STATUS_NONE, "");
        pc->tick(pc->time + 30.0f);
    }
};
} // namespace

TEST_F(net_manager_test, without_a_session_packets_are_handled_here)
{
    EXPECT_EQ(m().status(), NET_STATUS_NONE);
    EXPECT_STREQ(m().name(), "Unnamed");
    EXPECT_FALSE(m().has_socket());
    EXPECT_EQ(get_net_manager(), pc->manager);
    int32_t own = 0;
    pc->root->message(MSG_VAR(get_short_address), 0, nullptr, MSG_ARG((void *)&own), MSG_ARGS_END);
    EXPECT_EQ((uint32_t)own, htonl(0x7f000001u)) << "only loopback here";

    np_session_joined p = np_session_joined_new();
    p.session.m_bank = 77;
    send_net_message(&p);
    EXPECT_EQ(pc->game->log(), "set_session_info");
    EXPECT_EQ(pc->game->m_session.m_bank, 77);
    p.session.m_bank = 78;
    send_session_message(&p);
    EXPECT_EQ(pc->game->m_session.m_bank, 78);
    // A local packet is checked like a datagram: out of range, it is dropped.
    p.session.m_active_slot = 8;
    send_net_message(&p);
    EXPECT_EQ(pc->game->log(), "set_session_info set_session_info");
    // A local packet that lies about its length never goes anywhere.
    p.header.length = 1000;
    const std::string assertion = "Debug assertion failed! Expression: \"net_packet_length_ok(packet)\"";
    EXPECT_EQ(thrown([&] { send_net_message(&p); }), assertion);
    EXPECT_EQ(thrown([&] { send_session_message(&p); }), assertion);
    SOCKADDR_IN to;
    winsocket_c::set_address("127.0.0.2", NET_PORT, &to);
    EXPECT_EQ(thrown([&] { send_net_to_peer(&p, &to); }), assertion);
    EXPECT_FALSE(connect_to_host(0));

    start_net_client("Player");
    EXPECT_EQ(thrown([&] { send_session_message(valid_packet(NP_GAME_STOPPED).data()); }),
              "Session messages should be sent by server only!");
    // A client without a server sends nothing and handles nothing itself.
    send_net_message(valid_packet(NP_SESSION_JOINED).data());
    EXPECT_EQ(pc->game->log(), "set_session_info set_session_info");
    // The set-up screen's start button on a client changes nothing.
    EXPECT_EQ(pc->root->message(MSG_VAR(on_all_players_ready), 0, nullptr, MSG_ARGS_END), 0);
    EXPECT_EQ(m().status(), NET_STATUS_CLIENT);
}

TEST_F(net_manager_test, host_list_own_others_ageing_and_limits)
{
    std::string long_name(200, 'n');
    start_net_server(long_name.c_str());
    EXPECT_EQ(std::string(m().name()), std::string(127, 'n'));
    m().set_announce_address("127.0.0.1");
    pc->tick(100.5f); // the first ping: our own announcement comes back to us
    drain();
    EXPECT_GE(m().received_count(NP_HOST_ANNOUNCE), 1);
    EXPECT_EQ(m().host_count(), 0) << "a server never lists itself";

    std::vector<std::unique_ptr<peer_s>> peers;
    for (int n = 2; n <= 22; ++n) {
        peers.emplace_back(new peer_s(n));
        peers.back()->send(announce(("Host " + std::to_string(n)).c_str()));
    }
    peers[0]->send(announce(std::string(300, 'x').c_str()));
    drain();
    ASSERT_EQ(m().host_count(), NET_MAX_HOSTS) << "the 21st host is ignored";
    EXPECT_STREQ(m().host(0).name, "Host 2");
    EXPECT_STREQ(m().host(19).name, "Host 21");
    EXPECT_EQ(dotted(m().host(19).address), "127.0.0.21");
    int32_t count = -1;
    std::vector<char> names(20 * 128, 1);
    pc->root->message(MSG_VAR(enum_hosts), 0, nullptr, MSG_ARG((void *)&count), MSG_ARG((void *)names.data()),
                      MSG_ARGS_END);
    EXPECT_EQ(count, 20);
    EXPECT_STREQ(&names[5 * 128], "Host 7");

    EXPECT_FALSE(connect_to_host(20));
    EXPECT_FALSE(connect_to_host(-1));
    EXPECT_TRUE(peers[1]->received().empty());
    EXPECT_TRUE(connect_to_host(1));
    std::vector<bytes_t> got = peers[1]->received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], valid_packet(NP_JOIN_REQUEST));

    // Host 2 goes on announcing, the others fall silent: gone after more than 25 s.
    pc->tick(125.0f);
    peers[0]->send(announce("Host 2"));
    drain(3);
    EXPECT_EQ(m().host_count(), 20);
    pc->tick(125.6f);
    EXPECT_EQ(m().host_count(), 1);
    EXPECT_STREQ(m().host(0).name, "Host 2");
}

TEST_F(net_manager_test, joins_seat_clients_once)
{
    peer_s a(2), b(3), c(4);
    pc->game->m_free_seats = 1;
    start_net_server("Studio");
    a.send(valid_packet(NP_JOIN_REQUEST));
    drain(2);
    EXPECT_EQ(pc->game->log(), "create_new_man_player free_places_available set_session_info");
    std::vector<bytes_t> got = a.received();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(got[0].size(), 1124u);
    np_session_joined joined;
    std::memcpy(&joined, got[0].data(), sizeof joined);
    EXPECT_EQ((uint32_t)joined.address, htonl(0x7f000002u));
    EXPECT_EQ((uint32_t)joined.session.m_players[7].m_owner_address, htonl(0x7f000002u));
    EXPECT_TRUE(m().announcements_stopped()) << "the game said every seat is taken";

    // Again from the same PC: nothing. Another PC with no seat left: listed, no answer.
    a.send(valid_packet(NP_JOIN_REQUEST));
    b.send(valid_packet(NP_JOIN_REQUEST));
    drain(4);
    EXPECT_EQ(pc->game->log(), "create_new_man_player free_places_available set_session_info create_new_man_player");
    EXPECT_EQ(m().client_count(), 2);
    EXPECT_TRUE(a.received().empty());
    EXPECT_TRUE(b.received().empty());

    // Once every player is ready, nobody joins any more.
    pc->root->message(MSG_VAR(on_all_players_ready), 0, nullptr, MSG_ARGS_END);
    c.send(valid_packet(NP_JOIN_REQUEST));
    drain(2);
    EXPECT_EQ(m().client_count(), 2);

    // At most twenty clients.
    start_net_server("Studio");
    std::vector<std::unique_ptr<peer_s>> many;
    for (int n = 10; n < 31; ++n) {
        many.emplace_back(new peer_s(n));
        many.back()->send(valid_packet(NP_JOIN_REQUEST));
    }
    drain();
    EXPECT_EQ(m().client_count(), NET_MAX_CLIENTS);
    EXPECT_EQ(dotted(m().client(19).address), "127.0.0.29");
}

// Its requests keep a client listed, so one whose type 5 was lost would never join: asking again
// a second later with nothing said since, it alone is answered again with the session as it
// stands, and its seat is not given twice. A request right after the answer, or from a client
// that has spoken as a seated one since, still changes nothing.
TEST_F(net_manager_test, a_client_whose_answer_was_lost_is_answered_again_a_second_later)
{
    peer_s a(2), b(3);
    pc->game->m_free_seats = 2;
    pc->game->m_answers_session = true;
    start_net_server("Studio");
    a.send(valid_packet(NP_JOIN_REQUEST));
    drain(2);
    ASSERT_EQ(a.received().size(), 1u) << "the answer, lost on its way";
    pc->game->m_session.m_bank = 55;
    const std::string seated = pc->game->log();

    const struct
    {
        float after;
        bool keep_alive_first, answered;
    } asks[] = {{0.2f, false, false}, {1.0f, false, true}, {0.5f, false, false}, {1.5f, false, true},
                {1.5f, true, false}, {3.0f, false, false}};
    for (const auto &ask : asks) {
        SCOPED_TRACE(std::to_string(ask.after) + (ask.keep_alive_first ? " s, a keep-alive first" : " s"));
        pc->tick(pc->time + ask.after);
        if (ask.keep_alive_first) {
            a.send(valid_packet(NP_KEEP_ALIVE));
            drain(2);
        }
        a.send(valid_packet(NP_JOIN_REQUEST));
        drain(2);
        std::vector<bytes_t> got;
        for (const bytes_t &d : a.received())
            if (type_of(d) != NP_KEEP_ALIVE)
                got.push_back(d);
        ASSERT_EQ(got.size(), ask.answered ? 1u : 0u);
        if (ask.answered) {
            np_session_joined joined;
            ASSERT_EQ(got[0].size(), sizeof joined);
            std::memcpy(&joined, got[0].data(), sizeof joined);
            EXPECT_EQ((uint32_t)joined.address, htonl(0x7f000002u));
            EXPECT_EQ((uint32_t)joined.session.m_players[6].m_owner_address, htonl(0x7f000002u)) << "its seat";
            EXPECT_EQ(joined.session.m_bank, 55) << "the session as it stands";
        }
        EXPECT_EQ(pc->game->log(), seated) << "no second seat, nothing told to the game";
        EXPECT_EQ(m().client_count(), 1);
    }
    // Another client meanwhile is seated as ever, and told nothing of the first one's answers.
    b.send(valid_packet(NP_JOIN_REQUEST));
    drain(2);
    EXPECT_EQ(m().client_count(), 2);
    EXPECT_EQ(b.received().size(), 1u);
}

TEST_F(net_manager_test, pings_announce_until_all_players_are_ready)
{
    peer_s a(2);
    server_with_clients({&a});
    auto ping = [&](float at) {
        pc->tick(at);
        drain(5);
    };
    int own = m().received_count(NP_HOST_ANNOUNCE);
    ping(100.5f);
    ping(101.0f);
    EXPECT_EQ(m().received_count(NP_HOST_ANNOUNCE), own + 2);
    std::vector<bytes_t> got = a.received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(type_of(got[0]), NP_KEEP_ALIVE);
    char host[128];
    ASSERT_EQ(gethostname(host, sizeof host), 0);
    EXPECT_STREQ((const char *)got[0].data() + 8, host);

    EXPECT_EQ(pc->root->message(MSG_VAR(on_all_players_ready), 0, nullptr, MSG_ARGS_END), 0);
    ping(101.5f);
    ping(102.0f);
    EXPECT_EQ(m().received_count(NP_HOST_ANNOUNCE), own + 2) << "no announcements after all are ready";
    EXPECT_EQ(a.received().size(), 2u) << "keep-alives go on";
}

TEST_F(net_manager_test, a_second_start_keeps_the_socket_and_adds_a_chain)
{
    peer_s a(2);
    start_net_server("First");
    m().set_announce_address("127.0.0.1");
    a.send(announce("Queued"));
    start_net_server("Second");
    EXPECT_STREQ(m().name(), "Second");
    drain(3);
    ASSERT_EQ(m().host_count(), 1) << "the datagram queued before the second start survives";
    EXPECT_STREQ(m().host(0).name, "Queued");

    int before = m().received_count(NP_HOST_ANNOUNCE);
    for (float t = 100.25f; t <= 102.01f; t += 0.25f) {
        pc->tick(t);
        drain(5);
    }
    EXPECT_EQ(m().received_count(NP_HOST_ANNOUNCE) - before, 8) << "two chains: two announcements per 0.5 s";

    // Leaving the session closes the socket.
    m().set_net_status(NET_STATUS_NONE, "Unnamed");
    EXPECT_FALSE(m().has_socket());
}

TEST_F(net_manager_test, port_1980_held_elsewhere)
{
    {
        winsocket_c holder(WINSOCK_UDP, nullptr, NET_PORT);
        for (auto start : {start_net_server, start_net_client}) {
            bool winsock = false;
            try {
                start("x");
            } catch (const winsock_exception_c &e) {
                winsock = true;
                EXPECT_EQ(e.get_message(), "bind failed: WSAEADDRINUSE");
            }
            EXPECT_TRUE(winsock);
            EXPECT_EQ(m().status(), NET_STATUS_NONE);
            EXPECT_FALSE(m().has_socket());
        }
    }
    start_net_client("x");
    EXPECT_EQ(m().status(), NET_STATUS_CLIENT);
    EXPECT_TRUE(m().has_socket());
}

// The repeat filter drops a datagram equal in bytes to the last one accepted from the same
// PC; types 1 and 3 to 6 pass always; a refused datagram leaves it as it was.
TEST_F(net_manager_test, repeat_filter)
{
    peer_s a(2), b(3);
    server_with_clients({&a, &b});
    bytes_t bad = answer(1);
    bad.pop_back();
    bytes_t change = valid_packet(NP_CHANGE_PLAYER_INFO);
    put(change, 16, 1);
    struct row_s
    {
        const char *what;
        std::vector<std::pair<peer_s *, bytes_t>> datagrams;
        std::map<int, int> accepted;
    } rows[] = {
        {"one answer twice", {{&a, answer(1)}, {&a, answer(1)}}, {{NP_ANSWER, 1}}},
        {"two answers", {{&a, answer(1)}, {&a, answer(2)}}, {{NP_ANSWER, 2}}},
        {"one vote from two PCs", {{&a, vote(1, 0)}, {&b, vote(1, 0)}}, {{NP_VOTE, 2}}},
        {"a keep-alive between", {{&a, answer(1)}, {&a, keep_alive("a")}, {&a, answer(1)}},
         {{NP_ANSWER, 2}, {NP_KEEP_ALIVE, 1}}},
        {"another PC between", {{&a, answer(1)}, {&b, answer(1)}, {&a, answer(1)}}, {{NP_ANSWER, 2}}},
        {"type 3 twice", {{&a, change}, {&a, change}}, {{NP_CHANGE_PLAYER_INFO, 2}}},
        {"announcements twice", {{&a, announce("A")}, {&a, announce("A")}}, {{NP_HOST_ANNOUNCE, 2}}},
        {"a refused one between", {{&a, answer(1)}, {&a, bad}, {&a, answer(1)}}, {{NP_ANSWER, 1}}},
    };
    int row_number = 0;
    for (const row_s &row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh start for both PCs' last datagrams.
        a.send(keep_alive("reset a " + std::to_string(row_number)));
        b.send(keep_alive("reset b " + std::to_string(row_number++)));
        drain(3);
        std::map<int, int> before;
        for (int t = 1; t <= 16; ++t)
            before[t] = m().received_count(t);
        for (const auto &d : row.datagrams)
            d.first->send(d.second);
        drain(6);
        for (int t = 1; t <= 16; ++t) {
            auto i = row.accepted.find(t);
            EXPECT_EQ(m().received_count(t) - before[t], i == row.accepted.end() ? 0 : i->second) << "type " << t;
        }
    }
}

// Hostile or misdirected datagrams, each followed by a valid one: none of them leaves a message,
// a reply, a host, a client or a trace in the repeat filter; the follower is handled.
TEST_F(net_manager_test, bad_datagrams_change_nothing)
{
    peer_s a(2), stranger(9);
    pc->game->m_free_seats = 8;
    server_with_clients({&a});
    a.received();
    const std::string log = pc->game->log();
    struct row_s
    {
        const char *what;
        peer_s *from;
        bytes_t datagram;
    };
    std::vector<row_s> rows = {
        {"empty", &a, {}},
        {"7 bytes", &a, bytes_t(7, 4)},
    };
    for (int type : {0, 17, -1}) {
        bytes_t b(8, 0);
        put(b, 0, 8);
        put(b, 4, type);
        rows.push_back({"unknown type", &a, b});
    }
    for (int type = 1; type <= 16; ++type) {
        bytes_t good = valid_packet(type), shorter(good.begin(), good.end() - 1), longer = good, lying = good;
        put(shorter, 0, (int32_t)shorter.size());
        longer.push_back(0);
        put(longer, 0, (int32_t)longer.size());
        put(lying, 0, (int32_t)good.size() + 100);
        rows.push_back({"a byte short", &a, shorter});
        rows.push_back({"a byte long", &a, longer});
        rows.push_back({"lying length", &a, lying});
    }
    bytes_t joined = valid_packet(NP_SESSION_JOINED);
    put(joined, 8, (int32_t)htonl(0x7f000001u));
    rows.push_back({"a session from a client", &a, joined});
    bytes_t nan = joined;
    put(nan, 12 + 20, std::numeric_limits<double>::quiet_NaN());
    rows.push_back({"NaN round time", &a, nan});
    bytes_t character = valid_packet(NP_PLAYER_INFO_UPDATED);
    put(character, 12 + offsetof(player_info, character), 4);
    rows.push_back({"a seat out of range", &a, character});
    rows.push_back({"keep-alive from a stranger", &stranger, keep_alive("s")});
    rows.push_back({"answer from a stranger", &stranger, answer(0)});
    rows.push_back({"vote from a stranger", &stranger, vote(1, 2)});
    bytes_t short_join = valid_packet(NP_JOIN_REQUEST);
    short_join.resize(20);
    rows.push_back({"short join from a stranger", &stranger, short_join});

    int n = 0;
    for (const row_s &row : rows) {
        SCOPED_TRACE(std::string(row.what) + " " + std::to_string(n));
        bytes_t follower = keep_alive("follower " + std::to_string(n++ % 2));
        std::map<int, int> before;
        for (int t = 1; t <= 16; ++t)
            before[t] = m().received_count(t);
        row.from->send(row.datagram);
        a.send(follower);
        drain(4);
        for (int t = 1; t <= 16; ++t)
            EXPECT_EQ(m().received_count(t) - before[t], t == NP_KEEP_ALIVE) << "type " << t;
        // The follower is the last datagram accepted from a: the same bytes again are a repeat.
        a.send(follower);
        drain(2);
        EXPECT_EQ(m().received_count(NP_KEEP_ALIVE) - before[NP_KEEP_ALIVE], 1);
        EXPECT_EQ(pc->game->log(), log);
        EXPECT_EQ(m().host_count(), 0);
        EXPECT_EQ(m().client_count(), 1);
        EXPECT_TRUE(a.received().empty());
        EXPECT_TRUE(stranger.received().empty());
    }
}

// Two packets of one type in a row, that say different things (two votes confirmed at once): a
// receiver whose repeat filter compares the last type it took would drop the second with its
// copies. A keep-alive goes between them; a packet of another type, or one the filter never
// drops, goes without one.
// Of two packets of one type, a receiver that compares the last type it took drops the second
// with all its copies unless something came between: a keep-alive with as many copies as the
// packet goes first, also when a ping or a seat (which go once, and may be lost) went between.
TEST_F(net_manager_test, a_keep_alive_goes_between_two_packets_of_one_type)
{
    peer_s a(2);
    server_with_clients({&a});
    np_vote_confirmed first = np_vote_confirmed_new(), second = np_vote_confirmed_new();
    first.target = second.target = 4;
    first.voter = 1;
    second.voter = 2;
    np_mark_excluded_player leaving = np_mark_excluded_player_new();
    leaving.slot = 4;
    np_player_info_updated seat;
    std::memset(&seat, 0, sizeof seat);
    seat.header = {sizeof seat, NP_PLAYER_INFO_UPDATED};
    const int c = NP_VOTE_CONFIRMED, k = NP_KEEP_ALIVE, x = NP_MARK_EXCLUDED_PLAYER, p = NP_PLAYER_INFO_UPDATED;
    const struct
    {
        const char *what;
        std::function<void()> between;
        std::vector<int> types;
    } rows[] = {
        {"nothing", [] {}, {c, c, c, c, k, k, k, k, c, c, c, c, x, x, x, x}},
        {"a ping", [&] { pc->tick(pc->time + 0.6f); }, {c, c, c, c, k, k, k, k, k, c, c, c, c, x, x, x, x}},
        {"a seat", [&] { send_net_to_clients(&seat); }, {c, c, c, c, p, k, k, k, k, c, c, c, c, x, x, x, x}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // The last packet before was of another type.
        send_net_to_clients(valid_packet(NP_GAME_STOPPED).data());
        a.received();
        send_net_to_clients(&first);
        row.between();
        send_net_to_clients(&second);
        send_net_to_clients(&leaving);
        std::vector<int> types;
        for (const bytes_t &d : a.received())
            types.push_back(type_of(d));
        EXPECT_EQ(types, row.types);
    }

    a.received();
    send_net_to_clients(&seat);
    send_net_to_clients(&seat);
    EXPECT_EQ(a.received().size(), 2u) << "types 3 to 6 pass every repeat filter";
}

// The answer to a join (type 5) may be lost, and a server that follows the protocol never sends
// it again unasked: a client asks again every 1.5 s until a type 5 names it. With no answer for
// 15 s it stops and tells the game, and an answer that comes later still seats it.
TEST_F(net_manager_test, a_client_asks_to_join_again_until_it_is_answered_or_gives_up)
{
    const std::vector<float> every_request = {0.0f, 1.5f, 3.0f, 4.5f, 6.0f, 7.5f, 9.0f, 10.5f, 12.0f, 13.5f};
    const struct
    {
        const char *what;
        // The request after which the host answers; 0 for never.
        size_t answered_after;
        std::vector<float> asked;
        const char *log;
    } rows[] = {
        {"answered at the third request", 3, {0.0f, 1.5f, 3.0f}, "set_session_info connected_to_server"},
        {"never answered", 0, every_request, "join_unanswered"},
    };
    np_session_joined joined = np_session_joined_new();
    joined.address = (int32_t)htonl(0x7f000001u);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        peer_s host(2);
        start_net_client("Player");
        host.send(announce("Studio"));
        drain(2);
        pc->game->m_log.clear();
        ASSERT_TRUE(connect_to_host(0));
        std::vector<float> asked;
        const float start = pc->time;
        for (float t = 0.0f; t <= 20.0f; t += 0.25f) {
            if (t > 0.0f)
                pc->tick(start + t);
            for (const bytes_t &d : host.received())
                if (type_of(d) == NP_JOIN_REQUEST)
                    asked.push_back(t);
            if (asked.size() == row.answered_after && !asked.empty() && t == asked.back())
                host.send(&joined);
            if (m().server().address.sin_addr.s_addr != 0)
                host.send(keep_alive("host"));
        }
        EXPECT_EQ(asked, row.asked);
        EXPECT_EQ(pc->game->log(), row.log);
        if (row.answered_after == 0) {
            host.send(&joined);
            drain(2);
            EXPECT_EQ(pc->game->log(), "join_unanswered set_session_info connected_to_server") << "a late answer";
        }
        m().set_net_status(NET_STATUS_NONE, "");
    }
}

// A client takes its session only from the host it asked to join, and from then on that host
// is its server, even when the host has left the list meanwhile.
TEST_F(net_manager_test, a_client_joins_the_host_it_asked)
{
    peer_s host(2), other(3);
    start_net_client("Player");
    host.send(announce("Studio"));
    other.send(announce("Other"));
    drain(3);
    ASSERT_EQ(m().host_count(), 2);
    np_session_joined joined = np_session_joined_new();
    joined.address = (int32_t)htonl(0x7f000001u);
    other.send(&joined);
    host.send(&joined);
    drain(3);
    EXPECT_EQ(pc->game->log(), "") << "no session from anyone before asking";

    ASSERT_TRUE(connect_to_host(0));
    ASSERT_EQ(host.received().size(), 1u);
    other.send(&joined);
    pc->tick(130.0f); // the hosts age out of the list
    EXPECT_EQ(m().host_count(), 0);
    host.send(&joined);
    drain(3);
    EXPECT_EQ(pc->game->log(), "join_unanswered set_session_info connected_to_server")
        << "asked in vain meanwhile; the set-up screen that the connection opens finds this PC's seat in the session";
    EXPECT_EQ(dotted(m().server().address), "127.0.0.2");
    // Net messages now go to the server; the server's keep-alives and session messages count.
    send_net_message(answer(3).data());
    std::vector<bytes_t> got = host.received();
    EXPECT_EQ(got, std::vector<bytes_t>(1 + NET_PACKET_COPIES, answer(3))) << "with its copies, at once";
    host.send(valid_packet(NP_GAME_STOPPED));
    other.send(keep_alive("other"));
    drain(3);
    EXPECT_EQ(m().received_count(NP_GAME_STOPPED), 1);
    EXPECT_EQ(m().received_count(NP_KEEP_ALIVE), 0);
}

// A PC from which nothing has come for 10 s of this PC's time is lost: the server gives its
// seats to computer players, a client leaves the session.
TEST_F(net_manager_test, a_silent_peer_is_lost_after_10_s)
{
    peer_s a(2), b(3);
    server_with_clients({&a, &b});
    pc->game->m_log.clear();
    // b keeps alive (repeated keep-alives count too); a answers nothing after its join.
    float now = pc->time;
    for (int i = 0; i < 19; ++i) {
        b.send(keep_alive("b"));
        now += 0.5f;
        pc->tick(now);
    }
    EXPECT_EQ(pc->game->log(), "") << "9.5 s";
    for (int i = 0; i < 4; ++i) {
        b.send(keep_alive("b"));
        now += 0.5f;
        pc->tick(now);
    }
    EXPECT_EQ(pc->game->log(), "replace_lost_players(127.0.0.2)");
    ASSERT_EQ(m().client_count(), 1);
    EXPECT_EQ(dotted(m().client(0).address), "127.0.0.3");
    // Its late datagrams are a stranger's; nothing is sent to it any more.
    a.received();
    a.send(answer(1));
    pc->ticks(3, 0.25f);
    EXPECT_EQ(m().received_count(NP_ANSWER), 0);
    pc->ticks(4, 0.5f);
    EXPECT_TRUE(a.received().empty());
    EXPECT_FALSE(b.received().empty());

    // A client whose server falls silent leaves the session.
    start_net_client("Player");
    a.send(announce("Studio"));
    pc->ticks(2);
    ASSERT_TRUE(connect_to_host(0));
    np_session_joined joined = np_session_joined_new();
    joined.address = (int32_t)htonl(0x7f000001u);
    a.send(&joined);
    pc->ticks(2);
    ASSERT_EQ(dotted(m().server().address), "127.0.0.2");
    pc->game->m_log.clear();
    now = pc->time;
    for (int i = 0; i < 30; ++i) {
        a.send(keep_alive("a"));
        now += 0.5f;
        pc->tick(now);
    }
    EXPECT_EQ(m().status(), NET_STATUS_CLIENT);
    for (int i = 0; i < 21; ++i) {
        now += 0.5f;
        pc->tick(now);
    }
    EXPECT_EQ(pc->game->log(), "server_lost");
    EXPECT_EQ(m().status(), NET_STATUS_NONE);
    EXPECT_FALSE(m().has_socket());
}

// A peer's silence counts in real time, not in the program's clock: on a test clock four times
// faster, a peer that a loaded machine stalls for 3 real seconds (12 s of this PC's clock) is not
// lost; more than 10 real seconds of silence still lose it.
TEST_F(net_manager_test, a_peer_stalled_for_seconds_is_not_lost_on_a_faster_clock)
{
    for (const bool server : {true, false}) {
        SCOPED_TRACE(server ? "server" : "client");
        peer_s peer(2);
        ASSERT_NO_FATAL_FAILURE(session_with(peer, server));
        const auto frames = [&](int n) {
            for (int i = 0; i < n; ++i)
                pc->stall(0.5f, 0.125);
        };
        frames(24);
        EXPECT_EQ(pc->game->log(), "");
        peer.send(keep_alive("peer"));
        frames(80);
        EXPECT_EQ(pc->game->log(), "") << "10 real seconds";
        EXPECT_EQ(m().status(), server ? NET_STATUS_SERVER : NET_STATUS_CLIENT);
        // The keep-alive may have waited a frame behind the PC's own datagrams.
        frames(4);
        EXPECT_EQ(pc->game->log(), server ? "replace_lost_players(127.0.0.2)" : "server_lost");
        end_session();
    }
}

// After a long frame many datagrams wait and the tick takes one packet of the game: a client whose
// datagrams wait behind another client's packets of the game when its 10 s are up is not lost.
// A client's server is heard behind announcements of other hosts in the same tick, as they say
// nothing of the game. What this PC would refuse from the peer keeps it no longer.
TEST_F(net_manager_test, a_peer_heard_behind_others_when_its_time_is_up_is_not_lost)
{
    struct row_s
    {
        const char *what;
        bool server;
        bytes_t from_peer;
        const char *log;
    };
    bytes_t short_keep_alive = keep_alive("peer");
    short_keep_alive.pop_back();
    const std::vector<row_s> rows = {
        {"server: a keep-alive", true, keep_alive("peer"), ""},
        {"server: an answer", true, answer(2), ""},
        {"server: a datagram of no packet", true, short_keep_alive, "replace_lost_players(127.0.0.3)"},
        {"server: a type a client may not send", true, valid_packet(NP_ROUND_STARTED), "replace_lost_players(127.0.0.3)"},
        {"client: a keep-alive", false, keep_alive("server"), ""},
        {"client: a round start", false, valid_packet(NP_ROUND_STARTED), ""},
        {"client: a datagram of no packet", false, short_keep_alive, "server_lost"},
        {"client: a type a server may not send", false, answer(2), "server_lost"},
    };
    for (const row_s &row : rows) {
        SCOPED_TRACE(row.what);
        // The peer waited for is 127.0.0.3; 127.0.0.2 speaks before it.
        peer_s other(2), peer(3);
        if (row.server) {
            server_with_clients({&other, &peer});
        } else {
            ASSERT_NO_FATAL_FAILURE(client_of(peer));
        }
        pc->game->m_log.clear();
        // Three datagrams of the other's, then the peer's: set-up changes, taken one a tick, on
        // the server; announcements, all taken at once, on the client.
        bytes_t change = valid_packet(NP_CHANGE_PLAYER_INFO);
        put(change, 12, other.address());
        for (int i = 0; i < 3; ++i) {
            put(change, 16, i);
            other.send(row.server ? change : announce(("Other " + std::to_string(i)).c_str()));
        }
        peer.send(row.from_peer);
        const int type = row.server ? NP_CHANGE_PLAYER_INFO : NP_HOST_ANNOUNCE;
        const int taken = m().received_count(type);
        pc->tick(pc->time + 10.5f);
        EXPECT_EQ(pc->game->log(), row.log);
        // The datagrams still come in the order they came (a client that left its session reads
        // nothing more).
        EXPECT_EQ(m().received_count(type) - taken, row.server ? 1 : 3);
        pc->ticks(2, 0.01f);
        EXPECT_EQ(m().received_count(type) - taken, 3);
        drain(3);
        EXPECT_EQ(pc->game->log(), row.log);
        if (row.server)
            EXPECT_EQ(m().client_count(), *row.log ? 1 : 2);
        else
            EXPECT_EQ(m().status(), *row.log ? NET_STATUS_NONE : NET_STATUS_CLIENT);
        end_session();
    }
}

// A PC at one frame a second takes each packet of the game in the first tick after it came (one
// a tick, as ever), in a set-up as in a round, as client and as server: what says nothing of the
// game and comes several times a second (announcements, its own among them, keep-alives, those
// that separate two packets of one type included, a client's report of its loaded location) is
// taken beside it, never in its place, so that no queue grows behind it.
TEST_F(net_manager_test, a_pc_at_one_tick_a_second_takes_each_packet_of_the_game_at_the_next_tick)
{
    bytes_t seat = valid_packet(NP_PLAYER_INFO_UPDATED);
    put(seat, 8, 3);
    const auto confirmed = [](int target, int voter) {
        bytes_t b = vote(target, voter);
        put(b, 4, (int32_t)NP_VOTE_CONFIRMED);
        return b;
    };
    const auto with_copies = [](peer_s &from, const bytes_t &packet) {
        for (int n = 0; n <= NET_PACKET_COPIES; ++n)
            from.send(packet);
    };
    struct row_s
    {
        const char *what;
        bool server;
        // What the peer (127.0.0.2) and another PC (127.0.0.3) send every half second, and the
        // packets of the game the peer sends every fifth second (how many).
        std::function<void(peer_s &peer, peer_s &other)> chatter;
        std::function<int(peer_s &peer, int fifth)> game;
    };
    const std::vector<row_s> rows = {
        {"client in its set-up", false,
         [](peer_s &server, peer_s &other) {
             server.send(announce("Studio"));
             server.send(keep_alive("server"));
             other.send(announce("Other"));
         },
         [&](peer_s &server, int fifth) {
             server.send(fifth < 6 ? seat : round_start(1));
             return 1;
         }},
        {"client in a vote", false, [](peer_s &server, peer_s &) { server.send(keep_alive("server")); },
         [&](peer_s &server, int fifth) {
             // Two votes confirmed at once: a keep-alive with copies separates them.
             with_copies(server, confirmed(fifth, 0));
             with_copies(server, keep_alive("server"));
             with_copies(server, confirmed(fifth, 1));
             return 2;
         }},
        {"server in its set-up", true,
         [](peer_s &client, peer_s &other) {
             client.send(keep_alive("client"));
             other.send(announce("Other"));
         },
         [&](peer_s &client, int) {
             client.send(valid_packet(NP_LOCATION_LOADED));
             client.send(ready_switch());
             return 1;
         }},
    };
    const auto game_packets = [&] {
        int n = 0;
        for (int type : {NP_CHANGE_PLAYER_INFO, NP_PLAYER_INFO_UPDATED, NP_ROUND_STARTED, NP_VOTE_CONFIRMED})
            n += m().received_count(type);
        return n;
    };
    for (const row_s &row : rows) {
        SCOPED_TRACE(row.what);
        peer_s peer(2), other(3);
        // A server's own announcements come back to it, as on a network.
        ASSERT_NO_FATAL_FAILURE(session_with(peer, row.server));
        const int before = game_packets();
        int sent = 0, due = 0;
        std::string behind;
        for (int second = 1; second <= 30; ++second) {
            for (int half = 0; half < 2; ++half)
                row.chatter(peer, other);
            if (second % 5 == 0)
                sent += row.game(peer, second / 5);
            pc->tick(pc->time + 1.0f);
            due = std::min(sent, due + 1);
            const int taken = game_packets() - before;
            if (taken != due)
                behind += " " + std::to_string(second) + " s: " + std::to_string(taken) + " of " + std::to_string(due);
        }
        EXPECT_EQ(behind, "") << "packets of the game taken, of those due";
        EXPECT_EQ(m().status(), row.server ? NET_STATUS_SERVER : NET_STATUS_CLIENT);
        EXPECT_EQ(m().client_count(), row.server ? 1 : 0);
        end_session();
    }
}

// A location or a screen loads within one tick, and on a slow machine that takes many seconds:
// a PC busy loading for 20 s pings its peers every half second of real time as the load goes
// on (the script runner's loading_progress), so that they hear it, and no more often; what they
// send meanwhile, more than the system holds for a socket, waits for it: the packet of the game
// they sent last is taken once it has loaded, and nobody is lost. A flood of 3,000 datagrams
// meanwhile (keep-alives and announcements, copies of them, datagrams of no packet from a
// stranger; or the peer's copies of one packet of the game, each equal to the one before; or a
// stranger's datagrams longer than any packet) fills the socket's own queue no further than its
// bound, and still leaves room for that packet.
TEST_F(net_manager_test, a_pc_busy_loading_for_20_s_is_heard_and_loses_nothing)
{
    enum flood_e { NONE, CHATTER, PACKETS, COPIES, OVERLONG };
    const char *const flood_names[] = {"", ", flooded with chatter", ", flooded with packets",
                                       ", flooded with copies", ", flooded with over-long junk"};
    bytes_t junk(40, 'x');
    bytes_t seat = valid_packet(NP_PLAYER_INFO_UPDATED);
    for (const bool server : {false, true})
        for (const flood_e flood : {NONE, CHATTER, PACKETS, COPIES, OVERLONG}) {
            SCOPED_TRACE(std::string(server ? "server" : "client") + flood_names[flood]);
            peer_s peer(2), stranger(3);
            ASSERT_NO_FATAL_FAILURE(session_with(peer, server));
            peer.received();
            const bytes_t last = server ? ready_switch() : round_start(1);
            const int type = server ? NP_CHANGE_PLAYER_INFO : NP_ROUND_STARTED;
            const int before = m().received_count(type);
            // 80 steps of a quarter of a second, between the objects a script creates; the peer
            // sends 6 datagrams each: 480 in all, more than the system holds for a socket (256 of
            // these). Flooded, 38 a step: 3,040; with over-long junk 22, of which the system holds
            // fewer.
            int longest_silence = 0, silence = 0, pings = 0;
            size_t most_held = 0;
            // A packet of the game that the peer's flood of copies repeats in place of its chatter:
            // a client's answer, a server's vote confirmation.
            const bytes_t copy = valid_packet(server ? NP_ANSWER : NP_VOTE_CONFIRMED);
            const int copies_before = m().received_count(type_of(copy));
            for (int step = 0; step < 80; ++step) {
                for (int n = 0; flood != COPIES && n < 3; ++n) {
                    peer.send(keep_alive("peer"));
                    peer.send(announce("Studio"));
                }
                for (int n = 0; flood == COPIES && n < 38; ++n)
                    peer.send(copy);
                // Longer than any packet, each another: 1,280 in all.
                for (int n = 0; flood == OVERLONG && n < 16; ++n)
                    stranger.send(bytes_t((size_t)NET_MAX_DATAGRAM + 1 + 37 * n, (unsigned char)step));
                for (int n = 0; flood == CHATTER && n < 16; ++n) {
                    junk[0] = (char)n;
                    stranger.send(junk);
                    peer.send(keep_alive(n % 2 ? "peer" : "Peer"));
                }
                // Packets of the game, each another: nothing to let go of.
                for (int n = 0; flood == PACKETS && n < 32; ++n) {
                    bytes_t packet = server ? ready_switch() : seat;
                    put(packet, server ? 20 : 12, step * 32 + n);
                    peer.send(packet);
                }
                if (step == 79)
                    peer.send(last);
                manager_tree_s::s_real += 0.25;
                pc->root->message(MSG_VAR(loading_progress), 0, nullptr, MSG_ARGS_END);
                most_held = std::max(most_held, m().held_count());
                const int heard = (int)of_type(peer.received(), NP_KEEP_ALIVE).size();
                pings += heard;
                silence = heard ? 0 : silence + 1;
                longest_silence = std::max(longest_silence, silence);
            }
            EXPECT_LE(longest_silence, 1) << "a ping every half second";
            EXPECT_GE(pings, 39);
            EXPECT_LE(pings, 41) << "and no more often";
            EXPECT_LE(most_held, (size_t)NET_LOOK_AHEAD_DATAGRAMS) << "the socket's own queue keeps its bound";
            if (flood == CHATTER) {
                EXPECT_GT(most_held, 256u) << "more than the system's queue alone would have kept";
            }
            if (flood == PACKETS) {
                EXPECT_EQ(most_held, (size_t)NET_LOOK_AHEAD_DATAGRAMS) << "the flood fills it";
            }
            // The load's tick ends; the next ones take what came, the last packet of the game
            // among it (after 2,560 others it is the system's to drop: a PC is not expected to
            // send that many in a load): what says nothing of the game, repeats and what is
            // refused go 256 a tick beside it, so that a queue held nearly full takes a few ticks.
            pc->stall(20.0f, 0.0);
            for (int tick = 0; tick < 7; ++tick)
                pc->tick(pc->time + 0.5f);
            if (flood != PACKETS) {
                EXPECT_EQ(m().received_count(type) - before, 1);
            }
            if (flood == COPIES) {
                EXPECT_EQ(m().received_count(type_of(copy)) - copies_before, 1) << "the copies are one packet";
            }
            EXPECT_EQ(m().status(), server ? NET_STATUS_SERVER : NET_STATUS_CLIENT);
            EXPECT_EQ(m().client_count(), server ? 1 : 0);
            end_session();
        }
}

// A flood that the system refills as fast as the loading PC reads it (each datagram its socket
// takes from the system brings another from a stranger, and each read costs 25 microseconds of
// real time, as on a slow machine) holds no step of a load: each ends after a few passes over the
// socket's own queue, the flood still going, and the PC pings its peer every half second of real
// time all through a 12 s load, so that the peer, which would drop it after 10 s of silence, keeps
// it.
TEST_F(net_manager_test, a_flood_refilled_as_it_is_read_holds_no_step_of_a_load)
{
    constexpr double read_cost = 25e-6;
    // Far more than a load step reads; the flood ends there, so that a step it held ends too.
    constexpr long flood_reads = 480000;
    const bytes_t junk(40, 'x');
    SOCKADDR_IN own{};
    winsocket_c::set_any_address(NET_PORT, &own);
    struct hook_s
    {
        ~hook_s() { winsocket_c::set_read_hook(nullptr); }
    } hook_set;
    for (const bool server : {false, true}) {
        SCOPED_TRACE(server ? "server" : "client");
        peer_s peer(2), stranger(3);
        ASSERT_NO_FATAL_FAILURE(session_with(peer, server));
        peer.received();
        long reads = 0;
        winsocket_c::set_read_hook([&](const winsocket_c &socket) {
            if (socket.local_address().sin_port != own.sin_port)
                return;
            manager_tree_s::s_real += read_cost;
            if (++reads < flood_reads)
                stranger.send(junk);
        });
        long most_reads = 0;
        double pinged = manager_tree_s::s_real, longest_silence = 0.0;
        int pings = 0;
        for (int step = 0; step < 48; ++step) {
            peer.send(keep_alive("peer"));
            // The flood's first datagram; what the reads take from the system brings the rest.
            stranger.send(junk);
            manager_tree_s::s_real += 0.25;
            const long before = reads;
            pc->root->message(MSG_VAR(loading_progress), 0, nullptr, MSG_ARGS_END);
            most_reads = std::max(most_reads, reads - before);
            if (!of_type(peer.received(), NP_KEEP_ALIVE).empty()) {
                ++pings;
                longest_silence = std::max(longest_silence, manager_tree_s::s_real - pinged);
                pinged = manager_tree_s::s_real;
            }
        }
        winsocket_c::set_read_hook(nullptr);
        EXPECT_LT(reads, flood_reads) << "the flood went on to the end";
        EXPECT_LE(most_reads, (NET_THINNING_PASSES + 1) * NET_LOOK_AHEAD_DATAGRAMS) << "datagrams a step read";
        EXPECT_LT(longest_silence, 1.0) << "seconds without a ping (the peer drops a PC after 10)";
        EXPECT_GE(pings, 20);
        end_session();
    }
}
