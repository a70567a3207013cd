// A player at the keyboard of one running program, for tests that play the real game: it looks
// at the program's window and does what a human of that PC is asked to do, one thing a look.
//
// The data copy the program runs on is first prepared with mark_right_answers (the long line by
// default) and, where the humans should win, weaken_computer_players, and where one human must
// reach the final for certain, calm_computer_players too (scripted_game.h).
//
// step() grabs the window once and acts on at most one of:
//   - a question of this PC's human (four answers on the answer field, the question above them
//     unchanged since the last look): the long line is clicked; a topic choice (six topics):
//     the first;
//   - an opponent choice (the card of the offered opponent): "select_opponent";
//   - a vote (the card of the offered target): "vote_against".
// Each is clicked once, the pointer leaving at once, as a hand does, for the right edge, where
// it covers nothing the player reads. The player then waits to see the click taken before it
// acts again: the answer or topic turns the menu's active colour (or the step has gone on), the
// card closes. A click not seen taken within click_limit seconds, in which the program also had
// its time to take it (click_had_its_time), is lost: failure() says what was clicked and what
// the window showed, and the player acts no more. A LAN game may lose the datagram that carries
// a client's click to its server, so that the window never shows it taken: with
// lost_click_fails false such a click is counted in lost_clicks and the player goes on, still
// without clicking it again. Unless the PC sent nothing after it (`sent`, when given, counts
// what a click makes the PC send): then the program lost the click, not the network, and it is
// a failure all the same.
#pragma once

#include "tools/driver/scripted_game.h"

#include <cstdint>
#include <functional>
#include <string>

namespace program_driver {

class scripted_player_c
{
public:
    // `scripts` is the directory of the screen scripts the program runs on.
    scripted_player_c(driver_c &program, std::string scripts);
    scripted_player_c(const scripted_player_c &) = delete;
    scripted_player_c &operator=(const scripted_player_c &) = delete;

    // One look at the window and at most one action; false when no picture could be taken.
    bool step();

    int answers = 0, topics = 0, opponents = 0, votes = 0;
    // Whether it answers a question right (the long line) or wrong (the shortest): two players
    // who never miss would play the final's tie-break for ever.
    bool answers_right = true;
    // Whether a lost click ends its play with failure(), or is counted and left behind.
    bool lost_click_fails = true;
    int lost_clicks = 0;
    // What the PC has sent of what its human's clicks make it send (a count that only grows: the
    // datagrams of answers and votes that leave it), or -1 when the caller cannot tell.
    std::function<long long()> sent;
    // What the last look saw and did, for a trace.
    std::string seen;
    // The click the program lost, and what the window showed then; "" while none was lost.
    const std::string &failure() const { return m_failure; }
    void set_click_limit(double seconds) { m_watch.set_limit(seconds); }

private:
    box control(const char *screen, const char *name) const;
    void click(const box &b);
    // What is written above the answers while the answer field shows, hashed (one value for no
    // field): it tells one step from the next.
    uint64_t question_of(const shot &s) const;

    driver_c &m_program;
    std::string m_scripts;
    box m_question_text, m_field_gap;
    box m_items[7];
    card_watch_c m_selector, m_vote;
    click_watch_c m_watch;
    long long m_sent_before_click = -1;
    uint64_t m_acted_on = 0, m_last_seen = 0;
    std::string m_failure;
};

} // namespace program_driver
