#include "net/net_manager.h"

#include "basics/console_log.h"
#include "kernel/exception.h"
#include "kernel/scripts.h"
#include "net/net_clock.h"
#include "platform/sys/systime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

net_clock_c::net_clock_c(abstract_c *parent, double period) : abstract_c(parent), m_start(0.0), m_period(period)
{
    if (!abstract_c::root()->message(MSG_VAR(get_common_time), 0, this, MSG_ARG((void *)&m_start), MSG_ARGS_END))
        ENGINE_THROW(exception_c, "Cannot obtain common time ! ! !");
}

int net_clock_c::handle_message(const msg_c *message, abstract_c *)
{
    if (*message == MSG_VAR(tick)) {
        double time = msg_arg(0)->get_float();
        if (time >= m_start + m_period && m_period > 0) {
            on_expire();
            m_period = -1.0;
        }
    }
    return 0;
}

net_clock_ext_c::net_clock_ext_c(abstract_c *parent, double period) : net_clock_c(parent, period) {}

void net_clock_ext_c::on_expire()
{
    abstract_c::root()->message(MSG_VAR(send_next_ping), 0, this, MSG_ARGS_END);
    shutdown_tree();
}

// ---------------------------------------------------------------------------------------------
// The network manager.

namespace
{
// Names are cut to 127 bytes.
void copy_name(char *to, const char *from)
{
    size_t n = from ? strnlen(from, NET_NAME_SIZE - 1) : 0;
    if (n)
        std::memcpy(to, from, n);
    to[n] = 0;
}

double common_time(abstract_c *sender)
{
    double now = 0.0;
    if (!abstract_c::root()->message(MSG_VAR(get_common_time), 0, sender, MSG_ARG((void *)&now), MSG_ARGS_END))
        ENGINE_THROW(exception_c, "Cannot obtain common time ! ! !");
    return now;
}

std::string dotted(uint32_t address) { return net_dotted(address); }

// Whether a datagram equal to the one before from its sender is a repeat: not for
// announcements and the set-up's types, which go once each.
bool may_repeat(int32_t type)
{
    return type != NP_HOST_ANNOUNCE && (type < NP_CHANGE_PLAYER_INFO || type > NP_PLAYER_INFO_UPDATED);
}

// Announcements, keep-alives and a client's report of its loaded location (only this PC's own
// counts) say nothing of the game.
bool of_the_game(int32_t type)
{
    return type != NP_HOST_ANNOUNCE && type != NP_KEEP_ALIVE && type != NP_LOCATION_LOADED;
}

int32_t type_of(const std::vector<char> &bytes)
{
    int32_t type = 0;
    if (bytes.size() >= sizeof(net_packet_header))
        std::memcpy(&type, bytes.data() + offsetof(net_packet_header, type), sizeof type);
    return type;
}

net_manager *required_manager()
{
    net_manager *manager = get_net_manager();
    ENGINE_ASSERT(manager);
    return manager;
}
} // namespace

void net_register_creators() { register_creator("net_manager", make_object<net_manager>); }

net_manager::net_manager(abstract_c *parent, const attribute_list_c *attributes)
    : abstract_c(parent, attributes), m_last_type(0), m_own_address(0), m_local_sender{}, m_host_name{}, m_name{},
      m_hosts{}, m_host_count(0), m_status(NET_STATUS_NONE), m_announce_stop(0), m_clients{}, m_client_count(0),
      m_server{}, m_delivery([this](const void *packet, const SOCKADDR_IN &to) { return send_to(packet, to); }, m_host_name),
      m_announce_address{}, m_joins_closed(false), m_winsock_started(false),
      m_received{}, m_now(0.0),
      m_announce_given(false), m_refusals_reported(0.0), m_other_refusals{0, 0, "from more senders than the log follows", -1, 0.0}
{
    winsock_startup();
    m_winsock_started = true;
    try {
        if (gethostname(m_host_name, NET_NAME_SIZE) != 0)
            copy_name(m_host_name, "localhost");
        HOSTENT *host = gethostbyname(m_host_name);
        if (host && host->h_length == 4 && host->h_addr_list[0])
            std::memcpy(&m_own_address, host->h_addr_list[0], 4);
        else
            m_own_address = htonl(0x7f000001u);
        // The sender of local packets: no peer's datagram can come from 0.0.0.0, port 0.
        m_local_sender.sin_family = AF_INET;
        winsocket_c::set_broadcast_address(NET_PORT, &m_announce_address);
        if (const char *announce = std::getenv("VIZUZUZE_ANNOUNCE_ADDRESS")) {
            winsocket_c::set_address(announce, NET_PORT, &m_announce_address);
            m_announce_given = true;
        }
        set_net_status(NET_STATUS_NONE, "Unnamed");
    } catch (...) {
        winsock_cleanup();
        m_winsock_started = false;
        throw;
    }
}

net_manager::~net_manager()
{
    m_socket.reset();
    if (m_winsock_started)
        winsock_cleanup();
}

void net_manager::on_shutdown()
{
    if (m_socket) {
        m_socket->close();
        m_socket.reset();
    }
    if (m_winsock_started) {
        winsock_cleanup();
        m_winsock_started = false;
    }
}

void net_manager::set_announce_address(const char *address)
{
    winsocket_c::set_address(address, NET_PORT, &m_announce_address);
    m_announce_given = true;
}

void net_manager::set_net_status(int status, const char *name)
{
    bool session = status == NET_STATUS_SERVER || status == NET_STATUS_CLIENT;
    // The same session again keeps its socket and whatever waits in it.
    bool keep = m_socket && session && status == m_status;
    if (m_socket && !keep) {
        m_socket->close();
        m_socket.reset();
    }
    m_client_count = 0;
    m_announce_stop = 0;
    m_joins_closed = false;
    // A step of another session is nobody's copy, and its server owes this PC no word.
    m_delivery.forget_requests();
    m_joining = false;
    if (session && !keep) {
        try {
            m_socket.reset(new winsocket_c(WINSOCK_UDP, nullptr, NET_PORT));
        } catch (...) {
            m_status = NET_STATUS_NONE;
            throw;
        }
    }
    m_status = status;
    copy_name(m_name, name);
    if (status != NET_STATUS_NONE)
        new net_clock_ext_c(this, NET_PING_PERIOD);
}

int net_manager::handle_message(const msg_c *message, abstract_c *)
{
    if (*message == MSG_VAR(tick)) {
        net_receive_loop(nullptr);
        age_hosts(m_now);
        drop_lost_peers();
        request_again();
        prompt_again();
        ask_join_again();
        report_refusals();
        return 0;
    }
    if (*message == MSG_VAR(send_next_ping)) {
        send_next_ping();
        return 1;
    }
    if (*message == MSG_VAR(loading_progress)) {
        keep_heard();
        return 0;
    }
    if (*message == MSG_VAR(enum_hosts)) {
        *(int32_t *)msg_arg(0)->get_ptr() = m_host_count;
        char *names = (char *)msg_arg(1)->get_ptr();
        for (int i = 0; i < m_host_count; ++i)
            std::memcpy(names + i * NET_NAME_SIZE, m_hosts[i].name, NET_NAME_SIZE);
        return 1;
    }
    if (*message == MSG_VAR(get_net_manager)) {
        *(net_manager **)msg_arg(0)->get_ptr() = this;
        return 1;
    }
    if (*message == MSG_VAR(get_short_address)) {
        *(int32_t *)msg_arg(0)->get_ptr() = (int32_t)m_own_address;
        return 1;
    }
    if (*message == MSG_VAR(on_all_players_ready)) {
        // Every PC's set-up screen may send it; only the session's owner acts on it.
        if (m_status != NET_STATUS_CLIENT) {
            m_announce_stop = 1;
            m_joins_closed = true;
        }
        return 0;
    }
    return 0;
}

void net_manager::send_next_ping()
{
    send_pings();
    new net_clock_ext_c(this, NET_PING_PERIOD);
}

void net_manager::send_pings()
{
    if (m_status == NET_STATUS_SERVER && !m_announce_stop)
        announce();
    const np_keep_alive alive = keep_alive();
    if (m_status == NET_STATUS_SERVER)
        send_session_message(&alive);
    else if (m_status == NET_STATUS_CLIENT)
        send_net_message(&alive);
    m_pinged_at = real_seconds();
}

// A location or a screen is built within one tick, which on a slow machine takes many seconds:
// the peers hear this PC meanwhile as between ticks, or they would take it for a lost one, and
// what they send waits in the socket's own queue rather than overflow the system's (a round
// start lost so would end this PC's game).
void net_manager::keep_heard()
{
    if (!m_socket)
        return;
    // Filled, the socket's own queue makes room for what comes after, as long as any of it
    // would be dropped unread anyway; a few times at most, since a sender that refills the
    // system's queue as fast as a pass reads would keep this PC in here, its load stopped and
    // its peers unpinged, for as long as it went on.
    int passes = 0;
    while (m_socket->look_ahead(NET_MAX_DATAGRAM, NET_LOOK_AHEAD_DATAGRAMS).size() >=
               (size_t)NET_LOOK_AHEAD_DATAGRAMS &&
           passes++ < NET_THINNING_PASSES && thin_held() > 0) {
    }
    if (real_seconds() - m_pinged_at >= NET_PING_PERIOD)
        send_pings();
}

size_t net_manager::held_count() const
{
    return m_socket ? m_socket->held_count() : 0;
}

// A flood during a long load (a peer's keep-alives and announcements, copies, datagrams of no
// packet from anywhere) would fill the socket's own queue and leave what comes after it, the
// packet of the game a peer sent last, to the system, which drops it: the ticks after the load
// would refuse, drop as repeats or take as nothing of the game (but that sender's last of them,
// which shows it alive) what leaves here.
size_t net_manager::thin_held()
{
    const std::deque<winsocket_c::datagram_s> &held = m_socket->look_ahead(NET_MAX_DATAGRAM, 0);
    std::vector<char> drop(held.size(), 0);
    // The index of each sender's last datagram kept.
    std::unordered_map<uint32_t, size_t> last_of;
    char buffer[NET_MAX_DATAGRAM];
    size_t dropped = 0;
    for (size_t i = 0; i < held.size(); ++i) {
        const winsocket_c::datagram_s &d = held[i];
        // The queue outlives the look-ahead that filled it: what another one held is measured
        // against this buffer again before it is copied.
        const bool too_long = d.too_long || d.bytes.size() > sizeof buffer;
        if (too_long)
            refuse(0, "longer than any packet", d.from);
        else
            std::memcpy(buffer, d.bytes.data(), d.bytes.size());
        if (too_long || !admitted(buffer, (int)d.bytes.size(), d.from)) {
            drop[i] = 1;
            ++dropped;
            continue;
        }
        const uint32_t sender = d.from.sin_addr.s_addr;
        const int32_t type = type_of(d.bytes);
        if (const auto before = last_of.find(sender); before != last_of.end()) {
            const winsocket_c::datagram_s &b = held[before->second];
            if (may_repeat(type) && b.bytes == d.bytes) {
                drop[i] = 1;
                ++dropped;
                continue;
            }
            if (!of_the_game(type) && !of_the_game(type_of(b.bytes))) {
                drop[before->second] = 1;
                ++dropped;
            }
        }
        last_of[sender] = i;
    }
    m_socket->drop_held(drop);
    return dropped;
}

void net_manager::announce()
{
    np_host_announce packet;
    std::memset(&packet, 0, sizeof packet);
    packet.header = {sizeof packet, NP_HOST_ANNOUNCE};
    copy_name(packet.name, m_name);
    SOCKADDR_IN targets[NET_MAX_ANNOUNCE_ADDRESSES + 1];
    int count = 0;
    targets[count++] = m_announce_address;
    if (!m_announce_given) {
        uint32_t broadcasts[NET_MAX_ANNOUNCE_ADDRESSES];
        const int n = interface_broadcast_addresses(broadcasts, NET_MAX_ANNOUNCE_ADDRESSES);
        for (int i = 0; i < n; ++i)
            if (broadcasts[i] != m_announce_address.sin_addr.s_addr) {
                targets[count] = m_announce_address;
                targets[count++].sin_addr.s_addr = broadcasts[i];
            }
    }
    for (int i = 0; i < count; ++i) {
        if (send_to(&packet, targets[i]) != SOCKET_ERROR)
            continue;
        const uint32_t address = targets[i].sin_addr.s_addr;
        bool logged = false;
        for (uint32_t failed : m_announce_failed)
            logged = logged || failed == address;
        if (!logged && m_announce_failed.size() < NET_MAX_ANNOUNCE_ADDRESSES + 1) {
            print_message("LAN announcement to %s not sent: %s\n", dotted(address).c_str(),
                          last_winsock_error_name().c_str());
            m_announce_failed.push_back(address);
        }
    }
}

int net_manager::send_to(const void *packet, const SOCKADDR_IN &to)
{
    if (!m_socket)
        return 0;
    net_packet_header h;
    std::memcpy(&h, packet, sizeof h);
    return m_socket->sendto(packet, h.length, &to);
}

np_keep_alive net_manager::keep_alive() const { return m_delivery.keep_alive(); }

void net_manager::send_with_copies(const void *packet, net_host_entry &to)
{
    m_delivery.send_with_copies(packet, to.address, to.delivery);
}

void net_manager::send_net_to_peer(const void *packet, const SOCKADDR_IN *to)
{
    ENGINE_ASSERT(net_packet_length_ok(packet));
    if (to)
        send_to(packet, *to);
}

void net_manager::send_session_message(const void *packet)
{
    ENGINE_ASSERT(net_packet_length_ok(packet));
    if (m_status == NET_STATUS_CLIENT)
        ENGINE_THROW(exception_c, "Session messages should be sent by server only!");
    send_to_clients(packet);
    net_receive_loop(packet);
}

void net_manager::send_net_message(const void *packet)
{
    ENGINE_ASSERT(net_packet_length_ok(packet));
    if (m_status == NET_STATUS_CLIENT) {
        // Before a type 5 has named the server there is nobody to send to.
        if (m_server.address.sin_addr.s_addr != 0) {
            send_with_copies(packet, m_server);
            m_delivery.await_word(packet);
        }
    } else
        net_receive_loop(packet);
}

bool net_manager::connect_to_host(int n)
{
    if (n < 0 || n >= m_host_count || !m_socket)
        return false;
    m_join_host = m_hosts[n].address;
    print_message("LAN join of %s asked\n", dotted(m_join_host.sin_addr.s_addr).c_str());
    send_join_request();
    m_joining = m_status == NET_STATUS_CLIENT;
    m_join_since = real_seconds();
    return true;
}

void net_manager::send_join_request()
{
    np_join_request join;
    std::memset(&join, 0, sizeof join);
    join.header = {sizeof join, NP_JOIN_REQUEST};
    send_to(&join, m_join_host);
    m_join_asked = real_seconds();
}

// The answer (type 5, which no server sends again unasked) may be lost: the client asks until it
// comes, and says when it gives up.
void net_manager::ask_join_again()
{
    if (!m_joining)
        return;
    if (m_real_now - m_join_since >= NET_JOIN_GIVE_UP) {
        m_joining = false;
        print_message("LAN join of %s unanswered for %.0f s\n", dotted(m_join_host.sin_addr.s_addr).c_str(),
                      NET_JOIN_GIVE_UP);
        abstract_c::root()->message(MSG_VAR(join_unanswered), 0, this, MSG_ARGS_END);
    } else if (m_real_now - m_join_asked >= NET_JOIN_ASK_AGAIN)
        send_join_request();
}

const net_host_entry *net_manager::client_at(uint32_t address) const
{
    for (int i = 0; i < m_client_count; ++i)
        if (m_clients[i].address.sin_addr.s_addr == address)
            return &m_clients[i];
    return nullptr;
}

bool net_manager::sender_allowed(int type, uint32_t sender) const
{
    // Who sends which type: anyone announces; clients join, keep alive and send the game's
    // requests to their server; the server sends everything else.
    static const uint32_t from_anyone = 1u << NP_HOST_ANNOUNCE;
    static const uint32_t to_server = 1u << NP_KEEP_ALIVE | 1u << NP_CHANGE_PLAYER_INFO | 1u << NP_ANSWER |
                                      1u << NP_VOTE | 1u << NP_LOCATION_LOADED;
    static const uint32_t to_client = 1u << NP_KEEP_ALIVE | 1u << NP_SESSION_JOINED |
                                      1u << NP_PLAYER_INFO_UPDATED | 1u << NP_ROUND_STARTED |
                                      1u << NP_GAME_STOPPED | 1u << NP_QUESTION | 1u << NP_SCENE_COMMAND |
                                      1u << NP_MARK_EXCLUDED_PLAYER | 1u << NP_QUESTION_ANSWERED |
                                      1u << NP_VOTE_CONFIRMED;
    uint32_t bit = 1u << type;
    if (bit & from_anyone)
        return true;
    if (m_status == NET_STATUS_SERVER) {
        if (type == NP_JOIN_REQUEST)
            return true;
        return (bit & to_server) && client_at(sender);
    }
    if (m_status == NET_STATUS_CLIENT) {
        if (!(bit & to_client))
            return false;
        const uint32_t join_target = m_join_host.sin_addr.s_addr;
        if (type == NP_SESSION_JOINED && join_target != 0 && sender == join_target)
            return true;
        return m_server.address.sin_addr.s_addr != 0 && sender == m_server.address.sin_addr.s_addr;
    }
    return false;
}

void net_manager::net_receive_loop(const void *packet)
{
    m_now = common_time(this);
    m_real_now = real_seconds();
    char buffer[NET_MAX_DATAGRAM];
    if (packet) {
        ENGINE_ASSERT(net_packet_length_ok(packet));
        net_packet_header h;
        std::memcpy(&h, packet, sizeof h);
        std::memcpy(buffer, packet, (size_t)h.length);
        if (net_packet_accept(buffer, h.length))
            dispatch(buffer, m_local_sender, false);
        return;
    }
    // One packet of the game a tick, as the game expects; what comes before it and is refused, a
    // repeat or says nothing of the game is taken in the same tick.
    for (int read = 0; read < NET_READS_PER_TICK && m_socket; ++read) {
        SOCKADDR_IN from{};
        bool too_long = false;
        const int size = m_socket->recieve_from(buffer, sizeof buffer, &from, &too_long);
        if (too_long) {
            refuse(0, "longer than any packet", from);
            continue;
        }
        // An empty datagram reads as 0 bytes too, but it has a sender: it is refused like any
        // other that is no packet, or a stream of them would end every tick's draining.
        if (size <= 0 && from.sin_port == 0 && from.sin_addr.s_addr == 0)
            return;
        if (take_datagram(buffer, size, from))
            return;
    }
}

bool net_manager::admitted(char *buffer, int size, const SOCKADDR_IN &from)
{
    net_packet_header h;
    if (!net_packet_accept(buffer, size)) {
        int32_t type = 0;
        if (size >= (int)sizeof h)
            std::memcpy(&type, buffer + offsetof(net_packet_header, type), sizeof type);
        return refuse(type >= 1 && type <= 16 ? type : 0, "length, type or values of no packet", from);
    }
    std::memcpy(&h, buffer, sizeof h);
    if (!sender_allowed(h.type, from.sin_addr.s_addr))
        return refuse(h.type, "a type this sender may not send", from);
    return true;
}

bool net_manager::take_datagram(char *buffer, int size, const SOCKADDR_IN &from)
{
    if (!admitted(buffer, size, from))
        return false;
    net_packet_header h;
    std::memcpy(&h, buffer, sizeof h);
    const uint32_t sender = from.sin_addr.s_addr;
    note_alive(sender, h.type);
    if (m_status == NET_STATUS_SERVER && (h.type == NP_ANSWER || h.type == NP_VOTE))
        if (net_host_entry *client = client_at(sender))
            net_delivery_c::prompt_answered(client->delivery, m_real_now);
    // Repeats are how keep-alives arrive: not logged.
    if (may_repeat(h.type) && m_delivery.is_repeat(sender, buffer, size))
        return false;
    m_delivery.remember(sender, buffer, size);
    const bool put_again = m_status == NET_STATUS_CLIENT && m_delivery.word_heard(buffer);
    m_last_type = h.type;
    ++m_received[h.type];
    // Announcements (twice a second from every server, this one's own among them), keep-alives
    // and a client's report of its loaded location (only this PC's own counts) say nothing of
    // the game: taken in place of the tick's packet of the game, at a frame or two a second they
    // would keep it waiting ever longer, until the system dropped what waits.
    return dispatch(buffer, from, put_again) && of_the_game(h.type);
}

bool net_manager::dispatch(char *buffer, const SOCKADDR_IN &from, bool put_again)
{
    net_packet_header h;
    std::memcpy(&h, buffer, sizeof h);
    switch (h.type) {
    case NP_HOST_ANNOUNCE:
        update_host(m_now, from, buffer + offsetof(np_host_announce, name));
        return true;
    case NP_JOIN_REQUEST:
        if (m_status == NET_STATUS_SERVER)
            handle_join(from);
        return true;
    case NP_SESSION_JOINED:
        handle_session_joined(buffer, from);
        return true;
    case NP_KEEP_ALIVE:
        // Keep-alives only keep datagrams flowing.
        return true;
    default:
        return handle_game_packet(buffer, from, put_again);
    }
}

bool net_manager::refuse(int type, const char *why, const SOCKADDR_IN &from)
{
    const uint32_t sender = from.sin_addr.s_addr;
    for (refusal_s &r : m_refusals)
        if (r.sender == sender && r.type == type && std::strcmp(r.why, why) == 0) {
            ++r.count;
            return false;
        }
    if (m_refusals.size() >= NET_REFUSAL_SENDERS) {
        if (m_other_refusals.count < 0) {
            print_message("LAN packets dropped %s\n", m_other_refusals.why);
            m_other_refusals.count = 0;
            m_other_refusals.since = m_now;
        } else
            ++m_other_refusals.count;
        return false;
    }
    print_message("LAN packet of type %d from %s dropped: %s\n", type, dotted(sender).c_str(), why);
    m_refusals.push_back({sender, type, why, 0, m_now});
    return false;
}

void net_manager::report_refusals()
{
    // One line for everything refused since the last one: a flood of many kinds from many senders
    // still writes a line every 10 s at most.
    if (m_now - m_refusals_reported < NET_REFUSAL_REPORT_PERIOD)
        return;
    int64_t total = m_other_refusals.count > 0 ? m_other_refusals.count : 0;
    int kinds = m_other_refusals.count > 0 ? 1 : 0;
    std::vector<uint32_t> senders;
    for (refusal_s &r : m_refusals) {
        if (r.count <= 0)
            continue;
        total += r.count;
        ++kinds;
        bool listed = false;
        for (uint32_t s : senders)
            listed = listed || s == r.sender;
        if (!listed)
            senders.push_back(r.sender);
        r.count = 0;
    }
    if (m_other_refusals.count > 0)
        m_other_refusals.count = 0;
    if (total > 0)
        print_message("LAN packets dropped: %lld more of %d kinds from %d senders in %.0f s\n", (long long)total, kinds,
                      (int)senders.size(), m_now - m_refusals_reported);
    m_refusals_reported = m_now;
}

void net_manager::note_alive(uint32_t sender, int type)
{
    if (m_status == NET_STATUS_SERVER) {
        if (net_host_entry *client = client_at(sender)) {
            client->last_seen = m_real_now;
            // A client sends anything but join requests only once a type 5 named its server.
            if (type != NP_JOIN_REQUEST)
                client->seat_heard = true;
        }
    } else if (m_status == NET_STATUS_CLIENT && m_server.address.sin_addr.s_addr == sender)
        m_server.last_seen = m_real_now;
}

void net_manager::request_again()
{
    if (m_status == NET_STATUS_CLIENT && m_server.address.sin_addr.s_addr != 0)
        m_delivery.request_again(m_server.address, m_server.delivery, m_real_now);
}

void net_manager::prompt_again()
{
    if (m_status != NET_STATUS_SERVER)
        return;
    for (int i = 0; i < m_client_count; ++i) {
        net_host_entry &client = m_clients[i];
        if (!net_delivery_c::prompt_due(client.delivery, m_real_now))
            continue;
        int32_t address = (int32_t)client.address.sin_addr.s_addr;
        uint8_t awaited = 0;
        abstract_c::root()->message(MSG_VAR(waits_for_humans_of), 0, this, MSG_ARG((void *)&address),
                                    MSG_ARG((void *)&awaited), MSG_ARGS_END);
        m_delivery.prompt_again(client.address, client.delivery, awaited != 0, m_real_now);
    }
}

bool net_manager::waiting_from(uint32_t sender)
{
    if (!m_socket)
        return false;
    char buffer[NET_MAX_DATAGRAM];
    for (const winsocket_c::datagram_s &d : m_socket->look_ahead(sizeof buffer, NET_LOOK_AHEAD_DATAGRAMS)) {
        // The queue outlives this call: a datagram held by a look-ahead of another size is
        // measured against this buffer again.
        if (d.too_long || d.bytes.size() > sizeof buffer || d.from.sin_addr.s_addr != sender)
            continue;
        // The acceptance test may change its copy.
        std::memcpy(buffer, d.bytes.data(), d.bytes.size());
        net_packet_header h;
        if (!net_packet_accept(buffer, (int64_t)d.bytes.size()))
            continue;
        std::memcpy(&h, buffer, sizeof h);
        if (sender_allowed(h.type, sender))
            return true;
    }
    return false;
}

bool net_manager::overdue(const net_host_entry &peer)
{
    // The tick takes one datagram; the peer's may wait behind others after a long frame.
    return m_real_now - peer.last_seen > NET_PEER_TIMEOUT && !waiting_from(peer.address.sin_addr.s_addr);
}

void net_manager::drop_lost_peers()
{
    if (m_status == NET_STATUS_SERVER) {
        char why[64];
        std::snprintf(why, sizeof why, "nothing heard for %.0f s", NET_PEER_TIMEOUT);
        for (int i = 0; i < m_client_count;) {
            if (overdue(m_clients[i]))
                drop_client(m_clients[i].address.sin_addr.s_addr, why);
            else
                ++i;
        }
    } else if (m_status == NET_STATUS_CLIENT && m_server.address.sin_addr.s_addr != 0 && overdue(m_server)) {
        print_message("LAN server %s lost: nothing heard for %.0f s\n", dotted(m_server.address.sin_addr.s_addr).c_str(),
                      NET_PEER_TIMEOUT);
        char name[NET_NAME_SIZE];
        copy_name(name, m_name);
        set_net_status(NET_STATUS_NONE, name);
        std::memset(&m_server, 0, sizeof m_server);
        std::memset(&m_join_host, 0, sizeof m_join_host);
        abstract_c::root()->message(MSG_VAR(server_lost), 0, this, MSG_ARGS_END);
    }
}

void net_manager::drop_client(uint32_t address, const char *why)
{
    for (int i = 0; i < m_client_count; ++i) {
        if (m_clients[i].address.sin_addr.s_addr != address)
            continue;
        print_message("LAN client %s lost: %s\n", dotted(address).c_str(), why);
        for (int j = i + 1; j < m_client_count; ++j)
            m_clients[j - 1] = m_clients[j];
        --m_client_count;
        // Its seats become computer players and the game goes on from where it stands.
        int32_t lost = (int32_t)address;
        abstract_c::root()->message(MSG_VAR(replace_lost_players), 0, this, MSG_ARG((void *)&lost), MSG_ARGS_END);
        return;
    }
}

void net_manager::update_host(double now, const SOCKADDR_IN &from, const char *name)
{
    bool found = false;
    for (int i = 0; i < m_host_count; ++i)
        if (m_hosts[i].address.sin_addr.s_addr == from.sin_addr.s_addr) {
            m_hosts[i].last_seen = now;
            found = true;
        }
    age_hosts(now);
    if (found || from.sin_addr.s_addr == m_own_address || m_host_count >= NET_MAX_HOSTS)
        return;
    net_host_entry &e = m_hosts[m_host_count++];
    std::memset(&e, 0, sizeof e);
    e.address = from;
    copy_name(e.name, name);
    e.last_seen = now;
}

void net_manager::age_hosts(double now)
{
    int kept = 0;
    for (int i = 0; i < m_host_count; ++i)
        if (!(now - m_hosts[i].last_seen > NET_HOST_TIMEOUT))
            m_hosts[kept++] = m_hosts[i];
    m_host_count = kept;
}

void net_manager::handle_join(const SOCKADDR_IN &from)
{
    // Once every player is ready the game has begun: a new PC would be seated mid-game.
    if (m_joins_closed)
        return;
    if (net_host_entry *client = client_at(from.sin_addr.s_addr)) {
        answer_join_again(*client);
        return;
    }
    if (m_client_count >= NET_MAX_CLIENTS)
        return;
    net_host_entry &e = m_clients[m_client_count++];
    std::memset(&e, 0, sizeof e);
    e.address = from;
    e.last_seen = m_real_now;
    np_session_joined joined = np_session_joined_new();
    int32_t address = (int32_t)from.sin_addr.s_addr;
    joined.address = address;
    session_info session = joined.session;
    if (!abstract_c::root()->message(MSG_VAR(create_new_man_player), 0, this, MSG_ARG((void *)&address),
                                     MSG_ARG((void *)&session), MSG_ARGS_END))
        return;
    joined.session = session;
    abstract_c::root()->message(MSG_VAR(free_places_available), 0, this, MSG_ARG((void *)&m_announce_stop),
                                MSG_ARGS_END);
    send_session_message(&joined);
    if (net_host_entry *client = client_at(from.sin_addr.s_addr))
        client->seated_at = m_real_now;
}

// Its requests keep a client listed, and a listed client's request changes nothing: one whose
// type 5 was lost could never join. So a request a second or more after its seat was given,
// with nothing heard from it since that a PC knowing its server sends, is answered again, to it
// alone, with the session as it stands; any other repeated request still changes nothing.
void net_manager::answer_join_again(net_host_entry &client)
{
    if (client.seated_at <= 0.0 || client.seat_heard || m_real_now - client.seated_at < NET_JOIN_ANSWER_AGAIN)
        return;
    np_session_joined joined = np_session_joined_new();
    joined.address = (int32_t)client.address.sin_addr.s_addr;
    session_info session = joined.session;
    abstract_c::root()->message(MSG_VAR(get_session_info), 0, this, MSG_ARG((void *)&session), MSG_ARGS_END);
    joined.session = session;
    client.seated_at = m_real_now;
    send_with_copies(&joined, client);
}

void net_manager::handle_session_joined(const char *data, const SOCKADDR_IN &from)
{
    np_session_joined joined;
    std::memcpy(&joined, data, sizeof joined);
    const bool seated_here = (uint32_t)joined.address == m_own_address;
    if (seated_here) {
        bool listed = false;
        for (int i = 0; i < m_host_count && !listed; ++i)
            if (m_hosts[i].address.sin_addr.s_addr == from.sin_addr.s_addr) {
                m_server = m_hosts[i];
                listed = true;
            }
        // A host that aged out of the list meanwhile still is the server that seated us.
        if (!listed && from.sin_addr.s_addr != 0) {
            std::memset(&m_server, 0, sizeof m_server);
            m_server.address = from;
        }
        m_server.last_seen = m_real_now;
        m_joining = false;
    }
    // The seats first: the set-up screen that the connection opens picks this PC's own seat.
    session_info session = joined.session;
    abstract_c::root()->message(MSG_VAR(set_session_info), 0, this, MSG_ARG((void *)&session), MSG_ARGS_END);
    if (seated_here)
        abstract_c::root()->message(MSG_VAR(connected_to_server), 0, this, MSG_ARGS_END);
}

net_manager *get_net_manager()
{
    net_manager *manager = nullptr;
    abstract_c::root()->message(MSG_VAR(get_net_manager), 0, nullptr, MSG_ARG((void *)&manager), MSG_ARGS_END);
    return manager;
}

void start_net_server(const char *session_name) { required_manager()->set_net_status(NET_STATUS_SERVER, session_name); }
void start_net_client(const char *name) { required_manager()->set_net_status(NET_STATUS_CLIENT, name); }
void send_net_to_peer(const void *packet, const SOCKADDR_IN *to) { required_manager()->send_net_to_peer(packet, to); }
void send_session_message(const void *packet) { required_manager()->send_session_message(packet); }
void send_net_message(const void *packet) { required_manager()->send_net_message(packet); }
bool connect_to_host(int n) { return required_manager()->connect_to_host(n); }
void net_set_announce_address(const char *address) { required_manager()->set_announce_address(address); }
