// A whole game on this PC through the real program on the demo data, played by scripted input as
// a user plays it: the main menu, the player set-up, seven rounds with answers right and wrong,
// the votes, a topic choice, an opponent choice, the final, the hiscore table and the winner's
// survey, saved as the game filled it in; then the results the program kept are read back from its files: the "Hiscore" and
// "History" tables of its registry store and the survey file.
//
// The program runs on the test clock (ENGINE_CLOCK_RATE) and knows nothing of the test: where
// the game is comes from console.log (the studio of each round), the window's pixels (the
// answers, the panels of a choice and of a vote) and the files it writes. Two things of the data
// copy are changed so that a scripted player can play it: every right answer of the question
// files reads as a long line and every wrong one as a short word, so that the player tells them
// apart by the amount of text on the screen, and the computer players know nothing (intellect 0),
// vote against the lowest account (character 1) and keep calm (pulse 40, health 2), so that the
// player, answering nearly everything right, reaches the final and wins it. Nothing there is left
// to luck: a computer player still answers right one time in a hundred, and the one step where
// such an answer takes the player's whole account is his duel of round 6; but every computer
// chooser of rounds 5 and 6 picks the player, whose pulse is the highest, and pays for his right
// answer, so both the others end round 6 in debt and one of them leaves, never the player. The
// computer players' right answers of rounds 1 to 4 are counted from the standings of the log,
// against the rate their intellect allows.
//
// Every click is made once, and the program must be seen to take it: the answer or topic chosen
// turns the menu's active colour, a chooser's card closes, a button leads on (console.log, the
// next screen). A click not taken fails the test with what was clicked and what was seen; a
// second click would hide it.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that gtest's own names would meet.
#include "tools/driver/scripted_game.h"

#include <X11/keysym.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using program_driver::box;
using program_driver::shot;
using clock_type = std::chrono::steady_clock;

// Faster than this, a loaded machine draws a round's studio too seldom for the sequences of an
// answer to show at all; slower, the game takes minutes more.
constexpr double CLOCK_RATE = 8.0;
// The program's processor seconds with nothing new in the game (no answer, topic, opponent or
// vote of the human, no next round) before the game counts as stalled: the longest such stretch
// is a round's end after the human's last step, its vote and the next round's start, which a
// loaded machine stretches in real time many times over, but not in the work it takes.
constexpr double PROGRESS_WORK = 150.0;
// The real seconds of the whole test that ctest allows (TEST_TIMEOUT, from the test's
// CMakeLists.txt) less the time to say why: a game that goes on but too slowly for that still
// fails here, with what it has seen, rather than killed by ctest without a word.
constexpr double TEST_LIMIT = TEST_TIMEOUT - 60.0;
// The most right answers the computer players give in one of rounds 1 to 4: at intellect 0 each
// answer is right one time in a hundred (a little more after a right one), and a round asks them
// 8 to 21 questions.
constexpr int MOST_COMPUTER_RIGHT = 5;

const char HUMAN_NAME[] = "\xC8\xE3\xF0\xEE\xEA"
                          "1"; // the human seat's default name

std::string read_file(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void pause_seconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// The computer players' right answers in each of rounds 1 to 4, from the standings console.log
// gives at each round's end ("Round <n>: seat <s> leaves; accounts <8 accounts>; bank <b>"): in
// those rounds an account changes only by a right answer, of the round's stake, and the human
// sits in seat 0. -1 for a round whose standings are missing or that changed the computer
// players' accounts by other than whole stakes.
std::vector<int> computer_right_answers(const std::string &log)
{
    const int stakes[4] = {25, 50, 100, 200};
    std::vector<int> counts(4, -1);
    int64_t before = 0;
    const std::regex standing("Round ([1-4]): seat [0-9] leaves; accounts (-?[0-9]+)((?: -?[0-9]+){7}); bank");
    for (auto m = std::sregex_iterator(log.begin(), log.end(), standing); m != std::sregex_iterator(); ++m) {
        const int round = std::stoi((*m)[1]);
        std::istringstream others((*m)[3]);
        int64_t sum = 0, account = 0;
        while (others >> account)
            sum += account;
        const int64_t gained = sum - before;
        before = sum;
        if (gained >= 0 && gained % stakes[round - 1] == 0)
            counts[round - 1] = int(gained / stakes[round - 1]);
    }
    return counts;
}

// Where a text stands and how much of it there is: the cores of the letters only, since their
// edges blend with the studio that shows through the panel and changes as the camera moves.
struct text_extent
{
    int count = 0, left = 0, right = 0;
    bool alike(const text_extent &o) const
    {
        return std::abs(count - o.count) <= std::max(20, count / 10) && std::abs(left - o.left) <= 3 &&
               std::abs(right - o.right) <= 3;
    }
};
text_extent extent_of(const shot &s, const box &b)
{
    text_extent e;
    e.left = b.x + b.w;
    for (int y = b.y; y < b.y + b.h && y < s.height; ++y)
        for (int x = b.x; x < b.x + b.w && x < s.width; ++x) {
            const uint32_t c = s.at(x, y);
            if ((c >> 16 & 255) >= 235 && (c >> 8 & 255) >= 235 && (c & 255) >= 235) {
                ++e.count;
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
            }
        }
    return e;
}

// Whether the box shows one dark, even colour, as the field under the answers does between its
// rows (the studio behind the hidden panel is neither).
bool dark_and_even(const shot &s, const box &b)
{
    int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
    for (int y = b.y; y < b.y + b.h && y < s.height; ++y)
        for (int x = b.x; x < b.x + b.w && x < s.width; ++x)
            for (int c = 0; c < 3; ++c) {
                const int v = int(s.at(x, y) >> (16 - 8 * c) & 255);
                low[c] = std::min(low[c], v);
                high[c] = std::max(high[c], v);
            }
    return high[0] < 128 && high[1] < 128 && high[2] < 128 && high[0] - low[0] <= 24 && high[1] - low[1] <= 24 &&
           high[2] - low[2] <= 24;
}

// A texel (0xRRGGBB) of an uncompressed 24- or 32-bit TGA file, 0 when it cannot be read.
uint32_t tga_texel(const fs::path &file, int x, int y)
{
    const std::string d = read_file(file);
    if (d.size() < 18 || d[2] != 2)
        return 0;
    const auto byte = [&d](size_t i) { return uint32_t((unsigned char)d[i]); };
    const int width = int(byte(12) | byte(13) << 8), height = int(byte(14) | byte(15) << 8), bytes = int(byte(16)) / 8;
    const int row = (byte(17) & 0x20) ? y : height - 1 - y;
    const size_t at = 18 + byte(0) + (size_t(row) * size_t(width) + size_t(x)) * size_t(bytes);
    if ((bytes != 3 && bytes != 4) || x >= width || y >= height || at + 3 > d.size())
        return 0;
    return byte(at + 2) << 16 | byte(at + 1) << 8 | byte(at);
}

// The cells of an edit field as the program draws them: its texture's middle part, opaque.
uint32_t EDIT_CELLS = 0;

class whole_game_display_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "whole_game_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        fs::copy(fs::path(ENGINE_BINARY_DIR) / "demo" / "data", dir / "data", fs::copy_options::recursive);
        // 19 topics in round 3, 15 in round 4, one file elsewhere
        ASSERT_GE(program_driver::mark_right_answers((dir / "data" / "questions").string()), 40);
        const std::string players = (dir / "data" / "scripts" / "players.isc").string();
        ASSERT_GE(program_driver::weaken_computer_players(players), 8);
        program_driver::calm_computer_players(players);
        scripts = dir / "data" / "scripts";
        EDIT_CELLS = tga_texel(dir / "data" / "textures" / "ui_edit.tga", 16, 12);
        ASSERT_NE(EDIT_CELLS, 0u) << "no edit field texture";
        if (const char *keep = std::getenv("WHOLE_GAME_SHOTS"))
            shots_dir = keep;
        game = std::make_unique<program_driver::driver_c>(dir.string());
    }
    void TearDown() override
    {
        game.reset();
        if (!dir.empty())
            fs::remove_all(dir);
    }

    std::string script(const char *name) const { return (scripts / name).string(); }
    box control(const char *screen, const char *name) const
    {
        box b;
        std::string error;
        EXPECT_TRUE(program_driver::control_box(script(screen), name, b, &error)) << error;
        return b;
    }
    box answer_item(int i) const
    {
        box b;
        const std::string rect = "item_rect_" + std::to_string(i);
        EXPECT_TRUE(program_driver::control_attribute_box(script("screen_game.isc"), "answer_menu", rect, b));
        return b;
    }
    // Cells of an edit field right of the short texts of a card (a character, a health).
    static box cells_of(const box &edit) { return {edit.x + 108, edit.y + 6, 26, 12}; }

    void keep_picture(const shot &s, const char *what)
    {
        if (shots_dir.empty())
            return;
        char name[64];
        std::snprintf(name, sizeof name, "%03d_%s.png", ++pictures, what);
        program_driver::save_png((fs::path(shots_dir) / name).string(), s);
    }
    // A click, the pointer leaving at once for where it covers nothing the test reads.
    void click(const box &b) { program_driver::click_aside(*game, b); }

    fs::path dir, scripts;
    std::string shots_dir;
    int pictures = 0;
    std::unique_ptr<program_driver::driver_c> game;
};

// The survey file's seven fields: a length byte, then byte i of the text stored plus i + 7.
std::vector<std::string> read_survey(const fs::path &file)
{
    const std::string bytes = read_file(file);
    std::vector<std::string> fields;
    size_t at = 0;
    while (at < bytes.size() && fields.size() < 7) {
        const size_t length = (unsigned char)bytes[at++];
        std::string text;
        for (size_t i = 0; i < length && at < bytes.size(); ++i)
            text += char((unsigned char)bytes[at++] - i - 7);
        fields.push_back(text);
    }
    return fields;
}

TEST_F(whole_game_display_test, a_game_on_this_pc_is_played_to_the_survey_and_its_results_are_kept)
{
    const auto test_start = clock_type::now();
    ASSERT_TRUE(game->start((fs::path(ENGINE_BINARY_DIR) / "bin" / "Vizuzuze").string(), {"-datadir", "data"},
                            CLOCK_RATE, {"HOME=" + dir.string()}))
        << game->error();
    ASSERT_NE(game->wait_log("Location 'menu_space'", 90), std::string::npos) << game->log();
    // The main menu's "game" leads to the player set-up (its location "player_3"); "start_game" starts
    // the game with the human of this PC in seat 1 and seven computer players.
    ASSERT_EQ(program_driver::click_once_until_log(*game, control("screen_main.isc", "game"), "the main menu's \"game\"",
                                                   "Location 'player_3'"),
              "")
        << program_driver::log_digest(game->log());

    const fs::path store = dir / "config" / "Varnholt" / "Telvoran";
    // Between the two rows of answers, where nothing but the field shows.
    box items_at[7];
    for (int i = 1; i <= 6; ++i)
        items_at[i] = answer_item(i);
    const box &first = items_at[1], &second = items_at[2], &third = items_at[3];
    const box field_gap = {first.x + 8, first.y + first.h + 2, second.x + second.w - first.x - 16,
                           third.y - first.y - first.h - 4};
    // The question (or the prompt of a choice) above the answers: it tells one step from the next,
    // where the answers themselves read alike and change colour when chosen.
    box question_text, last_line;
    ASSERT_TRUE(program_driver::control_attribute_box(script("screen_game.isc"), "question_multi_static",
                                                      "static_rect_1", question_text));
    ASSERT_TRUE(program_driver::control_attribute_box(script("screen_game.isc"), "question_multi_static",
                                                      "static_rect_3", last_line));
    question_text.h = last_line.y + last_line.h - question_text.y;
    const auto card = [this](const char *screen) {
        return std::vector<box>{cells_of(control(screen, "character_edit")), cells_of(control(screen, "health_edit")),
                                cells_of(control(screen, "age_edit"))};
    };
    const std::vector<box> selector_cells = card("screen_game.isc"), vote_cells = card("screen_vote.isc");

    int right = 0, wrong = 0, topics = 0, opponents = 0, votes = 0;
    shot s;
    // The game, from the set-up's start to the winner's table, or to an end before it.
    {
        // A game's end writes "History" anew (the human who played it, his score added to what
        // the table holds of him), or, when nothing there changes, leads back to the set-up.
        const std::string history_before = read_file(store / "History");
        const size_t game_mark = game->log().size();
        ASSERT_EQ(program_driver::click_once_until_log(*game, control("screen_command.isc", "start_game"),
                                                       "the set-up's \"start_game\"", "Location 'studio'"),
                  "")
            << program_driver::log_digest(game->log());
        // The studios where an answer was given right, and those where one was then given wrong on purpose.
        std::string right_in, wrong_in;
        // A question or a choice is acted on once: when it appears (the steps between two of the
        // human's show no answers), or when another one has stood unchanged for a second.
        text_extent acted_on, last_seen;
        int items_before = 0, unchanged = 0;
        auto last_picture = clock_type::now();
        program_driver::card_watch_c selector(selector_cells, EDIT_CELLS), vote(vote_cells, EDIT_CELLS);
        // The last click, until the program is seen to take it; nothing else is done meanwhile.
        program_driver::click_watch_c taken(program_driver::CLICK_TAKEN_WITHIN, [&] { return game->cpu_seconds(); });
        program_driver::progress_watch_c progress(PROGRESS_WORK, [&] { return game->cpu_seconds(); });
        const auto end = test_start + std::chrono::duration<double>(TEST_LIMIT);
        const auto seen_so_far = [&] {
            return std::to_string(right) + " right, " + std::to_string(wrong) + " wrong, " + std::to_string(topics) +
                   " topics, " + std::to_string(opponents) + " opponents, " + std::to_string(votes) + " votes, in " +
                   game->location();
        };
        while (read_file(store / "History") == history_before &&
               game->log().find("Location 'player_3'", game_mark) == std::string::npos) {
            ASSERT_TRUE(game->running()) << "the program ended during the game:\n" << program_driver::log_digest(game->log());
            const bool going_on = progress.look(seen_so_far()), in_time = clock_type::now() < end;
            if ((!going_on || !in_time) && game->grab(s))
                keep_picture(s, "stuck");
            ASSERT_TRUE(going_on) << "nothing new in the game for " << progress.quiet_for() << " " << seen_so_far()
                                  << "\n"
                                  << program_driver::log_digest(game->log());
            ASSERT_TRUE(in_time) << "no end of the game " << TEST_LIMIT << " s after the test's start, though it went on: "
                                 << seen_so_far() << "\n"
                                 << program_driver::log_digest(game->log());
            pause_seconds(0.2);
            if (!game->grab(s))
                continue;
            if (std::getenv("WHOLE_GAME_TRACE") && clock_type::now() - last_picture > std::chrono::seconds(10)) {
                keep_picture(s, "trace");
                last_picture = clock_type::now();
            }
            // A question or a topic choice of this PC's human: the answers (or six topics) on their field.
            int texts[7] = {};
            int items = 0;
            text_extent seen;
            if (dark_and_even(s, field_gap)) {
                items = program_driver::answers_shown(s, items_at, texts);
                seen = extent_of(s, question_text);
            }
            unchanged = seen.alike(last_seen) ? unchanged + 1 : 0;
            last_seen = seen;
            const bool asked = items == 4 || items == 6;
            const bool appeared = asked && items != items_before && unchanged >= 1;
            if (!asked || appeared)
                items_before = items;
            if (taken.waiting()) {
                if (!taken.look(s, std::to_string(items) + " items on the answer field, in " + game->location()))
                    keep_picture(s, "lost_click");
                ASSERT_EQ(taken.failure(), "") << program_driver::log_digest(game->log());
                if (taken.waiting())
                    continue;
            }
            if (asked && (appeared || (!seen.alike(acted_on) && unchanged >= 5))) {
                acted_on = seen;
                int pick = 1;
                if (items == 6) {
                    keep_picture(s, "topics");
                    ++topics;
                } else {
                    // The right answer is the long line. Two answers of rounds 1 to 4 (where a wrong one
                    // costs no money) are given wrong, each after one given right in the same round: a
                    // player still on no money ties the computer players, and the lowest account's tie
                    // goes against the first seat, this PC's human. A round may give him one question.
                    const std::string where = game->location(), mark = where + ";";
                    const bool miss = wrong < 2 && std::regex_match(where, std::regex("studio[234]?")) &&
                                      right_in.find(mark) != std::string::npos && wrong_in.find(mark) == std::string::npos;
                    pick = program_driver::answer_by_length(texts, !miss);
                    (miss ? wrong_in : right_in) += mark;
                    keep_picture(s, miss ? "wrong" : "right");
                    ++(miss ? wrong : right);
                }
                if (std::getenv("WHOLE_GAME_TRACE"))
                    std::printf("%s: %d items (%d %d %d %d %d %d), item %d\n", game->location().c_str(), items, texts[1], texts[2],
                                texts[3], texts[4], texts[5], texts[6], pick);
                click(items_at[pick]);
                // Taken: the item turns the menu's active colour at the verdict, or the step goes on.
                taken.clicked((items == 6 ? "topic " : "answer ") + std::to_string(pick) + " in " + game->location(),
                              [&, item = items_at[pick], clicked = seen](const shot &now) {
                                  return program_driver::item_highlighted(now, item) || !dark_and_even(now, field_gap) ||
                                         !extent_of(now, question_text).alike(clicked);
                              });
                continue;
            }
            // An opponent choice of the human: the card of the pre-selected opponent and its button.
            if (selector.due(s)) {
                keep_picture(s, "opponent");
                click(control("screen_game.isc", "select_opponent"));
                taken.clicked("\"select_opponent\" on the opponent's card in " + game->location(),
                              [&selector](const shot &now) { return !selector.shown(now); });
                ++opponents;
                continue;
            }
            // A vote: the card of the target the human points at, and its button "vote_against".
            if (vote.due(s)) {
                keep_picture(s, "vote");
                click(control("screen_vote.isc", "vote_against"));
                taken.clicked("\"vote_against\" on the vote's card in " + game->location(),
                              [&vote](const shot &now) { return !vote.shown(now); });
                ++votes;
            }
        }
        std::printf("The game's longest stretch with nothing new: %.0f s; the most the program worked in one: %.1f s\n",
                    progress.longest_waited(), progress.longest_worked());
        const std::string log = game->log().substr(game_mark);
        ASSERT_NE(log.find("Location 'final_studio'"), std::string::npos)
            << "the game ended before the final: " << right << " right, " << wrong << " wrong, " << topics << " topics, "
            << opponents << " opponents, " << votes << " votes\n"
            << program_driver::log_digest(log);
        const std::vector<int> computer_right = computer_right_answers(log);
        for (int round = 1; round <= 4; ++round) {
            EXPECT_GE(computer_right[round - 1], 0) << "no standings of round " << round << " that right answers make";
            EXPECT_LE(computer_right[round - 1], MOST_COMPUTER_RIGHT)
                << "right answers of the computer players in round " << round;
        }
    }
    pause_seconds(1.0);
    ASSERT_TRUE(fs::exists(store / "Hiscore")) << "the final's winner is not in the table";
    EXPECT_GE(wrong, 2);
    EXPECT_GE(right, 10);
    EXPECT_GE(topics, 1);
    EXPECT_GE(opponents, 1);
    EXPECT_GE(votes, 2);

    // The winner's table shows; its "ok" leads to the survey, where the form is filled and saved.
    const box ok = control("screen_hiscore.isc", "ok");
    const box surname = cells_of(control("screen_survey.isc", "surname_edit"));
    const auto survey_shown = [&](const shot &now) { return program_driver::mostly(now, surname, EDIT_CELLS); };
    ASSERT_TRUE(game->wait_shot([&](const shot &now) { return program_driver::label_shown(now, ok); }, 60, s))
        << "no winner's table with its \"ok\":\n" << program_driver::log_digest(game->log());
    keep_picture(s, "hiscore");
    click(ok);
    if (!game->wait_shot(survey_shown, program_driver::CLICK_TAKEN_WITHIN, s))
        keep_picture(s, "lost_click");
    ASSERT_TRUE(survey_shown(s)) << "clicked the winner's table's \"ok\" once; no survey came:\n"
                                 << program_driver::log_digest(game->log());
    // Nothing is typed: the game's key repeat runs on its clock, so a key held for a frame on the
    // test clock would type its letter several times. The form keeps what the game filled in.
    keep_picture(s, "survey");
    ASSERT_EQ(program_driver::click_once_until_log(*game, control("screen_survey.isc", "save_survey"),
                                                   "the survey's \"save_survey\"", "Location 'player_3'"),
              "")
        << program_driver::log_digest(game->log());

    // The program ends in order: the close asks, "yes" of the exit window plays the credits, which
    // end it at the first key.
    // The window's "yes" is where the set-up shows other things: it has come when its box holds a
    // label it did not hold before the close.
    const box yes = control("window_exit.isc", "yes");
    shot before;
    ASSERT_TRUE(game->grab(before));
    game->close();
    const auto window_shown = [&](const shot &now) {
        int changed = 0;
        for (int y = yes.y; y < yes.y + yes.h; ++y)
            for (int x = yes.x; x < yes.x + yes.w; ++x)
                changed += now.at(x, y) != before.at(x, y) ? 1 : 0;
        return program_driver::label_shown(now, yes) && changed * 2 > yes.w * yes.h;
    };
    ASSERT_TRUE(game->wait_shot(window_shown, 30, s)) << "no exit window after the close:\n"
                                                      << program_driver::log_digest(game->log());
    click(yes);
    if (!game->wait_exit(5))
        game->key(XK_space);
    game->wait_exit(program_driver::CLICK_TAKEN_WITHIN);
    ASSERT_FALSE(game->running()) << "the program did not end:\n" << game->log();
    EXPECT_EQ(game->exit_status(), 0);
    EXPECT_EQ(game->log().find("---------------------------"), std::string::npos) << game->log();

    // What the program kept: the winner in both tables with the score the survey names.
    const std::vector<program_driver::score_entry> hiscore = program_driver::read_score_table((store / "Hiscore").string()),
                                                   history = program_driver::read_score_table((store / "History").string());
    ASSERT_EQ(hiscore.size(), 1u);
    EXPECT_EQ(hiscore[0].name, HUMAN_NAME);
    EXPECT_GT(hiscore[0].score, 0);
    // History keeps the human once, with the game's score.
    ASSERT_EQ(history.size(), 1u);
    EXPECT_TRUE(std::any_of(history.begin(), history.end(), [&](const program_driver::score_entry &e) {
        return e.name == HUMAN_NAME && e.score == hiscore[0].score;
    }));
    const std::vector<std::string> form = read_survey(dir / "winner.vrh");
    ASSERT_EQ(form.size(), 7u);
    EXPECT_EQ(form[3], std::to_string(hiscore[0].age));
    EXPECT_EQ(form[6], std::to_string(hiscore[0].score));
}

} // namespace
