// net_manager ("net_manager"): the PC's local-network session, and the free functions the game
// and the screens send packets with.
//
// Status 0 (none), 1 (server) or 2 (client); a UDP socket on port 1980 exists exactly while the
// status is 1 or 2. set_net_status to 1 or 2 makes the socket (a failure, e.g. port 1980 in
// use, leaves status 0 and passes the winsock_exception_c on), keeps it when the status does
// not change (queued datagrams survive), clears the client list and the announce-stop flag,
// and starts one more 0.5 s ping timer chain; 0 closes the socket.
//
// Every ping: a server whose announcements are not stopped broadcasts a type 1 with its name to
// the announce address: VIZUZUZE_ANNOUNCE_ADDRESS from the environment or
// net_set_announce_address when given, else 255.255.255.255 and the broadcast address of every
// IPv4 interface that is up and broadcast-capable (a network without a default route refuses
// 255.255.255.255); a failed send is logged once per address. Then a type 2 with the host name
// goes to the clients (server) or to the server (client). While a location or a screen loads
// (loading_progress from the script runner, within one tick that may last many seconds on a
// slow machine), the pings go on by real time: at least NET_PING_PERIOD after the last, at the
// next loading_progress; and what waits in the system for the socket moves to the socket's own
// queue (winsocket_c::look_ahead, at most NET_LOOK_AHEAD_DATAGRAMS), so that a long load neither
// leaves this PC unheard nor overflows the system's queue. Filled, that queue lets go of what the
// ticks would refuse (over-long datagrams among it), drop as repeats or take as nothing of the game
// (of each sender's announcements, keep-alives and reports of a loaded location in a row, the
// last kept), so that a flood leaves room for the packet of the game that comes after it; a load
// step does so NET_THINNING_PASSES times at most, so that a flood the system refills as fast as
// a pass reads holds neither the load nor its pings.
//
// Sending: every packet to a session peer goes through the manager's delivery (net_delivery.h):
// with copies where the game relies on it, after a separating keep-alive where a repeat filter
// would drop it; a client's answer or vote of which its server says nothing goes again. A
// server's step or vote's start that waits NET_PROMPT_AGAIN for a client (nothing of it from that
// client) goes again to that client alone, every tick's check asking the game
// waits_for_humans_of (PTR int32 the client's address, PTR u8 out) whether it waits for a human
// of that PC still.
//
// Receiving: each tick takes at most one packet of the game (types 3 to 15 accepted), and
// before it in the same tick (at most NET_READS_PER_TICK reads) the refused datagrams, so that
// nobody's flood of bad datagrams delays a valid one, and those that say nothing of the game
// (types 1 and 2, and 16, which counts only as this PC's own), so that at a frame or two a
// second the announcements and keep-alives that come several times a second keep no packet of
// the game waiting. A datagram must pass net_packet_accept and come from a sender
// its role takes: a server takes types 1 and 4 from anyone and the rest from its clients; a
// client takes type 1 from anyone, type 5 from its server or the host it asked to join, the
// rest from its server; a PC without a session reads nothing. A datagram equal in bytes to the
// last accepted one from the same sender is dropped as a repeat, except types 1 and 3 to 6; it
// is drained like a refused one, so a packet's copies do not use up the ticks after it.
// Refused datagrams leave the repeat filter as it was. A datagram whose numbers a handler
// refuses (below) counts as refused too. Local packets (a PC handing a packet to itself) are
// checked the same way; a wrong length field there is an assertion, as it is before any send.
// Refusals (but repeats) are logged once per sender and kind; what is refused after that is
// counted, and one line at most every NET_REFUSAL_REPORT_PERIOD seconds says how many; senders
// past the first NET_REFUSAL_SENDERS share one kind.
//
// Lost peers, by real time (real_seconds: a program that a loaded machine stalls, or that runs on
// the test clock, loses nobody by it; the host list and the pings keep the common time): any datagram from a session member that its role takes
// (repeats included) shows it alive, also one still waiting unread when its time is up (a
// stalled frame leaves many datagrams queued and the tick takes one; the first
// NET_LOOK_AHEAD_DATAGRAMS waiting are looked at). A server drops a client silent for more than
// NET_PEER_TIMEOUT seconds from its list and sends replace_lost_players (PTR int32 address) to
// the root. A client whose server is silent that long leaves the session (status 0) and sends
// server_lost to the root.
//
// Joining: connect_to_host sends a type 4 to the host and logs "LAN join of <address> asked"; a
// client with no answer asks again every NET_JOIN_ASK_AGAIN of real time, and after
// NET_JOIN_GIVE_UP stops, logs "LAN join of <address> unanswered for 15 s" and sends
// join_unanswered to the root (a late answer still seats it). A server that answers a listed
// client only once ignores the repeats.
//
// Handled types: 1 (the host list: 20 hosts, names of at most 127 bytes, own announcements
// not listed, hosts silent for more than 25 s of this PC's time dropped), 2 (nothing), 4 on a
// server (a new client, at most 20, is registered and the game asked for a seat with
// create_new_man_player; with one, free_places_available, then a type 5 as a session
// message; no joins after on_all_players_ready), 5 (the PC that joined sends
// connected_to_server and takes the sender as its server; every PC sends set_session_info).
// The game's types become messages to the root (flags 0, the manager as sender):
//   3 change_player_info (PTR packet; flags MSGF_NO_SELF) from this PC or a client; a client's
//     packet must name the client's own address;
//   6 player_info_updated (INT slot, PTR record); 7 on_round_started (INT round, FLOAT time);
//   8 on_game_stopped (INT code, INT model number); 11 mark_excluded_player (INT slot);
//   13 question_answered (INT item, INT right, INT model number, INT random);
//   15 vote_confirmed (PTR packet; the game opens with it, through open_vote, a vote whose
//     start it lost, when that vote is due); 16 location_loaded, only for this PC's own packet;
//   9 the question's sequence on every PC (get_session_info first: a model number of no seat
//     in the game drops the packet): question_step_received (INT model number, INT computer,
//     INT topic choice, INT item count, INT first step, INT the step's serial number: the steps
//     this PC has taken), remove_question_n_answers, show_named, set_hint, set_additional_hint,
//     a camera mover step, a delayed "question" (human: PCHAR menu, FLOAT time, INT model, INT
//     item count, INT serial) or "simulate_question" (computer: the same, the count -1) as an
//     "animation_message" step,
//     for a computer a 0.03 s "animation_delay", activate_sequence;
//   10 "lift" (hint, 0.01 s delay, a delayed "activate" of the object, activate_sequence),
//     "start_vote" (generate_bot_votes, load_screen "screen_vote", hide_vote_screen,
//     create_vote_manager -1; only the first when it is claimed: a copy of a vote's start that
//     this PC has opened already, or a start the game does not follow), "flash" (activate the
//     object at once), others nothing;
//   12 on a server: an answer from the PC whose player acts (is_he_active_player; a client's
//     packet must name the client's own address) is judged
//     (get_active_model_nmb, is_answer_right, a random 0..3) and sent back to all as type 13,
//     then set_delay_before_next_question; an answer while no player of the sender's acts (a
//     late one, or one judged already) is refused;
//   14 on a server, only while the game's vote is open (is_vote_open, PTR u8 out; refused otherwise: a
//     late vote would stand as that seat's vote of the next): relayed to all as type 15 (a
//     client's vote only for a human seat of its own
//     that has not voted yet: get_player_info); when check_all_voted reports all votes, the
//     leaving slot goes to all as type 11 and a next-round timer of 8 s starts. The vote a seat
//     holds, again from the client that cast it NET_REQUEST_AGAIN / 2 or more after the last
//     confirmation of its votes (sent again: it lost every copy of that confirmation), gets its
//     confirmation again, to that client alone; sooner it is a copy and refused.
// On a client, a type 9 equal in bytes to the step or vote's start heard last, with no round
// start, game's end, leaving player or verdict since (net_delivery_c::word_heard), is that
// step put again or a copy: nothing follows. (The game itself takes the verdict it took last,
// heard again, as nothing.)
// Slots, model numbers, items (0..7), votes (0..7, so no vote against "nobody" counts),
// rounds (1..8), change codes (0..11), item counts (0..6), random numbers (0..3), question times
// (finite) and round times (above 0, at most 3600 s) out of range drop the packet. Delayed messages and timers made here are children
// of the manager.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kernel/abstract.h"
#include "net/net_delivery.h"
#include "net/net_packets.h"
#include "net/net_winsock.h"

constexpr int NET_MAX_HOSTS = 20;
constexpr int NET_MAX_CLIENTS = 20;
constexpr int NET_NAME_SIZE = 128;
constexpr double NET_PING_PERIOD = 0.5;
constexpr double NET_HOST_TIMEOUT = 25.0;
// Keep-alives come every 0.5 s: twenty missed in a row is a lost PC.
constexpr double NET_PEER_TIMEOUT = 10.0;
constexpr int NET_READS_PER_TICK = 256;
// A load step thins the socket's own queue (above) this many times at most: a flood that the
// system refills as fast as a pass reads holds the load, and its pings, no longer.
constexpr int NET_THINNING_PASSES = 2;
// More than the system's receive buffer holds of the smallest datagrams.
constexpr int NET_LOOK_AHEAD_DATAGRAMS = 1024;
// A seated client that asks to join again this long after its seat was given, having said
// nothing since, never had the answer.
constexpr double NET_JOIN_ANSWER_AGAIN = 1.0;
// A client that has asked to join and has no answer asks again this often, and gives up after
// the last: a lost answer (type 5) is not sent again unasked.
constexpr double NET_JOIN_ASK_AGAIN = 1.5;
constexpr double NET_JOIN_GIVE_UP = 15.0;
constexpr double NET_REFUSAL_REPORT_PERIOD = 10.0;
constexpr int NET_REFUSAL_SENDERS = 64;
constexpr int NET_MAX_ANNOUNCE_ADDRESSES = 16;

enum : int32_t { NET_STATUS_NONE = 0, NET_STATUS_SERVER = 1, NET_STATUS_CLIENT = 2 };

struct net_host_entry
{
    SOCKADDR_IN address;
    char name[NET_NAME_SIZE];
    // The host list's: common time; a client's and the server's: real time (real_seconds).
    double last_seen;
    // A client's and the server's: what was sent to that peer, for its delivery.
    net_peer_delivery delivery;
    // A client's: the real time its seat was last given (a type 5 sent; 0 for none), and whether
    // it has sent anything since that only a PC knowing its server sends.
    double seated_at;
    bool seat_heard;
    // A client's: the real time a vote of its was last confirmed (0 for none).
    double vote_confirmed_at;
};

void net_register_creators();

class net_manager : public abstract_c
{
public:
    net_manager(abstract_c *parent, const attribute_list_c *attributes);
    ~net_manager() override;
    void on_shutdown() override;
    int handle_message(const msg_c *message, abstract_c *sender) override;

    void set_net_status(int status, const char *name);
    void net_receive_loop(const void *packet);
    bool connect_to_host(int n);
    void send_net_to_peer(const void *packet, const SOCKADDR_IN *to);
    void send_session_message(const void *packet);
    void send_net_message(const void *packet);
    // The packet to every client of the session, not to this PC; nothing but on a server.
    void send_to_clients(const void *packet);
    void set_announce_address(const char *address);

    int status() const { return m_status; }
    const char *name() const { return m_name; }
    const char *host_name() const { return m_host_name; }
    uint32_t short_address() const { return m_own_address; }
    int host_count() const { return m_host_count; }
    const net_host_entry &host(int n) const { return m_hosts[n]; }
    int client_count() const { return m_client_count; }
    const net_host_entry &client(int n) const { return m_clients[n]; }
    const net_host_entry &server() const { return m_server; }
    bool announcements_stopped() const { return m_announce_stop != 0; }
    bool has_socket() const { return m_socket != nullptr; }
    // Datagrams of the type accepted from the socket (every type counts; 0 outside 1..16).
    int received_count(int type) const { return type >= 1 && type <= 16 ? m_received[type] : 0; }
    // Datagrams read from the system and waiting in the socket's own queue.
    size_t held_count() const;
    // What a vote's start does: the computer players' votes, the vote screen, this PC's first
    // voter's chooser; nothing more when the game claims generate_bot_votes (its vote is open
    // already, or it does not follow the start). The game calls it too, for a vote whose start it
    // lost.
    void open_vote();

private:
    // A refusal already logged for a sender and kind, and what came since.
    struct refusal_s
    {
        uint32_t sender;
        int32_t type;
        const char *why;
        int64_t count;
        double since;
    };

    // One datagram read from the socket: true when it was a packet of the game, accepted and
    // handled (the tick's one).
    bool take_datagram(char *buffer, int size, const SOCKADDR_IN &from);
    // The handlers by type; false when the packet was refused.
    // `put_again`: a client's datagram that is the step or vote's start heard last, put again
    // (net_delivery_c::word_heard).
    bool dispatch(char *buffer, const SOCKADDR_IN &from, bool put_again);
    // Logs the refusal as the top of this file says; always false, for the handlers' returns.
    bool refuse(int type, const char *why, const SOCKADDR_IN &from);
    void report_refusals();
    void note_alive(uint32_t sender, int type);
    // Client: the answers and votes unheard of go to the server again (net_delivery_c).
    void request_again();
    // Server: the prompts due go again to the clients whose humans the game waits for
    // (waits_for_humans_of; net_delivery_c).
    void prompt_again();
    void send_join_request();
    // Client: the join asked again, or given up (join_unanswered to the root).
    void ask_join_again();
    void answer_join_again(net_host_entry &client);
    void drop_lost_peers();
    // The client entry of the address; null for none.
    const net_host_entry *client_at(uint32_t address) const;
    net_host_entry *client_at(uint32_t address)
    {
        return const_cast<net_host_entry *>(static_cast<const net_manager *>(this)->client_at(address));
    }
    // Server: the client at the short address is lost (logged "LAN client <address> lost:
    // <why>", dropped from the list, replace_lost_players to the root); nothing for an address
    // that is no client.
    void drop_client(uint32_t address, const char *why);
    // Whether a datagram from the sender that this PC's role takes waits unread.
    bool waiting_from(uint32_t sender);
    bool overdue(const net_host_entry &peer);
    void announce();
    bool sender_allowed(int type, uint32_t sender) const;
    void update_host(double now, const SOCKADDR_IN &from, const char *name);
    void age_hosts(double now);
    void handle_join(const SOCKADDR_IN &from);
    void handle_session_joined(const char *data, const SOCKADDR_IN &from);
    // The game's packets (net_game_packets.cpp). The member test and the server-only types on
    // a client are the assertion "m_status != CLIENT".
    bool is_session_member(const SOCKADDR_IN &from) const;
    bool is_local(const SOCKADDR_IN &from) const;
    bool speaks_for(int32_t address, const SOCKADDR_IN &from) const;
    bool handle_game_packet(char *buffer, const SOCKADDR_IN &from, bool put_again);
    // Whether the datagram passes net_packet_accept and comes from a sender its type may come
    // from; refused (logged, counted, false) otherwise.
    bool admitted(char *buffer, int size, const SOCKADDR_IN &from);
    // Out of the socket's own queue goes what the ticks would not act on; how many left.
    size_t thin_held();
    bool handle_question(char *buffer, const SOCKADDR_IN &from, bool put_again);
    void handle_scene_command(char *buffer);
    // The socket's result; nothing sent (0) without a socket.
    int send_to(const void *packet, const SOCKADDR_IN &to);
    // The packet to the peer with its copies (net_delivery_c::send_with_copies).
    void send_with_copies(const void *packet, net_host_entry &to);
    np_keep_alive keep_alive() const;
    void send_next_ping();
    // The announcement (a server's, until stopped) and the keep-alive of a ping.
    void send_pings();
    // loading_progress: the pings that are due by real time, and what waits moved to the socket's
    // own queue.
    void keep_heard();

    int32_t m_last_type;
    uint32_t m_own_address;
    SOCKADDR_IN m_local_sender;
    char m_host_name[NET_NAME_SIZE];
    char m_name[NET_NAME_SIZE];
    net_host_entry m_hosts[NET_MAX_HOSTS];
    int32_t m_host_count;
    int32_t m_status;
    uint8_t m_announce_stop;
    net_host_entry m_clients[NET_MAX_CLIENTS];
    int32_t m_client_count;
    net_host_entry m_server;
    std::unique_ptr<winsocket_c> m_socket;
    net_delivery_c m_delivery;

    SOCKADDR_IN m_announce_address;
    // Client: the host last asked to join (whose type 5 it takes; none once its server is lost),
    // whether no answer has come yet, and the real times it was first and last asked.
    SOCKADDR_IN m_join_host{};
    bool m_joining = false;
    double m_join_since = 0.0;
    double m_join_asked = 0.0;
    bool m_joins_closed;
    bool m_winsock_started;
    int32_t m_received[17];
    // The common time of the tick or packet being handled, and the real time then (the peers'
    // silence counts in real time: a program stalled by a loaded machine has lost nobody).
    double m_now;
    double m_real_now = 0.0;
    // The real time of the last pings.
    double m_pinged_at = 0.0;
    bool m_announce_given;
    std::vector<uint32_t> m_announce_failed;
    std::vector<refusal_s> m_refusals;
    double m_refusals_reported;
    refusal_s m_other_refusals;
    // The steps (type 9) taken and shown in this program's life, the copies aside.
    int32_t m_steps_taken = 0;
};

// Each finds the manager with get_net_manager (the root's answer; "m_root" without a root).
net_manager *get_net_manager();
void start_net_server(const char *session_name);
void start_net_client(const char *name);
void send_net_to_peer(const void *packet, const SOCKADDR_IN *to);
void send_session_message(const void *packet);
void send_net_message(const void *packet);
// A server's packet to every client of its session, not handled here (nothing without a manager).
void send_net_to_clients(const void *packet);
bool connect_to_host(int n);
void net_set_announce_address(const char *address);
