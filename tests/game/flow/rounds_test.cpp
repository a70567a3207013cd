// A game on one PC, round by round: the start, the round starts and introductions, the steps,
// the round ends and the answers as every PC sees them.
#include "tests/game/flow/served_fixture.h"

#include "basics/console_log.h"
#include "tests/basics/log_ring.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace {

using strings = std::vector<std::string>;

// The model number a question or simulate_question message was heard with.
int heard_model(const std::string &entry)
{
    // The last "FLOAT:0.2,INT:" in the entry is taken, and atoi reads the digits after it and
    // stops at the next comma or bracket, so an entry ending "...,FLOAT:0.2,INT:3)" gives 3. An
    // entry without the mark gives -1, which would show up as a key -1 in a per-model count.
    const std::string mark = "FLOAT:0.2,INT:";
    const size_t at = entry.rfind(mark);
    return at == std::string::npos ? -1 : std::atoi(entry.c_str() + at + mark.size());
}

// The show_named messages of the dispatcher (the receive loop sends its own as PCHAR).
strings own_show_named(const strings &all)
{
    // Only entries that carry a "STRING:" argument are kept; show_named entries whose arguments
    // are all PCHAR or INT are left out.
    strings own;
    for (const std::string &e : all)
        if (e.find("STRING:") != std::string::npos)
            own.push_back(e);
    return own;
}

TEST_F(flow_test, the_last_ready_switch_starts_round_one_and_its_first_question_follows_the_introduction)
{
    // Every seat but 0 is made ready first, so that seat 0's switch is the last one that turns to
    // ready.
    for (int slot = 1; slot < MAX_PLAYERS; ++slot)
        disp->seat(slot).m_not_ready = 0;
    // The ready change from this PC's own address completes the set. Round 1 starts inside this
    // call, because the checks below run before any time has passed.
    apply(change(0, own_address(), CHANGE_READY));
    EXPECT_EQ(heard("on_round_started"), strings{"on_round_started(INT:1,FLOAT:180)"});
    EXPECT_EQ(heard("set_screen_loading"), strings{"set_screen_loading(STRING:round1,STRING:studio)"});
    EXPECT_EQ(disp->session().m_round, 1);
    EXPECT_DOUBLE_EQ(round_time(), 180.0);
    EXPECT_EQ(disp->m_chooser_slot, 6);
    EXPECT_EQ(disp->m_answerer_slot, 0);
    EXPECT_EQ(disp->session().m_active_slot, -1);
    EXPECT_EQ(disp->m_step, 0);
    for (int slot = 0; slot < MAX_PLAYERS; ++slot) {
        EXPECT_EQ(+disp->seat(slot).m_cur_intellect, +disp->seat(slot).intellect) << "round-start update";
        EXPECT_EQ(+disp->seat(slot).m_vote_target, -1);
    }
    // Clears what the listener has heard so far, so the heard() checks below see only messages
    // that come later.
    listener->take();

    run(0.25);
    EXPECT_EQ(heard("set_hint"), strings{"set_hint(PCHAR:)"}) << "round 1 has no introduction text";
    EXPECT_EQ(children_of<send_question_timer_c>(disp), 1);
    // With the 0.25 s already run, no question comes within 19.25 s and one comes by 21.25 s. This
    // brackets the roughly 20 s introduction.
    EXPECT_FALSE(run_until([&] { return count_heard("question(") > 0; }, 19.0)) << "20 s of introduction";
    ASSERT_TRUE(run_until([&] { return count_heard("question(") > 0; }, 2.0));
    const strings questions = heard("question(");
    EXPECT_EQ(heard_model(questions[0]), 0) << "the human seat 0 answers first";
    // A literal match on the message text: an INT argument of 4 must follow another INT argument.
    EXPECT_NE(questions[0].find(",INT:4,INT:"), std::string::npos) << questions[0];
    EXPECT_EQ(disp->m_step, 1);
    EXPECT_EQ(disp->session().m_active_slot, 0);
    EXPECT_EQ(disp->session().m_answer_state, 0);
    EXPECT_GE(disp->session().m_right_answer, 0);
    EXPECT_LT(disp->session().m_right_answer, 4);

    // The round clock runs while the human thinks and stops at the answer.
    EXPECT_DOUBLE_EQ(round_time(), 180.0) << "the question keeps the round's time";
    run(1.0);
    // One second of thinking takes the round clock from 180 to 179.
    EXPECT_NEAR(round_time(), 179.0, 1e-4);
    // A right answer sets the answer state to 4 and credits seat 0 with 25, the round 1 value that
    // the round test below also uses.
    pc_stand_c::send_answer(disp->session().m_right_answer);
    EXPECT_EQ(disp->session().m_answer_state, 4);
    const double stopped = round_time();
    EXPECT_EQ(+disp->seat(0).m_account, 25);
    run(2.0);
    // The test uses exact equality: while the next, computer-answered step runs for 2 s, the clock
    // must not move at all.
    EXPECT_EQ(round_time(), stopped) << "a computer player's question does not run the clock";
}

TEST_F(flow_test, the_start_button_starts_a_game_whose_human_never_switched_to_ready)
{
    // The set-up screen's "start_game" sends on_all_players_ready whatever the ready switches say.
    for (int slot = 1; slot < MAX_PLAYERS; ++slot)
        disp->seat(slot).m_not_ready = 0;
    // These preconditions make the start below depend on the button alone: seat 0 is human and has
    // not switched to ready.
    ASSERT_EQ(+disp->seat(0).m_is_man, 1);
    ASSERT_EQ(+disp->seat(0).m_not_ready, 1);
    send("on_all_players_ready");
    EXPECT_EQ(heard("on_round_started"), strings{"on_round_started(INT:1,FLOAT:180)"});
    // The start marks the human ready itself.
    EXPECT_EQ(+disp->seat(0).m_not_ready, 0);
    // 25 s leaves room for the roughly 20 s introduction before the first question.
    ASSERT_TRUE(run_until([&] { return count_heard("question(") > 0; }, 25.0))
        << "the round goes on after its introduction";
    EXPECT_EQ(heard_model(heard("question(")[0]), 0);
}

TEST_F(flow_test, round_one_puts_three_questions_to_each_of_eight_players_then_the_lowest_account_leaves)
{
    all_seats_ready();
    // Every answer is wrong: a right answer of 3 becomes (3 + 1) % 4 = 0, and 1 becomes 2.
    stand->answer = [&](const pc_stand_c::question_s &) { return (int)(disp->session().m_right_answer + 1) % 4; };
    send("on_all_players_ready");
    // Up to 300 s of simulated play, ending at the first player's exclusion.
    ASSERT_TRUE(run_until([&] { return count_heard("mark_excluded_player") > 0; }, 300.0));
    std::map<int, int> per_model;
    for (const std::string &e : heard("question("))
        ++per_model[heard_model(e)];
    for (const std::string &e : heard("simulate_question("))
        ++per_model[heard_model(e)];
    // Humans are heard through question and computer players through simulate_question. Together
    // the eight models 0 to 7 are asked three times each, which makes the 24 steps checked next.
    EXPECT_EQ(per_model, (std::map<int, int>{{0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}}));
    EXPECT_EQ(disp->m_step, 24);
    int wrong = 0;
    for (int slot = 0; slot < MAX_PLAYERS; ++slot) {
        EXPECT_EQ(disp->seat(slot).m_right_nmb + disp->seat(slot).m_wrong_nmb, 3) << slot;
        wrong += disp->seat(slot).m_wrong_nmb;
    }
    EXPECT_EQ(+disp->seat(0).m_account, 0) << "the human answered wrong";
    // The bank gains 25 for every wrong answer at any seat. The human's three wrong answers alone
    // add 75.
    EXPECT_EQ(disp->session().m_bank, 25 * wrong);
    // The strict < makes a tie go to the lowest slot. With accounts 0, 0 and 25, slot 0 would be
    // the one that leaves.
    int lowest = 0;
    for (int slot = 1; slot < MAX_PLAYERS; ++slot)
        if (disp->seat(slot).m_account < disp->seat(lowest).m_account)
            lowest = slot;
    EXPECT_EQ(heard("mark_excluded_player"), strings{"mark_excluded_player(INT:" + std::to_string(lowest) + ")"});
    EXPECT_EQ(+disp->seat(lowest).m_in_game, 0);
    EXPECT_EQ(+disp->seat(lowest).m_excluded_round, 1);
    // Exactly one timer leads to the next round.
    EXPECT_EQ(children_of<next_round_timer_c>(disp), 1);

    listener->take();
    // The next round starts between 7.5 s and 8.5 s after the exclusion. No question is asked in
    // that gap.
    EXPECT_FALSE(run_until([&] { return count_heard("on_round_started") > 0; }, 7.5));
    EXPECT_EQ(count_heard("question(") + count_heard("simulate_question("), 0) << "no 25th question";
    ASSERT_TRUE(run_until([&] { return count_heard("on_round_started") > 0; }, 1.0));
    EXPECT_EQ(heard("on_round_started"), strings{"on_round_started(INT:2,FLOAT:180)"});
}

// A copy of the data whose round 1 file is cut in a question: the round is played on the
// questions the file holds whole, the cut one with the answers it has, the log says so, and
// every text put to the player is a whole line of the file.
TEST_F(flow_test, a_question_file_cut_in_a_question_is_logged_and_its_round_asks_only_its_lines)
{
    const std::filesystem::path source = std::filesystem::path(ENGINE_SOURCE_DIR) / "data";
    std::ifstream in(source / "questions" / "Round_1" / "Round_1_1.txt", std::ios::binary);
    const std::string demo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t cut = 0;
    for (int line = 1; line < 19; ++line) // into the third line of the fourth question
        cut = demo.find("\r\n", cut) + 2;
    const std::string bytes = demo.substr(0, cut + 3);
    // Clears a "data" entry in the working directory before the copy is built there.
    std::filesystem::remove("data");
    std::filesystem::create_directories("data/questions/Round_1");
    // Every entry of the real data except "questions" is linked, so only the question files can
    // differ from the source.
    for (const auto &e : std::filesystem::directory_iterator(source))
        if (e.path().filename() != "questions")
            std::filesystem::create_symlink(e.path(), "data" / e.path().filename());
    // Rounds 2 to 8 link to their real question folders. Only Round_1 is a real folder, and it
    // holds just the cut file.
    for (int round = 2; round <= 8; ++round) {
        const std::string dir = "Round_" + std::to_string(round);
        std::filesystem::create_directory_symlink(source / "questions" / dir, "data/questions/" + dir);
    }
    std::ofstream("data/questions/Round_1/Round_1_1.txt", std::ios::binary) << bytes;
    std::set<std::string> lines;
    for (size_t at = bytes.find("\r\n") + 2, end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.insert(bytes.substr(at, end - at));
    ASSERT_EQ(lines.size(), 17u);

    const std::string mark = log_mark();
    all_seats_ready();
    stand->answer = [&](const pc_stand_c::question_s &) { return disp->session().m_right_answer; };
    send("on_all_players_ready");
    ASSERT_TRUE(run_until([&] { return count_heard("mark_excluded_player") > 0; }, 300.0));
    // The round's own line follows.
    const strings logged = log_since(mark);
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(logged[0], "Question file 'data/questions/Round_1/Round_1_1.txt' cannot be read whole: it is cut short "
                         "in line 19, which does not end with CR LF; the unfinished line is left out; its last question "
                         "has 2 of its 5 lines; 4 questions are used, the last with 1 of its 4 answers");
    // In round 1 the human at seat 0 is put three questions.
    ASSERT_EQ(stand->asked.size(), 3u) << "the human's three questions";
    for (const pc_stand_c::question_s &q : stand->asked) {
        // The question, then "_" and each answer; a position without an answer is empty.
        std::vector<std::string> items;
        // Splits the menu on '_'. For the last item, end is npos, and substr clamps the length to
        // the rest of the string. So "Q_A__C_D" gives Q, A, an empty item, C and D.
        for (size_t at = 0;;) {
            const size_t end = q.menu.find('_', at);
            items.push_back(q.menu.substr(at, end - at));
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
        // The menu always has five items, even for the cut question with one answer, because its
        // missing answers are empty positions.
        ASSERT_EQ(items.size(), 5u) << q.menu;
        for (const std::string &item : items)
            EXPECT_TRUE(item.empty() || lines.count(item)) << "not a line of the file: " << item;
        // The question text itself is never empty: it must be a line of the file.
        EXPECT_TRUE(lines.count(items[0])) << q.menu;
    }
}

TEST_F(flow_test, round_three_puts_a_topic_choice_first_then_a_question_from_the_chosen_topic)
{
    // Seat 0's 500 is above the other seats' 101 to 107, and the test expects the first step to be
    // put to seat 0.
    for (int slot = 0; slot < MAX_PLAYERS; ++slot)
        disp->seat(slot).m_account = slot == 0 ? 500 : 100 + slot;
    stand->answer = [&](const pc_stand_c::question_s &q) {
        // A topic choice is recognised by its item count, which equals OFFERED_TOPICS. The third
        // offered topic, index 2, is picked; any other step gets the right answer.
        return q.items == OFFERED_TOPICS ? 2 : (int)disp->session().m_right_answer;
    };
    start_round(3, {0, 1, 2, 3, 4, 5});
    ASSERT_TRUE(run_until([&] { return count_heard("question(") > 0; }, 30.0));
    EXPECT_EQ(disp->m_step, 1);
    EXPECT_EQ(disp->m_step_kind, game_disp::STEP_TOPIC_CHOICE);
    const std::string name = disp->seat(0).name;
    // The expected menu is the choice prompt followed by "_" and each offered topic's title, in
    // offered order.
    std::string menu = topic_choice_prompt(3, true, name.c_str(), name.c_str());
    for (int i = 0; i < OFFERED_TOPICS; ++i)
        menu += std::string("_") + disp->m_topics.title(disp->m_offered_topics[i]);
    ASSERT_EQ(stand->asked.size(), 1u);
    EXPECT_EQ(stand->asked[0].menu, menu);
    EXPECT_EQ(stand->asked[0].model_nmb, 0);
    EXPECT_EQ(stand->asked[0].items, OFFERED_TOPICS);
    // A choice has no right answer, so the session holds -1.
    EXPECT_EQ(disp->session().m_right_answer, -1);
    EXPECT_EQ(own_show_named(heard("show_named")),
              (strings{"show_named(INT:0,STRING:right_flash)", "show_named(INT:0,STRING:wrong_flash)",
                       "show_named(INT:0,STRING:field_for_answers)", "show_named(INT:1,STRING:big_field_for_answers)"}));
    // The account is saved so the test can check that the choice adds nothing and the question
    // after it adds 100.
    const int32_t account = disp->seat(0).m_account;
    listener->take();

    ASSERT_TRUE(run_until([&] { return count_heard("question(") > 0; }, 10.0));
    EXPECT_EQ(disp->m_chosen_topic, 2);
    EXPECT_EQ(+disp->seat(0).m_account, account) << "a choice scores nothing";
    EXPECT_EQ(disp->m_step, 2);
    EXPECT_EQ(disp->m_step_kind, game_disp::STEP_QUESTION);
    const int topic = disp->m_offered_topics[2];
    // The prompt comes with the cut to the player, a step of the sequence.
    EXPECT_EQ(heard("set_hint"), strings{"set_hint(STRING:" +
                                         question_prompt(3, true, name.c_str(), disp->m_topics.title(topic), 2) + ")"});
    ASSERT_EQ(stand->asked.size(), 2u);
    const std::string asked = stand->asked[1].menu;
    bool from_topic = false;
    // The menu put to the player must equal a used question of the chosen topic, joined with '_'
    // in the same way as the menu: the question and then answers 0 to 3.
    for (int i = 0; i < disp->m_topics.question_count(topic); ++i) {
        const question_desc &q = disp->m_topics.question(topic, i);
        const std::string whole = std::string(q.m_question) + "_" + q.m_answers[0] + "_" + q.m_answers[1] + "_" +
                                  q.m_answers[2] + "_" + q.m_answers[3];
        from_topic = from_topic || (q.m_used && asked == whole);
    }
    EXPECT_TRUE(from_topic) << asked;
    EXPECT_EQ(stand->asked[1].items, 4);
    // The picture the choice was clicked on showed the choice's panels again; the question's come after.
    const strings panels = own_show_named(heard("show_named"));
    const strings question_panels = {"show_named(INT:1,STRING:right_flash)", "show_named(INT:1,STRING:wrong_flash)",
                                     "show_named(INT:1,STRING:field_for_answers)",
                                     "show_named(INT:0,STRING:big_field_for_answers)"};
    ASSERT_GE(panels.size(), question_panels.size());
    // Only the last four panels are compared, because the ones before them show the choice's
    // panels again.
    EXPECT_EQ(strings(panels.end() - (long)question_panels.size(), panels.end()), question_panels);
    run(0.5);
    // A right answer in round 3 is worth 100.
    EXPECT_EQ(+disp->seat(0).m_account, account + 100) << "the question is scored";
}

TEST_F(flow_test, a_computer_players_question_has_no_answers_and_its_answer_is_0_when_right_and_1_when_wrong)
{
    disp->session().m_active_slot = 0;
    start_round(1, {0, 1, 2, 3, 4, 5, 6, 7});
    // Waits for seven reactions, one for each computer seat 1 to 7, which each get one question.
    ASSERT_TRUE(run_until([&] { return count_heard("react_on_answer") == 7; }, 120.0));
    const std::string head = "set_additional_hint(STRING:";
    const strings hints = heard(head);
    ASSERT_EQ(hints.size(), 7u);
    for (const std::string &h : hints) {
        // No '_' follows the message head: the hint holds the question alone, without answers.
        EXPECT_EQ(h.find('_', head.size()), std::string::npos) << "the question alone: " << h;
        EXPECT_GT(h.size(), head.size() + 1);
    }
    const strings reactions = heard("react_on_answer");
    for (int slot = 1; slot <= 7; ++slot) {
        const bool right = disp->seat(slot).m_right_nmb == 1;
        EXPECT_EQ(disp->seat(slot).m_right_nmb + disp->seat(slot).m_wrong_nmb, 1);
        // For slot 4, a right answer gives "react_on_answer(INT:0,INT:1,INT:4)" and a wrong one
        // gives "react_on_answer(INT:1,INT:0,INT:4)".
        EXPECT_EQ(reactions[slot - 1], "react_on_answer(INT:" + std::string(right ? "0,INT:1" : "1,INT:0") +
                                           ",INT:" + std::to_string(slot) + ")");
        EXPECT_EQ(+disp->seat(slot).m_account, right ? 25 : 0) << slot;
    }
}

TEST_F(flow_test, each_round_start_loads_its_location_and_sets_up_its_players)
{
    const struct
    {
        int round;
        const char *loading;
    } rows[] = {
        {1, "set_screen_loading(STRING:round1,STRING:studio)"},
        {2, "set_screen_loading(STRING:round2,STRING:studio2)"},
        {3, "set_screen_loading(STRING:round3,STRING:studio3)"},
        {4, "set_screen_loading(STRING:round4,STRING:studio4)"},
        {5, "set_screen_loading(STRING:round5,STRING:studio5)"},
        {6, "set_screen_loading(STRING:round6,STRING:studio6)"},
        {7, "set_final_screen_loading(STRING:round7,STRING:final_studio)"},
        {8, "set_final_screen_loading(STRING:round8,STRING:final_studio)"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.round);
        // Each row sets the seats up again, with 0, 2 and 5 in the game and 3 and 6 out, because
        // the previous row's round start changed them.
        keep_in_game({0, 2, 5});
        disp->seat(3).m_excluded_round = 1;
        disp->seat(6).m_excluded_round = 2;
        for (int slot = 0; slot < MAX_PLAYERS; ++slot) {
            disp->seat(slot).m_final_right_nmb = 3;
            disp->seat(slot).m_right_nmb = 4;
            disp->seat(slot).m_wrong_nmb = 1;
        }
        listener->take();
        // A return of 0 means the dispatcher did not claim the message, so other receivers get it
        // too.
        EXPECT_EQ(root->message(MSG_VAR(on_round_started), 0, nullptr, MSG_ARG(row.round), MSG_ARG(150.0f),
                                MSG_ARGS_END),
                  0)
            << "the screens take it too";
        // The location's loading is the only "set_" message a round start causes.
        EXPECT_EQ(heard("set_"), strings{row.loading});
        EXPECT_EQ(disp->session().m_round, row.round);
        EXPECT_DOUBLE_EQ(round_time(), 150.0);
        const bool final = row.round >= 7;
        // Seat 3 left in round 1 and comes back only for round 8. Seat 6, who left in round 2,
        // does not.
        EXPECT_EQ(+disp->seat(3).m_in_game, row.round == 8 ? 1 : 0) << "round 1's leaver returns to the super-final";
        EXPECT_EQ(+disp->seat(6).m_in_game, 0);
        for (int slot : {0, 2, 5}) {
            // Rounds 7 and 8 clear the final's right-answer count of the seats in play. Every
            // round clears their right and wrong counts.
            EXPECT_EQ(+disp->seat(slot).m_final_right_nmb, final ? 0 : 3);
            EXPECT_EQ(disp->seat(slot).m_right_nmb + disp->seat(slot).m_wrong_nmb, 0);
        }
        EXPECT_EQ(+disp->seat(6).m_final_right_nmb, 3) << "a seat out of the game keeps its counts";
        EXPECT_EQ(+disp->seat(6).m_right_nmb, 4);
    }
}

TEST_F(flow_test, a_loaded_location_introduces_the_round_and_its_first_players)
{
    // The accounts tie at 700 in slots 2 and 4 and at -50 in slots 1 and 6, so each round's pick
    // of a player has to break a tie.
    const int32_t accounts[MAX_PLAYERS] = {300, -50, 700, 10, 700, 200, -50, 0};
    const struct
    {
        int round;
        // -9 is preset before each row, so a value that is still -9 shows the round left that slot
        // unset.
        int active, answerer, chooser; // -9: not set by the round
        int intro_first, intro_second;  // slots named in the introduction, -1 none
        const char *object;
    } rows[] = {
        {1, -9, -9, -9, -1, -1, "start_relay"},  {2, 1, -9, -9, 2, -1, "start_relay"},
        {3, 1, -9, -9, 2, -1, "start_relay"},    {4, -9, 2, 1, 2, 1, "start_relay"},
        {5, -9, -9, 2, 2, -1, "start_relay"},    {6, -9, -9, 1, 1, -1, "start_relay"},
        {7, 0, -9, -9, -1, -1, "path_mover0"},   {8, 0, -9, -9, -1, -1, "path_mover0"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.round);
        all_seats_ready();
        for (int slot = 0; slot < MAX_PLAYERS; ++slot) {
            disp->seat(slot).m_in_game = 1;
            disp->seat(slot).m_account = accounts[slot];
        }
        disp->session().m_round = row.round;
        disp->session().m_active_slot = -9;
        disp->m_answerer_slot = disp->m_chooser_slot = -9;
        disp->m_step = 5;
        listener->take();
        // A return of 1 means the dispatcher claimed the message.
        EXPECT_EQ(send("location_loaded"), 1);
        EXPECT_EQ(disp->m_step, 0);
        EXPECT_EQ(disp->m_topics.topic_nmb(), topic_table_c::files_of_round(row.round));
        EXPECT_EQ(disp->session().m_active_slot, row.active);
        EXPECT_EQ(disp->m_answerer_slot, row.answerer);
        EXPECT_EQ(disp->m_chooser_slot, row.chooser);
        auto name = [&](int slot) { return slot < 0 ? std::string() : std::string(disp->seat(slot).name); };
        // The expected hint is the round's introduction with the named seats, cut to its first 127
        // characters.
        EXPECT_EQ(heard("set_hint"),
                  strings{"set_hint(PCHAR:" +
                          intro_text(row.round, name(row.intro_first).c_str(), name(row.intro_second).c_str())
                              .substr(0, 127) +
                          ")"});
        run(0.25);
        EXPECT_EQ(heard("activate("), strings{"activate(STRING:" + std::string(row.object) + ",INT:1)"});
        EXPECT_EQ(children_of<send_question_timer_c>(disp), 1);
        // Shuts down the timers the row started and collects them, so the next row counts exactly
        // one send_question timer again.
        for (abstract_c *c = disp->first_child(); c; c = c->next_sibling())
            c->shutdown_tree();
        root->collect_dead_children();
    }
}

TEST_F(flow_test, a_round_start_without_a_human_in_the_game_ends_the_game_at_once)
{
    // Seat 0, the only human, is left out of the game.
    start_round(4, {1, 2, 3, 4, 5});
    EXPECT_EQ(+disp->m_no_man_left, 1);
    EXPECT_EQ(heard("on_round_started"), strings{"on_round_started(INT:4,FLOAT:180)"});
    // No location is loaded.
    EXPECT_EQ(heard("set_"), strings{}) << "no location";
    EXPECT_EQ(heard("free_location"), strings{"free_location()"});
    EXPECT_EQ(heard("load_screen"), strings{"load_screen(STRING:screen_command)"});
    for (int slot = 0; slot < MAX_PLAYERS; ++slot) {
        // Ending the game puts every seat back in the game with an empty account, and seat 0 back
        // to not ready.
        EXPECT_EQ(+disp->seat(slot).m_in_game, 1);
        EXPECT_EQ(+disp->seat(slot).m_account, 0);
    }
    EXPECT_EQ(+disp->seat(0).m_not_ready, 1);
    EXPECT_EQ(disp->session().m_bank, 0);
    // The history gets one entry: the human at seat 0, with score 0.
    const std::vector<hiscore_entry> history = stored_table(root.get(), false);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_STREQ(history[0].m_name, disp->seat(0).name);
    EXPECT_EQ(history[0].m_score, 0);
    listener->take();
    // A location_loaded that arrives after this early end starts no step, even over 25 s.
    send("location_loaded");
    run(25.0);
    EXPECT_EQ(heard("set_hint"), strings{}) << "nothing more is played";
}

TEST_F(flow_test, a_whole_game_runs_from_the_ready_players_through_seven_rounds_to_the_winners_hiscore)
{
    // Computer players who hardly ever answer right and vote against the poorest; the human at
    // this PC answers right, takes the first topic, confirms the opponent and the vote offered.
    all_seats_ready();
    for (int slot = 1; slot < MAX_PLAYERS; ++slot) {
        disp->seat(slot).intellect = 0;
        disp->seat(slot).character = 1;
    }
    stand->vote = true;
    stand->answer = [&](const pc_stand_c::question_s &q) {
        // A step with no items is the opponent choice: the human confirms it through
        // select_opponent and gives no answer index.
        if (q.items == 0) {
            pc_stand_c::select_opponent();
            return -1;
        }
        // The first offered topic, or else the right answer.
        return q.items == OFFERED_TOPICS ? 0 : (int)disp->session().m_right_answer;
    };
    std::vector<std::pair<int, int>> ends; // round, step counter at each announcement
    // Records the round and the step counter at each exclusion, to check how many steps each round
    // had played.
    listener->on_heard = [&](const std::string &name) {
        if (name == "mark_excluded_player")
            ends.push_back({disp->session().m_round, disp->m_step});
    };
    send("on_all_players_ready");
    // If the game does not end within 3000 s of simulated play, the failure message shows where it
    // stopped.
    ASSERT_TRUE(run_until([&] { return count_heard("on_game_stopped") > 0; }, 3000.0))
        << heard("on_round_started").size() << " rounds started, step " << disp->m_step << " kind "
        << disp->m_step_kind << " state " << disp->session().m_answer_state << " active "
        << disp->session().m_active_slot << " ends " << ends.size() << " last " << listener->heard.back();

    strings rounds;
    for (int r = 1; r <= 7; ++r)
        rounds.push_back("on_round_started(INT:" + std::to_string(r) + ",FLOAT:180)");
    EXPECT_EQ(heard("on_round_started"), rounds);
    ASSERT_EQ(ends.size(), 7u);
    // Round 1's 24 is three questions for each of eight seats, as the round 1 test above shows.
    // Round 7's count is not fixed.
    const std::vector<std::pair<int, int>> planned = {{1, 24}, {2, 21}, {3, 36}, {4, 20}, {5, 16}, {6, 6}};
    EXPECT_EQ((std::vector<std::pair<int, int>>(ends.begin(), ends.begin() + 6)), planned);
    EXPECT_EQ(ends[6].first, 7);
    // The final's last exclusion names seat 0.
    EXPECT_EQ(heard("mark_excluded_player").back(), "mark_excluded_player(INT:0)") << "the human wins the final";
    EXPECT_EQ(heard("on_game_stopped"), strings{"on_game_stopped(INT:7,INT:0)"});
    EXPECT_EQ(heard("load_screen").back(), "load_screen(STRING:screen_hiscore)");
    const std::vector<hiscore_entry> hiscore = stored_table(root.get(), true);
    ASSERT_EQ(hiscore.size(), 1u);
    EXPECT_STREQ(hiscore[0].m_name, disp->seat(0).name);
    EXPECT_GT(hiscore[0].m_score, 0);
    for (int slot = 0; slot < MAX_PLAYERS; ++slot) {
        // After the game every seat is back in the game with an empty account.
        EXPECT_EQ(+disp->seat(slot).m_in_game, 1);
        EXPECT_EQ(+disp->seat(slot).m_account, 0);
    }
    EXPECT_EQ(+disp->seat(0).m_not_ready, 1) << "back to the set-up";
}

// The log's lines since the last log_mark() that start with `prefix`.
const char LOG_MARK[] = "-- flow test mark --";
// Writes the mark into the log, so later lines can be counted from it.
void log_mark() { print_message("%s\n", LOG_MARK); }
int logged_since_mark(const char *prefix)
{
    int n = 0;
    // Goes from log_line(1) upward until it meets the mark, so the lines after the mark have lower
    // indexes. It counts the lines that start with prefix. If the mark is not within 255 lines,
    // all 255 lines are counted.
    for (unsigned i = 1; i < 256 && std::strcmp(log_line(i), LOG_MARK) != 0; ++i)
        n += std::strncmp(log_line(i), prefix, std::strlen(prefix)) == 0 ? 1 : 0;
    return n;
}

TEST_F(flow_test, a_set_up_change_during_a_game_changes_nothing_and_starts_nothing)
{
    // A client still typing its name when the server starts the game, a ready switch of a
    // computer seat, a second start: the game goes on as it stands.
    for (int slot = 1; slot < MAX_PLAYERS; ++slot)
        disp->seat(slot).m_not_ready = 0;
    // Seat 5 is a human owned by another address, the client that is still typing.
    disp->seat(5).m_is_man = 1;
    disp->seat(5).m_owner_address = own_address() + 1;
    send("on_all_players_ready");
    ASSERT_EQ(heard("on_round_started"), strings{"on_round_started(INT:1,FLOAT:180)"});
    run(1.0);
    listener->take();
    // A byte copy of the session, compared whole after the changes.
    const session_info before = disp->session();
    log_mark();
    // A name change for seat 5, coming from its owner's address.
    np_change_player_info name = change(5, own_address() + 1, CHANGE_NAME);
    std::strcpy(name.value, "Late");
    apply(name);
    // A ready switch for computer seat 3, then one for the human at seat 0, and then a second
    // start.
    apply(change(3, own_address(), CHANGE_READY));
    apply(change(0, own_address(), CHANGE_READY));
    send("on_all_players_ready");
    EXPECT_EQ(heard("on_round_started"), strings{});
    EXPECT_EQ(heard("set_screen_loading"), strings{});
    // memcmp compares the session byte for byte, so no field of the seats or the session may
    // change.
    EXPECT_EQ(std::memcmp(&before, &disp->session(), sizeof before), 0) << "the seats are the game's";
    // The four set-up changes together write a single log line.
    EXPECT_EQ(logged_since_mark("Set-up change"), 1) << "logged once";
    EXPECT_TRUE(disp->game_running());

    // The game goes on to its first question.
    ASSERT_TRUE(run_until([&] { return count_heard("question(") + count_heard("simulate_question(") > 0; }, 25.0));
}

// A start of the round this PC plays, or of an earlier one, is a copy: claimed silently, so that
// the screens load no location. A later round's start is taken: a PC that missed a start (all
// of its copies lost) catches up.
TEST_F(flow_test, during_a_game_a_round_start_is_taken_only_for_a_later_round)
{
    // Round 2, with seat 7 out of the game.
    start_round(2, {0, 1, 2, 3, 4, 5, 6});
    ASSERT_EQ(heard("on_round_started"), strings{"on_round_started(INT:2,FLOAT:180)"});
    listener->take();
    log_mark();
    for (int round : {1, 2}) {
        SCOPED_TRACE(round);
        // The screens never see it: round 1's location would ask for the seat that has left.
        EXPECT_EQ(root->message(MSG_VAR(on_round_started), 0, nullptr, MSG_ARG(round), MSG_ARG(180.0f), MSG_ARGS_END),
                  1);
        EXPECT_EQ(heard("set_"), strings{});
        EXPECT_EQ(disp->session().m_round, 2);
    }
    EXPECT_EQ(logged_since_mark("Start of round"), 0) << "silently";
    // Round 3's start was lost: round 4's is taken.
    EXPECT_EQ(root->message(MSG_VAR(on_round_started), 0, nullptr, MSG_ARG(4), MSG_ARG(180.0f), MSG_ARGS_END), 0);
    EXPECT_EQ(disp->session().m_round, 4);
    EXPECT_EQ(heard("set_screen_loading"), strings{"set_screen_loading(STRING:round4,STRING:studio4)"});
    // Once round 4 is on, round 3 is earlier and is claimed like a copy.
    EXPECT_EQ(root->message(MSG_VAR(on_round_started), 0, nullptr, MSG_ARG(3), MSG_ARG(180.0f), MSG_ARGS_END), 1);
    EXPECT_EQ(disp->session().m_round, 4);

    // After the game's end a game starts at round 1 again.
    send("on_game_stopped", MSG_ARG(1), MSG_ARG(0));
    listener->take();
    start_round(1, {0, 1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(heard("on_round_started"), strings{"on_round_started(INT:1,FLOAT:180)"});
    EXPECT_EQ(disp->session().m_round, 1);
}

TEST_F(flow_test, a_step_put_to_a_lost_pcs_human_is_answered_by_the_computer_player_in_his_seat)
{
    // Each kind of step, put to slot 3, a human of another PC, when that PC is lost.
    const int32_t other = own_address() + 1;
    // This PC's human answers at once; the stand's answer for slot 3 names this PC and is refused.
    stand->answer = [](const pc_stand_c::question_s &) { return 0; };
    const struct
    {
        int round;
        std::initializer_list<int> in_game;
        game_disp::step_kind_e kind;
    } rows[] = {{1, {0, 1, 2, 3, 4, 5, 6, 7}, game_disp::STEP_QUESTION},
                {3, {0, 1, 3, 4, 5, 6}, game_disp::STEP_TOPIC_CHOICE},
                {5, {0, 3, 5, 6}, game_disp::STEP_OPPONENT_CHOICE}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.round);
        // Stops the previous row's game, so each row starts from a stopped game.
        send("on_game_stopped", MSG_ARG(1), MSG_ARG(0));
        // Seat 3 becomes the human of the PC at the other address.
        disp->make_seat_human(3, other);
        start_round(row.round, row.in_game);
        // Round 5's first chooser is the richest.
        disp->seat(3).m_account = 1000;
        ASSERT_TRUE(run_until([&] { return count_heard("question(") + count_heard("simulate_question(") > 0; }, 25.0));
        // Steps go on until one waits for slot 3.
        ASSERT_TRUE(run_until([&] { return disp->session().m_active_slot == 3 && disp->session().m_answer_state == 0; },
                              300.0))
            << "step " << disp->step() << " active " << disp->session().m_active_slot << " state "
            << +disp->session().m_answer_state << " round " << disp->session().m_round;
        EXPECT_EQ(disp->step_kind(), row.kind);
        // For 5 s no answer comes for the other PC's human.
        run(5.0);
        EXPECT_EQ(disp->session().m_answer_state, 0) << "nobody answers for the other PC";
        const int step = disp->step();
        listener->take();
        // The lost PC's address is passed by pointer. Its seat turns into a computer player, who
        // answers the waiting step at once.
        int32_t address = other;
        send("replace_lost_players", MSG_ARG((void *)&address));
        EXPECT_EQ(+disp->seat(3).m_is_man, 0);
        EXPECT_NE(disp->session().m_answer_state, 0) << "answered";
        ASSERT_TRUE(run_until([&] { return disp->step() > step; }, 30.0)) << "the game goes on";
    }
}

TEST_F(flow_test, a_lost_server_ends_the_game_and_the_main_menu_says_why)
{
    disp->make_seat_human(3, own_address() + 1);
    start_round(2, {0, 1, 2, 3, 4, 5, 6});
    run(1.0);
    // Adds set_text to the messages the listener keeps, so the main menu's hint line can be
    // checked.
    listener->m_names.push_back("set_text");
    listener->take();
    send("server_lost");
    // The lost server sends this PC to the main menu, sets the hint line's text to the exact bytes
    // given, frees the location once and ends the game.
    EXPECT_EQ(heard("load_screen"), strings{"load_screen(STRING:screen_main)"});
    EXPECT_EQ(heard("set_text"), strings{"set_text(STRING:hint_line,STRING:\xD1\xE2\xFF\xE7\xFC \xF1 "
                                         "\xF1\xE5\xF0\xE2\xE5\xF0\xEE\xEC \xEF\xEE\xF2\xE5\xF0\xFF\xED\xE0)"});
    EXPECT_EQ(count_heard("free_location"), 1);
    EXPECT_FALSE(disp->game_on());
    // Every seat except the human's is owned by this PC's address again.
    for (int slot = 1; slot < MAX_PLAYERS; ++slot)
        EXPECT_EQ(+disp->seat(slot).m_owner_address, own_address()) << "this PC's own seats again";
    listener->take();
    // 30 s later no step of the ended game has run.
    run(30.0);
    EXPECT_EQ(heard("set_hint"), strings{}) << "no step of the game any more";
}

// A round start, a player's leaving and a game's end go to the clients with their copies at
// once, and never again later: a client whose repeat filter compares the last type it took
// would take a later copy as another start, leaving or end. This PC takes each once.
class served_round_test : public served_c<flow_test>
{
};

TEST_F(served_round_test, a_round_start_goes_to_the_clients_with_its_copies_at_once_and_no_more)
{
    start_round(2, {0, 1, 2, 3, 4, 5, 6});
    // Checks that the client gets the round start together with its copies at once and no further
    // copy later.
    heard_once_with_its_copies(NP_ROUND_STARTED);
    EXPECT_EQ(heard("on_round_started"), strings{"on_round_started(INT:2,FLOAT:180)"}) << "this PC took it once";
    EXPECT_EQ(disp->session().m_round, 2);
}

// The final's announcement of its winner, who stays in the game, goes once as well.
TEST_F(served_round_test, a_leaving_player_goes_to_the_clients_with_its_copies_at_once_and_no_more)
{
    start_round(1, {0, 1, 2, 3, 4, 5, 6, 7});
    keep_client(0.5);
    // Reads and discards what the client has received of this type so far, so the check below sees
    // only new datagrams.
    client_received(NP_MARK_EXCLUDED_PLAYER);
    // Past the round's last step: the lowest account leaves.
    disp->m_step = 99;
    listener->take();
    send("send_question");
    heard_once_with_its_copies(NP_MARK_EXCLUDED_PLAYER);
    EXPECT_EQ(count_heard("mark_excluded_player"), 1) << "this PC announced it once";

    start_round(7, {0, 1});
    keep_client(0.5);
    listener->take();
    // A mark_excluded_player of seat 0 during round 7 sends no datagram of that type to the client
    // within 5 s, and seat 0 stays in the game.
    send("mark_excluded_player", MSG_ARG(0));
    keep_client(5.0);
    EXPECT_EQ(client_received(NP_MARK_EXCLUDED_PLAYER), std::vector<bytes_t>{});
    EXPECT_EQ(+disp->seat(0).m_in_game, 1);
}

TEST_F(served_round_test, the_end_the_final_decided_goes_to_the_clients_with_its_copies_at_once)
{
    start_round(7, {0, 1});
    keep_client(0.5);
    // A stop timer for code 0 that fires after 0.25 s, as the final's decision does.
    new game_stop_timer_c(disp, 0, 0.25);
    heard_once_with_its_copies(NP_GAME_STOPPED);
    EXPECT_FALSE(disp->game_on());
    EXPECT_EQ(count_heard("on_game_stopped"), 1) << "this PC ended its game once";
}

// A game this PC's user ends in the exit window ends on the clients too: they would wait in a
// game that goes no further and refuse the next game's start. The end (code 1) goes to them at
// once with its copies; with no game on, a stop sends nothing.
TEST_F(served_round_test, a_game_ended_by_this_pcs_user_ends_on_the_clients_too)
{
    start_round(2, {0, 1, 2, 3, 4, 5, 6});
    keep_client(0.5);
    // Discards game-stop datagrams received before, so the check below sees only this stop.
    client_received(NP_GAME_STOPPED);
    send("on_game_stopped", MSG_ARG(1), MSG_ARG(0));
    EXPECT_FALSE(disp->game_on());
    // The expected datagram carries code 1, the code the user's stop was sent with.
    const np_game_stopped by_user = {{sizeof(np_game_stopped), NP_GAME_STOPPED}, 1, 0};
    const bytes_t expected = as_bytes(&by_user, sizeof by_user);
    heard_once_with_its_copies(NP_GAME_STOPPED, &expected);

    // A second stop with no game on sends nothing within 5 s.
    send("on_game_stopped", MSG_ARG(1), MSG_ARG(0));
    keep_client(5.0);
    EXPECT_EQ(client_received(NP_GAME_STOPPED), std::vector<bytes_t>{}) << "no game was on";
}

} // namespace
