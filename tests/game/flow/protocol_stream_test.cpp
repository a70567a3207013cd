// What a PC that follows the protocol's receive loop to the letter makes of the datagrams this
// program sends, in a private network namespace: the other PC on 127.0.0.2 records the stream
// this PC sends it, as its server or as its client, and a receiver that keeps nothing but the
// protocol's repeat filter (the last received type, from any sender; types 3 to 6 never
// dropped) and has no check of its own is fed that stream, whole or with datagrams lost on the
// way. It must act on every packet exactly once, but on a step or a vote's start that its human
// has left unanswered for NET_PROMPT_AGAIN: that goes again, and it acts on it once more.
#include "tests/game/flow/served_fixture.h"

#include <algorithm>
#include <map>
#include <string>

namespace {

// The protocol's receiver: a datagram of the type it received last is dropped, but for types 3
// to 6; it acts on every other. Its acts are counted per packet, by its bytes.
class letter_receiver_c
{
public:
    void take(const bytes_t &datagram)
    {
        net_packet_header h;
        std::memcpy(&h, datagram.data(), sizeof h);
        const bool never_repeat = h.type >= NP_CHANGE_PLAYER_INFO && h.type <= NP_PLAYER_INFO_UPDATED;
        if (!never_repeat && h.type == m_last_type)
            return;
        m_last_type = h.type;
        ++m_acts[datagram];
    }
    int acts(const bytes_t &packet) const
    {
        const auto found = m_acts.find(packet);
        return found == m_acts.end() ? 0 : found->second;
    }

private:
    int32_t m_last_type = 0;
    std::map<bytes_t, int> m_acts;
};

// The stream with the first `lost` datagrams of every run of equal datagrams of the type (a
// packet and its copies, or keep-alives in a row) lost on the way.
std::vector<bytes_t> with_losses(const std::vector<bytes_t> &stream, int type, int lost)
{
    std::vector<bytes_t> arrived;
    int in_run = 0;
    for (size_t i = 0; i < stream.size(); ++i) {
        in_run = i > 0 && stream[i] == stream[i - 1] ? in_run + 1 : 0;
        if (of_type({stream[i]}, type).empty() || in_run >= lost)
            arrived.push_back(stream[i]);
    }
    return arrived;
}

// What the game does on this PC while the other PC records what comes to it.
enum scenario_e {
    // Server: round 1 starts; this PC's human answers the first question, and its verdict goes;
    // the location plays the answer for 4.5 s, then the next step waits for the client's human.
    ROUND_TO_FIRST_VERDICT,
    // Server: round 2's vote opens; the client's human votes and this PC's human at once after
    // (two confirmations in a row), and the client's vote comes once more a second later (a copy
    // that a datagram between let through this PC's repeat filter); the leaving player is
    // announced and round 3 starts.
    VOTE_TO_NEXT_ROUND,
    // Server: the final decides the game.
    FINAL_DECIDED,
    // Server: as ROUND_TO_FIRST_VERDICT, then the client's human is asked and answers only after
    // his step has gone again.
    STEP_PUT_AGAIN,
    // Server: round 2's vote opens, this PC's human votes, and the client's human only after the
    // vote's start has gone again.
    VOTE_PUT_AGAIN,
    // Client: the server's question to this PC's human is answered and judged, and the vote the
    // server opens is cast, which the server does not confirm.
    ANSWER_AND_VOTE,
};

struct stream_case_s
{
    const char *what;
    scenario_e scenario;
    int type;
    // How many times the packet of the type that went most went, each time with its copies.
    int runs = 1;
};

const stream_case_s CASES[] = {
    {"a round loads once", ROUND_TO_FIRST_VERDICT, NP_ROUND_STARTED},
    {"a step is shown once", ROUND_TO_FIRST_VERDICT, NP_QUESTION},
    {"a verdict is scored once", ROUND_TO_FIRST_VERDICT, NP_QUESTION_ANSWERED},
    {"a vote opens once", VOTE_TO_NEXT_ROUND, NP_SCENE_COMMAND},
    {"a vote is counted once", VOTE_TO_NEXT_ROUND, NP_VOTE_CONFIRMED},
    {"a leaving sinks one podium", VOTE_TO_NEXT_ROUND, NP_MARK_EXCLUDED_PLAYER},
    {"History is written once", FINAL_DECIDED, NP_GAME_STOPPED},
    {"a step left unanswered is shown again", STEP_PUT_AGAIN, NP_QUESTION, 2},
    {"a verdict after a step put again is scored once", STEP_PUT_AGAIN, NP_QUESTION_ANSWERED},
    {"a vote left uncast opens again", VOTE_PUT_AGAIN, NP_SCENE_COMMAND, 2},
    {"a vote after its start put again is counted once", VOTE_PUT_AGAIN, NP_VOTE_CONFIRMED},
    {"an answer is judged once", ANSWER_AND_VOTE, NP_ANSWER},
    {"a vote is relayed once", ANSWER_AND_VOTE, NP_VOTE},
};

class protocol_stream_test : public lan_c<flow_test>, public ::testing::WithParamInterface<stream_case_s>
{
protected:
    // Every datagram this PC sent the other PC during the scenario, in order.
    std::vector<bytes_t> stream_of(scenario_e scenario)
    {
        std::vector<bytes_t> stream;
        auto record = [&] {
            for (bytes_t &d : other->received())
                stream.push_back(std::move(d));
        };
        switch (scenario) {
        case ROUND_TO_FIRST_VERDICT:
        case STEP_PUT_AGAIN:
            serve_other();
            stand->answer = [&](const pc_stand_c::question_s &) { return (int)disp->session().m_right_answer; };
            listener->m_names.push_back("question_answered");
            start_round(1, {0, 1, 2, 3, 4, 5, 6, 7});
            EXPECT_TRUE(keep_other_until([&] { return !stand->asked.empty(); }, 60.0));
            stand->hold = true;
            EXPECT_TRUE(keep_other_until([&] { return count_heard("question_answered") > 0; }, 5.0));
            keep_other(4.5);
            stand->hold = false;
            keep_other(6.0);
            EXPECT_EQ(disp->session().m_active_slot, 1);
            if (scenario == STEP_PUT_AGAIN) {
                keep_other(NET_PROMPT_AGAIN);
                const np_answer answer = {{sizeof answer, NP_ANSWER}, disp->session().m_right_answer, OTHER_PC};
                other->send(&answer);
                keep_other(1.0);
                EXPECT_EQ(disp->session().m_answer_state, 4);
            }
            break;
        case VOTE_TO_NEXT_ROUND:
        case VOTE_PUT_AGAIN: {
            serve_other();
            all_seats_ready();
            keep_in_game({0, 1, 2, 3, 4, 5, 6, 7});
            disp->session().m_round = 2;
            disp->m_game_on = true;
            disp->m_step = 21;
            send("send_question");
            keep_other(1.0);
            const np_vote vote = {{sizeof(np_vote), NP_VOTE}, 4, 1};
            if (scenario == VOTE_PUT_AGAIN) {
                send("on_vote_against");
                keep_other(NET_PROMPT_AGAIN);
                other->send(&vote);
            } else {
                other->send(&vote);
                run(0.25);
                EXPECT_EQ(+disp->seat(1).m_vote_target, 4);
                send("on_vote_against");
                keep_other(1.0);
                other->send(&vote);
            }
            keep_other(10.0);
            EXPECT_EQ(disp->session().m_round, 3);
            break;
        }
        case FINAL_DECIDED:
            serve_other();
            start_round(7, {0, 1});
            keep_other(0.5);
            new game_stop_timer_c(disp, 0, 0.25);
            keep_other(6.0);
            EXPECT_FALSE(disp->game_on());
            break;
        case ANSWER_AND_VOTE: {
            join_other();
            stand->answer = [](const pc_stand_c::question_s &) { return 2; };
            stand->vote = true;
            const np_round_started round = {{sizeof round, NP_ROUND_STARTED}, 2, 180.0f};
            other->send(&round);
            keep_other(1.0);
            // Round 2's steps, the last a question to this PC's human in slot 0.
            play_round_steps(disp->round_end_step());
            np_question q;
            std::memset(&q, 0, sizeof q);
            q.header = {sizeof q, NP_QUESTION};
            q.time_parameter = 0.2f;
            q.model_nmb = disp->model_nmb_of_slot(0);
            q.item_count = 4;
            std::strcpy(q.menu, "Q_A_B_C_D");
            other->send(&q);
            keep_other(6.0);
            // Its verdict, after the answer's copies have gone: a vote while the step before has
            // no verdict would tell this PC that it missed that verdict.
            np_question_answered verdict = np_question_answered_new();
            verdict.item = 2;
            verdict.model_nmb = q.model_nmb;
            verdict.random = 0;
            other->send(&verdict);
            keep_other(1.0);
            np_scene_command vote;
            std::memset(&vote, 0, sizeof vote);
            vote.header = {sizeof vote, NP_SCENE_COMMAND};
            std::strcpy(vote.command, "start_vote");
            other->send(&vote);
            keep_other(6.0);
            break;
        }
        }
        record();
        return stream;
    }
};

TEST_P(protocol_stream_test, a_receiver_following_the_protocol_acts_once_on_every_packet)
{
    const stream_case_s &c = GetParam();
    const std::vector<bytes_t> stream = stream_of(c.scenario);
    ASSERT_FALSE(HasFailure());
    const std::vector<packet_run_s> sent = runs_of_type(stream, c.type);
    ASSERT_FALSE(sent.empty()) << "the scenario sends the type";
    std::map<bytes_t, int> runs;
    int most = 0;
    for (const packet_run_s &run : sent)
        most = std::max(most, ++runs[run.packet]);
    EXPECT_EQ(most, c.runs) << "how often a packet of the type went";
    // None lost, every original lost, and all but the last copy lost: of the type's packets, or
    // of the keep-alives, which must let a packet after another of its type pass as surely.
    for (int lost : {0, 1, NET_PACKET_COPIES})
        for (int lost_type : {c.type, (int)NP_KEEP_ALIVE}) {
            SCOPED_TRACE("lost before the receiver: " + std::to_string(lost) + " of each run of datagrams of type " +
                         std::to_string(lost_type));
            letter_receiver_c receiver;
            for (const bytes_t &d : with_losses(stream, lost_type, lost))
                receiver.take(d);
            // Each run of a packet and its copies is acted on once; a packet that went once only
            // ("lift", "flash") is lost whole.
            std::map<bytes_t, int> acts;
            for (const packet_run_s &run : sent)
                acts[run.packet] += lost_type != c.type || run.count > lost ? 1 : 0;
            for (const auto &[packet, n] : acts)
                EXPECT_EQ(receiver.acts(packet), n);
        }
}

INSTANTIATE_TEST_SUITE_P(cases, protocol_stream_test, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<stream_case_s> &info) {
                             std::string name = info.param.what;
                             for (char &ch : name)
                                 ch = ch == ' ' ? '_' : ch;
                             return name;
                         });

} // namespace
