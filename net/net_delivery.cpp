#include "net/net_delivery.h"

#include "basics/console_log.h"
#include "platform/sys/systime.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace
{
constexpr int REPEAT_SENDERS = 24;

int32_t type_of(const char *packet)
{
    net_packet_header h;
    std::memcpy(&h, packet, sizeof h);
    return h.type;
}

int32_t length_of(const char *packet)
{
    net_packet_header h;
    std::memcpy(&h, packet, sizeof h);
    return h.length;
}

bool is_vote_start(const char *packet)
{
    return type_of(packet) == NP_SCENE_COMMAND &&
           std::strncmp(packet + offsetof(np_scene_command, command), "start_vote", sizeof(np_scene_command::command)) == 0;
}

// What puts something to the humans: a step, or a vote's start.
bool is_prompt(const char *packet) { return type_of(packet) == NP_QUESTION || is_vote_start(packet); }

// What comes after a prompt has been acted on: a round start, a game's end, a player's leaving, a
// verdict.
bool ends_prompt(const char *packet)
{
    const int32_t type = type_of(packet);
    return type == NP_ROUND_STARTED || type == NP_GAME_STOPPED || type == NP_MARK_EXCLUDED_PLAYER ||
           type == NP_QUESTION_ANSWERED;
}
} // namespace

std::string net_dotted(uint32_t address)
{
    const uint32_t a = ntohl(address);
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xff) + "." + std::to_string((a >> 8) & 0xff) +
           "." + std::to_string(a & 0xff);
}

net_delivery_c::net_delivery_c(send_fn send, const char *host_name)
    : m_send(std::move(send)), m_host_name(host_name), m_last(new last_datagram[REPEAT_SENDERS])
{
}

np_keep_alive net_delivery_c::keep_alive() const
{
    np_keep_alive alive;
    std::memset(&alive, 0, sizeof alive);
    alive.header = {sizeof alive, NP_KEEP_ALIVE};
    // Cut to 127 bytes; the rest of the field stays zero.
    std::strncpy(alive.host_name, m_host_name, sizeof alive.host_name - 1);
    return alive;
}

void net_delivery_c::send_with_copies(const void *packet, const SOCKADDR_IN &to, net_peer_delivery &peer)
{
    net_packet_header h;
    std::memcpy(&h, packet, sizeof h);
    const int copies = net_packet_copies(packet);
    // A receiver that compares the last type it took drops a second packet of that type, though
    // it says something new (two votes confirmed in a row): a keep-alive between lets it pass.
    // It goes with the packet's own copies: lost, it would cost the packet and all of them. A
    // ping or a packet of types 3 to 6 sent between the two goes once and separates nothing
    // surely. The keep-alive's copies change nothing for that receiver: a keep-alive does nothing.
    const bool filtered = h.type != NP_KEEP_ALIVE && (h.type < NP_CHANGE_PLAYER_INFO || h.type > NP_PLAYER_INFO_UPDATED);
    if (filtered && h.type == peer.last_sent_type) {
        const np_keep_alive alive = keep_alive();
        for (int n = copies; n >= 0; --n)
            m_send(&alive, to);
    }
    // Back to back: nothing else of ours reaches that peer between the original and its copies,
    // or that receiver would act on a copy again.
    for (int n = copies; n >= 0; --n)
        m_send(packet, to);
    if (filtered)
        peer.last_sent_type = h.type;
    const char *bytes = (const char *)packet;
    if (is_prompt(bytes)) {
        // The prompt put again is sent from its own copy.
        if (bytes != peer.prompt)
            std::memcpy(peer.prompt, bytes, (size_t)h.length);
        peer.prompt_length = h.length;
        peer.prompt_since = real_seconds();
    } else if (ends_prompt(bytes))
        peer.prompt_length = 0;
}

int net_packet_copies(const void *packet)
{
    net_packet_header h;
    std::memcpy(&h, packet, sizeof h);
    switch (h.type) {
    case NP_ROUND_STARTED:
    case NP_GAME_STOPPED:
    case NP_QUESTION:
    case NP_MARK_EXCLUDED_PLAYER:
    case NP_ANSWER:
    case NP_QUESTION_ANSWERED:
    case NP_VOTE:
    case NP_VOTE_CONFIRMED:
        return NET_PACKET_COPIES;
    case NP_SCENE_COMMAND:
        // "lift" and "flash" only move and light the studio.
        return is_vote_start((const char *)packet) ? NET_PACKET_COPIES : 0;
    default:
        // Types 3 to 6 pass every repeat filter: a copy would be taken again.
        return 0;
    }
}

bool net_delivery_c::is_repeat(uint32_t sender, const char *data, int length) const
{
    for (int i = 0; i < m_last_count; ++i)
        if (m_last[i].sender == sender)
            return m_last[i].length == length && std::memcmp(m_last[i].bytes, data, (size_t)length) == 0;
    return false;
}

void net_delivery_c::remember(uint32_t sender, const char *data, int length)
{
    int slot = -1;
    for (int i = 0; i < m_last_count && slot < 0; ++i)
        if (m_last[i].sender == sender)
            slot = i;
    if (slot < 0) {
        if (m_last_count < REPEAT_SENDERS)
            slot = m_last_count++;
        else {
            slot = m_last_next;
            m_last_next = (m_last_next + 1) % REPEAT_SENDERS;
        }
    }
    m_last[slot].sender = sender;
    m_last[slot].length = length;
    std::memcpy(m_last[slot].bytes, data, (size_t)length);
}

void net_delivery_c::await_word(const void *packet)
{
    static_assert(sizeof(np_answer) == sizeof(np_vote), "one buffer for both");
    const char *bytes = (const char *)packet;
    const int32_t type = type_of(bytes);
    if (type != NP_ANSWER && type != NP_VOTE)
        return;
    // A later answer stands for the one before; a voter's later vote for his last.
    const auto replaced = [&](const request_s &r) {
        return type_of(r.packet) == type &&
               (type == NP_ANSWER || std::memcmp(r.packet + offsetof(np_vote, voter), bytes + offsetof(np_vote, voter),
                                                 sizeof(int32_t)) == 0);
    };
    m_requests.erase(std::remove_if(m_requests.begin(), m_requests.end(), replaced), m_requests.end());
    request_s r;
    std::memcpy(r.packet, bytes, sizeof r.packet);
    r.sent = real_seconds();
    m_requests.push_back(r);
}

bool net_delivery_c::word_heard(const char *buffer)
{
    const int32_t type = type_of(buffer);
    // Announcements, keep-alives and seats say nothing of how the game goes on.
    if (type < NP_ROUND_STARTED || type > NP_VOTE_CONFIRMED)
        return false;
    if (is_prompt(buffer)) {
        // The step or vote's start put again: the server waits still, and has not had what was
        // sent of it.
        const int32_t length = length_of(buffer);
        if (length == m_prompt_heard_length && std::memcmp(buffer, m_prompt_heard, (size_t)length) == 0)
            return true;
        std::memcpy(m_prompt_heard, buffer, (size_t)length);
        m_prompt_heard_length = length;
    } else if (ends_prompt(buffer))
        m_prompt_heard_length = 0;
    // A vote's start says nothing of this PC's votes, heard before or not: a vote is cast only in
    // the vote it opens, which this PC may have opened with another voter's confirmation, its
    // start lost; the start put again then comes as new. Another player's vote confirmed says
    // nothing of them either. Anything else of the game answers them all or comes after them.
    const auto answered = [&](const request_s &r) {
        if (type_of(r.packet) != NP_VOTE)
            return true;
        if (is_vote_start(buffer))
            return false;
        return type != NP_VOTE_CONFIRMED || std::memcmp(r.packet + offsetof(np_vote, voter),
                                                        buffer + offsetof(np_vote_confirmed, voter),
                                                        sizeof(int32_t)) == 0;
    };
    m_requests.erase(std::remove_if(m_requests.begin(), m_requests.end(), answered), m_requests.end());
    return false;
}

// Its server waits for an answer or vote whose every copy was lost, and the game with it. One
// that had it has said something since: the verdict or confirmation, or, when those were lost,
// the next step, the leaving player or the next round within seconds.
void net_delivery_c::request_again(const SOCKADDR_IN &server, net_peer_delivery &peer, double real_now)
{
    for (request_s &r : m_requests) {
        if (real_now - r.sent < NET_REQUEST_AGAIN)
            continue;
        print_message("LAN %s sent again: nothing heard of it for %.0f s\n",
                      type_of(r.packet) == NP_VOTE ? "vote" : "answer", NET_REQUEST_AGAIN);
        send_with_copies(r.packet, server, peer);
        r.sent = real_now;
    }
}

void net_delivery_c::prompt_answered(net_peer_delivery &peer, double real_now)
{
    if (peer.prompt_length > 0)
        peer.prompt_since = real_now;
}

bool net_delivery_c::prompt_due(const net_peer_delivery &peer, double real_now)
{
    return peer.prompt_length > 0 && real_now - peer.prompt_since >= NET_PROMPT_AGAIN;
}

// A step or vote's start lost with every copy on its way to a client whose human must act holds
// the game for good: nothing else ends the wait, as the game waits for every human.
void net_delivery_c::prompt_again(const SOCKADDR_IN &to, net_peer_delivery &peer, bool awaited, double real_now)
{
    if (!awaited) {
        peer.prompt_since = real_now;
        return;
    }
    print_message("LAN %s sent again to %s: nothing heard of its human for %.0f s\n",
                  type_of(peer.prompt) == NP_QUESTION ? "step" : "vote's start",
                  net_dotted(to.sin_addr.s_addr).c_str(), NET_PROMPT_AGAIN);
    send_with_copies(peer.prompt, to, peer);
}
