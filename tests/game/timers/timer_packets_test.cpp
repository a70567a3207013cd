// The timers and watchers that send LAN packets, with the real network manager in a private
// network namespace: a server's game-stop timer reaches its client, a client's answer and choice
// watchers reach its server.
#include "game/game_timers.h"
#include "tests/game/timers/game_listener.h"
#include "tests/net/lab/manager_tree.h"
#include "tests/net/lab/net_lab.h"
#include "tests/net/lab/packet_bytes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Another PC: a socket on 127.0.0.2 that talks to this PC's port 1980.
struct other_pc_s
{
    other_pc_s() : socket(WINSOCK_UDP, "127.0.0.2", 5000) { winsocket_c::set_address("127.0.0.1", NET_PORT, &to); }
    void send(const bytes_t &b) { socket.sendto(b.data(), (int)b.size(), &to); }
    // The byte count is taken from the packet's own header length field.
    void send(const void *p) { send(as_bytes(p, (size_t)((const net_packet_header *)p)->length)); }
    // The datagrams of one type waiting for it.
    std::vector<bytes_t> received(int type)
    {
        // Reads until recieve_from returns no more bytes, so each call empties the queue;
        // datagrams shorter than the 8-byte header or of another type are dropped.
        std::vector<bytes_t> all;
        char buffer[NET_MAX_DATAGRAM];
        SOCKADDR_IN from;
        int n;
        while ((n = socket.recieve_from(buffer, sizeof buffer, &from)) > 0)
            if (n >= 8 && ((const net_packet_header *)buffer)->type == type)
                all.push_back(as_bytes(buffer, (size_t)n));
        return all;
    }
    winsocket_c socket;
    SOCKADDR_IN to;
};

// A valid packet of the type with its two int fields set at offsets 8 and 12, right after the
// header.
bytes_t packet_of(int32_t type, int32_t a, int32_t b)
{
    bytes_t p = valid_packet(type);
    put(p, 8, a);
    put(p, 12, b);
    return p;
}

class timer_packets_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skips the test when no private network namespace is available; m_started is set only
        // after startup, so TearDown cleans up only what was started.
        NET_LAB_PRIVATE_OR_SKIP();
        winsock_startup();
        m_started = true;
        pc.reset(new manager_tree_s);
        // The clock starts at 100; later ticks move it forward.
        pc->tick(100.0f);
        other.reset(new other_pc_s);
    }
    void TearDown() override
    {
        other.reset();
        pc.reset();
        if (m_started)
            winsock_cleanup();
    }
    // Ticks n times at the current time, giving the manager turns to handle queued packets without
    // moving the clock.
    void drain(int n = 5)
    {
        for (int i = 0; i < n; ++i)
            pc->tick(pc->time);
    }

    std::unique_ptr<manager_tree_s> pc;
    std::unique_ptr<other_pc_s> other;
    bool m_started = false;
};

TEST_F(timer_packets_test, the_game_stop_timer_sends_its_value_to_the_session)
{
    // Seven free seats become the first field of the stop packet and the timer's 1 the second:
    // packet_of(NP_GAME_STOPPED, 7, 1).
    pc->game->m_free_seats = 7;
    start_net_server("Studio");
    other->send(valid_packet(NP_JOIN_REQUEST));
    drain();
    ASSERT_EQ(pc->manager->client_count(), 1);
    // Discards any stop packets already waiting so that only the timer's are counted.
    other->received(NP_GAME_STOPPED);

    object_pointer_c timer(new game_stop_timer_c(pc->game, 1, 10.0));
    pc->tick(101.0f);
    // The client keeps alive, or 10 s of silence would make it a lost PC.
    other->send(valid_packet(NP_KEEP_ALIVE));
    // The timer made at 100 first ticks at 101; at 110.9 nothing is sent, at 111 it sends and
    // ends.
    pc->tick(110.9f);
    EXPECT_TRUE(other->received(NP_GAME_STOPPED).empty());
    pc->tick(111.0f);
    EXPECT_EQ(timer.get(), nullptr);
    // With its copies, at once.
    EXPECT_EQ(other->received(NP_GAME_STOPPED),
              std::vector<bytes_t>(1 + NET_PACKET_COPIES, packet_of(NP_GAME_STOPPED, 7, 1)));
}

TEST_F(timer_packets_test, a_client_refuses_the_game_stop_timer)
{
    start_net_client("Player");
    new game_stop_timer_c(pc->game, 0, 10.0);
    pc->tick(101.0f);
    // On a client the timer's send throws when it fires.
    EXPECT_EQ(thrown_text([&] { pc->tick(111.0f); }), "Session messages should be sent by server only!");
}

TEST_F(timer_packets_test, answer_and_choice_watchers_send_their_value_and_address_to_the_server)
{
    start_net_client("Player");
    np_host_announce announce{};
    announce.header = {sizeof announce, NP_HOST_ANNOUNCE};
    other->send(&announce);
    drain();
    ASSERT_TRUE(connect_to_host(0));
    const int32_t own = (int32_t)htonl(0x7f000001u);
    np_session_joined joined = np_session_joined_new();
    joined.address = own;
    other->send(&joined);
    drain();
    ASSERT_EQ(pc->game->log(), "set_session_info connected_to_server");
    other->received(NP_ANSWER);

    new answer_after_sequence_c(pc->game, 1);
    new choice_after_sequence_c(pc->game, 6);
    auto sequence_finished = [&] {
        return pc->root->message(MSG_VAR(sequence_finished), 0, nullptr, MSG_ARGS_END);
    };
    // Each sequence_finished is claimed by one watcher: the first sends value 1, after dead
    // children are collected the next sends 6, and a third finds no watcher and returns 0.
    EXPECT_EQ(sequence_finished(), 1);
    EXPECT_EQ(other->received(NP_ANSWER), std::vector<bytes_t>(1 + NET_PACKET_COPIES, packet_of(NP_ANSWER, 1, own)));
    pc->root->collect_dead_children();
    EXPECT_EQ(sequence_finished(), 1);
    EXPECT_EQ(other->received(NP_ANSWER), std::vector<bytes_t>(1 + NET_PACKET_COPIES, packet_of(NP_ANSWER, 6, own)));
    EXPECT_EQ(sequence_finished(), 0);
}

} // namespace
