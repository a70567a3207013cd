// net_delivery_c: how the packets the game relies on cross a network that loses datagrams, apart
// from who sends them (client or server) and what they mean to the game. The network manager
// owns one and sends every datagram of a session peer through it.
//
// Copies: a packet of a type the game relies on (net_packet_copies) goes to a peer with its
// NET_PACKET_COPIES copies at once, nothing else to that peer between them, so that a receiver
// whose repeat filter compares the last received type drops the copies after the original and
// takes the first copy when the original was lost. A packet of the type last sent to that peer
// (types 3 to 6 and keep-alives aside, whatever of them went between) goes after a keep-alive
// with as many copies as the packet's, so that such a receiver does not drop it as a repeat of
// the one before. What was sent last to a peer is kept in that peer's net_peer_delivery.
//
// The repeat filter: a datagram equal in bytes to the last one remembered from the same sender
// is a repeat. The last datagram of each of the latest REPEAT_SENDERS senders is kept; a new
// sender past them takes the place of the one remembered longest.
//
// The answer-again (a client's): an answer (type 12) or vote (type 14) sent to the server waits
// for word of it. Any packet of types 7 to 15 from the server is word of them all (another
// voter's confirmation aside): their verdict or confirmation, or something newer of the game.
// One of which the server has said nothing for NET_REQUEST_AGAIN of real time lost every copy on
// the way, and the server waits for it: it goes again with its copies, every NET_REQUEST_AGAIN
// until the server says something. A later answer stands for the one before, a voter's later
// vote for his last. A step or vote's start equal in bytes to the one heard last, with no round
// start, game's end, leaving player or verdict heard since, is that packet put again (the
// prompt-again, below): it says that the server still waits, nothing of what it had. A vote's
// start is word of no vote, heard before or not: the vote it opens is the only one this PC's
// votes can belong to, and a PC that lost the start opened that vote with another voter's
// confirmation, so that the start put again comes to it as new.
//
// The prompt-again (a server's): the last step (type 9) or vote's start ("start_vote") sent to a
// client is its prompt until a round start, a game's end, a player's leaving or a verdict goes
// to it. A prompt that has gone NET_PROMPT_AGAIN of real time ago, with no answer or vote from
// that client since, is due; the manager sends it again, with its copies as any, to that client
// alone when the game still waits for that client's human (every copy of it may have been
// lost), and starts the wait again otherwise. Nothing else is sent again later.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/net_packets.h"
#include "net/net_winsock.h"

// Copies that follow a packet the game relies on, back to back, to the same peer: a receiver
// whose repeat filter took the original drops them, one that lost it takes the first.
constexpr int NET_PACKET_COPIES = 3;
// A client's answer or vote of which its server has said nothing this long (neither its verdict
// or confirmation nor anything newer of the game), every copy of it lost, goes again. Far longer
// than a server takes to answer and go on (a few seconds), so that one that took it has said
// something since.
constexpr double NET_REQUEST_AGAIN = 30.0;
// A step or vote's start that has waited this long for a client's human, nothing heard from
// that client of it, goes to that client again. A PC that follows the protocol plays it again
// (the question or the vote screen shows anew), so it is far longer than a human takes to
// answer or vote; shorter than a minute, which the loss of every copy then holds the game.
constexpr double NET_PROMPT_AGAIN = 30.0;

// What delivery keeps of one peer: the type of the last packet sent to it that a repeat filter
// may take for a repeat of the next (neither a keep-alive nor types 3 to 6, which go once and may
// be lost on the way; 0 for none); a server's, of a client, its prompt (length 0 for none) and
// the real time the prompt last went or an answer or vote of that client came since. All zero
// for a peer sent nothing yet.
struct net_peer_delivery
{
    int32_t last_sent_type;
    int32_t prompt_length;
    double prompt_since;
    char prompt[sizeof(np_question)];
};
static_assert(sizeof(np_question) >= sizeof(np_scene_command), "a prompt holds a step or a vote's start");

class net_delivery_c
{
public:
    // How a datagram leaves this PC: the socket's result, 0 without a socket.
    using send_fn = std::function<int(const void *packet, const SOCKADDR_IN &to)>;
    // The keep-alives name the host; the name is read as each goes.
    net_delivery_c(send_fn send, const char *host_name);

    np_keep_alive keep_alive() const;
    // The packet to the peer, then its copies (net_packet_copies) at once; a keep-alive with as
    // many copies first when the last packet sent to that peer (keep-alives and types 3 to 6
    // aside) was another of the same type.
    void send_with_copies(const void *packet, const SOCKADDR_IN &to, net_peer_delivery &peer);

    bool is_repeat(uint32_t sender, const char *data, int length) const;
    void remember(uint32_t sender, const char *data, int length);

    // Client: an answer or vote to the server waits for word of it; any other packet, nothing.
    void await_word(const void *packet);
    // Client: what the server has said of the game settles the answer or vote waiting. True
    // for the step or vote's start heard last, put again (nothing since but what a prompt
    // leaves standing): the server waits still, and this PC acts on it as nothing new.
    bool word_heard(const char *buffer);
    // Client: the answers and votes unheard of for NET_REQUEST_AGAIN go to the server again.
    void request_again(const SOCKADDR_IN &server, net_peer_delivery &peer, double real_now);
    // A new session: its server owes this PC no word of the last one's.
    void forget_requests()
    {
        m_requests.clear();
        m_prompt_heard_length = 0;
    }

    // Server: an answer or vote from the peer; its human has acted, and the prompt's wait starts
    // again.
    static void prompt_answered(net_peer_delivery &peer, double real_now);
    // Server: whether the peer's prompt is due.
    static bool prompt_due(const net_peer_delivery &peer, double real_now);
    // Server: the prompt due goes again to the peer (logged "LAN step|vote's start sent again to
    // <address>: nothing heard of its human for 30 s") when `awaited`, the game waiting for the
    // peer's human; either way its wait starts again.
    void prompt_again(const SOCKADDR_IN &to, net_peer_delivery &peer, bool awaited, double real_now);

private:
    // The last datagram accepted from one sender, for the repeat filter.
    struct last_datagram
    {
        uint32_t sender;
        int32_t length;
        char bytes[NET_MAX_DATAGRAM];
    };
    // An answer or a vote (types 12 and 14 are alike in size) and the real time it last went.
    struct request_s
    {
        char packet[sizeof(np_answer)];
        double sent;
    };

    send_fn m_send;
    const char *m_host_name;
    std::unique_ptr<last_datagram[]> m_last;
    int m_last_count = 0;
    int m_last_next = 0;
    // Client: the answers and votes sent of which the server has said nothing yet: the last
    // answer, and the last vote of each voter.
    std::vector<request_s> m_requests;
    // Client: the last step or vote's start heard, until a round start, a game's end, a leaving
    // player or a verdict is heard (length 0).
    int32_t m_prompt_heard_length = 0;
    char m_prompt_heard[sizeof(np_question)];
};

// How many copies follow the packet to each peer: NET_PACKET_COPIES for the types the game
// relies on and that the repeat filter compares (7, 8, 9, 11 to 15, and 10 "start_vote"), else 0.
int net_packet_copies(const void *packet);

// The dotted text of a short address, for the log.
std::string net_dotted(uint32_t address);
