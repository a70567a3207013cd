// A client's human answers only by a press made while a presented picture showed his own
// question, through the program's tick in its real order: the input read (the fake backend), the
// picture drawn and presented (the recording device), the network manager taking the server's
// packets, the game, the sequence that shows a step, the game screen, and the cursor's `mouse`
// last. The PC is a client of a server on 127.0.0.2 in a private network namespace; the server's
// human sits in slot 2, this PC's in slot 4.
#include "game/creators.h"
#include "game/game_disp.h"
#include "net/net_manager.h"
#include "platform/input/dinput_fake.h"
#include "platform/window/window_fake.h"
#include "kernel/object_pointer.h"
#include "net/net_winsock.h"
#include "services/srvc_d3d.h"
#include "services/srvc_input.h"
#include "tests/game/dispatchers/sound_stub.h"
#include "tests/net/lab/net_lab.h"
#include "tests/net/lab/packet_bytes.h"
#include "tests/net/lab/peer.h"
#include "tests/ui/fake_input.h"
#include "tests/ui/game_screens/game_screens_fixture.h"
#include "tools/imagegen/show_textures.h"
#include "ui/ui_cursor.h"
#include "ui/ui_question_static.h"
#include "ui/ui_text_static.h"

#include <cstring>
#include <memory>

namespace {

// The location's sequence as the movie loader plays it, where the program has it (after the game,
// before the screens): the delayed messages of a started sequence go in order in its tick, unless
// `hold` keeps them waiting (a camera move still running).
class sequence_stand_c : public abstract_c
{
public:
    using abstract_c::abstract_c;
    int handle_message(const msg_c *message, abstract_c *) override
    {
        if (*message == MSG_VAR(add_to_sequence)) {
            if (std::strcmp(msg_arg(0)->get_const_pchar(), "animation_message") == 0)
                m_steps.emplace_back(static_cast<abstract_c *>(msg_arg(1)->get_ptr()));
            return 1;
        }
        if (*message == MSG_VAR(activate_sequence)) {
            m_started = true;
            return 1;
        }
        if (*message == MSG_VAR(tick) && m_started && !hold) {
            m_started = false;
            std::vector<object_pointer_c> steps;
            steps.swap(m_steps);
            for (object_pointer_c &step : steps)
                if (abstract_c *object = step.get())
                    object->message(MSG_VAR(send_message), 0, this, MSG_ARGS_END);
            root()->message(MSG_VAR(sequence_finished), 0, this, MSG_ARGS_END);
        }
        return 0;
    }
    bool hold = false;

private:
    bool m_started = false;
    std::vector<object_pointer_c> m_steps;
};

constexpr int SERVERS_HUMAN = 2, OWN_HUMAN = 4;

class answer_press_test : public game_screens_test
{
protected:
    void SetUp() override
    {
        try {
            set_up();
        } catch (const exception_c &e) {
            FAIL() << e.format();
        }
    }
    void set_up()
    {
        const std::string why = net_lab::enter_private_network();
        game_screens_test::SetUp();
        if (!why.empty())
            NET_LAB_SKIP(why);
        winsock_startup();
        m_winsock = true;
        register_game_dispatchers_once();
        put("fonts/small.bmp", strip_bmp(std::vector<int>(224, 10), 12));
        put("fonts/big.bmp", strip_bmp(std::vector<int>(224, 10), 12));
        put_source("data/scripts/screen_game.isc", "scripts/screen_game.isc");
        // The round's loading picture, which the round start shows.
        put("textures/rounds/round1.tga", imagegen::make_tga(imagegen::picture(64, 64, 0x204080), 24));
        // The program's order below the services made so far: the input, the renderer, the
        // network manager, the game, the sequence, the screens, the cursor.
        for (abstract_c *c = root->first_child(); c; c = c->next_sibling())
            if (dynamic_cast<net_manager *>(c) || c == container)
                c->shutdown_tree();
        root->collect_dead_children();
        new sound_manager_stub_c(root);
        input = start_fake_input(root, window);
        new renderer_c(root, nullptr);
        manager = new net_manager(root, nullptr);
        put_source("data/scripts/players.isc", "scripts/players.isc");
        m_scripts->execute_script("scripts/players.isc", root, 0);
        disp = new game_disp(root, nullptr);
        sequence = new sequence_stand_c(root);
        container = create_object("ui_container", root, nullptr);
        cursor *pointer = new cursor(root, nullptr);
        pointer->message(MSG_VAR(app_startup), 0, nullptr, MSG_ARGS_END);
        server.reset(new peer_s(2));
        ASSERT_NO_FATAL_FAILURE(join());
    }
    void TearDown() override
    {
        server.reset();
        game_screens_test::TearDown();
        if (m_winsock)
            winsock_cleanup();
    }

    // A tick of the program at `seconds` a frame (a slow PC's), the server's keep-alive before it.
    void frame(double seconds = 0.5)
    {
        server->send(valid_packet(NP_KEEP_ALIVE));
        now += seconds;
        try {
            tick_by(now, seconds);
        } catch (const exception_c &e) {
            ADD_FAILURE() << e.format();
        }
    }
    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            frame();
    }
    // The server seats this PC's human in slot 4 and its own in slot 2, with computer players in
    // slots 0 and 6, and starts round 1; the screen of the round shows.
    void join()
    {
        manager->set_announce_address("127.0.0.1");
        start_net_client("Player");
        np_host_announce announce{};
        announce.header = {sizeof announce, NP_HOST_ANNOUNCE};
        server->send(&announce);
        frames(2);
        ASSERT_TRUE(connect_to_host(0));
        np_session_joined joined = np_session_joined_new();
        joined.address = manager->short_address();
        joined.session = disp->session();
        for (int slot = 0; slot < MAX_PLAYERS; ++slot) {
            player_info &p = joined.session.m_players[slot];
            p.m_in_game = slot % 2 == 0;
            p.m_not_ready = 0;
        }
        joined.session.m_players[OWN_HUMAN].m_is_man = 1;
        joined.session.m_players[OWN_HUMAN].m_owner_address = manager->short_address();
        joined.session.m_players[SERVERS_HUMAN].m_is_man = 1;
        joined.session.m_players[SERVERS_HUMAN].m_owner_address = server->address();
        server->send(&joined);
        frames(2);
        ASSERT_EQ(manager->status(), NET_STATUS_CLIENT);
        np_round_started round = {{sizeof round, NP_ROUND_STARTED}, 1, 180.0f};
        server->send(&round);
        frames(2);
        load("screen_game");
        frames(2);
        ASSERT_NE(find<menu>("answer_menu"), nullptr);
        server->received();
    }
    void put_step(int slot, bool first)
    {
        np_question q;
        std::memset(&q, 0, sizeof q);
        q.header = {sizeof q, NP_QUESTION};
        q.time_parameter = 0.2f;
        q.model_nmb = disp->model_nmb_of_slot(slot);
        q.item_count = 4;
        q.first = first;
        std::strcpy(q.menu, slot == OWN_HUMAN ? "Q_A_B_C_D" : "R_E_F_G_H");
        server->send(&q);
    }
    void put_verdict(int slot)
    {
        np_question_answered a = np_question_answered_new();
        a.item = 1;
        a.model_nmb = disp->model_nmb_of_slot(slot);
        a.random = 1;
        a.right = 1;
        server->send(&a);
    }
    // The pointer moved onto answer item i where the script puts it (one frame).
    void point_at_answer(int i)
    {
        const vec2 to(32.0f + (i % 2 ? 490.0f : 0.0f) + 20.0f, 520.0f + 104.0f + 44.0f * float(i / 2) + 10.0f);
        cursor *pointer = nullptr;
        for (abstract_c *c = root->first_child(); c; c = c->next_sibling())
            if (auto *p = dynamic_cast<cursor *>(c))
                pointer = p;
        dinput_fake_mouse(int(to.x - pointer->position().x), int(to.y - pointer->position().y), 0);
        frame();
    }
    // The answers this PC has sent since the last call, each with its copies counted once.
    std::vector<int32_t> answers_sent()
    {
        std::vector<int32_t> items;
        for (const packet_run_s &run : runs_of_type(server->received(), NP_ANSWER)) {
            np_answer a;
            std::memcpy(&a, run.packet.data(), sizeof a);
            items.push_back(a.item);
        }
        return items;
    }
    std::string item_text(int i)
    {
        menu *m = find<menu>("answer_menu");
        return m->item(i)->text()->text().line_text(0);
    }

    dinput_c *input = nullptr;
    net_manager *manager = nullptr;
    game_disp *disp = nullptr;
    sequence_stand_c *sequence = nullptr;
    std::unique_ptr<peer_s> server;
    double now = 1.0;
    bool m_winsock = false;
};

// The press waits in the input while the screen shows the server's human's question with its
// verdict lit, or the studio with no question (his step come, its camera move still running);
// the frame that takes it is the one in which his own question is set up. That press was not made
// on his question: it sends nothing and costs him nothing, and his next press on his question,
// once a picture has shown it, is his answer.
TEST_F(answer_press_test, a_press_made_before_a_picture_showed_his_question_is_not_his_answer)
{
    const struct
    {
        const char *what;
        bool camera_move;
    } rows[] = {
        {"the server's human's question with its verdict lit", false},
        {"the studio with no question, his step come", true},
    };
    bool first = true;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        put_step(SERVERS_HUMAN, first);
        first = false;
        frames(2);
        ASSERT_EQ(item_text(2), "G");
        put_verdict(SERVERS_HUMAN);
        frames(3);
        point_at_answer(2);
        if (row.camera_move) {
            sequence->hold = true;
            put_step(OWN_HUMAN, false);
            frames(3);
            ASSERT_EQ(item_text(2), "") << "no question shown";
        }
        // Made on the latest picture, the press waits for the next read.
        dinput_fake_button(0, true);
        dinput_fake_button_age(0);
        if (row.camera_move)
            sequence->hold = false;
        else
            put_step(OWN_HUMAN, false);
        frame();
        ASSERT_EQ(item_text(2), "C") << "his question set up in the frame that took the press";
        dinput_fake_button(0, false);
        frame();
        EXPECT_EQ(answers_sent(), std::vector<int32_t>{});
        frames(2);
        EXPECT_EQ(answers_sent(), std::vector<int32_t>{}) << "nor later";

        // His question has been on the screen: a press on it is his answer.
        dinput_fake_button(0, true);
        frame();
        dinput_fake_button(0, false);
        frame();
        EXPECT_EQ(answers_sent(), std::vector<int32_t>{2});
        put_verdict(OWN_HUMAN);
        frames(3);
    }
}

} // namespace
