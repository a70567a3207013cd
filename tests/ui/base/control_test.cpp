/*
 * Tests of ui_control_c under the ui_tree_test fixture: mouse delivery and its stopping, presses
 * gated by the picture they were made on, char and focus, enabling by name, fades, hints, moving
 * and dragging, the cursor-over query and alpha scaling. Each test hangs probe_control_c objects
 * under root or under a fresh screen node and drives them through the fixture's mouse, tick,
 * render and send_aged_mouse helpers or root->message. It then compares what the probes wrote to a
 * journal. Table-driven tests rebuild their controls per case and end each case with
 * shutdown_tree, so no control of one case is left in the tree for the next.
 */
#include "tests/ui/ui_fixture.h"

#include <cmath>
#include <limits>

namespace {

// One mask for both directions, so the fade loop can check whether a fade in either direction
// still runs with a single call.
constexpr uint32_t FADE_FLAGS = ui_control_c::UI_FADING_IN | ui_control_c::UI_FADING_OUT;

// A null name or hint leaves that attribute out, which gives the unnamed panel of the enable_ctrl
// test and the hintless control of the hint test.
attribute_list_c area(rect r, const char *name = nullptr, const char *hint = nullptr)
{
    attribute_list_c list = attrs({{"screen_rect", value_c(r)}});
    if (name)
        add_attribute(nullptr, list, "name", text_value(name), 0);
    if (hint)
        add_attribute(nullptr, list, "hint", text_value(hint), 0);
    return list;
}

} // namespace

TEST_F(ui_tree_test, mouse_goes_to_the_newest_control_first_and_stops_where_consumed)
{
    // One mouse call; event 0 is a move, 1 a button down and 2 a button up, as the journals show
    // with "B.down:2" for {inside, 1, 2}.
    struct step_s
    {
        vec2 pos;
        int event, button;
    };
    // The probes cover 0..100 on both axes, so (50,50) hits them and (150,50) misses.
    const vec2 inside(50, 50), outside(150, 50);
    struct
    {
        const char *what;
        std::function<void(probe_control_c *)> setup;
        std::vector<step_s> steps;
        journal_t expected;
        // last_result is what the final mouse call returned.
        int last_result;
    } cases[] = {
        {"hidden: nothing at all, the older control gets it", [](probe_control_c *b) { b->set_visible(0); },
         {{inside, 0, 0}, {outside, 0, 0}}, {"A.enter", "A.move", "A.leave"}, 0},
        {"disabled: the same", [](probe_control_c *b) { b->enable(0); }, {{inside, 0, 0}, {outside, 0, 0}},
         {"A.enter", "A.move", "A.leave"}, 0},
        {"not consumed: enter and move, then passed on", [](probe_control_c *) {}, {{inside, 0, 0}},
         {"B.enter", "B.move", "A.enter", "A.move"}, 0},
        {"consumed move stops the delivery", [](probe_control_c *b) { b->consume = 1; }, {{inside, 0, 0}},
         {"B.enter", "B.move"}, 1},
        {"buttons down and up with their index", [](probe_control_c *b) { b->consume = 1; },
         {{inside, 1, 2}, {inside, 2, 2}}, {"B.enter", "B.down:2", "B.up:2"}, 1},
        {"enter only once, leave once", [](probe_control_c *b) { b->consume = 1; },
         {{inside, 0, 0}, {inside, 0, 0}, {outside, 0, 0}, {outside, 0, 0}},
         {"B.enter", "B.move", "B.move", "B.leave"}, 0},
        {"an unknown event only enters", [](probe_control_c *b) { b->consume = 1; }, {{inside, 7, 0}},
         {"B.enter", "A.enter"}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        journal_t journal;
        attribute_list_c square = area(rect(0, 0, 100, 100));
        // A node of its own for each case, so shutdown_tree at the end removes both probes before
        // the next case.
        abstract_c *screen = new abstract_c(root);
        new probe_control_c(screen, &square, &journal, "A.");
        // B is made after A over the same square, so as the newer control it is asked first.
        probe_control_c *b = new probe_control_c(screen, &square, &journal, "B.");
        // Setup only changes B, so A shows what passes through B.
        c.setup(b);
        // Starts at -1 so that a case whose steps never reached mouse would not pass by accident.
        int result = -1;
        for (const step_s &s : c.steps)
            result = mouse(s.pos, s.event, s.button);
        EXPECT_EQ(journal, c.expected);
        EXPECT_EQ(result, c.last_result);
        screen->shutdown_tree();
    }
}

TEST_F(ui_tree_test, mouse_keeps_the_cursor_position_and_buttons_of_the_last_hit)
{
    attribute_list_c square = area(rect(0, 0, 100, 100));
    probe_control_c *c = new probe_control_c(root, &square);
    // A hit at (5,6), inside 0..100, with button state 1 stores that state; buttons()[0] reads it
    // back.
    mouse(vec2(5, 6), 1, 0, 1);
    EXPECT_EQ(c->buttons()[0], 1);
    // (200,6) misses the square, so the state 0 sent here is not stored and the cursor is no
    // longer over the control.
    mouse(vec2(200, 6), 2, 0, 0);
    EXPECT_EQ(c->buttons()[0], 1) << "a miss keeps the last hit's state";
    EXPECT_TRUE(c->flag(ui_control_c::UI_CURSOR_OVER) == false);
}

// A slow PC reads a press frames after it was made, and the frames between may have changed the
// screen: a press acts only on a control that was on the screen under the pointer when it was
// made. Each case: B is made over A, which the screen has shown, and steps follow ('p' a picture
// of the whole tree, 'h' and 's' B hidden and shown, 'd' and 'e' B disabled and enabled); then a
// press made that many pictures before its dispatch, and who takes it.
TEST_F(ui_tree_test, a_press_acts_only_on_a_control_that_was_on_the_screen_when_it_was_made)
{
    struct
    {
        const char *what;
        const char *steps;
        // Worked trace: render at the next line makes picture 1 with A alone, and each 'p' adds
        // one. For "ppp" with age 2, pictures 2 to 4 show B, and age 2 points at picture 2, so B
        // takes it. For "pp" with age 2, it points at picture 1, so A takes it. For "dppep" with
        // age 1, it points at picture 3, drawn while B was disabled, so A takes it.
        int age; // -1: a press without its age, as scripts and other senders than the cursor send it
        const char *taker;
    } cases[] = {
        {"shown for several pictures: the press made on the latest is B's", "ppp", 0, "B."},
        {"shown for several pictures: read two pictures late, still B's", "ppp", 2, "B."},
        {"made before B's first picture: A's, which was there", "pp", 2, "A."},
        {"B made after the last picture: never on the screen", "", 0, "A."},
        {"B shown again after the press", "pphpsp", 1, "A."},
        {"B hidden and shown again since the last picture", "pphs", 0, "A."},
        {"B drawn disabled, enabled after the press", "dppep", 1, "A."},
        {"a press without its age acts as before", "", -1, "B."},
    };
    const vec2 inside(50, 50);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        journal_t journal;
        attribute_list_c square = area(rect(0, 0, 100, 100));
        abstract_c *screen = new abstract_c(root);
        probe_control_c *a = new probe_control_c(screen, &square, &journal, "A.");
        a->consume = 1;
        // The picture with A alone is drawn before B exists.
        render();
        probe_control_c *b = new probe_control_c(screen, &square, &journal, "B.");
        b->consume = 1;
        for (const char *step = c.steps; *step; ++step) {
            if (*step == 'p')
                render();
            else if (*step == 'h' || *step == 's')
                b->message(MSG_VAR(show), 0, nullptr, MSG_ARG(*step == 's'), MSG_ARGS_END);
            else
                b->enable(*step == 'e');
        }
        // With no age, plain mouse is used and B, the newest control, takes the press whatever the
        // pictures were.
        if (c.age < 0)
            mouse(inside, 1, 0, 1);
        else
            send_aged_mouse(root, inside, 1, c.age, 0, 1);
        // The taker both enters and receives button 0 down.
        EXPECT_EQ(journal, (journal_t{std::string(c.taker) + "enter", std::string(c.taker) + "down:0"}));
        // A release is no press: B takes it whatever its age.
        const bool b_took_it = std::string(c.taker) == "B.";
        journal.clear();
        // Age 9 is older than every picture of the case, yet B still takes it.
        send_aged_mouse(root, inside, 2, 9);
        // When A took the press, B was never entered, so it gets its enter with the release; when
        // B took it, it is already entered and only the release is logged.
        const journal_t release = b_took_it ? journal_t{"B.up:0"} : journal_t{"B.enter", "B.up:0"};
        EXPECT_EQ(journal, release) << "the release";
        screen->shutdown_tree();
    }
}

TEST_F(ui_tree_test, char_reaches_the_focused_control_unless_it_or_a_parent_is_disabled)
{
    struct
    {
        const char *what;
        bool focused, char_without_focus, disabled, parent_disabled;
        journal_t expected;
        int result;
    } cases[] = {
        {"focused: seen and consumed", true, false, false, false, {"C.char:65"}, 1},
        {"not focused: not seen", false, false, false, false, {}, 0},
        {"char without focus: seen, passed on", false, true, false, false, {"C.char:65"}, 0},
        {"focused under a disabled parent: ignored", true, false, false, true, {}, 0},
        {"focused but disabled itself: ignored", true, false, true, false, {}, 0},
        {"char without focus under a disabled parent: ignored", false, true, false, true, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        journal_t journal;
        // P is C's parent, so disabling P tests the parent rule.
        probe_control_c *panel = new probe_control_c(root, nullptr, &journal, "P.");
        probe_control_c *control = new probe_control_c(panel, nullptr, &journal, "C.");
        control->set_flag(ui_control_c::UI_FOCUSED, c.focused);
        control->set_flag(ui_control_c::UI_CHAR_NO_FOCUS, c.char_without_focus);
        control->enable(!c.disabled);
        panel->enable(!c.parent_disabled);
        // Enabled by parents only when neither C nor P is disabled.
        EXPECT_EQ(control->is_enabled_by_parents(), !c.disabled && !c.parent_disabled);
        // Char code 65 is sent from root. Only a focused, enabled C consumes it and returns 1;
        // UI_CHAR_NO_FOCUS lets C see it but still returns 0.
        EXPECT_EQ(root->message(MSG_VAR(char), 0, nullptr, MSG_ARG(65), MSG_ARG(30), MSG_ARG(1), MSG_ARGS_END),
                  c.result);
        EXPECT_EQ(journal, c.expected);
        panel->shutdown_tree();
    }
}

TEST_F(ui_tree_test, focus_moves_from_control_to_control)
{
    journal_t journal;
    // Prefixes without a dot, so entries read "Agained" and "Alost:B".
    probe_control_c *a = new probe_control_c(root, nullptr, &journal, "A");
    probe_control_c *b = new probe_control_c(root, nullptr, &journal, "B");
    a->set_focus();
    EXPECT_EQ(journal, journal_t{"Agained"});
    b->set_focus();
    b->set_focus();
    // The control losing focus is told which one took it; the repeated set_focus on B adds no
    // entry.
    EXPECT_EQ(journal, (journal_t{"Agained", "Alost:B", "Bgained"})) << "a second set_focus changes nothing";
    EXPECT_FALSE(a->is_focused());
    EXPECT_TRUE(b->is_focused());
}

TEST_F(ui_tree_test, enable_ctrl_matches_names_byte_for_byte_and_never_the_empty_name)
{
    // first sits inside the unnamed panel, second beside it at root, and other_case differs from
    // them only in letter case.
    attribute_list_c ok = area(rect(), "ok"), upper = area(rect(), "OK"), unnamed = area(rect());
    probe_control_c *panel = new probe_control_c(root, &unnamed);
    probe_control_c *first = new probe_control_c(panel, &ok);
    probe_control_c *second = new probe_control_c(root, &ok);
    probe_control_c *other_case = new probe_control_c(root, &upper);
    // A char buffer, so that a name coming from writable memory matches as well as a literal does.
    char name[] = "ok";
    struct
    {
        value_c name;
        int on;
        // Trace: "ok" off gives 1001, disabling both "ok" controls, including first nested under
        // panel. "OK" off gives 1000, reaching other_case alone. text "ok" on gives 1110. "" off
        // leaves 1110, so even the unnamed panel is not matched.
        const char *expected; // enabled flags of panel, first, second, other_case
    } steps[] = {
        {value_c(name), 0, "1001"},
        {value_c("OK"), 0, "1000"},
        {text_value("ok"), 1, "1110"},
        {text_value(""), 0, "1110"},
    };
    for (const auto &s : steps) {
        // enable_ctrl returns 0 whether or not anything matched.
        EXPECT_EQ(root->message(MSG_VAR(enable_ctrl), 0, nullptr, s.name, MSG_ARG(s.on), MSG_ARGS_END), 0);
        std::string flags;
        for (probe_control_c *c : {panel, first, second, other_case})
            flags += std::to_string(c->is_enabled());
        EXPECT_EQ(flags, s.expected) << s.name.get_const_pchar() << " " << s.on;
    }
}

TEST_F(ui_tree_test, fades_run_on_ticks_and_end_at_the_first_tick_after_their_end)
{
    struct
    {
        const char *what;
        int direction;
        float duration;
        std::vector<double> ticks;
        std::vector<float> alphas; // at the fade's start, then one per tick
        // Trace for the fade in of 0.5 s: start alpha 0.0, 10.25 gives 0.25/0.5 = 0.5, and 10.5
        // gives 1.0 with the flags still set. 10.6 is past the end at 10.5, so the flags clear on
        // that third tick. 10.7 adds no alpha.
        size_t ticks_until_clear;  // fade flags clear on this tick (1-based)
    } cases[] = {
        {"fade in of 0.5 s from 10.0", 1, 0.5f, {10.25, 10.5, 10.6, 10.7}, {0.0f, 0.5f, 1.0f, 1.0f}, 3},
        {"fade out of 0.5 s from 10.0", 0, 0.5f, {10.25, 10.5, 10.6, 10.7}, {1.0f, 0.5f, 0.0f, 0.0f}, 3},
        {"negative duration: end state at once", 1, -1.0f, {10.0, 10.1}, {1.0f, 1.0f}, 1},
        {"zero duration: end state on the next tick", 1, 0.0f, {10.0, 10.1, 10.2}, {0.0f, 1.0f, 1.0f}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        probe_control_c *control = new probe_control_c(root, nullptr);
        // Sets the clock, so the fade's start time is 10.0.
        tick(10.0);
        float seconds = c.duration;
        // Direction 1 fades in and 0 fades out; the duration goes by pointer to a float.
        control->message(MSG_VAR(fade), 1, nullptr, MSG_ARG(c.direction), MSG_ARG((void *)&seconds), MSG_ARGS_END);
        // The flag is set by the message itself, even for the negative duration whose alpha is
        // already final.
        EXPECT_TRUE(control->flag(c.direction ? ui_control_c::UI_FADING_IN : ui_control_c::UI_FADING_OUT));
        for (size_t i = 0; i < c.ticks.size(); ++i) {
            tick(c.ticks[i]);
            EXPECT_EQ(control->flag(FADE_FLAGS), i + 1 < c.ticks_until_clear) << "after tick " << c.ticks[i];
        }
        EXPECT_EQ(control->alphas, c.alphas);
        control->shutdown_tree();
    }

    // A new fade replaces a running one.
    probe_control_c *control = new probe_control_c(root, nullptr);
    tick(20.0);
    float seconds = 1.0f;
    control->message(MSG_VAR(fade), 1, nullptr, MSG_ARG(1), MSG_ARG((void *)&seconds), MSG_ARGS_END);
    tick(20.5);
    // The fade out starts at 20.5, while the fade in has reached only 0.5.
    control->message(MSG_VAR(fade), 1, nullptr, MSG_ARG(0), MSG_ARG((void *)&seconds), MSG_ARGS_END);
    tick(20.75);
    // The fade out begins from its own start alpha of 1.0, not from 0.5, and 0.25 s of 1 s later
    // gives 0.75.
    EXPECT_EQ(control->alphas, (std::vector<float>{0.0f, 0.5f, 1.0f, 0.75f}));
    EXPECT_TRUE(control->flag(ui_control_c::UI_FADING_OUT));
    EXPECT_FALSE(control->flag(ui_control_c::UI_FADING_IN));
}

TEST_F(ui_tree_test, hint_after_more_than_a_second_of_rest_once_per_rest)
{
    // The hinted control covers 0..100; the second control covers 200..300 and has no hint.
    attribute_list_c with_hint = area(rect(0, 0, 100, 100), nullptr, "Help");
    new probe_control_c(root, &with_hint);
    attribute_list_c without = area(rect(200, 0, 300, 100));
    new probe_control_c(root, &without);

    tick(5.0);
    mouse(vec2(10, 20), 0);
    // At 6.0 the pointer has rested exactly one second since the move at 5.0; the rest must be
    // longer.
    tick(6.0);
    EXPECT_TRUE(services->hints.empty()) << "exactly one second is not enough";
    tick(6.01);
    // The hint came at 6.01, and the tick at 9.0 does not repeat it within the same rest.
    tick(9.0);
    // A hint is logged as the rest position followed by its text.
    EXPECT_EQ(services->hints, std::vector<std::string>{"10,20 Help"});

    services->hints.clear();
    mouse(vec2(30, 40), 0);
    tick(9.9);
    // A press at 9.9 restarts the count: 10.5 is 0.6 s later and 10.95 is 1.05 s later.
    mouse(vec2(31, 40), 1, 1);
    tick(10.5);
    EXPECT_TRUE(services->hints.empty()) << "acting again restarts the wait";
    tick(10.95);
    EXPECT_EQ(services->hints, std::vector<std::string>{"31,40 Help"});

    services->hints.clear();
    mouse(vec2(30, 40), 0);
    // (150,40) lies between the two controls.
    mouse(vec2(150, 40), 0);
    tick(15.0);
    EXPECT_TRUE(services->hints.empty()) << "leaving cancels the wait";

    mouse(vec2(250, 40), 0);
    tick(20.0);
    EXPECT_TRUE(services->hints.empty()) << "no hint text, no hint";
    EXPECT_GT(services->check_outs, 0);
}

TEST_F(ui_tree_test, move_to_and_dragging_stay_inside_the_display)
{
    // A bar 100 wide and 40 tall; the clamps below show a display of 1024 by 768.
    attribute_list_c bar = area(rect(100, 100, 200, 140));
    probe_control_c *c = new probe_control_c(root, &bar);
    struct
    {
        vec2 target;
        const char *expected;
    } moves[] = {
        {vec2(-5, 750), "0,728,100,768"},
        {vec2(1000, -3), "924,0,1024,40"},
        {vec2(12, 34), "12,34,112,74"},
    };
    for (const auto &m : moves) {
        EXPECT_EQ(c->move_to(m.target), 1);
        EXPECT_EQ(rect_text(c->screen_rect()), m.expected);
    }

    c->move_to(vec2(100, 100));
    EXPECT_EQ(mouse(vec2(110, 110), 1, 0, 1), 0) << "not draggable";
    c->set_flag(ui_control_c::UI_DRAGGABLE, true);
    EXPECT_EQ(mouse(vec2(110, 110), 1, 1), 0) << "only the left button drags";
    // The left button (index 0) with state 1 starts the drag on a draggable control and is
    // consumed.
    EXPECT_EQ(mouse(vec2(110, 110), 1, 0, 1), 1);
    // The pointer moved by (20,10) from (110,110), so the bar moves from (100,100) to (120,110).
    EXPECT_EQ(mouse(vec2(130, 120), 0, 0, 1), 1);
    EXPECT_EQ(rect_text(c->screen_rect()), "120,110,220,150");
    EXPECT_EQ(mouse(vec2(5000, 5000), 0, 0, 1), 1) << "the cursor cannot leave a dragged control";
    EXPECT_EQ(rect_text(c->screen_rect()), "924,728,1024,768");
    // Releasing ends the drag wherever the pointer is.
    EXPECT_EQ(mouse(vec2(5000, 5000), 2, 0), 1);
    EXPECT_FALSE(c->flag(ui_control_c::UI_DRAGGING));
    // With the drag over, the move is no longer consumed and the bar stays where it was.
    EXPECT_EQ(mouse(vec2(5000, 5000), 0, 0), 0);
    EXPECT_EQ(rect_text(c->screen_rect()), "924,728,1024,768");

    // With no display answer, move_to's get_display check fails, and thrown_text captures the
    // assertion text.
    services->answer_display = 0;
    EXPECT_EQ(thrown_text([&] { c->move_to(vec2(0, 0)); }),
              "Debug assertion failed! Expression: \"root()->message(MSG_VAR(get_display), 0 , this, "
              "MSG_ARG((void*)&size), MSG_ARGS_END)\"");
}

TEST_F(ui_tree_test, is_cursor_over_control_answers_for_visible_controls_only)
{
    attribute_list_c square = area(rect(0, 0, 100, 100));
    probe_control_c *c = new probe_control_c(root, &square);
    struct
    {
        vec2 point;
        int visible;
        int result;
        unsigned char written;
    } cases[] = {
        {vec2(50, 50), 1, 1, 1},
        {vec2(50, 50), 0, 0, 0},
        {vec2(150, 50), 1, 0, 0},
    };
    for (const auto &k : cases) {
        c->set_visible(k.visible);
        // Preset to 7, so every case proves the query writes its answer, including the 0s.
        unsigned char over = 7;
        EXPECT_EQ(root->message(MSG_VAR(is_cursor_over_control), 0, nullptr, MSG_ARG(k.point),
                                MSG_ARG((void *)&over), MSG_ARGS_END),
                  k.result);
        EXPECT_EQ(over, k.written);
    }
}

TEST(ui_control, scale_alpha_cuts_the_alpha_byte_and_keeps_the_colour)
{
    struct
    {
        unsigned argb;
        float factor;
        unsigned expected;
    } cases[] = {
        {0x80FF8000u, 0.5f, 0x40FF8000u},
        {0xFF000000u, 0.999f, 0xFE000000u},
        {0xFF123456u, 2.0f, 0xFF123456u},
        {0x80123456u, -1.0f, 0x00123456u},
        {0x10ABCDEFu, 1.0f, 0x10ABCDEFu},
        {0xFF123456u, std::numeric_limits<float>::quiet_NaN(), 0x00123456u},
        {0xFF123456u, std::numeric_limits<float>::infinity(), 0xFF123456u},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ui_control_c::scale_alpha(c.argb, c.factor), c.expected) << std::hex << c.argb << " " << c.factor;
}
