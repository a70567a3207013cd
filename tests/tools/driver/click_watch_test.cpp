// What a scripted player takes for a click the program took: the answer chosen in the menu's
// active colour, a card closed; a click with no sign within its time is lost and says what was
// clicked, and a card is acted on once, when it appears.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Bool) that gtest's own names would meet.
#include "tools/driver/scripted_game.h"

namespace {

using program_driver::box;
using program_driver::shot;

constexpr uint32_t FIELD = 0x222b55, WHITE = 0xffffff, ACTIVE = 0xffc800, CELLS = 0xc0c0e0;

shot picture()
{
    shot s;
    s.ok = true;
    s.width = 1024;
    s.height = 768;
    s.rgb.assign((size_t)s.width * s.height, FIELD);
    return s;
}

void paint(shot &s, const box &b, uint32_t colour)
{
    for (int y = b.y; y < b.y + b.h; ++y)
        for (int x = b.x; x < b.x + b.w; ++x)
            s.rgb[(size_t)y * s.width + x] = colour;
}

TEST(click_watch, an_answer_is_taken_when_it_turns_the_active_colour_and_lost_when_nothing_shows)
{
    const box item{32, 624, 470, 32}, letters{40, 632, 60, 12};
    shot asked = picture();
    paint(asked, letters, WHITE);
    shot judged = asked;
    paint(judged, letters, ACTIVE);
    EXPECT_FALSE(program_driver::item_highlighted(asked, item));
    EXPECT_TRUE(program_driver::item_highlighted(judged, item));
    const box items[7] = {{}, item, {}, {}, {}, {}, {}};
    int texts[7] = {};
    EXPECT_EQ(program_driver::answers_shown(judged, items, texts), 1) << "still read as text";

    const auto highlighted = [&](const shot &now) { return program_driver::item_highlighted(now, item); };
    program_driver::click_watch_c taken(3600.0);
    EXPECT_FALSE(taken.waiting());
    taken.clicked("answer 1 in studio", highlighted);
    EXPECT_TRUE(taken.look(asked, "items 4 stable"));
    EXPECT_TRUE(taken.waiting()) << "within its time a click may still be taken";
    EXPECT_TRUE(taken.look(judged, "items 4 stable"));
    EXPECT_FALSE(taken.waiting());
    EXPECT_EQ(taken.failure(), "");

    program_driver::click_watch_c lost(0.0);
    lost.clicked("answer 3 in studio2", highlighted);
    EXPECT_FALSE(lost.look(asked, "items 4 stable"));
    EXPECT_NE(lost.failure().find("clicked answer 3 in studio2 once"), std::string::npos) << lost.failure();
    EXPECT_NE(lost.failure().find("items 4 stable"), std::string::npos) << "what the window showed";
}

// A loaded two-core runner may give a program no frame for half a minute: a click is lost only
// once the program also worked a tenth of the limit, or after ten limits of working nothing.
TEST(click_watch, a_click_is_lost_only_once_the_program_had_its_time_to_take_it)
{
    struct row
    {
        const char *what;
        double waited, worked;
        bool lost;
    } rows[] = {
        {"within the limit, however much it worked", 29.9, 20.0, false},
        {"the limit, the program working all along", 30.0, 25.0, true},
        {"the limit, the program starved", 48.0, 0.5, false},
        {"the limit, just a tenth of it worked", 48.0, 3.0, true},
        {"ten limits of a program that works nothing", 300.0, 0.0, true},
        {"nearly ten limits of a program that works nothing", 299.0, 0.0, false},
        {"the work not known: real time alone", 30.0, -1.0, true},
    };
    for (const row &r : rows)
        EXPECT_EQ(program_driver::click_had_its_time(r.waited, 30.0, r.worked), r.lost) << r.what;

    // A watch given the program's work counts it from the click.
    double work = 100.0;
    program_driver::click_watch_c lost(0.0, [&work] { return work; });
    lost.clicked("\"vote_against\" on its card in studio2", [](const shot &) { return false; });
    work = 100.5;
    EXPECT_FALSE(lost.look(picture(), "items 0 stable"));
    EXPECT_NE(lost.failure().find("the program having worked 0.5 s of them"), std::string::npos) << lost.failure();
}

// A long game is bounded by what it does, not by the real time a loaded machine stretches it to:
// it has stalled once nothing new came while its programs worked the limit, or for ten limits
// of real time in which they worked nothing (hung).
TEST(progress_watch, a_game_stalls_when_nothing_new_comes_while_its_programs_work_the_limit)
{
    struct row
    {
        const char *what;
        double waited, worked;
        bool stalled;
    } rows[] = {
        {"the programs working all along, short of the limit", 149.0, 149.9, false},
        {"the limit worked", 150.0, 150.0, true},
        {"a starved machine: hours of real time, little work", 1400.0, 40.0, false},
        {"ten limits of real time with no work: hung", 1500.0, 0.0, true},
        {"the work not known: real time alone", 150.0, -1.0, true},
        {"the work not known, short of the limit", 149.0, -1.0, false},
    };
    for (const row &r : rows)
        EXPECT_EQ(program_driver::game_stalled(r.waited, r.worked, 150.0), r.stalled) << r.what;

    double work = 10.0;
    program_driver::progress_watch_c progress(150.0, [&work] { return work; });
    EXPECT_TRUE(progress.look("1 right, in studio"));
    work = 159.0;
    EXPECT_TRUE(progress.look("1 right, in studio"));
    work = 170.0;
    EXPECT_TRUE(progress.look("2 right, in studio")) << "something new: the work counts from here";
    work = 319.0;
    EXPECT_TRUE(progress.look("2 right, in studio"));
    EXPECT_NEAR(progress.longest_worked(), 149.0, 1e-9);
    work = 100.0;
    EXPECT_TRUE(progress.look("2 right, in studio")) << "a program gone: its work counts no more";
    work = 250.0;
    EXPECT_FALSE(progress.look("2 right, in studio"));
    EXPECT_NE(progress.quiet_for().find("the programs having worked 150.0 s of them"), std::string::npos)
        << progress.quiet_for();
}

TEST(click_watch, a_card_is_due_once_when_it_appears_and_its_button_taken_when_it_closes)
{
    const std::vector<box> cells = {{700, 200, 40, 5}, {700, 240, 40, 5}};
    program_driver::card_watch_c card(cells, CELLS);
    shot none = picture(), open = picture();
    for (const box &b : cells)
        paint(open, b, CELLS);
    EXPECT_FALSE(card.due(none));
    EXPECT_TRUE(card.due(open));
    for (int look = 0; look < 3; ++look)
        EXPECT_FALSE(card.due(open)) << "a card still shown is not clicked again";
    EXPECT_TRUE(card.shown(open));
    EXPECT_FALSE(card.shown(none));
    EXPECT_FALSE(card.due(none));
    EXPECT_TRUE(card.due(open)) << "a new card";

    program_driver::click_watch_c taken(3600.0);
    taken.clicked("\"vote_against\" on its card", [&](const shot &now) { return !card.shown(now); });
    EXPECT_TRUE(taken.look(open, ""));
    EXPECT_TRUE(taken.waiting());
    EXPECT_TRUE(taken.look(none, ""));
    EXPECT_FALSE(taken.waiting());
}

} // namespace
