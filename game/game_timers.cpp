#include "game/game_timers.h"

#include <cstring>

#include "net/net_manager.h"
#include "net/net_packets.h"
#include "services/srvc_input.h"

namespace {

// The answer packet, when the game, asked `query` (PTR int32 address, PTR u8 out, INT the
// pictures presented since the press) of this PC's address, says yes.
void send_answer_when(abstract_c *sender, int32_t item, const msg_c &query, int32_t press_age)
{
    int32_t address = 0;
    abstract_c::root()->message(MSG_VAR(get_short_address), 0, sender, MSG_ARG((void *)&address), MSG_ARGS_END);
    uint8_t acts = 1;
    abstract_c::root()->message(query, 0, sender, MSG_ARG((void *)&address), MSG_ARG((void *)&acts),
                                MSG_ARG(press_age), MSG_ARGS_END);
    if (!acts)
        return;
    np_answer packet;
    std::memset(&packet, 0, sizeof packet);
    packet.header = {sizeof packet, NP_ANSWER};
    packet.item = item;
    packet.address = address;
    send_net_message(&packet);
}

} // namespace

// The answers of every human's question show on every PC, and a slow frame may take a click
// after the verdict. Such an answer the server drops; but a client keeps what it sent to send it
// again if the server says nothing for long, which it does while it waits for this PC's human
// on a step lost with all its copies: the click he made on another's question would then be
// taken for his answer to a question he never saw.
void send_answer_packet(abstract_c *sender, int32_t item)
{
    send_answer_when(sender, item, MSG_VAR(is_he_active_player), 0);
}

// A slow PC shows a step well after it came: the screen may still show the question before,
// another player's, or the studio with none, while this PC's human is already the one who acts,
// and a press made then may wait in the input until his question is set up. The click acted on
// is the button change the input read last: the game is told how many pictures ago it was made.
void send_shown_answer_packet(abstract_c *sender, int32_t item)
{
    input_service_c *input = nullptr;
    abstract_c::root()->message(MSG_VAR(get_input), 0, sender, MSG_ARG((void *)&input), MSG_ARGS_END);
    send_answer_when(sender, item, MSG_VAR(is_shown_step_his), input ? input->pictures_since_button_change() : 0);
}

// ---- timers ----

game_timer_c::game_timer_c(abstract_c *parent, double period) : abstract_c(parent), m_start(-1.0), m_period(period)
{
}

int game_timer_c::handle_message(const msg_c *message, abstract_c *)
{
    if (!(*message == MSG_VAR(tick)) || !msg_arg_is(0, value_c::FLOAT))
        return 0;
    const double now = msg_arg(0)->get_float();
    if (m_start < 0.0) {
        m_start = now;
        return 0;
    }
    if (m_period > 0.0 && now >= m_start + m_period) {
        on_expire();
        m_period = -1.0;
    }
    return 0;
}

void next_round_timer_c::on_expire()
{
    root()->message(MSG_VAR(start_next_round), 0, this, MSG_ARGS_END);
    shutdown_tree();
}

np_game_stopped game_stop_packet(int32_t code, int32_t value)
{
    np_game_stopped packet;
    std::memset(&packet, 0, sizeof packet);
    packet.header = {sizeof packet, NP_GAME_STOPPED};
    packet.code = code;
    packet.value = value;
    return packet;
}

void game_stop_timer_c::on_expire()
{
    // Code 7: the final decided it.
    const np_game_stopped packet = game_stop_packet(7, m_value);
    send_session_message(&packet);
    shutdown_tree();
}

void send_question_timer_c::on_expire()
{
    root()->message(MSG_VAR(send_question), 0, this, MSG_ARGS_END);
    shutdown_tree();
}

void message_timer_c::on_expire()
{
    shutdown_tree();
    parent()->message(m_message, 0, this, MSG_ARGS_END);
}

// ---- sequence watchers ----

int question_after_sequence_c::handle_message(const msg_c *message, abstract_c *)
{
    if (*message == MSG_VAR(sequence_finished)) {
        shutdown_tree();
        root()->message(MSG_VAR(send_question), 0, this, MSG_ARGS_END);
        return 1;
    }
    if (*message == MSG_VAR(on_game_stopped))
        shutdown_tree();
    return 0;
}

int answer_after_sequence_c::send_answer()
{
    shutdown_tree();
    send_answer_packet(this, m_value);
    return 1;
}

int answer_after_sequence_c::handle_message(const msg_c *message, abstract_c *)
{
    if (*message == MSG_VAR(sequence_finished))
        return send_answer();
    if (*message == MSG_VAR(on_game_stopped))
        shutdown_tree();
    return 0;
}

int choice_after_sequence_c::handle_message(const msg_c *message, abstract_c *)
{
    if (*message == MSG_VAR(sequence_finished))
        return send_answer();
    return 0;
}
