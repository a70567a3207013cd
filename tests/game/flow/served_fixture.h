// The flow fixture's PC in a session with another PC, in a private network namespace: a peer
// socket on 127.0.0.2 plays that PC, as a client of this PC or as its server.
#pragma once

#include "tests/game/flow/flow_fixture.h"
#include "tests/net/lab/net_lab.h"
#include "tests/net/lab/packet_bytes.h"
#include "tests/net/lab/peer.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// The short address of the PC that has joined this one's session.
constexpr int32_t OTHER_PC = 0x0200007f;

// The flow fixture's PC in a private network namespace with another PC, a peer socket on
// 127.0.0.2 (`other`), that has either joined this PC's session (serve_other: its human seated
// in slot 1) or seated this PC in its own (join_other: the server's seats, this PC's humans in
// slots 0 and 4, computer players in 2 and 6, slots 1, 3, 5 and 7 out of the game).
template <class base_t> class lan_c : public base_t
{
protected:
    void SetUp() override
    {
        NET_LAB_PRIVATE_OR_SKIP();
        winsock_startup();
        m_started = true;
        base_t::SetUp();
        other.reset(new peer_s(2));
    }
    void TearDown() override
    {
        third.reset();
        other.reset();
        base_t::TearDown();
        if (m_started)
            winsock_cleanup();
    }
    void serve_other()
    {
        start_net_server("Studio");
        this->manager->set_announce_address("127.0.0.1");
        other->send(valid_packet(NP_JOIN_REQUEST));
        this->run(0.5);
        ASSERT_EQ(this->manager->client_count(), 1);
        ASSERT_EQ(+this->disp->seat(1).m_owner_address, OTHER_PC);
    }
    // A third PC, on 127.0.0.3, joins this PC's session too: its human is seated in slot 2.
    void serve_third()
    {
        third.reset(new peer_s(3));
        third->send(valid_packet(NP_JOIN_REQUEST));
        this->run(0.5);
        ASSERT_EQ(this->manager->client_count(), 2);
        ASSERT_EQ(+this->disp->seat(2).m_owner_address, third->address());
    }
    void join_other()
    {
        start_net_client("Player");
        np_host_announce announce{};
        announce.header = {sizeof announce, NP_HOST_ANNOUNCE};
        other->send(&announce);
        this->run(1.0);
        ASSERT_TRUE(connect_to_host(0));
        np_session_joined joined = np_session_joined_new();
        joined.address = this->own_address();
        joined.session = this->disp->session();
        for (int slot = 0; slot < MAX_PLAYERS; ++slot) {
            player_info &p = joined.session.m_players[slot];
            p.m_in_game = slot % 2 == 0;
            p.m_account = 1000 + slot;
            p.m_not_ready = 0;
        }
        joined.session.m_players[4].m_is_man = 1;
        joined.session.m_players[4].m_owner_address = this->own_address();
        other->send(&joined);
        this->run(1.0);
        ASSERT_EQ(this->manager->status(), NET_STATUS_CLIENT);
        ASSERT_EQ(+this->disp->seat(6).m_account, 1006);
    }

    // Game time with the other PC (and the third, when there is one) alive: its keep-alive every
    // 0.5 s.
    void keep_other(double seconds)
    {
        for (double end = this->m_now + seconds; this->m_now < end;) {
            other->send(valid_packet(NP_KEEP_ALIVE));
            if (third)
                third->send(valid_packet(NP_KEEP_ALIVE));
            this->run(0.5);
        }
    }
    // The same until `done` holds; false when `seconds` pass first.
    bool keep_other_until(const std::function<bool()> &done, double seconds)
    {
        for (double end = this->m_now + seconds; this->m_now < end; keep_other(0.5))
            if (done())
                return true;
        return done();
    }

    // The steps of the round this PC plays, as its server (the other PC) puts them, each with its
    // verdict, up to the round's last: a computer player's (slot 6's), a topic choice before each
    // question in round 3. The pair numbered `lost` (from 1) is lost with every copy on the way.
    void play_round_steps(int lost = 0)
    {
        const int model = this->disp->model_nmb_of_slot(6);
        ASSERT_GE(model, 0);
        const int round = this->disp->session().m_round;
        for (int step = 1; step <= this->disp->round_end_step(); ++step) {
            if (step == lost)
                continue;
            const bool topic_choice = round == 3 && step % 2 == 1;
            np_question q;
            std::memset(&q, 0, sizeof q);
            q.header = {sizeof q, NP_QUESTION};
            q.computer = 1;
            q.topic_choice = topic_choice;
            q.time_parameter = 0.2f;
            q.model_nmb = model;
            q.item_count = topic_choice ? OFFERED_TOPICS : ANSWER_POSITIONS;
            q.first = step == 1;
            std::strcpy(q.menu, "Q");
            other->send(&q);
            keep_other(0.5);
            np_question_answered verdict = np_question_answered_new();
            verdict.item = step % 4;
            verdict.model_nmb = model;
            verdict.random = 1;
            verdict.right = !topic_choice && step % 3 != 0;
            other->send(&verdict);
            keep_other(0.5);
        }
    }

    std::unique_ptr<peer_s> other;
    std::unique_ptr<peer_s> third;
    bool m_started = false;
};

// This PC serves the session that the other PC (`client`) has joined.
template <class base_t> class served_c : public lan_c<base_t>
{
protected:
    void SetUp() override
    {
        lan_c<base_t>::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        client = this->other.get();
        this->serve_other();
    }
    // The datagrams the client has received since the last call: those of the type.
    std::vector<bytes_t> client_received(int type) { return of_type(client->received(), type); }
    void keep_client(double seconds) { this->keep_other(seconds); }

    // What the client hears of the type from now on: one datagram within 0.5 s (`expected`
    // when given) and its copies at once, and nothing more of the type within 5 s.
    void heard_once_with_its_copies(int type, const bytes_t *expected = nullptr)
    {
        keep_client(0.5);
        const std::vector<packet_run_s> runs = runs_of_type(client->received(), type);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].count, 1 + NET_PACKET_COPIES) << "back to back";
        if (expected) {
            EXPECT_EQ(runs[0].packet, *expected);
        }
        keep_client(5.0);
        EXPECT_EQ(client_received(type), std::vector<bytes_t>{}) << "and no more";
    }

    // A packet heard again: how many times at once (its copies), and whether a keep-alive with as
    // many copies (at least that many keep-alives) came just before.
    struct heard_run_s
    {
        int count;
        bool separated;
        bool operator==(const heard_run_s &o) const { return count == o.count && separated == o.separated; }
    };
    // The runs of datagrams equal to `packet` that the peer has received since the last call.
    static std::vector<heard_run_s> runs_of(peer_s &peer, const bytes_t &packet)
    {
        const std::vector<bytes_t> all = peer.received();
        std::vector<heard_run_s> runs;
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i] != packet)
                continue;
            if (i > 0 && all[i - 1] == packet) {
                ++runs.back().count;
                continue;
            }
            size_t keep_alives = 0;
            while (keep_alives < i && !of_type({all[i - 1 - keep_alives]}, NP_KEEP_ALIVE).empty())
                ++keep_alives;
            runs.push_back({1, keep_alives >= 1 + NET_PACKET_COPIES});
        }
        return runs;
    }

    peer_s *client = nullptr;
};
