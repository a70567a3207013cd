// What every scripted player of the real game shares: the data copy prepared so that a script
// can play it, the results read back, and the pixels it reads the window by.
//
// The data copy: mark_right_answers rewrites every question file (a title line, then groups of
// five lines: the question and its answers, the right one first) so that every right answer
// reads as `right_answer` (a long line) and every wrong one as a short word; a player then tells
// them apart by the amount of text shown. weaken_computer_players makes the computer players of
// the store know nothing (intellect 0) and vote against the lowest account (character 1), so that
// a human answering right nearly always reaches the final and wins it. Nearly: a computer player
// still answers right one time in a hundred, and each right answer raises his intellect for the
// next round; the opponent a human chooses in round 6 takes his whole account with one.
// calm_computer_players closes that gap: every player of the store keeps the lowest pulse and the
// health that raises it least, so that every computer chooser of rounds 5 and 6 picks the human
// (whose pulse is then the highest) and pays for his right answer; both others end round 6 in
// debt and one of them leaves, never the human.
//
// The pixels: a box reaching past the picture is read only where it lies on it. The answer items
// are given 1-based (item_rect_1 .. item_rect_6 of "answer_menu"); index 0 is unused.
#pragma once

#include "tools/driver/program_driver.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace program_driver {

// The right answer mark_right_answers writes by default: "a long line" of cp1251 text.
extern const char LONG_RIGHT_ANSWER[];

// Rewrites every ".txt" below `questions` as above; the count of files.
int mark_right_answers(const std::string &questions, const char *right_answer = LONG_RIGHT_ANSWER);
// The count of computer players changed in the store script (players.isc).
int weaken_computer_players(const std::string &players);
void calm_computer_players(const std::string &players);

// A score table ("Hiscore", "History") as the program's registry store keeps it: an int32 count,
// then 164-byte entries (the name in the first 128 bytes, the score at byte 136, the age at 156).
// Entries the file is too short for are not read.
struct score_entry
{
    std::string name;
    int32_t score = 0;
    int32_t age = 0;
};
std::vector<score_entry> read_score_table(const std::string &file);

// console.log without the lines that list loaded resources ("Geometry ... loaded", "Texture ...",
// "Shadow tree ..."): what a failure message shows of a program's story, which those lines bury.
std::string log_digest(const std::string &log);

// A click on the box as a hand makes it: the pointer leaves at once (driver_c::click_and_leave)
// for the right edge, where it covers nothing a player reads.
void click_aside(driver_c &program, const box &b);

// How long (real seconds) a click's sign may take to show before the click counts as lost: a
// frame of a loaded machine takes seconds, and a test clock's seconds are fewer.
constexpr double CLICK_TAKEN_WITHIN = 30.0;

// Whether a click waited for `waited` real seconds had its time by a limit of `limit`: the
// program must also have worked a tenth of the limit (`worked`, its processor seconds since the
// click), as a starved machine (a loaded two-core runner) may give it no frame at all for half a
// minute of real time. One that works nothing (hung) is judged at ten times the limit; a
// `worked` below 0 (not known) judges by real time alone.
bool click_had_its_time(double waited, double limit, double worked);

// A button's label as the program draws it: text pixels (is_text) over its box.
bool label_shown(const shot &s, const box &b);

// A click on a button that leads on (as click_aside) once the program shows the button's label
// (it waits up to `seconds` for it), and console.log then holding `text` after what it held before
// the click, within CLICK_TAKEN_WITHIN (click_had_its_time). "" when the text came; else what was clicked and what was
// seen instead. It never clicks twice: a second click would hide one the program lost.
std::string click_once_until_log(driver_c &program, const box &b, const std::string &what, const std::string &text,
                                 double seconds = 60.0);

// A click whose sign is to be seen in the program's pictures: `clicked` names it and gives the
// sign (the answer chosen turns the menu's active colour, a chooser's card closes...); look()
// then checks each new picture. A click not seen taken within `limit` real seconds is lost, or,
// given `work` (the program's processor seconds so far, driver_c::cpu_seconds), once it also had
// its time (click_had_its_time): failure() says what was clicked and what the last look saw.
// Nothing is clicked again.
class click_watch_c
{
public:
    using clock_type = std::chrono::steady_clock;
    using sign = std::function<bool(const shot &)>;
    explicit click_watch_c(double limit = CLICK_TAKEN_WITHIN, std::function<double()> work = {})
        : m_limit(limit), m_work(std::move(work))
    {
    }
    void clicked(std::string what, sign taken);
    // false once the click waited for is lost; `seen` tells what the picture shows, for failure().
    bool look(const shot &s, const std::string &seen);
    bool waiting() const { return m_waiting; }
    const std::string &failure() const { return m_failure; }
    double limit() const { return m_limit; }
    void set_limit(double seconds) { m_limit = seconds; }
    // Forgets a lost click (a caller that goes on after one).
    void clear() { m_waiting = false; }

private:
    double m_limit;
    bool m_waiting = false;
    std::string m_what, m_failure;
    sign m_taken;
    clock_type::time_point m_at;
    std::function<double()> m_work;
    double m_work_at = -1;
};

// Whether a long game goes on, for tests that must not bound a whole game by the real time it
// takes: a loaded machine slows a game many times over, but not the work each of its steps takes.
// look() is given what the test has seen of the game so far (what its players did, where the
// game is: any text that changes when something new happens). The game has stalled once that
// stayed the same while the programs worked `work_limit` processor seconds (`work`, their
// processor seconds so far, as driver_c::cpu_seconds; a reading lower than the last, a program
// gone, counts from there), or for ten such limits of real time whatever they worked: a program
// hung in a call works nothing. Without `work` (or while it reads below 0) real time alone
// judges, at the limit.
class progress_watch_c
{
public:
    using clock_type = std::chrono::steady_clock;
    progress_watch_c(double work_limit, std::function<double()> work);
    // false once the game has stalled.
    bool look(const std::string &state);
    // How long nothing new has come: "312 s, the programs having worked 120.4 s of them,".
    std::string quiet_for() const;
    // The longest stretch with nothing new so far, in real and processor seconds (for a test's
    // report: how close a game that passed came to the limit).
    double longest_waited() const { return m_longest_waited; }
    double longest_worked() const { return m_longest_worked; }

private:
    double waited() const;
    double worked() const;

    double m_limit;
    std::function<double()> m_work;
    std::string m_state;
    clock_type::time_point m_at;
    double m_work_at = -1;
    double m_longest_waited = 0, m_longest_worked = 0;
};

// Whether a game with nothing new for `waited` real seconds, in which its programs worked
// `worked` processor seconds (below 0: not known), has stalled by a limit of `work_limit`
// (progress_watch_c).
bool game_stalled(double waited, double worked, double work_limit);

// Whether the menu item shows text in the menu's active colour (the answer or topic the game
// took turns it at once).
bool item_highlighted(const shot &s, const box &item);

// Pixels of text: the menus' white letters and their highlight (orange, a menu's active colour).
bool is_text(uint32_t c);
bool is_highlight(uint32_t c);
// Whether each channel of `c` is within `tolerance` of `want`'s.
bool near(uint32_t c, uint32_t want, int tolerance);
// How many pixels of the box are `what`.
int count_in(const shot &s, const box &b, const std::function<bool(uint32_t)> &what);
// Whether most of the box shows the colour (a panel's texture, an edit field's cells), within 24.
bool mostly(const shot &s, const box &b, uint32_t colour);

// The text pixels of each of the six answer items into `texts`; the count of items that show
// text (40 pixels or more): 4 for a question, 6 for a topic choice.
int answers_shown(const shot &s, const box (&items)[7], int (&texts)[7]);
// Of the four answers, the one with the most text (`longest`) or the least; the first on a tie.
int answer_by_length(const int (&texts)[7], bool longest);

// A card of a player (the opponent selector, the vote), seen by the cells of its edit fields
// (all of them mostly `colour`). due() says it is to be acted on: when it appears. Its button's
// click is taken when the card closes (shown() false).
class card_watch_c
{
public:
    card_watch_c(std::vector<box> cells, uint32_t colour);
    bool due(const shot &s);
    bool shown(const shot &s) const;

private:
    std::vector<box> m_cells;
    uint32_t m_colour;
    bool m_shown = false;
};

} // namespace program_driver
