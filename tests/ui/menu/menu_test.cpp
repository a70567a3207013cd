// The menu and the named multistate image on the screen tests/ui/screens/screen_menu.isc:
// clicks come as mouse messages from the root, screens talk to them by name.
#include "tests/ui/screen_fixture.h"
#include "ui/ui_question_static.h"
#include "ui/ui_text_static.h"
#include "ui/ui_vis_image_named.h"

#include <cstring>
#include <functional>

namespace {

// Exercises the answer menu and the named multistate images loaded from screen_menu through the
// shared screen fixture. Each test sends presses and releases as mouse messages to the root and
// script commands through send, addressed by menu or image name. It then checks the listener's
// heard lines, the item texts and colours, and the button-down records that reached the control
// behind in the test control journal. SetUp loads the screen and finds answer_menu before every
// menu test, so each test starts with four items holding the screen file's texts. WHITE and ORANGE
// are the packed text colours expected for plain and highlighted items.
constexpr unsigned WHITE = 0xFFFFFFFFu, ORANGE = 0xFFFF8000u;

class menu_screen_test : public ui_screen_test
{
protected:
    // The base SetUp must run first so the root and listener exist before the screen is loaded.
    // The ASSERTs end the test early if the menu is missing or does not hold four items, which
    // keeps every later item(i) with i from 0 to 3 in range.
    void SetUp() override
    {
        ui_screen_test::SetUp();
        load_screen("screen_menu");
        answers = find<menu>("answer_menu");
        ASSERT_NE(answers, nullptr);
        ASSERT_EQ(answers->item_count(), 4);
    }
    // A point inside item i (from 0) of the answer menu.
    static vec2 item_point(int i) { return vec2(150.0f, 110.0f + 20.0f * float(i)); }
    // Keeps only journal entries containing ":down:", that is button-down records, in the order
    // they were made. The tests expect them shaped as "behind:down:<button>". The result is empty
    // when every press stopped at the menu.
    static std::vector<std::string> presses_behind()
    {
        std::vector<std::string> out;
        for (const std::string &entry : test_control_journal())
            if (entry.find(":down:") != std::string::npos)
                out.push_back(entry);
        return out;
    }
    std::string item_text(int i) { return answers->item(i)->text()->line_text(0); }
    unsigned item_colour(int i) { return answers->item(i)->text()->text_color(); }
    // One colour per item in item order, so the vector's length is item_count and can be compared
    // whole against a list of WHITE and ORANGE.
    std::vector<unsigned> colours()
    {
        std::vector<unsigned> out;
        for (int i = 0; i < answers->item_count(); ++i)
            out.push_back(item_colour(i));
        return out;
    }
    // Returns send's result: 1 when the name matches this menu and 0 for any other name. An index
    // outside 0..item_count-1 raises the debug assertion checked in the text test.
    int set_menu_text(const char *name, int index, const char *text)
    {
        return send("set_menu_text", value_c(name), value_c(index), value_c(text));
    }

    // Set by SetUp and null before it.
    menu *answers = nullptr;
};

// Builds the attributes for a menu made in code: a 200 by 300 rect at the origin, the item count,
// a font and two colours. It then adds one item_rect_k for each k from 1 to items, item k spanning
// y from 20k to 20k+20, so k = 2 gives rect(0, 40, 200, 60). With items 0 no item rect is added.
attribute_list_c menu_attrs(const char *name, int items)
{
    attribute_list_c list = attrs({{"name", text_value(name)}, {"screen_rect", value_c(rect(0, 0, 200, 300))},
                                   {"item_nmb", value_c(items)}, {"font_name", text_value("even")},
                                   {"chars_color", value_c(vec3(1, 2, 3))}, {"active_color", value_c(vec3(4, 5, 6))}});
    for (int k = 1; k <= items; ++k)
        add_attribute(nullptr, list, ("item_rect_" + std::to_string(k)).c_str(),
                      value_c(rect(0, float(k) * 20, 200, float(k) * 20 + 20)), 0);
    return list;
}

} // namespace

// Item names count from 1 while indexes count from 0, so item(1) is menu_item_2. item_point(1) is
// (150, 130), which lies inside the screen rect 100,120,400,140 checked below.
TEST_F(menu_screen_test, items_are_laid_out_in_the_menu_with_their_texts)
{
    menu_item_c *second = answers->item(1);
    EXPECT_STREQ(second->attribute("name")->get_const_pchar(), "menu_item_2");
    EXPECT_EQ(rect_text(second->screen_rect()), "100,120,400,140");
    EXPECT_EQ(rect_text(second->text()->screen_rect()), "100,120,400,140") << "the text covers the item";
    EXPECT_EQ(item_text(1), "Rome");
    EXPECT_EQ(item_text(3), "") << "an item without item_text starts empty";
    EXPECT_EQ(colours(), (std::vector<unsigned>{WHITE, WHITE, WHITE, WHITE}));
}

TEST_F(menu_screen_test, the_first_click_is_reported_once_until_clear_menu)
{
    // Button 1 is the press and 2 the release; the report names the zero-based index, here 1 for
    // the second item.
    EXPECT_EQ(mouse(item_point(1), 1), 1);
    mouse(item_point(1), 2);
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"menu_clicked answer_menu 1"}));

    // After one report the menu is answered: presses are still taken, so none reach the control
    // behind, but none are reported.
    EXPECT_EQ(mouse(item_point(0), 1), 1) << "the item still takes the press";
    EXPECT_EQ(listener->heard.size(), 1u) << "an answered menu reports nothing";
    EXPECT_TRUE(presses_behind().empty());
    // Sending menu_item_clicked straight to an answered menu returns 0, the same refusal the mouse
    // path meets.
    EXPECT_EQ(answers->message(MSG_VAR(menu_item_clicked), 1, nullptr, MSG_ARG((void *)answers->item(0)),
                               MSG_ARGS_END),
              0);

    // clear_menu empties every text and re-arms the menu. Item 2 needs a text again before the
    // click, because a press on an empty item passes to the control behind instead of being taken.
    EXPECT_EQ(send("clear_menu", value_c("answer_menu")), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(item_text(i), "") << i;
    EXPECT_EQ(set_menu_text("answer_menu", 2, "Berlin"), 1);
    click(item_point(2));
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"menu_clicked answer_menu 1", "menu_clicked answer_menu 2"}));
}

TEST_F(menu_screen_test, a_disabled_menu_reports_no_click_until_clear_menu)
{
    // disable_menu, like the other commands, acts only on the menu whose name matches and returns
    // 0 otherwise.
    EXPECT_EQ(send("disable_menu", value_c("other_menu")), 0) << "another menu's name";
    EXPECT_EQ(send("disable_menu", value_c("answer_menu")), 1);
    EXPECT_EQ(item_text(1), "Rome") << "the texts stay";
    EXPECT_EQ(mouse(item_point(1), 1), 1) << "the item still takes the press";
    mouse(item_point(1), 2);
    EXPECT_TRUE(listener->heard.empty());
    EXPECT_TRUE(presses_behind().empty());

    EXPECT_EQ(send("clear_menu", value_c("answer_menu")), 1);
    // clear_menu also lifts the disabled state, but it empties the texts too, so item 1 gets a
    // text before the click.
    EXPECT_EQ(set_menu_text("answer_menu", 1, "Paris"), 1);
    click(item_point(1));
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"menu_clicked answer_menu 1"}));
}

// Each press here is not the menu's, so it must reach the control behind. mouse still returns 1
// because that control takes it.
TEST_F(menu_screen_test, presses_the_items_do_not_take_reach_the_control_behind)
{
    struct
    {
        const char *what;
        int item, button;
    } cases[] = {
        {"the left button on an empty item", 3, 0},
        {"the right button on an item with text", 0, 1},
        {"the middle button on an item with text", 1, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the journal for each case makes presses_behind see only this case's press.
        test_control_journal().clear();
        EXPECT_EQ(mouse(item_point(c.item), 1, c.button), 1);
        EXPECT_EQ(presses_behind(), (std::vector<std::string>{"behind:down:" + std::to_string(c.button)}));
        EXPECT_TRUE(listener->heard.empty());
    }
}

// A menu stays on the screen while its texts are replaced (the answers of one question by those
// of the next): a press made on an item takes the text it was made on, or nothing. Each case: the
// texts shown for three pictures, then a change, pictures, and a press on the second item made that
// many pictures before its dispatch.
TEST_F(menu_screen_test, a_press_on_an_item_whose_text_was_then_replaced_is_not_taken)
{
    // change runs after three pictures, and pictures more are drawn after it. age is how many
    // pictures before its dispatch the press was made. reported says whether a click is expected.
    struct
    {
        const char *what;
        std::function<void()> change;
        int pictures, age;
        bool reported;
    } cases[] = {
        {"no change: read two pictures late, still the item's", [] {}, 0, 2, true},
        {"replaced after the press, not drawn yet", [this] { set_menu_text("answer_menu", 1, "Berlin"); }, 0, 0, false},
        {"replaced and drawn, the press made before that picture",
         [this] { set_menu_text("answer_menu", 1, "Berlin"); }, 1, 1, false},
        {"replaced and drawn, the press made on it", [this] { set_menu_text("answer_menu", 1, "Berlin"); }, 1, 0,
         true},
        {"cleared and given the same text between two pictures, as a list filled anew",
         [this] {
             send("clear_menu", value_c("answer_menu"));
             set_menu_text("answer_menu", 1, "Rome");
         },
         0, 0, true},
    };
    // One rendered picture, the render message wrapped in a begin and end of the scene.
    const auto picture = [this] {
        d3d->begin_scene();
        root->message(MSG_VAR(render), 0, nullptr, MSG_ARGS_END);
        d3d->end_scene();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from item 1 showing "Rome" for three pictures, whatever the last case
        // left.
        send("clear_menu", value_c("answer_menu"));
        set_menu_text("answer_menu", 1, "Rome");
        for (int i = 0; i < 3; ++i)
            picture();
        c.change();
        for (int i = 0; i < c.pictures; ++i)
            picture();
        listener->heard.clear();
        test_control_journal().clear();
        int buttons[3] = {1, 0, 0};
        // c.age rides as the last argument. For example, age 1 after one picture of the new text
        // means the press was made on the picture still showing "Rome", so it is not taken and
        // goes on to the control behind.
        root->message(MSG_VAR(mouse), 0x1C, root, MSG_ARG(item_point(1)), MSG_ARG((void *)buttons), MSG_ARG(0),
                      MSG_ARG(1), MSG_ARG(c.age), MSG_ARGS_END);
        EXPECT_EQ(listener->heard,
                  c.reported ? std::vector<std::string>{"menu_clicked answer_menu 1"} : std::vector<std::string>{});
        // Not the item's, the press goes on to what was there.
        const std::vector<std::string> behind =
            c.reported ? std::vector<std::string>{} : std::vector<std::string>{"behind:down:0"};
        EXPECT_EQ(presses_behind(), behind);
    }
}

TEST_F(menu_screen_test, highlights_stay_together_until_unhilight_menu)
{
    // The menu name may come as value_c or as text_value. Highlighting item 3 leaves item 1
    // highlighted, so several items can be orange at once.
    EXPECT_EQ(send("hilight_menu", value_c("answer_menu"), value_c(1)), 1);
    EXPECT_EQ(send("hilight_menu", text_value("answer_menu"), value_c(3)), 1);
    EXPECT_EQ(colours(), (std::vector<unsigned>{WHITE, ORANGE, WHITE, ORANGE}));

    // Indexes outside 0..3 still return 1 because the name matched, and they change no colour.
    for (int index : {4, -1})
        EXPECT_EQ(send("hilight_menu", value_c("answer_menu"), value_c(index)), 1) << index;
    EXPECT_EQ(send("hilight_menu", value_c("other_menu"), value_c(0)), 0);
    EXPECT_EQ(send("clear_menu", value_c("answer_menu")), 1);
    EXPECT_EQ(colours(), (std::vector<unsigned>{WHITE, ORANGE, WHITE, ORANGE})) << "clear_menu keeps colours";

    EXPECT_EQ(send("unhilight_menu", value_c("other_menu")), 0);
    EXPECT_EQ(send("unhilight_menu", value_c("answer_menu")), 1);
    EXPECT_EQ(colours(), (std::vector<unsigned>{WHITE, WHITE, WHITE, WHITE}));
}

// Texts are addressed by the menu's name; a wrong name returns 0 and leaves the item as it was.
// Indexes 4 and -1 both hit the item_nmb assertion, caught by thrown_text.
TEST_F(menu_screen_test, texts_are_set_and_read_by_the_menus_name_and_a_valid_index)
{
    EXPECT_EQ(set_menu_text("other_menu", 0, "changed"), 0);
    EXPECT_EQ(item_text(0), "Paris");
    for (int index : {4, -1})
        EXPECT_EQ(thrown_text([&] { set_menu_text("answer_menu", index, "x"); }),
                  "Debug assertion failed! Expression: \"item_nmb < m_item_nmb\"")
            << index;

    // Guard bytes around the buffer show what get_menu_text writes.
    struct
    {
        int item, length;
        std::string written;
    } reads[] = {
        {0, 5, std::string("#Paris#", 7)},             // exactly its five characters, no terminator
        {1, 6, std::string("#Rome\0\0#", 8)},          // zeros after a shorter text
        {2, 2, std::string("#Os#", 4)},                // cut
    };
    for (const auto &r : reads) {
        // The text is written at buffer + 1, so the byte before it and the byte after length show
        // any write outside the asked length. Example: item 1 with length 6 gives "Rome", two
        // zeros, then the untouched guard.
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(send("get_menu_text", value_c("answer_menu"), value_c(r.item), value_c(r.length),
                       value_c(buffer + 1)),
                  1);
        EXPECT_EQ(std::string(buffer, size_t(r.length) + 2), r.written) << r.item;
    }
    // Seven '#' plus the terminator, so EXPECT_STREQ can show that a wrong name writes nothing.
    char buffer[8] = "#######";
    EXPECT_EQ(send("get_menu_text", value_c("other_menu"), value_c(0), value_c(5), value_c(buffer)), 0);
    EXPECT_STREQ(buffer, "#######");
    // An out-of-range index asserts here too, before anything is written.
    EXPECT_EQ(thrown_text([&] { send("get_menu_text", value_c("answer_menu"), value_c(4), value_c(5), value_c(buffer)); }),
              "Debug assertion failed! Expression: \"item_nmb < m_item_nmb\"");
}

// Uses the base fixture, so no screen is loaded and menus are built directly on the root from
// menu_attrs.
TEST_F(ui_screen_test, menus_hold_zero_to_ten_items)
{
    attribute_list_c none = menu_attrs("none", 0);
    menu *empty = new menu(root, &none);
    EXPECT_EQ(empty->item_count(), 0);
    // A menu with no items still matches its name, so clear_menu, unhilight_menu and even
    // hilight_menu with index 0 return 1 and do nothing.
    EXPECT_EQ(send("clear_menu", value_c("none")), 1);
    EXPECT_EQ(send("unhilight_menu", value_c("none")), 1);
    EXPECT_EQ(send("hilight_menu", value_c("none"), value_c(0)), 1);
    // menu_item_clicked on an empty menu returns 1, yet no report is heard and clicked() stays 0.
    EXPECT_EQ(empty->message(MSG_VAR(menu_item_clicked), 1, nullptr, MSG_ARG((void *)root), MSG_ARGS_END), 1);
    EXPECT_TRUE(listener->heard.empty());
    EXPECT_EQ(empty->clicked(), 0);

    attribute_list_c ten_list = menu_attrs("ten", 10);
    menu *ten = new menu(root, &ten_list);
    ASSERT_EQ(ten->item_count(), 10);
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(std::string(ten->item(k - 1)->attribute("name")->get_const_pchar()), "menu_item_" + std::to_string(k));

    attribute_list_c eleven = menu_attrs("eleven", 11);
    // Eleven items exceed the maximum and raise the construction assertion.
    EXPECT_EQ(thrown_text([&] { new menu(root, &eleven); }),
              "Debug assertion failed! Expression: \"m_item_nmb <= MAX_MENU_ITEM_NMB\"");
}

TEST_F(menu_screen_test, named_images_follow_messages_for_their_own_name_only)
{
    named_multistate_image *lamp = find<named_multistate_image>("lamp");
    named_multistate_image *portrait = find<named_multistate_image>("portrait");
    named_multistate_image *nameless = nullptr;
    // The nameless image is found by scanning the root's children for a named_multistate_image
    // without a name attribute. If there are several, the last one wins.
    for (abstract_c *c = root->first_child(); c; c = c->next_sibling())
        if (auto *image = dynamic_cast<named_multistate_image *>(c); image && !c->find_attribute("name"))
            nameless = image;
    ASSERT_TRUE(lamp && portrait && nameless);
    auto *lamp_child = dynamic_cast<multistate_image *>(lamp->first_child());
    ASSERT_NE(lamp_child, nullptr);

    // show_named takes the visibility first and the name second; hiding lamp hides its child too.
    EXPECT_EQ(send("show_named", value_c(0), value_c("lamp")), 1);
    EXPECT_EQ(lamp->is_visible(), 0);
    EXPECT_EQ(lamp_child->is_visible(), 0) << "the children follow";
    // A message for another name is refused with 0 and leaves the receiving image untouched.
    EXPECT_EQ(portrait->message(MSG_VAR(show_named), 1, nullptr, MSG_ARG(0), MSG_ARG("lamp"), MSG_ARGS_END), 0);
    EXPECT_EQ(portrait->is_visible(), 1);
    EXPECT_EQ(send("show_named", value_c(1), text_value("lamp")), 1);
    EXPECT_EQ(lamp_child->is_visible(), 1);

    struct
    {
        int column, row;
        const char *state;
    } states[] = {
        {2, 1, "2,1"},
        {4, 0, "2,0"},  // a column equal to the count is ignored, the row still applies
        {-1, 5, "2,0"}, // both out of range
        {3, 1, "3,1"},
    };
    // set_state checks the column and the row apart: an out-of-range part is dropped while a valid
    // one still applies, as in row 0 after column 4.
    for (const auto &s : states) {
        EXPECT_EQ(send("set_state", value_c("portrait"), value_c(s.column), value_c(s.row)), 1);
        EXPECT_EQ(std::to_string(portrait->column()) + "," + std::to_string(portrait->row()), s.state)
            << s.column << "," << s.row;
    }
    EXPECT_EQ(lamp->column(), 0) << "another image's state stays";

    // An image without a name matches none, and the messages pass it by.
    EXPECT_EQ(send("set_state", value_c(""), value_c(1), value_c(1)), 0);
    EXPECT_EQ(send("show_named", value_c(0), value_c("")), 0);
    EXPECT_EQ(nameless->column(), 0);
    EXPECT_EQ(nameless->is_visible(), 1);
}
