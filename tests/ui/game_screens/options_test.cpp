// The options holder and the options screen, with a registry of the test's own and a stand-in
// sound manager that records the volumes it is given.
#include "services/manager_basic.h"
#include "tests/basics/log_ring.h"
#include "tests/ui/game_screens/registry_fixture.h"
#include "ui/ui_scale.h"
#include "ui/ui_screen_options.h"
#include "ui/ui_vis_image.h"

#include <cstdint>
#include <cstring>

namespace {

// Answers get_sound_mgr and writes "<effects> <music>" for every sound_set_volumes.
class sound_volumes_c : public abstract_c
{
public:
    explicit sound_volumes_c(abstract_c *parent) : abstract_c(parent) {}
    // Returns 1 only when answer_manager_request takes the get_sound_mgr request, which is how a
    // holder made later under the same root finds this object; a sound_set_volumes message is
    // recorded but still returns 0, as every other message does.
    int handle_message(const msg_c *message, abstract_c *) override
    {
        if (answer_manager_request(message, MSG_VAR(get_sound_mgr), this))
            return 1;
        if (*message == MSG_VAR(sound_set_volumes)) {
            char text[64];
            // Argument 0 is the effects volume and argument 1 the music volume; %g drops trailing
            // zeros, so volumes of 1.0 and 0.8 are written as "1 0.8", the form every expected
            // string here uses.
            std::snprintf(text, sizeof text, "%g %g", msg_arg(0)->get_float(), msg_arg(1)->get_float());
            heard.push_back(text);
        }
        return 0;
    }
    // Hands back everything heard since the previous call and leaves the list empty, so a test can
    // drop the volumes a holder sends when it is made and then check one step at a time.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(heard);
        return out;
    }
    std::vector<std::string> heard;
};

// The raw bytes of the record, which the tests compare with the registry value the holder writes;
// the holder test below expects exactly this size, 24 bytes.
std::vector<uint8_t> bytes_of(const game_options &o)
{
    std::vector<uint8_t> v(sizeof o);
    std::memcpy(v.data(), &o, sizeof o);
    return v;
}

// Prints the six fields in declaration order, bckgnd_on, bckgnd_pt, sndef_on, sndef_pt, hint_on,
// cam_move_on, so comparing two records as text shows every field on a mismatch.
std::string text(const game_options &o)
{
    char t[96];
    std::snprintf(t, sizeof t, "%d %d %d %d %d %d", o.bckgnd_on, o.bckgnd_pt, o.sndef_on, o.sndef_pt, o.hint_on,
                  o.cam_move_on);
    return t;
}

// The record a holder falls back to; effects on at 100 and music on at 80 give the volumes "1
// 0.8".
const game_options defaults = {1, 80, 1, 100, 1, 1};

class options_holder_test : public ::testing::Test
{
protected:
    // Shutting the tree down in the body, before any member is destroyed, makes a holder still
    // under root write its record while this test's registry is still there.
    ~options_holder_test() override
    {
        root->shutdown_tree();
        root->collect_dead_children();
        delete root;
    }
    // Sends one argument to root and returns the handler's result: the tests expect 1 when a
    // holder handled the message and 0 when nothing did.
    int send(const char *message, const value_c &v)
    {
        return root->message(msg_c(message), 0, nullptr, v, MSG_ARGS_END);
    }

    // Declared before root, so it is built first and still exists when the destructor body shuts
    // root down.
    temp_registry registry;
    abstract_c *root = new abstract_c(nullptr);
    // Made with the fixture, before any holder, so it already hears the volumes a holder sends
    // from its constructor.
    sound_volumes_c *sound = new sound_volumes_c(root);
};

TEST_F(options_holder_test, the_first_run_starts_on_the_defaults_and_writes_them_at_the_end)
{
    // With no stored value the holder starts on the defaults and already sends their volumes while
    // it is constructed.
    auto *holder = new options_loader(root, nullptr);
    EXPECT_EQ(text(holder->options()), text(defaults));
    EXPECT_EQ(sound->take(), std::vector<std::string>{"1 0.8"});
    EXPECT_FALSE(registry.value("Options")) << "nothing is written before the end";
    // Only shutting the holder down writes the record.
    holder->shutdown_tree();
    EXPECT_EQ(registry.value("Options"), bytes_of(defaults));
}

TEST_F(options_holder_test, only_a_stored_value_of_exactly_24_bytes_is_taken)
{
    // Music off at 35 and effects on at 7: the effects volume is 7 / 100 = 0.07, and the music
    // volume is 0 despite the stored 35.
    const game_options stored = {0, 35, 1, 7, 0, 0};
    struct case_s
    {
        std::vector<uint8_t> value;
        game_options expected;
        const char *volumes;
    };
    // One byte more and one byte less than a whole record.
    std::vector<uint8_t> longer = bytes_of(stored), shorter = bytes_of(stored);
    longer.push_back(1);
    shorter.pop_back();
    const case_s cases[] = {
        {bytes_of(stored), stored, "0.07 0"},
        {{}, defaults, "1 0.8"},
        {shorter, defaults, "1 0.8"},
        {longer, defaults, "1 0.8"},
    };
    for (const case_s &c : cases) {
        SCOPED_TRACE(c.value.size());
        // Overwrites what the previous holder wrote at its end, so each case starts from its own
        // stored value.
        registry.put("Options", c.value);
        auto *holder = new options_loader(root, nullptr);
        EXPECT_EQ(text(holder->options()), text(c.expected));
        EXPECT_EQ(sound->take(), std::vector<std::string>{c.volumes});
        holder->shutdown_tree();
        // Even a rejected value is replaced by the defaults' bytes when the holder ends.
        EXPECT_EQ(registry.value("Options"), bytes_of(c.expected)) << "every end writes the record";
    }
}

TEST_F(options_holder_test, each_message_changes_its_field_and_only_volumes_reach_the_sound_manager)
{
    // The holder stays under root for the whole test; the take drops the volumes it sent when
    // made.
    new options_loader(root, nullptr);
    sound->take();
    struct step_s
    {
        const char *message;
        int value;
        const char *record;
        const char *volumes; // null: the sound manager hears nothing
    };
    // The steps run on one holder and build on each other. The music volume is bckgnd_pt / 100
    // while bckgnd_on is nonzero and 0 otherwise, and the percentage survives switching off: after
    // pt 60 while off, switching on gives 0.6. Values are kept as given, so 150 gives an effects
    // volume of 1.5, and sndef_on 5 counts as on. Hints and camera movement send no volumes.
    const step_s steps[] = {
        {"set_bckgnd_pt", 40, "1 40 1 100 1 1", "1 0.4"},
        {"set_bckgnd_on", 0, "0 40 1 100 1 1", "1 0"}, // off keeps the volume
        {"set_bckgnd_pt", 60, "0 60 1 100 1 1", "1 0"},
        {"set_bckgnd_on", 1, "1 60 1 100 1 1", "1 0.6"},
        {"set_sndef_pt", 150, "1 60 1 150 1 1", "1.5 0.6"}, // used as given
        {"set_sndef_on", 0, "1 60 0 150 1 1", "0 0.6"},
        {"set_sndef_on", 5, "1 60 5 150 1 1", "1.5 0.6"},
        {"set_hint_on", 0, "1 60 5 150 0 1", nullptr},
        {"set_cam_move_on", 0, "1 60 5 150 0 0", nullptr},
    };
    for (const step_s &s : steps) {
        SCOPED_TRACE(std::string(s.message) + " " + std::to_string(s.value));
        EXPECT_EQ(send(s.message, MSG_ARG(s.value)), 1);
        // Filling the record with 0xAB first means a field get_game_options leaves unwritten shows
        // up as a wrong number rather than a lucky match.
        game_options o;
        std::memset(&o, 0xAB, sizeof o);
        // get_game_options takes a pointer and fills the whole record behind it.
        EXPECT_EQ(send("get_game_options", MSG_ARG((void *)&o)), 1);
        EXPECT_EQ(text(o), s.record);
        EXPECT_EQ(sound->take(), s.volumes ? std::vector<std::string>{s.volumes} : std::vector<std::string>{});
    }
    // A set message the holder does not know returns 0.
    EXPECT_EQ(send("set_unknown_option", MSG_ARG(1)), 0);
}

TEST_F(options_holder_test, the_questions_write_one_byte_zero_or_one)
{
    new options_loader(root, nullptr);
    // The camera option is set opposite to the hint, 3 when the hint gets 0 and 0 otherwise, so
    // each loop checks both a yes and a no answer.
    for (int value : {0, 1, 7, -1}) {
        SCOPED_TRACE(value);
        send("set_hint_on", MSG_ARG(value));
        send("set_cam_move_on", MSG_ARG(value == 0 ? 3 : 0));
        // Each answer goes to the middle byte of three filled with 0xEE.
        uint8_t hint[3] = {0xEE, 0xEE, 0xEE}, cam[3] = {0xEE, 0xEE, 0xEE};
        EXPECT_EQ(send("is_hint_on", MSG_ARG((void *)&hint[1])), 1);
        EXPECT_EQ(send("is_cam_move_on", MSG_ARG((void *)&cam[1])), 1);
        // Any nonzero value, including 7 and -1, is answered as 1.
        EXPECT_EQ(hint[1], value ? 1 : 0);
        EXPECT_EQ(cam[1], value ? 0 : 1);
        // A 0 or 1 written into a neighbour would clear bits of 0xEE, so this holds only if each
        // question wrote its single byte.
        EXPECT_EQ(hint[0] & hint[2] & cam[0] & cam[2], 0xEE);
    }
}

TEST_F(options_holder_test, a_failing_write_at_the_end_leaves_the_old_value_and_is_logged)
{
    // A directory where the value's file goes makes the holder's write at the end fail.
    std::filesystem::create_directories(registry.file("Options"));
    auto *holder = new options_loader(root, nullptr);
    EXPECT_EQ(text(holder->options()), text(defaults));
    const std::string mark = log_mark();
    holder->shutdown_tree();
    EXPECT_EQ(log_since(mark), std::vector<std::string>{"Registry value 'Options' could not be saved (error 5)"});
    // The failed write leaves the directory as it was.
    EXPECT_TRUE(std::filesystem::is_directory(registry.file("Options")));
}

class options_screen_test : public stored_screen_test
{
protected:
    void SetUp() override
    {
        stored_screen_test::SetUp();
        put_source("data/scripts/screen_options.isc", "scripts/screen_options.isc");
        put_script("screen_main", "create screen_clean { string name = \"main\"; };\n");
        // Made before the holder, so the holder finds it and its first volumes are heard; the take
        // below drops them.
        sound = new sound_volumes_c(root);
        // A record unlike the defaults, so the screen tests can tell stored values from the
        // defaults.
        registry.put("Options", bytes_of({0, 30, 1, 55, 0, 1}));
        holder = new options_loader(root, nullptr);
        sound->take();
        // The recorder notes load_screen messages, through which the back button's switch to the
        // main menu is checked.
        recorder->heard_names = {"load_screen"};
    }
    // "<music scale> <check 1> <effects scale> <check 2> <check 3> <check 4>"
    std::string controls()
    {
        std::string out;
        // Joins the numbers with single spaces.
        auto add = [&](int v) { out += (out.empty() ? "" : " ") + std::to_string(v); };
        scale *music = find<scale>("bckgnd_music_scale"), *effects = find<scale>("snd_effects_scale");
        // A missing scale gives a string no expectation matches instead of a null dereference.
        if (!music || !effects)
            return "(missing scale)";
        add(music->percent());
        add(find<checkbox>("check_box_1")->state());
        add(effects->percent());
        for (const char *box : {"check_box_2", "check_box_3", "check_box_4"})
            add(find<checkbox>(box)->state());
        return out;
    }
    sound_volumes_c *sound = nullptr;
    options_loader *holder = nullptr;
};

TEST_F(options_screen_test, the_screen_shows_the_holders_options)
{
    ASSERT_EQ(load("screen_options"), 1);
    // Same order as the record, each check box standing for an _on field: music off at 30, effects
    // on at 55, hints off, camera movement on.
    EXPECT_EQ(controls(), "30 0 55 1 0 1");
    EXPECT_EQ(sound->take(), std::vector<std::string>{}) << "showing changes nothing";
}

// A stored record is the registry's, damaged or written by anyone: the screen still opens, each
// scale's bar stays inside its frame and each check box shows on for any value but 0, while the
// holder keeps the record as stored.
TEST_F(options_screen_test, a_stored_record_out_of_the_controls_range_is_shown_within_it)
{
    struct case_s
    {
        game_options stored;
        const char *shown;
    };
    // Percentages above 100 show as 100 and those below 0 as 0, INT32_MAX and INT32_MIN included;
    // on fields of 2, 3, -1 and -7 show as checked.
    const case_s cases[] = {
        {{2, INT32_MAX, -7, INT32_MIN, 3, -1}, "100 1 0 1 1 1"},
        {{1, 150, 0, -5, 1, 0}, "100 1 0 0 1 0"},
        {{0, 101, 1, 100, 0, 0}, "100 0 100 1 0 0"},
    };
    for (const case_s &c : cases) {
        SCOPED_TRACE(text(c.stored));
        // The old holder is shut down and collected, which writes its record, before this case's
        // value is put in, so the new holder reads this case's record.
        holder->shutdown_tree();
        root->collect_dead_children();
        registry.put("Options", bytes_of(c.stored));
        holder = new options_loader(root, nullptr);
        ASSERT_EQ(load("screen_options"), 1);
        EXPECT_EQ(controls(), c.shown);
        for (const char *name : {"bckgnd_music_scale", "snd_effects_scale"}) {
            const scale *s = find<scale>(name);
            // The bar's right edge stays inside the frame and is not left of the bar's own left
            // edge, even for the extreme stored values.
            EXPECT_LE(s->bar()->screen_rect().right, s->frame()->screen_rect().right) << name;
            EXPECT_GE(s->bar()->screen_rect().right, s->bar()->screen_rect().left) << name;
        }
        // Showing the record does not clamp what the holder keeps.
        EXPECT_EQ(text(holder->options()), text(c.stored));
        // The one line is the new holder's when made; loading the screen sends none.
        EXPECT_EQ(sound->take().size(), size_t(1)) << "only the holder's own volumes when made";
    }
}

TEST_F(options_screen_test, the_controls_change_the_holder_at_once)
{
    load("screen_options");
    struct step_s
    {
        const char *message;
        const char *control;
        int value;
        const char *record;
        const char *volumes;
    };
    // Starting from 0 30 1 55 0 1 with music off, moving the music scale to 45 stores 45 but still
    // sends a music volume of 0; checking box 1 then sends 0.45. Control names the screen does not
    // know leave the record alone and send nothing.
    const step_s steps[] = {
        {"scale_value_changed", "bckgnd_music_scale", 45, "0 45 1 55 0 1", "0.55 0"},
        {"checkbox_state_changed", "check_box_1", 1, "1 45 1 55 0 1", "0.55 0.45"},
        {"scale_value_changed", "snd_effects_scale", 10, "1 45 1 10 0 1", "0.1 0.45"},
        {"checkbox_state_changed", "check_box_2", 0, "1 45 0 10 0 1", "0 0.45"},
        {"checkbox_state_changed", "check_box_3", 1, "1 45 0 10 1 1", nullptr},
        {"checkbox_state_changed", "check_box_4", 0, "1 45 0 10 1 0", nullptr},
        {"scale_value_changed", "other_scale", 99, "1 45 0 10 1 0", nullptr},
        {"checkbox_state_changed", "check_box_5", 0, "1 45 0 10 1 0", nullptr},
    };
    for (const step_s &s : steps) {
        SCOPED_TRACE(std::string(s.control) + " " + std::to_string(s.value));
        // The control's name goes as a string argument ahead of the new value.
        send(s.message, value_c(s.control, value_c::STRING), MSG_ARG(s.value));
        EXPECT_EQ(text(holder->options()), s.record);
        EXPECT_EQ(sound->take(), s.volumes ? std::vector<std::string>{s.volumes} : std::vector<std::string>{});
    }
}

TEST_F(options_screen_test, default_switches_everything_on_at_the_scripts_volumes)
{
    load("screen_options");
    // Default sets every on field to 1 and the percentages to 80 and 100, and the scales and boxes
    // follow.
    EXPECT_EQ(press("default"), 1);
    EXPECT_EQ(text(holder->options()), "1 80 1 100 1 1");
    EXPECT_EQ(controls(), "80 1 100 1 1 1");
    // Only the last volumes heard are checked, the ones left once all fields are set.
    EXPECT_EQ(sound->take().back(), "1 0.8");
    EXPECT_EQ(live_child_of_container<screen_options>() != nullptr, true) << "the screen stays";

    // Back to the main menu; the options stay with the holder and are written at the end.
    take_heard();
    EXPECT_EQ(press("back"), 1);
    EXPECT_EQ(take_heard(), std::vector<std::string>{"load_screen screen_main"});
    EXPECT_EQ(live_child_of_container<screen_options>(), nullptr);
    // The record reaches the registry only at the holder's end, not when the screen goes.
    holder->shutdown_tree();
    EXPECT_EQ(registry.value("Options"), bytes_of({1, 80, 1, 100, 1, 1}));
}

TEST_F(options_screen_test, other_buttons_are_left_to_the_screen_base)
{
    load("screen_options");
    take_heard();
    // A button the options screen does not handle returns 0, loads no screen and leaves the record
    // as stored.
    EXPECT_EQ(press("cancel"), 0);
    EXPECT_EQ(take_heard(), std::vector<std::string>{});
    EXPECT_EQ(text(holder->options()), "0 30 1 55 0 1");
}

TEST_F(options_screen_test, default_without_the_default_volumes_in_the_script_fails)
{
    // A screen_options made from a script without the default attributes opens, but its default
    // button throws when it looks up default_bckgnd_pt.
    put_script("screen_bare_options", "create screen_options { string name = \"bare\"; };\n");
    load("screen_bare_options");
    try {
        press("default");
        FAIL() << "no error";
    } catch (const exception_c &e) {
        EXPECT_EQ(e.get_message(), "Could not find required attribute 'default_bckgnd_pt'");
    }
}

} // namespace
