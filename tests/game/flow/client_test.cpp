// A client's game follows the server's packets, in a private network namespace: another PC on
// 127.0.0.2 plays the server of round 5 and this PC's dispatcher keeps the same steps, active
// seat, chooser, accounts and round clock as the server's.
#include "tests/game/flow/served_fixture.h"

#include "game/vote_target_chooser.h"
#include "services/srvc_input.h"

#include <algorithm>
#include <functional>

namespace {

// The input service as the game asks it: how many pictures ago the click acted on was made.
class press_age_stub_c : public input_service_c
{
public:
    explicit press_age_stub_c(abstract_c *parent) : input_service_c(parent, nullptr) {}
    void init() override {}
    void poll() override {}
    int pictures_since_button_change() const override { return age; }
    int age = 0;
};

class client_flow_test : public lan_c<flow_test>
{
protected:
    void SetUp() override
    {
        lan_c<flow_test>::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        server = other.get();
        input = new press_age_stub_c(root.get());
        join_other();
    }
    void send_question(int model, bool computer, int items, bool first)
    {
        np_question q;
        std::memset(&q, 0, sizeof q);
        q.header = {sizeof q, NP_QUESTION};
        q.computer = computer;
        q.time_parameter = 0.2f;
        q.model_nmb = model;
        q.item_count = items;
        q.first = first;
        std::strcpy(q.menu, "Q");
        server->send(&q);
        run(1.0);
    }
    void send_answered(int item, bool right, int model)
    {
        np_question_answered a = np_question_answered_new();
        a.item = item;
        a.model_nmb = model;
        a.random = 1;
        a.right = right;
        server->send(&a);
        run(1.0);
    }

    void send_scene_command(const char *command)
    {
        np_scene_command c;
        std::memset(&c, 0, sizeof c);
        c.header = {sizeof c, NP_SCENE_COMMAND};
        std::strcpy(c.command, command);
        server->send(&c);
        run(1.0);
    }
    void send_confirmed(int voter, int target)
    {
        np_vote_confirmed v = np_vote_confirmed_new();
        v.voter = voter;
        v.target = target;
        server->send(&v);
        run(1.0);
    }
    // The packets of the type this PC has sent to the server since the last call, each with its
    // copies at once counted once; the others are dropped.
    std::vector<bytes_t> sent(int type)
    {
        std::vector<bytes_t> packets;
        for (const packet_run_s &run : runs_of_type(server->received(), type))
            packets.push_back(run.packet);
        return packets;
    }
    std::vector<bytes_t> vote_datagrams() { return sent(NP_VOTE); }
    // Their voter slots.
    std::vector<int> votes_sent()
    {
        std::vector<int> voters;
        for (const bytes_t &b : vote_datagrams()) {
            np_vote v;
            std::memcpy(&v, b.data(), sizeof v);
            voters.push_back(v.voter);
        }
        return voters;
    }
    // The server's human in slot 2, who votes on the server's PC.
    void seat_servers_human()
    {
        np_player_info_updated seat2;
        std::memset(&seat2, 0, sizeof seat2);
        seat2.header = {sizeof seat2, NP_PLAYER_INFO_UPDATED};
        seat2.slot = 2;
        seat2.info = disp->seat(2);
        seat2.info.m_is_man = 1;
        seat2.info.m_owner_address = server->address();
        server->send(&seat2);
        run(1.0);
        ASSERT_EQ(+disp->seat(2).m_is_man, 1);
    }
    // Game time with the server alive.
    void serve(double seconds) { keep_other(seconds); }
    // This PC is the server's client with no game on: it joins again when it has left, and the
    // server ends a game on.
    void no_game_on()
    {
        if (manager->status() != NET_STATUS_CLIENT) {
            ASSERT_NO_FATAL_FAILURE(join_other());
        }
        if (disp->game_on()) {
            np_game_stopped stop = {{sizeof stop, NP_GAME_STOPPED}, 1, 0};
            server->send(&stop);
            run(0.5);
        }
    }
    // The server starts the next round; this PC is still its client, or joins it again when it
    // has left it (it fell behind). A game on ends first: a round start while no player has left
    // the round before tells a client that it has missed that player's leaving. A new game may
    // start at any round (`number`).
    void next_round_told(int number = 0)
    {
        if (number == 0)
            number = disp->session().m_round + 1;
        ASSERT_NO_FATAL_FAILURE(no_game_on());
        np_round_started round = {{sizeof round, NP_ROUND_STARTED}, number, 180.0f};
        server->send(&round);
        run(0.5);
        ASSERT_EQ(manager->status(), NET_STATUS_CLIENT);
    }
    // The server tells every PC who leaves the round.
    void leaving_told(int slot)
    {
        const np_mark_excluded_player leaving = {{sizeof leaving, NP_MARK_EXCLUDED_PLAYER}, slot};
        server->send(&leaving);
        run(0.5);
    }
    std::vector<int> choosing()
    {
        std::vector<int> voters;
        for (abstract_c *c = disp->first_child(); c; c = c->next_sibling())
            if (auto *chooser = dynamic_cast<vote_target_chooser_c *>(c); chooser && chooser->alive())
                voters.push_back(chooser->voter_slot());
        return voters;
    }

    peer_s *server = nullptr;
    press_age_stub_c *input = nullptr;
};

TEST_F(client_flow_test, a_client_counts_the_steps_and_scores_only_the_questions_as_the_server_does)
{
    np_round_started round = {{sizeof round, NP_ROUND_STARTED}, 5, 180.0f};
    server->send(&round);
    run(1.0);
    ASSERT_EQ(disp->session().m_round, 5);

    // Slot 2 (model 1) chooses slot 6 (model 3).
    send_question(1, true, 0, true);
    EXPECT_EQ(disp->step(), 1);
    EXPECT_EQ(disp->step_kind(), game_disp::STEP_OPPONENT_CHOICE);
    EXPECT_EQ(disp->session().m_active_slot, 2);
    EXPECT_EQ(disp->m_chooser_slot, 2);
    send_answered(6, false, 1);
    EXPECT_EQ(disp->session().m_active_slot, 6);
    EXPECT_EQ(disp->session().m_bank, 0);
    for (int slot : {0, 2, 4, 6})
        EXPECT_EQ(+disp->seat(slot).m_account, 1000 + slot) << "a choice scores nothing";

    // Slot 6 answers right: the stake of the round's first pair moves from the chooser.
    send_question(3, true, 4, false);
    EXPECT_EQ(disp->step(), 2);
    EXPECT_EQ(disp->step_kind(), game_disp::STEP_QUESTION);
    EXPECT_EQ(disp->m_chooser_slot, 4) << "the next chooser in turn";
    send_answered(0, true, 3);
    EXPECT_EQ(+disp->seat(6).m_account, 1306);
    EXPECT_EQ(+disp->seat(2).m_account, 702);
    EXPECT_EQ(disp->session().m_bank, 300);

    // This PC's human in slot 4 (model 2) chooses next: the clock runs until the choice arrives.
    send_question(2, false, 0, false);
    EXPECT_EQ(heard("emul_selection").size(), 1u) << "the opponent offered to this PC's chooser";
    EXPECT_EQ(disp->step(), 3);
    EXPECT_EQ(disp->session().m_active_slot, 4);
    EXPECT_EQ(disp->session().m_answer_state, 0);
    EXPECT_LT(round_time(), 180.0);
    send_answered(0, false, 2);
    const double stopped = round_time();
    run(2.0);
    EXPECT_EQ(round_time(), stopped);

    // A new round's first step starts the count again.
    send_question(0, false, 4, true);
    EXPECT_EQ(disp->step(), 1);
    EXPECT_EQ(disp->step_kind(), game_disp::STEP_QUESTION);
}

TEST_F(client_flow_test, seats_from_the_server_with_values_this_game_cannot_use_are_not_taken)
{
    // A faulty server's seat would end this PC's game at the round start, on a card or with its
    // portrait: the seat stays as this PC holds it.
    struct case_s
    {
        const char *what;
        void (*spoil)(player_info &);
    };
    const case_s cases[] = {
        {"job 8", [](player_info &p) { p.job = 8; }},
        {"hobby -1", [](player_info &p) { p.hobby = -1; }},
        {"character -1", [](player_info &p) { p.character = -1; }},
        {"health -1", [](player_info &p) { p.health = -1; }},
        {"intellect 101", [](player_info &p) { p.intellect = 101; }},
        {"pulse 39", [](player_info &p) { p.pulse = 39; }},
        {"a portrait the store lacks", [](player_info &p) { p.portr_nmb = 12; }},
        {"no portrait", [](player_info &p) { p.portr_nmb = -1; }},
    };
    const player_info held = disp->seat(2);
    for (const case_s &c : cases) {
        SCOPED_TRACE(c.what);
        np_player_info_updated update;
        update.header = {sizeof update, NP_PLAYER_INFO_UPDATED};
        update.slot = 2;
        update.info = held;
        std::strcpy(update.info.name, "Spoilt");
        c.spoil(update.info);
        server->send(&update);
        run(0.5);
        EXPECT_EQ(std::memcmp(&disp->seat(2), &held, sizeof held), 0);
    }
    np_player_info_updated good;
    good.header = {sizeof good, NP_PLAYER_INFO_UPDATED};
    good.slot = 2;
    good.info = held;
    std::strcpy(good.info.name, "Remote");
    good.info.job = JOB_COUNT - 1;
    good.info.hobby = 0;
    server->send(&good);
    run(0.5);
    EXPECT_STREQ(disp->seat(2).name, "Remote");

    // In a session block only the spoilt seat stays; the others and the session are taken.
    np_session_joined joined = np_session_joined_new();
    joined.address = (int32_t)htonl(0x7f000003u); // another PC has joined
    joined.session = disp->session();
    joined.session.m_bank = 77;
    joined.session.m_players[4].m_account = 4444;
    joined.session.m_players[6].job = 99;
    joined.session.m_players[6].m_account = 6666;
    server->send(&joined);
    run(0.5);
    EXPECT_EQ(disp->session().m_bank, 77);
    EXPECT_EQ(+disp->seat(4).m_account, 4444);
    EXPECT_EQ(+disp->seat(6).m_account, 1006);
    EXPECT_NE(+disp->seat(6).job, 99);

    // The round start finds nothing to refuse.
    np_round_started round = {{sizeof round, NP_ROUND_STARTED}, 1, 180.0f};
    server->send(&round);
    run(1.0);
    EXPECT_EQ(disp->session().m_round, 1);
}

// This PC's humans in slots 0 and 4 vote against the player offered as soon as they may; slot 2
// is the server's human. Another PC's vote confirmed while this PC's vote is on its way gives
// the next voter of this PC his chooser, not a second one to the voter who has voted.
TEST_F(client_flow_test, a_vote_cast_here_gets_no_second_chooser_while_the_server_confirms_it)
{
    seat_servers_human();
    stand->vote = true;
    ASSERT_NO_FATAL_FAILURE(next_round_told(2));
    play_round_steps();
    votes_sent();

    send_scene_command("start_vote");
    EXPECT_EQ(votes_sent(), std::vector<int>{0});
    EXPECT_EQ(+disp->seat(0).m_vote_target, -1) << "not confirmed yet";
    EXPECT_EQ(choosing(), std::vector<int>{});

    send_confirmed(2, 6);
    EXPECT_EQ(votes_sent(), std::vector<int>{4}) << "slot 0 votes once";
    send_confirmed(0, 2);
    send_confirmed(4, 2);
    EXPECT_EQ(votes_sent(), std::vector<int>{});
    EXPECT_EQ(choosing(), std::vector<int>{});

    // The next vote asks slot 0 again.
    leaving_told(2);
    np_round_started round = {{sizeof round, NP_ROUND_STARTED}, 3, 180.0f};
    server->send(&round);
    run(1.0);
    ASSERT_EQ(disp->session().m_round, 3);
    play_round_steps();
    send_scene_command("start_vote");
    EXPECT_EQ(votes_sent(), std::vector<int>{0});
}

// A vote's start heard again, while the vote waits for the server's human or after it has ended,
// opens nothing again: no vote screen, no chooser, no vote.
TEST_F(client_flow_test, a_votes_start_heard_again_opens_nothing_again)
{
    seat_servers_human();
    stand->vote = true;
    ASSERT_NO_FATAL_FAILURE(next_round_told(2));
    play_round_steps();
    votes_sent();
    send_scene_command("start_vote");
    EXPECT_EQ(votes_sent(), std::vector<int>{0});
    auto targets = [this] {
        std::vector<int> t;
        for (int slot = 0; slot < MAX_PLAYERS; ++slot)
            t.push_back(+disp->seat(slot).m_vote_target);
        return t;
    };
    auto copy_heard = [&] {
        const std::vector<int> before = targets();
        listener->take();
        serve(1.5);
        send_scene_command("start_vote");
        EXPECT_EQ(heard("load_screen"), std::vector<std::string>{});
        EXPECT_EQ(heard("hide_vote_screen"), std::vector<std::string>{});
        EXPECT_EQ(votes_sent(), std::vector<int>{}) << "slot 0's vote is not cast again";
        EXPECT_EQ(choosing(), std::vector<int>{});
        EXPECT_EQ(targets(), before) << "nor the computer players' votes";
    };
    send_confirmed(0, 2);
    EXPECT_EQ(votes_sent(), std::vector<int>{4}) << "the next voter of this PC";
    send_confirmed(4, 2);
    EXPECT_EQ(votes_sent(), std::vector<int>{});
    copy_heard();
    send_confirmed(2, 6);
    leaving_told(2);
    ASSERT_EQ(+disp->seat(2).m_in_game, 0);
    copy_heard();
}

// A vote whose start was lost with every copy opens with the first word of it: the start put
// again by the server, or another voter's vote confirmed. Either way the vote screen (the
// chooser's card) loads once, the computer players' votes are made, and this PC's first human
// chooses and votes.
TEST_F(client_flow_test, a_vote_whose_start_was_lost_opens_with_the_first_word_of_it)
{
    seat_servers_human();
    stand->vote = true;
    const struct
    {
        const char *what;
        std::function<void()> heard;
    } rows[] = {
        {"another voter's vote confirmed", [&] { send_confirmed(2, 6); }},
        {"its start put again", [&] { send_scene_command("start_vote"); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NO_FATAL_FAILURE(no_game_on());
        const np_round_started round = {{sizeof round, NP_ROUND_STARTED}, 2, 180.0f};
        server->send(&round);
        run(1.0);
        ASSERT_TRUE(disp->game_on());
        play_round_steps();
        votes_sent();
        listener->take();
        row.heard();
        serve(1.0);
        EXPECT_EQ(heard("load_screen"), std::vector<std::string>{"load_screen(PCHAR:screen_vote)"});
        EXPECT_EQ(count_heard("generate_bot_votes"), 1);
        EXPECT_EQ(votes_sent(), std::vector<int>{0}) << "this PC's first human votes";
    }
}

// An answer or a vote of this PC's human goes to the server with its copies at once, nothing
// between them. It goes again, with its copies, only when the server has said nothing of it for
// NET_REQUEST_AGAIN (neither its verdict or confirmation, nor anything newer of the game; the step
// or vote's start put again says that it waits still): every copy of it was lost, and the server
// waits for it. A server that has taken it has said something
// since, and one whose repeat filter compares the last type it took must not take it twice.
TEST_F(client_flow_test, an_answer_or_a_vote_goes_again_only_when_the_server_has_said_nothing_of_it_for_long)
{
    seat_servers_human();
    stand->vote = true;
    stand->answer = [](const pc_stand_c::question_s &) { return 2; };
    const np_mark_excluded_player leaving = {{sizeof leaving, NP_MARK_EXCLUDED_PLAYER}, 6};
    const struct
    {
        const char *what;
        int type;
        std::function<void()> put;
        // What the server says after it (the packet sent), if anything.
        std::function<void(const bytes_t &)> said;
        bool again;
    } rows[] = {
        {"an answer, nothing said", NP_ANSWER, [&] { send_question(0, false, 4, true); }, nullptr, true},
        {"an answer, its verdict", NP_ANSWER, [&] { send_question(0, false, 4, true); },
         [&](const bytes_t &) { send_answered(2, false, 0); }, false},
        // The server that puts it again has not had the answer.
        {"an answer, its step put again", NP_ANSWER, [&] { send_question(0, false, 4, true); },
         [&](const bytes_t &) {
             serve(1.0);
             send_question(0, false, 4, true);
         },
         true},
        {"a vote, nothing said", NP_VOTE, [&] {
             play_round_steps();
             send_scene_command("start_vote");
         }, nullptr, true},
        {"a vote, another voter's confirmed", NP_VOTE, [&] {
             play_round_steps();
             send_scene_command("start_vote");
         },
         [&](const bytes_t &) { send_confirmed(2, 6); }, true},
        {"a vote, its start put again", NP_VOTE, [&] {
             play_round_steps();
             send_scene_command("start_vote");
         },
         [&](const bytes_t &) {
             serve(1.0);
             send_scene_command("start_vote");
         },
         true},
        // Its start lost whole, the vote opened with another voter's confirmation: the start
        // put again is new to this PC, but says as surely that the server waits.
        {"a vote, its start lost and then put again", NP_VOTE,
         [&] {
             play_round_steps();
             send_confirmed(2, 6);
         },
         [&](const bytes_t &) {
             serve(1.0);
             send_scene_command("start_vote");
         },
         true},
        {"a vote, its confirmation", NP_VOTE, [&] {
             play_round_steps();
             send_scene_command("start_vote");
         },
         [&](const bytes_t &vote) {
             np_vote v;
             std::memcpy(&v, vote.data(), sizeof v);
             send_confirmed(v.voter, v.target);
         },
         false},
        {"a vote, the leaving player", NP_VOTE, [&] {
             play_round_steps();
             send_scene_command("start_vote");
         },
         [&](const bytes_t &) {
             server->send(&leaving);
             run(0.5);
         },
         false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // Votes come after round 2's steps.
        ASSERT_NO_FATAL_FAILURE(next_round_told(row.type == NP_VOTE ? 2 : 0));
        server->received();
        row.put();
        const std::vector<packet_run_s> went = runs_of_type(server->received(), row.type);
        ASSERT_EQ(went.size(), 1u);
        EXPECT_EQ(went[0].count, 1 + NET_PACKET_COPIES);
        // Slot 0's; slot 4, this PC's other human, may vote once another voter's is confirmed.
        const auto sent_again = [&] {
            std::vector<packet_run_s> runs;
            for (const packet_run_s &run : runs_of_type(server->received(), row.type))
                if (run.packet == went[0].packet)
                    runs.push_back(run);
            return runs;
        };
        if (row.said)
            row.said(went[0].packet);
        // The server says nothing but its keep-alives.
        serve(NET_REQUEST_AGAIN - 3.0);
        EXPECT_EQ(sent_again(), std::vector<packet_run_s>{}) << "not yet";
        serve(4.0);
        EXPECT_EQ(sent_again(), row.again ? went : std::vector<packet_run_s>{});
        if (!row.again)
            continue;
        serve(NET_REQUEST_AGAIN);
        EXPECT_EQ(sent_again(), went) << "and again";
        // The verdict or confirmation comes at last.
        np_vote v;
        std::memcpy(&v, went[0].packet.data(), sizeof v);
        if (row.type == NP_ANSWER)
            send_answered(2, false, 0);
        else
            send_confirmed(v.voter, v.target);
        serve(NET_REQUEST_AGAIN + 1.0);
        EXPECT_EQ(sent_again(), std::vector<packet_run_s>{}) << "and no more";
    }
}

// The answers of every human's question show on every PC. A click on them while no player of
// this PC acts, or while the screen shows another step than the one put to him, sends nothing:
// the server would drop it or take it for his answer to a question he has not seen, and kept
// for the answer-again it went again while the server waited for this PC's human on a step lost
// with all its copies, and was taken for his answer to a question he never saw (his PC then left
// at the verdict).
TEST_F(client_flow_test, a_click_on_the_answers_while_no_player_of_this_pc_acts_sends_nothing)
{
    seat_servers_human();
    const struct
    {
        const char *what;
        std::function<void()> put;
        bool sent;
    } rows[] = {
        {"the server's human's question",
         [&] {
             ASSERT_GE(disp->model_nmb_of_slot(2), 0);
             send_question(disp->model_nmb_of_slot(2), false, 4, true);
         },
         false},
        {"this PC's human's question after its verdict",
         [&] {
             send_question(0, false, 4, true);
             send_answered(1, false, 0);
         },
         false},
        // A slow PC shows a step well after it came: his own step has made him the one who
        // acts, and the screen still shows the question before, or nothing yet.
        {"his own step come, the server's human's question still shown",
         [&] {
             send_question(disp->model_nmb_of_slot(2), false, 4, true);
             send_answered(1, true, disp->model_nmb_of_slot(2));
             stand->hold = true;
             send_question(0, false, 4, false);
             EXPECT_EQ(disp->session().m_active_slot, 0) << "he acts";
         },
         false},
        {"his own step come, no question shown yet",
         [&] {
             stand->hold = true;
             send_question(0, false, 4, true);
             EXPECT_EQ(disp->session().m_active_slot, 0) << "he acts";
         },
         false},
        // The click read in a later frame than it was made: his question was set up meanwhile,
        // and the click came before the first picture that showed it.
        {"his question set up, the click made on the picture before the first that showed it",
         [&] {
             stand->hold = true;
             send_question(0, false, 4, true);
             root->message(MSG_VAR(render), 0, nullptr, MSG_ARGS_END);
             stand->hold = false;
             run(0.5);
             input->age = 1;
         },
         false},
        {"this PC's human's question", [&] { send_question(0, false, 4, true); }, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        stand->hold = false;
        input->age = 0;
        ASSERT_NO_FATAL_FAILURE(next_round_told());
        row.put();
        server->received();
        pc_stand_c::send_answer(2);
        run(0.5);
        EXPECT_EQ(sent(NP_ANSWER).size(), row.sent ? 1u : 0u);
        if (row.sent)
            continue;
        // Nor later: the server says nothing but its keep-alives.
        serve(NET_REQUEST_AGAIN + 1.0);
        EXPECT_EQ(sent(NP_ANSWER).size(), 0u);
    }
}

// A verdict heard twice (a copy that a keep-alive let through the repeat filter) scores nothing
// and plays nothing the second time.
TEST_F(client_flow_test, a_verdict_heard_twice_changes_nothing_the_second_time)
{
    stand->answer = [](const pc_stand_c::question_s &) { return 1; };
    np_round_started round = {{sizeof round, NP_ROUND_STARTED}, 1, 180.0f};
    server->send(&round);
    run(1.0);
    send_question(0, false, 4, true);
    ASSERT_EQ(sent(NP_ANSWER).size(), 1u);
    listener->take();
    send_answered(1, true, 0);
    EXPECT_EQ(count_heard("hilight_menu"), 1);
    EXPECT_GT(count_heard("add_to_sequence"), 0) << "the press and the reaction";
    const session_info after = disp->session();
    ASSERT_NE(+after.m_players[0].m_account, 1000) << "scored";

    // The server's keep-alives come between, so the repeat filter passes the second one.
    serve(0.5);
    listener->take();
    send_answered(1, true, 0);
    EXPECT_EQ(listener->take(), "");
    EXPECT_EQ(std::memcmp(&disp->session(), &after, sizeof after), 0);
    serve(3.0);
    EXPECT_EQ(sent(NP_ANSWER), std::vector<bytes_t>{}) << "the answer was judged";
}

// A step heard again while this PC shows it (a copy that a keep-alive let through the repeat
// filter) is neither shown nor counted again. Once it is answered, the same bytes are a new step.
TEST_F(client_flow_test, a_step_put_again_while_this_pc_shows_it_is_not_shown_again)
{
    np_round_started round = {{sizeof round, NP_ROUND_STARTED}, 1, 180.0f};
    server->send(&round);
    run(1.0);
    send_question(0, false, 4, true);
    ASSERT_EQ(stand->asked.size(), 1u);
    EXPECT_EQ(disp->step(), 1);
    listener->take();
    for (int again = 0; again < 2; ++again) {
        // The server's keep-alives come between, so the repeat filter passes it.
        serve(1.0);
        send_question(0, false, 4, true);
        EXPECT_EQ(stand->asked.size(), 1u) << again;
        EXPECT_EQ(disp->step(), 1);
        EXPECT_EQ(count_heard("question"), 0);
        EXPECT_EQ(count_heard("add_to_sequence"), 0);
    }

    send_answered(1, true, 0);
    serve(1.0);
    send_question(0, false, 4, true);
    EXPECT_EQ(stand->asked.size(), 2u);
}

TEST_F(client_flow_test, the_start_pressed_on_a_client_waits_for_the_server_and_sends_nothing)
{
    server->received();
    const int chooser = disp->m_chooser_slot;
    const int round = disp->session().m_round;
    EXPECT_NO_THROW(root->message(MSG_VAR(on_all_players_ready), 0, nullptr, MSG_ARGS_END));
    run(1.0);
    EXPECT_EQ(disp->m_chooser_slot, chooser);
    EXPECT_EQ(disp->session().m_round, round);
    for (const bytes_t &b : server->received())
        EXPECT_NE(((const net_packet_header *)b.data())->type, NP_ROUND_STARTED);

    // The server's round start then starts the client's game.
    np_round_started start = {{sizeof start, NP_ROUND_STARTED}, 1, 180.0f};
    server->send(&start);
    run(1.0);
    EXPECT_EQ(disp->session().m_round, 1);
}

// The server puts a judged step again just before its verdict, and sends the verdict twice more.
// A computer player's step this PC shows already is neither shown nor counted again, and its
// verdict scores once.
TEST_F(client_flow_test, a_computer_players_step_and_its_verdict_heard_again_count_once)
{
    np_round_started round = {{sizeof round, NP_ROUND_STARTED}, 1, 180.0f};
    server->send(&round);
    run(1.0);
    send_question(1, true, 4, true);
    ASSERT_EQ(disp->step(), 1);
    ASSERT_EQ(disp->session().m_active_slot, 2);
    const int32_t account = disp->seat(2).m_account;
    listener->take();
    // The server's keep-alives come between, so the repeat filter passes the copy.
    serve(0.5);
    send_question(1, true, 4, true);
    EXPECT_EQ(heard("set_hint"), std::vector<std::string>{}) << "not shown again";
    EXPECT_EQ(disp->step(), 1) << "nor counted";

    send_answered(0, true, 1);
    const int32_t scored = disp->seat(2).m_account;
    EXPECT_NE(scored, account);
    serve(0.5);
    send_answered(0, true, 1);
    EXPECT_EQ(+disp->seat(2).m_account, scored) << "scored once";

    // The next step is the same player's again, word for word (a faulty server's, or a lost
    // verdict's): after a verdict it is a new step.
    listener->take();
    serve(0.5);
    send_question(1, true, 4, false);
    EXPECT_EQ(disp->step(), 2);
    EXPECT_EQ(heard("set_hint").size(), 1u);
}

// This PC's user ends the game in its exit window while this PC's human is asked: the game ends
// here alone. Staying in the session would leave the server waiting for that human for ever, so
// this PC leaves it: no keep-alive goes any more (the server gives the seats to computer players
// once it hears nothing), the seats are this PC's own again and the main menu shows, and what
// the server still sends reaches nobody here.
TEST_F(client_flow_test, a_game_ended_by_this_pcs_user_leaves_the_session)
{
    np_round_started round = {{sizeof round, NP_ROUND_STARTED}, 1, 180.0f};
    server->send(&round);
    run(1.0);
    send_question(0, false, 4, true);
    ASSERT_EQ(disp->session().m_answer_state, 0) << "this PC's human is asked";
    listener->m_names.push_back("set_text");
    listener->take();

    // What the exit dispatcher sends on a confirmed back.
    send("on_game_stopped", MSG_ARG(1), MSG_ARG(0));
    EXPECT_EQ(1, send("leave_session"));
    EXPECT_EQ(manager->status(), NET_STATUS_NONE);
    EXPECT_FALSE(disp->game_on());
    EXPECT_EQ(heard("load_screen").back(), "load_screen(STRING:screen_main)");
    EXPECT_EQ(heard("set_text"), std::vector<std::string>{}) << "no word of a lost server";
    for (int slot = 0; slot < MAX_PLAYERS; ++slot)
        EXPECT_EQ(+disp->seat(slot).m_owner_address, own_address()) << "this PC's own seats again";

    server->received();
    listener->take();
    serve(3.0);
    send_question(0, false, 4, false);
    EXPECT_EQ(server->received(), std::vector<bytes_t>{}) << "no keep-alive, no answer";
    EXPECT_EQ(heard("set_hint"), std::vector<std::string>{});

    // A game on this PC alone has no session to leave.
    EXPECT_EQ(0, send("leave_session"));
}

// A player's leaving heard again shows nothing a second time.
TEST_F(client_flow_test, a_leaving_player_is_shown_once)
{
    np_round_started round = {{sizeof round, NP_ROUND_STARTED}, 2, 180.0f};
    server->send(&round);
    run(1.0);
    ASSERT_TRUE(disp->game_on());
    play_round_steps();
    const np_mark_excluded_player leaving = {{sizeof leaving, NP_MARK_EXCLUDED_PLAYER}, 6};
    for (int heard_before : {0, 1, 2}) {
        SCOPED_TRACE(heard_before);
        listener->take();
        server->send(&leaving);
        run(0.5);
        EXPECT_EQ(heard("load_screen"), heard_before == 0 ? std::vector<std::string>{"load_screen(STRING:screen_clean)"}
                                                          : std::vector<std::string>{});
        EXPECT_EQ(heard("activate"), heard_before == 0 ? std::vector<std::string>{"activate(STRING:pillar3_slideout_go,INT:1)"}
                                                       : std::vector<std::string>{});
        EXPECT_EQ(+disp->seat(6).m_in_game, 0);
        EXPECT_EQ(+disp->seat(6).m_excluded_round, 2);
    }
}

// The end of a game heard again records and shows nothing a second time, as a client in no game
// takes no end.
TEST_F(client_flow_test, the_end_of_a_game_is_taken_once)
{
    // Won by the computer player in slot 6.
    const np_game_stopped end = {{sizeof end, NP_GAME_STOPPED}, 7, disp->model_nmb_of_slot(6)};
    server->send(&end);
    run(0.5);
    EXPECT_EQ(heard("load_screen"), std::vector<std::string>{}) << "no game is on";

    np_round_started round = {{sizeof round, NP_ROUND_STARTED}, 7, 180.0f};
    server->send(&round);
    run(1.0);
    ASSERT_TRUE(disp->game_on());
    listener->take();
    server->send(&end);
    run(0.5);
    EXPECT_EQ(heard("load_screen"), std::vector<std::string>{"load_screen(STRING:screen_command)"});
    EXPECT_FALSE(disp->game_on());
    const std::vector<hiscore_entry> history = stored_table(root.get(), false);
    ASSERT_EQ(history.size(), 1u);
    listener->take();
    for (int again = 0; again < 2; ++again) {
        serve(1.5);
        server->send(&end);
        run(0.5);
        EXPECT_EQ(heard("load_screen"), std::vector<std::string>{}) << again;
        EXPECT_EQ(stored_table(root.get(), false).size(), history.size()) << again;
    }
}

// A client that missed every copy of something it cannot recover would part from the server's
// accounts or seats for the rest of the game, or wait for what never comes. It tells by what
// comes next, leaves the session as after a lost server, and the main menu says that the
// connection is lost. What a client that missed nothing hears leaves it in the game.
TEST_F(client_flow_test, a_client_that_missed_what_it_cannot_recover_leaves_to_the_main_menu)
{
    // Round 2: models 0 to 3 are slots 0, 2, 4 and 6; slots 2 and 6 are computer players.
    const np_mark_excluded_player leaving = {{sizeof leaving, NP_MARK_EXCLUDED_PLAYER}, 6};
    const auto leaves = [&] {
        server->send(&leaving);
        run(0.5);
    };
    const auto round_starts = [&](int round) {
        const np_round_started start = {{sizeof start, NP_ROUND_STARTED}, round, 180.0f};
        server->send(&start);
        run(0.5);
    };
    struct case_s
    {
        const char *what;
        std::function<void()> heard;
        bool stays;
        // Whether round 2's start came before.
        bool started = true;
    };
    // The round's steps are computer players' (slot 6's, model 3): a confirmation or the leaving
    // after them all is what a client that missed nothing hears.
    const int last = 21;
    const case_s cases[] = {
        {"nothing missed",
         [&] {
             send_question(3, true, 4, true);
             send_answered(1, true, 3);
             // Its verdict heard again, after a keep-alive.
             serve(0.5);
             send_answered(1, true, 3);
             play_round_steps(1);
             // The vote's start lost with every copy, and the server's human's vote with it: the
             // leaving player (a confirmation after it opens nothing).
             leaves();
             send_confirmed(2, 6);
             EXPECT_EQ(count_heard("generate_bot_votes"), 0) << "nothing opens";
             EXPECT_EQ(+disp->seat(2).m_vote_target, -1);
             round_starts(3);
             send_question(0, true, 6, true);
         },
         true},
        {"a verdict: the next step", [&] { send_question(1, true, 4, true); send_question(3, true, 4, false); }, false},
        {"a step: its verdict", [&] { send_answered(0, true, 1); }, false},
        {"a step after a verdict: its verdict",
         [&] {
             send_question(1, true, 4, true);
             send_answered(0, true, 1);
             send_answered(1, false, 3);
         },
         false},
        // As in round 3's pairs: the verdict names the player who acts still.
        {"the same player's next step: its verdict",
         [&] {
             send_question(1, true, 4, true);
             send_answered(0, true, 1);
             send_answered(1, false, 1);
         },
         false},
        {"round 1's start: its first step", [&] { send_question(1, true, 4, true); }, false, false},
        {"a verdict and the next step: a verdict for another player",
         [&] {
             send_question(1, true, 4, true);
             send_answered(0, true, 3);
         },
         false},
        {"a round's last verdict: the vote", [&] { send_question(1, true, 4, true); send_scene_command("start_vote"); },
         false},
        {"a round's last verdict and the vote's start: a vote confirmed",
         [&] {
             play_round_steps(last);
             send_question(3, true, 4, false);
             send_confirmed(2, 6);
         },
         false},
        {"a round's last verdict and the vote: the leaving player",
         [&] {
             play_round_steps(last);
             send_question(3, true, 4, false);
             leaves();
             EXPECT_EQ(heard("activate(STRING:pillar"), std::vector<std::string>{}) << "the round's end is not shown";
         },
         false},
        // A computer player's step lost with its verdict, every copy of both: the count is one
        // short when the vote's start comes, and nothing else would ever tell.
        {"a step and its verdict: the vote", [&] { play_round_steps(7); send_scene_command("start_vote"); }, false},
        {"a step and its verdict, the vote's start: a confirmation, then the leaving player",
         [&] {
             play_round_steps(last);
             send_confirmed(2, 6);
             EXPECT_EQ(manager->status(), NET_STATUS_CLIENT) << "a confirmation before the vote is due";
             EXPECT_EQ(count_heard("generate_bot_votes"), 0);
             leaves();
             EXPECT_EQ(heard("activate(STRING:pillar"), std::vector<std::string>{}) << "the round's end is not shown";
         },
         false},
        // A vote confirmed mid-round (one a server took after its vote ended) opens nothing, and
        // the client plays on.
        {"a vote confirmed between the round's steps",
         [&] {
             send_question(1, true, 4, true);
             send_answered(0, true, 1);
             send_confirmed(2, 6);
             send_confirmed(0, 6);
             EXPECT_EQ(count_heard("generate_bot_votes"), 0);
             EXPECT_EQ(+disp->seat(0).m_vote_target, -1);
             EXPECT_EQ(+disp->seat(2).m_vote_target, -1);
             send_question(3, true, 4, false);
             send_answered(1, false, 3);
         },
         true},
        // The server starts the vote after the round's last verdict: a start between the steps
        // says that this PC lost some.
        {"steps and their verdicts: a vote's start between the round's steps",
         [&] {
             send_question(1, true, 4, true);
             send_answered(0, true, 1);
             send_scene_command("start_vote");
             EXPECT_EQ(heard("load_screen(PCHAR:screen_vote"), std::vector<std::string>{}) << "nothing opens";
         },
         false},
        {"a round's last verdict: the next round",
         [&] {
             send_question(1, true, 4, true);
             round_starts(3);
         },
         false},
        {"a player's leaving: the next round",
         [&] {
             send_question(1, true, 4, true);
             send_answered(0, true, 1);
             round_starts(3);
         },
         false},
        {"a round start: a step after the leaving", [&] { play_round_steps(); leaves(); send_question(1, true, 4, true); }, false},
        {"a round start: a vote after the leaving", [&] { play_round_steps(); leaves(); send_scene_command("start_vote"); }, false},
    };
    listener->m_names.push_back("set_text");
    for (const case_s &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case in a game of its own, round 2 (round 1 when its start was missed).
        ASSERT_NO_FATAL_FAILURE(no_game_on());
        if (c.started) {
            round_starts(2);
            ASSERT_TRUE(disp->game_on());
        }
        listener->take();
        c.heard();
        serve(0.5);
        EXPECT_EQ(manager->status(), c.stays ? NET_STATUS_CLIENT : NET_STATUS_NONE);
        EXPECT_EQ(disp->game_on(), c.stays);
        if (!c.stays) {
            const std::vector<std::string> screens = heard("load_screen");
            EXPECT_EQ(screens.empty() ? "" : screens.back(), "load_screen(STRING:screen_main)");
            EXPECT_EQ(heard("set_text"), std::vector<std::string>{"set_text(STRING:hint_line,STRING:\xD1\xE2\xFF\xE7\xFC \xF1 "
                                                 "\xF1\xE5\xF0\xE2\xE5\xF0\xEE\xEC \xEF\xEE\xF2\xE5\xF0\xFF\xED\xE0)"});
        }
    }
}

} // namespace
