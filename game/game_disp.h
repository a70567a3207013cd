// game_disp ("game_disp"): the one object that runs the quiz. It owns the eight seats (slots
// 0 to 7, each a player_info) inside the session information that a server sends to joining
// PCs, the topics of the current round and the state of the round. Every PC of a network
// game runs one; the server's drives the game and the others follow the session messages
// their network receive loop turns back into messages to it.
//
// Seats are named by slot here; the location, the screens and the LAN packets name them by
// model number, a seat's position among the seats still in the game (m_in_game), counted from
// 0 in slot order. Slot 0 is the human seat of the PC that created the session and is never
// switched to a computer player.
//
// Construction sets the seats up: every seat is owned by this PC (its short address, asked of
// the root with get_short_address) and filled from the player store (random_fill to the root)
// with a portrait no lower slot has; then slot 0 becomes this PC's human seat, named
// "Igrok1" in cp1251. When the store cannot give eight different portraits the seats keep
// what a bounded number of tries found.
//
// A set-up change (change_player_info, from any PC's packet) never leaves a seat with a value
// the round start refuses: an intellect outside 0..100 or a pulse outside 40..100 is not taken;
// the seat is then sent as it stands, unless more typed digits can still make the number valid
// (then nothing is sent, as for an empty text); a character, health, job or hobby outside its list
// is not taken either (the seat is sent as it is); a whole seat must have a health of 0..2, a
// character of 0..3, a job and a hobby of their lists and a portrait of the store, and gives
// the seat only its description and account (the owner, the flags, the votes and the round's
// values stay as this PC holds them).
//
// While a game is on (from the first round start this PC takes until the game's end) a set-up
// change changes nothing and starts nothing (logged once a game), the start of a game is not
// taken again, and a round start other than the next round's is refused (logged): a second
// round 1 would run its steps beside the game's, and its location would ask for seats that
// have left.
//
// A lost PC (replace_lost_players from the network manager, PTR int32 address): its seats
// become this PC's computer players on every PC, and a step already put to one of them and not
// answered is answered by the computer player. A lost server (server_lost): the game ends, the
// seats are set up afresh as at construction, and the main menu shows in its hint line that the
// connection to the server is lost ("\xD1\xE2\xFF\xE7\xFC \xF1 \xF1\xE5\xF0\xE2\xE5\xF0\xEE\xEC
// \xEF\xEE\xF2\xE5\xF0\xFF\xED\xE0"). A client whose user ends the game (leave_session) leaves the
// session the same way, without that line, and the server takes it for a lost PC.
//
// On a client the seats come from the server (set_session_info, player_info_updated): a seat
// record with a value the set-up would not take keeps the seat as this PC holds it, so that a
// faulty server cannot end this PC's game at the round start or on a card.
//
// The messages of the seats and queries are handled in game_disp.cpp; each other part of the
// game's handling lives in a game_disp_<topic>.cpp of its own. Scoring, condition and the
// computer players' choices are plain member functions that the game flow calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/player_info.h"
#include "game/questions.h"
#include "kernel/abstract.h"
#include "net/net_packets.h"

// A set-up change as LAN packet type 3 carries it (after the packet header).
enum : int32_t {
    CHANGE_WHOLE_SEAT = 0,
    CHANGE_MAN_BOT = 1,
    CHANGE_READY = 2,
    CHANGE_PORTRAIT = 3,
    CHANGE_NAME = 4,
    CHANGE_AGE = 5,
    CHANGE_CHARACTER = 6,
    CHANGE_HEALTH = 7,
    CHANGE_JOB = 8,
    CHANGE_INTELLECT = 9,
    CHANGE_HOBBY = 10,
    CHANGE_PULSE = 11,
};

// The set-up screen offers eight jobs and eight hobbies (codes 0..7); the cards of the vote and
// game screens have a text for each of them.
constexpr int32_t JOB_COUNT = 8;
constexpr int32_t HOBBY_COUNT = 8;

class game_disp : public abstract_c
{
public:
    game_disp(abstract_c *parent, const attribute_list_c *attributes);
    ~game_disp() override;
    int handle_message(const msg_c *message, abstract_c *sender) override;

    const session_info &session() const { return m_session; }
    session_info &session() { return m_session; }
    player_info &seat(int slot) { return m_session.m_players[slot]; }
    const player_info &seat(int slot) const { return m_session.m_players[slot]; }
    bool ready() const { return m_ready != 0; }

    // ---- seats ----
    // The model number of a slot in the game, -1 for a slot out of it (or out of 0..7).
    int model_nmb_of_slot(int slot) const;
    // The slot of a model number, -1 when no seat in the game has it.
    int slot_of_model_nmb(int model_nmb) const;
    // This PC's short address as the root reports it (0 when nobody answers).
    int32_t own_short_address() const;
    // The whole set-up of construction, again: a fresh seat table.
    void setup_seats();
    void make_seat_human(int slot, int32_t owner);
    void make_seat_computer(int slot, int32_t owner, bool forced);
    // No seat has m_not_ready set; then the question counter restarts.
    bool all_ready();

    // The seat of a model number; none raises `error`.
    int checked_slot_of_model(int model_nmb, const char *error) const;
    // None of slots 1 to 7 is human.
    bool single_man_in_session() const;
    static bool slot_valid(int slot);
    // The initial values a seat may hold: the round start refuses any other.
    static bool intellect_valid(int32_t intellect);
    static bool pulse_valid(int32_t pulse);
    static bool health_valid(int32_t health);
    static bool character_valid(int32_t character);
    static bool job_valid(int32_t job);
    static bool hobby_valid(int32_t hobby);
    // Whether the player store has a description with this portrait (true with no store).
    bool portrait_in_store(int32_t portrait);
    // Whether this PC is a client of a network game: its seats come from the server.
    bool on_client() const;
    // Whether a press made `press_age` pictures before the latest one presented (0: while the
    // latest showed) was made on a picture that showed the question or choice of the step that
    // came last, put to a player of the PC at the short address who acts and whose answer is
    // awaited (is_shown_step_his, PTR int32 address, PTR u8 out, INT press age, 0 when not
    // given): only then is a click on it his answer. A slow PC sets a step's question up well
    // after the step came, and a press waiting in the input was made on what showed before:
    // the question before (another player's) or the studio with none.
    bool shown_step_is_his(int32_t address, int32_t press_age) const;
    // A player of the PC at the short address acts, his step waiting for its answer
    // (is_he_active_player, PTR int32 address, PTR u8 out).
    bool active_player_of(int32_t address) const;
    // Server: whether the game waits for a human of the PC at the short address: for his answer
    // or choice to the step put to him, or for his vote in the open vote (waits_for_humans_of,
    // PTR int32 address, PTR u8 out).
    bool waits_for_humans_of(int32_t address) const;
    // A seat record from the server that this PC can show and play: every value one the set-up
    // takes (the portrait one of the store). Another is logged.
    bool seat_record_usable(int slot, const player_info &p);

    // ---- scoring (game_disp_scoring.cpp) ----
    // One answer of the active player: round counters, accounts, bank; then the root is told
    // update_round_statistics. A bank changed by a wrong answer or a debt gets a marker child
    // that goes with the next press_player_dead.
    void score_answer(bool right);
    // Walks over the seats in the game in slot order; ties keep the lower slot; -1 for none.
    int lowest_account_slot() const;
    int highest_account_slot() const;
    // console.log: "Round <r>: seat <slot> <what>; accounts <eight accounts, slot 0 first>; bank
    // <bank>", at a player's leaving and at the end of a game that the final decided.
    void log_standing(const char *what, int slot) const;
    int lowest_account_slot_except(int except) const;
    // The final's early decision from the question counter: the slot that can no longer be
    // caught, or -1 to go on.
    int final_winner() const;
    // The same, and on a decision the winner is announced to all PCs (LAN packet type 11) and
    // a 10 s game-stop timer started with the winner's position among the finalists.
    bool decide_final();

    // ---- condition and computer players (game_disp_condition.cpp) ----
    // For every seat in the game at the start of round `round` (1..8): votes moved on, the
    // initial values checked (errors end the game), the round's intellect and pulse derived,
    // the round counters cleared.
    void round_start_update(int round);
    // Whether the active computer player answers right (one rand()).
    bool computer_answer_right() const;
    // A position among the offered topics (one rand()).
    static int computer_topic_choice();
    // The seat in the game other than `except` with the highest round pulse, the first in slot
    // order on ties; -1 for none. Both the computer chooser's opponent (except = the chooser)
    // and the opponent pre-selected for a human chooser (except = the active seat).
    int highest_pulse_opponent(int except) const;

    // ---- game flow (game_disp_flow.cpp) ----
    // The start of a game, the rounds, their steps (questions, topic choices, opponent
    // choices), the answers and the end of the game. The server's dispatcher decides and tells
    // every PC, itself included, through session messages; each PC's receive loop turns them
    // back into the messages below.
    //   server: on_all_players_ready, start_next_round, location_loaded, send_question,
    //           set_delay_before_next_question;
    //   every PC: on_round_started, question, simulate_question, question_step_received,
    //           question_answered, on_game_stopped.
    // The final (round 7) ends the game; the super-final (round 8) is set up by its round start,
    // its location and its steps, but nothing starts it.
    // A client learns what a question packet puts (question_step_received from its receive
    // loop: the acting model, the computer, topic-choice and first-step flags, the item count)
    // and follows the server's step counter, step kind, active seat and chooser with it, so its
    // accounts and its display stay those of the server.
    // Whether the message is one of the flow's; `result` is then its answer.
    bool handle_flow_message(const msg_c *message, int &result);

    // What a step of a round puts.
    enum step_kind_e : int32_t { STEP_NONE = 0, STEP_QUESTION, STEP_TOPIC_CHOICE, STEP_OPPONENT_CHOICE };
    step_kind_e step_kind() const { return m_step_kind; }
    int step() const { return m_step; }
    // The next slot after `slot` in the game, upward and wrapping from 7 to 0; -1 for none.
    int next_in_turn(int slot) const;
    // A game runs from its start until it ends: no human seat waits to be made ready.
    bool game_running() const;
    // A round start has been taken and the game has not ended since.
    bool game_on() const { return m_game_on; }

protected:
    // random_fill to the root until the seat's portrait differs from those of the slots in
    // [0, below) other than the seat itself (bounded: a small store cannot loop for ever).
    void fill_seat_with_own_portrait(int slot, int below);
    // The seat handed to every PC in LAN packet type 6.
    void send_seat(int slot);
    int handle_seat_message(const msg_c *message);
    void change_player_info(const np_change_player_info &request);
    void broadcast_appearance(int slot);
    // The seat that chose the active one in rounds 5 and 6: the first seat in the game below
    // the stored chooser (wrapping from 0 to 7); -1 for none.
    int previous_chooser_slot() const;
    void add_bank_marker();

    // ---- votes and a player leaving the game (game_disp_votes.cpp) ----
    // generate_bot_votes (the vote opens, the computer players' targets; 0; a copy: see
    // send_vote_start; on a client a start that tells of a step, a verdict or a leaving player it
    // lost makes it fall behind, and one in a round that ends without a vote is logged ("LAN
    // vote's start ignored: round <r> ends without a vote"); both claimed, opening nothing),
    // create_vote_manager
    // (this PC's first human in the game who has not voted, and whose vote this PC has not sent
    // in this vote, gets the one vote target chooser; 1; the INT slot of the vote just
    // confirmed is not needed for that), send_vote_message (INT voter slot, INT target model
    // number: the vote to the server; 1),
    // vote_target_selected (INT model number: the vote screen's card of that player; 0),
    // vote_confirmed (PTR vote packet from the server; 1; a client opens with it a vote that is
    // due, its start lost, through the network manager's open_vote; the vote the seat already
    // holds, and any vote while no vote is open here, change nothing), check_all_voted (PTR u8 all voted, PTR int32 leaving slot; 1),
    // mark_excluded_player (INT slot: the announcement; 1; on a client that missed a step or its
    // verdict, see leaving_missed, it falls behind and shows nothing).
    // 0 for every other message.
    // A vote is open on a PC from its computer players' votes (generate_bot_votes) until a
    // leaving player is announced, the next round starts or the game ends; check_all_voted
    // reports 0 outside it, so a vote that comes late never ends a vote a second time.
    int handle_vote_message(const msg_c *message);
    // The vote packet to the server (target a slot, 8 for nobody).
    void send_vote(int voter, int target);
    // The slot in the game with the most votes against it, the lowest of equals; -1 when no
    // seat is in the game. `all_voted` false while a seat in the game has no target.
    int leaving_slot_by_votes(bool &all_voted) const;
    void create_vote_manager();
    // The slot of this PC's voter whose chooser is live; -1 when none is.
    int choosing_voter() const;
    // Server: the vote's start (the scene command "start_vote") to every PC. Every PC takes the
    // start of a vote it has already opened in this round as a copy: generate_bot_votes is
    // claimed (1) and changes nothing, so the scene command goes no further (no vote screen
    // loaded again, no chooser taken from a voter).
    void send_vote_start();
    void announce_leaving(int slot);
    // Server: an open vote that waits for nobody any more (no human voter in the game, or the
    // last one replaced by a computer player) ends: the leaving player is announced and the next
    // round timed.
    void end_vote_when_all_voted();
    // A seat that has just become a computer player during an open vote without having voted
    // votes as the other computer players did.
    void vote_for_new_computer(int slot);

    // ---- game flow (game_disp_flow.cpp) ----
    void all_players_ready();
    void start_next_round();
    // The round start to every PC. During a game every PC takes a start of the round it plays,
    // or of an earlier one, as a copy heard again: claimed, nothing changes. A client takes only
    // the next round's start: one that missed a whole round has missed its steps and verdicts and
    // falls behind (see fall_behind) rather than catch up. A client takes a game's end only while
    // its game is on. A game that the server's user ends in the exit window (on_game_stopped 1,
    // 0, on the server alone) ends on its clients too: the server sends them type 8, code 1.
    // Every PC takes the announcement of a player already out as a copy and shows nothing.
    void send_round_start(int round);
    // Whether a human still plays; without one the game ends here.
    bool round_started(int round, float round_time);
    void location_loaded();
    void send_question();
    // The step counter advanced and the question packet of the active seat begun.
    np_question begin_step(step_kind_e kind, int items);
    // A human's step waits for its answer (`right_answer` the right item, -1 for a choice); a
    // computer player's is played and then answered by a watcher.
    void send_step(const np_question &packet, bool human, int32_t right_answer);
    // The steps of a round; each advances the step counter and sends a question packet.
    void put_question(int topic);
    void put_topic_choice();
    void put_opponent_choice();
    // The ends of a round: the lowest account leaves, or the players vote.
    void end_round_by_account();
    void end_round_by_vote();
    // Every PC is told who leaves (LAN packet type 11), and the next round starts 8 s later.
    void send_leaving(int slot);
    // The panels a question of rounds 3 to 6 shows (show_named to the root). The game screen,
    // later in the tree, takes the same question and first hides the big answer field and the
    // opponent selector; so the panels are shown again before the next frame is drawn.
    void show_question(int model_nmb, int item_count, bool simulated);
    void show_step_panels();
    void show_panel(int visible, const char *name);
    void question_step_received(int model_nmb, bool computer, bool topic_choice, int item_count, bool first);
    // A verdict as question_answered carries it.
    struct verdict_s
    {
        int32_t item = -1, right = -1, model_nmb = -1, gesture = -1;
        bool operator==(const verdict_s &o) const
        {
            return item == o.item && right == o.right && model_nmb == o.model_nmb && gesture == o.gesture;
        }
    };
    // Client: whether the verdict is the one its open step waits for. The verdict it took last,
    // heard again, is a copy and changes nothing; any other without its step, or on another
    // player's step, falls behind (false both).
    bool verdict_awaited(const verdict_s &verdict);
    void question_answered(int answer, bool right, int model_nmb, int gesture);
    void game_stopped(int how, int model_nmb);
    // Server: a question or choice put to a human of the lost PC at `address` and not answered
    // yet is answered by the computer player now in his seat (call after the seat is replaced).
    void answer_for_lost_seat(int slot);
    // Client: the server is lost; the game ends here and the main menu says why.
    void server_lost();
    // The main menu's hint line: the connection to the server is lost.
    void show_connection_lost();
    // A player has left in the current round: the round is over and only the next one's start
    // may follow.
    bool round_over() const;
    // Where this round's vote stands here: the one rule every vote packet is taken by (the network
    // asks it with is_vote_open, PTR u8 out, for a vote on the server).
    enum vote_state_e : int32_t {
        // No vote of this round is open or due here.
        VOTE_NONE = 0,
        // Client: the round ends by a vote, has had all its steps, the last with its verdict, and
        // nobody has left it, but its start has not been heard: the first word of the vote opens it.
        VOTE_DUE,
        // From the vote's opening until a leaving player, the next round or the game's end.
        VOTE_OPEN,
    };
    vote_state_e vote_state() const;
    // A round that ends by a vote has had all its steps put (the last one's verdict aside).
    bool vote_steps_put() const;
    // The steps of the round, as the server counts them, at which it ends; 0 for a round that
    // ends otherwise (the final).
    int round_end_step() const;
    // Client: what the vote's start that has come says this PC missed, or null when it may open
    // the vote. A start while a step has no verdict, after the round is over, or in a round that
    // ends by a vote before this PC has had all its steps tells of a step, a verdict or a leaving
    // player lost with every copy.
    const char *vote_start_missed() const;
    // Client: what a player's leaving says this PC missed, or null: a step with no verdict, or a
    // round that ends by its steps (every round but the final) before this PC has had them all.
    const char *leaving_missed() const;
    // Client: it has missed something it cannot recover (every copy of a step, a verdict, a
    // player's leaving or a round start lost), so its accounts or seats part from the server's.
    // It tells by what comes next: a step, a vote, a player's leaving or a round start while the
    // step before has no verdict, a verdict on a step it never had (any but the one it took last,
    // heard again), a step or a verdict while its game is not on (round 1's start missed), a step
    // or a vote after its round is over, a vote's start before it has counted every step of a
    // round that ends by a vote, a player's leaving before it has counted every step of a round
    // that ends by its steps, a round start after a round it never played or while no player has
    // left the round before. It leaves the session as after a lost server, with the same line in the
    // main menu's hint line ("LAN game left: <why>" in console.log); the server, hearing nothing
    // more from it, takes it for a lost PC.
    void fall_behind(const char *why);
    // Client (leave_session; 1 on a client, else 0): its user has ended the game here. It leaves
    // the session, so that the server, hearing nothing more from it, gives its seats to computer
    // players and goes on; the seats are set up afresh and the main menu shows.
    void leave_session();
    // The seats set up afresh for a game on this PC, as at construction, and the main menu.
    void own_seats_again();
    // Every seat back in the game with nothing on its account, the humans not ready, no bank.
    void reset_after_game();
    std::string seat_name(int slot) const;

    uint8_t m_no_man_left;
    // The topics of the round.
    topic_table_c m_topics;
    int32_t m_chosen_topic;
    int32_t m_offered_topics[OFFERED_TOPICS];
    int32_t m_step;
    session_info m_session;
    int32_t m_answerer_slot;
    int32_t m_chooser_slot;
    uint8_t m_ready;
    // ---- game flow ----
    step_kind_e m_step_kind = STEP_NONE;
    // Client: a step has come whose verdict has not (until the game's end).
    bool m_step_open = false;
    // Client: the verdict taken last (until the game's end).
    verdict_s m_last_verdict;
    // Client: it has fallen behind and leaves at the next ticks.
    bool m_behind = false;
    // ---- votes ----
    uint8_t m_vote_open = 0;
    // This PC has opened the vote of the current round: the start of it heard again is a copy.
    bool m_vote_started = false;
    // One bit per slot: this PC has sent that voter's vote and the server has not confirmed it
    // yet; until the next vote he gets no further chooser.
    uint8_t m_votes_sent = 0;
    // The serial numbers (question_step_received, question) of the step that came last and of
    // the one whose question the screen shows; a slow PC shows a step well after it came.
    static constexpr int32_t NO_STEP = -1;
    int32_t m_step_heard = NO_STEP;
    int32_t m_step_shown = NO_STEP - 1;
    // The pictures drawn (a render each, presented at once after it), and the first of them that
    // showed the question of m_step_shown, once one has.
    uint32_t m_pictures = 0;
    uint32_t m_step_shown_from = 0;
    bool m_step_shown_drawn = false;
    // The panels of the last question, until the next frame: visible flag and name.
    std::vector<std::pair<int, std::string>> m_step_panels;
    // ---- a game in progress ----
    // From the first round start this PC takes until the game's end: set-up changes are refused
    // meanwhile, and a round start is taken only for a later round.
    bool m_game_on = false;
    // A refused set-up change is logged once a game.
    bool m_change_refusal_logged = false;
};
