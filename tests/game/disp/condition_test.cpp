// The players' round values and the computer players' answers and choices.
#include "tests/game/disp/disp_fixture.h"

#include <set>

namespace {

// Each test gets the base tree with the store filled with 12 players before the dispatcher is
// made; seats are then set by hand through p().
class condition_test : public disp_tree_test
{
protected:
    void SetUp() override
    {
        disp_tree_test::SetUp();
        fill_store(12);
        make_disp();
    }
    // A reference into the dispatcher's own seat, so the values written here are the ones
    // round_start_update and the computer-player calls read.
    player_info &p(int slot) { return disp->seat(slot); }
    void set_values(int slot, int intellect, int pulse, int health)
    {
        p(slot).intellect = intellect;
        p(slot).pulse = pulse;
        p(slot).health = health;
    }
};

// Seat 3 shows a round-1 start: current values copied from the initial ones, counters zeroed, the
// pending vote target moved to m_last_vote and reset to -1.
TEST_F(condition_test, round_1_takes_the_initial_values_and_clears_the_counters_and_votes)
{
    set_values(3, 62, 71, 1);
    p(3).m_vote_target = 5;
    p(4).m_in_game = 0;
    p(4).m_vote_target = 6;
    p(4).m_right_nmb = 9;
    disp->round_start_update(1);
    EXPECT_EQ(+p(3).m_cur_intellect, 62);
    EXPECT_EQ(+p(3).m_cur_pulse, 71);
    EXPECT_EQ(+p(3).m_right_nmb, 0);
    EXPECT_EQ(+p(3).m_wrong_nmb, 0);
    EXPECT_EQ(+p(3).m_last_vote, 5);
    EXPECT_EQ(+p(3).m_vote_target, -1);
    EXPECT_EQ(+p(4).m_vote_target, 6) << "a seat out of the game is left alone";
    EXPECT_EQ(+p(4).m_right_nmb, 9);
}

// Each row gives the start values and the expected results. Row one: 3 right and 1 wrong raise an
// intellect of 50 to 55, and a pulse of 80 with health 0 becomes 96 in round 2 but 112 in round 3.
TEST_F(condition_test, later_rounds_derive_intellect_from_the_answers_and_pulse_from_health)
{
    const struct
    {
        int round, intellect, cur_intellect, right, wrong, pulse, health;
        int expect_intellect, expect_pulse;
    } cases[] = {
        {2, 50, 50, 3, 1, 80, 0, 55, 96},
        {3, 50, 50, 3, 1, 80, 0, 55, 112},
        {2, 95, 95, 4, 0, 60, 1, 96, 67},
        {2, 100, 100, 4, 0, 60, 2, 100, 61},
        {5, 40, 40, 0, 5, 100, 2, 32, 110},
        {8, 70, 70, 1, 3, 40, 1, 61, 75},
        // No answer last round: the intellect stays.
        {4, 60, 58, 0, 0, 50, 1, 58, 68},
        // Counters as a faulty PC may have sent them: added wide, the intellect cut to its range.
        {2, 50, 50, INT32_MAX, 1, 80, 0, 59, 96},
        {2, 50, 50, INT32_MAX, 1 - INT32_MAX, 80, 0, 100, 96},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "round " << c.round << " intellect " << c.intellect);
        set_values(1, c.intellect, c.pulse, c.health);
        p(1).m_cur_intellect = c.cur_intellect;
        p(1).m_right_nmb = c.right;
        p(1).m_wrong_nmb = c.wrong;
        // The target 2 and the older vote 7 differ, so the check on m_last_vote shows whether the
        // target was moved (rounds up to 3) or left alone.
        p(1).m_vote_target = 2;
        p(1).m_last_vote = 7;
        disp->round_start_update(c.round);
        EXPECT_EQ(+p(1).m_cur_intellect, +c.expect_intellect);
        EXPECT_EQ(+p(1).m_cur_pulse, +c.expect_pulse);
        EXPECT_EQ(+p(1).m_last_vote, c.round <= 3 ? 2 : 7) << "votes of rounds 1 to 3 are kept for display";
        EXPECT_EQ(+p(1).m_vote_target, -1);
    }
}

// The rows bound pulse to 40..100, intellect to 0..100 and health to 0..2. The last two rows sit
// on those bounds and expect an empty text, meaning nothing thrown.
TEST_F(condition_test, initial_values_out_of_range_end_the_round_start)
{
    const struct
    {
        int intellect, pulse, health;
        const char *error;
    } cases[] = {
        {50, 39, 1, "Initial pulse out of specified range !"},
        {50, 101, 1, "Initial pulse out of specified range !"},
        {-1, 70, 1, "Initial intellect out of specified range !"},
        {101, 70, 1, "Initial intellect out of specified range !"},
        {50, 70, 3, "Wrong value for health specified !"},
        {50, 70, -1, "Wrong value for health specified !"},
        {0, 40, 0, ""},
        {100, 100, 2, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        set_values(6, c.intellect, c.pulse, c.health);
        EXPECT_EQ(thrown_text([&] { disp->round_start_update(2); }), +c.error);
    }
    // A pulse of 0 would fail the range check, so an empty text here shows seat 6 was skipped once
    // out of the game.
    p(6).m_in_game = 0;
    p(6).pulse = 0;
    EXPECT_EQ(thrown_text([&] { disp->round_start_update(2); }), "") << "only seats in the game are checked";
}

TEST_F(condition_test, a_computer_player_answers_right_as_often_as_its_round_values_allow)
{
    disp->session().m_active_slot = 2;
    const struct
    {
        int round, cur_intellect, cur_pulse;
        // Traced through the rule of the next test: with pulse 80, round 3 and intellect 80 give
        // 80 * (1 - 2/16) = 70, and round 5 with intellect 60 gives 45.
        int threshold; // right when rand()*100/32768 <= threshold
    } cases[] = {
        {1, 0, 80, 0}, {1, 50, 90, 50}, {1, 100, 100, 100}, {4, 80, 40, 80}, {8, 80, 40, 80},
        {3, 80, 80, 70}, {5, 60, 80, 45},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "round " << c.round << " " << c.cur_intellect << "/" << c.cur_pulse);
        disp->session().m_round = c.round;
        p(2).m_cur_intellect = c.cur_intellect;
        p(2).m_cur_pulse = c.cur_pulse;
        for (unsigned seed = 1; seed < 400; ++seed) {
            // Seeding twice makes the dispatcher's call draw the same first value that was just
            // taken as d, so each seed checks one exact outcome.
            engine_srand(seed);
            const int d = engine_rand() * 100 / 32768;
            engine_srand(seed);
            ASSERT_EQ(disp->computer_answer_right(), d <= c.threshold) << "d = " << d;
        }
    }
}

TEST_F(condition_test, a_computer_players_right_answers_come_at_the_rate_of_his_round_and_intellect)
{
    // A pulse of 80 halves the strain each round adds: the threshold is the intellect times
    // 1 - (round - 1) / 16, cut to a whole number, and d <= threshold has the chance
    // (threshold + 1) / 100 (at most 1).
    const int intellects[] = {0, 40, 80, 100};
    // One row per round, one column per intellect. Round 3, intellect 80: threshold 70, chance
    // 71/100 = 0.71. Intellect 100 in round 1 reaches threshold 100, capped at 1.00.
    const double rates[8][4] = {
        {0.01, 0.41, 0.81, 1.00}, {0.01, 0.38, 0.76, 0.94}, {0.01, 0.36, 0.71, 0.88}, {0.01, 0.33, 0.66, 0.82},
        {0.01, 0.31, 0.61, 0.76}, {0.01, 0.28, 0.56, 0.69}, {0.01, 0.26, 0.51, 0.63}, {0.01, 0.23, 0.46, 0.57},
    };
    // The generator is seeded, so the counts never change; and with any seed 200000 draws put the
    // rate within 0.005 of the chance (over four standard deviations), so that a threshold one
    // off is told apart.
    const int draws = 200000;
    disp->session().m_active_slot = 5;
    p(5).m_cur_pulse = 80;
    for (int round = 1; round <= 8; ++round)
        for (int i = 0; i < 4; ++i) {
            disp->session().m_round = round;
            p(5).m_cur_intellect = intellects[i];
            // Each round and intellect pair gets its own seed, 302 for round 3 with the third
            // intellect, so every cell is reproducible on its own.
            engine_srand(unsigned(round * 100 + i));
            int right = 0;
            for (int n = 0; n < draws; ++n)
                right += disp->computer_answer_right();
            EXPECT_NEAR(double(right) / draws, rates[round - 1][i], 0.005)
                << "round " << round << ", intellect " << intellects[i];
        }
}

TEST_F(condition_test, computer_choices_of_topic_and_opponent)
{
    std::set<int> topics;
    for (int i = 0; i < 300; ++i) {
        const int t = game_disp::computer_topic_choice();
        ASSERT_TRUE(t >= 0 && t < 6);
        topics.insert(t);
    }
    // 300 draws are expected to reach all six topics, 0 to 5.
    EXPECT_EQ(topics.size(), 6u);

    for (int slot = 0; slot < MAX_PLAYERS; ++slot)
        p(slot).m_in_game = 0;
    // Seats 5 and 7 have the highest pulses but are never in the game here, so a result of 2 or 3
    // also shows that seats out of the game are passed over.
    const int pulses[8] = {90, 70, 95, 95, 60, 99, 80, 100};
    for (int slot = 0; slot < MAX_PLAYERS; ++slot)
        p(slot).m_cur_pulse = pulses[slot];
    for (int slot : {0, 1, 2, 3, 4})
        p(slot).m_in_game = 1;
    EXPECT_EQ(disp->highest_pulse_opponent(1), 2) << "ties keep the lower slot";
    // The asking seat is left out: from seat 2, the other 95 belongs to seat 3.
    EXPECT_EQ(disp->highest_pulse_opponent(2), 3);
    p(2).m_in_game = p(3).m_in_game = p(4).m_in_game = 0;
    EXPECT_EQ(disp->highest_pulse_opponent(1), 0) << "a single candidate";
    p(0).m_in_game = 0;
    // With no other seat in the game there is no opponent, and -1 is returned.
    EXPECT_EQ(disp->highest_pulse_opponent(1), -1);
}

} // namespace
