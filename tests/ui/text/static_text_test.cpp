// Text visuals on the recording device with the font manager and a generated font strip whose
// glyphs are all 10 pixels wide and 12 high.
#include "tests/services/fonts/font_fixture.h"
#include "tests/ui/ui_fixture.h"
#include "ui/ui_text_static.h"

#include <limits>

namespace {

// Fixture for the text tests: each test gets the font manager started and the "even" font file in
// place before any text exists, because a static_text loads its font while it is being constructed
// (the missing-font case throws from the constructor).
class ui_text_test : public font_fixture
{
protected:
    // The order matters: first the base fixture, then the manager, then the strip file; the
    // missing-font error shows that font_name "x" is looked up as data/fonts/x.bmp, so
    // "fonts/even.bmp" is what font_name "even" reaches.
    void SetUp() override
    {
        font_fixture::SetUp();
        start_fonts();
        put("fonts/even.bmp", strip_bmp(std::vector<int>(224, 10), 12));
    }
    // The colour and the font are fixed for every test; name is added only when one is given, so a
    // text built without it has no name attribute at all, which the unnamed case of the set_text
    // test relies on.
    attribute_list_c text_attrs(const char *text, rect r, int justify = 1 | 8, const char *name = nullptr)
    {
        attribute_list_c list = attrs({{"justify", value_c(justify)}, {"chars_color", value_c(vec3(255, 128, 0))},
                                       {"font_name", text_value("even")}, {"text", text_value(text)},
                                       {"screen_rect", value_c(r)}});
        if (name)
            add_attribute(nullptr, list, "name", text_value(name), 0);
        return list;
    }
    // The top-left corner of each placed character, from the quads' second vertex.
    static std::vector<std::string> corners(static_text *t)
    {
        std::vector<std::string> out;
        // With no vertex buffer (nothing built yet, or the buffer was released after a draw), the
        // list comes back empty.
        if (!t->vertex_buffer())
            return out;
        const auto &bytes = t->vertex_buffer()->bytes();
        for (int q = 0; q < t->char_count(); ++q) {
            unlit_vertex_s v;
            // Each character is two triangles of six vertices, so quad q starts at vertex q*6 and
            // its second vertex is q*6+1; for q = 2 that is vertex 13, at byte 13 *
            // sizeof(unlit_vertex_s).
            std::memcpy(&v, bytes.data() + (size_t(q) * 6 + 1) * sizeof v, sizeof v);
            out.push_back(vec_text(vec2(v.x, v.y)));
        }
        return out;
    }
    void draw_frame()
    {
        // Clearing the log first makes the recorder's calls and counts cover only this frame.
        rec->clear_log();
        d3d->begin_scene();
        root->message(MSG_VAR(render), 0, nullptr, MSG_ARGS_END);
        d3d->end_scene();
    }
};

} // namespace

TEST_F(ui_text_test, quads_follow_the_justification_and_stay_inside_the_rectangle)
{
    // Worked numbers for the cases: the rectangle is 100x50 and a glyph is 10x12, so "ab\ncd" is
    // two lines, each 20 wide, 24 high in all; centred gives x = (100-20)/2 = 40 and y = (50-24)/2
    // = 13, bottom right gives x = 80 and y = 26, and twelve letters need 120 pixels, so only the
    // first ten fit in 100.
    struct
    {
        const char *what;
        const char *text;
        int justify;
        std::vector<std::string> corners;
    } cases[] = {
        {"top left", "ab\ncd", 1 | 8, {"0,0", "10,0", "0,12", "10,12"}},
        {"centred both ways", "ab\ncd", 0, {"40,13", "50,13", "40,25", "50,25"}},
        {"bottom right", "ab\ncd", 4 | 0x20, {"80,26", "90,26", "80,38", "90,38"}},
        {"cut at the right edge", "abcdefghijkl", 1 | 8, {"0,0", "10,0", "20,0", "30,0", "40,0", "50,0", "60,0",
                                                          "70,0", "80,0", "90,0"}},
        {"empty lines make nothing", "\n", 1 | 8, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        attribute_list_c list = text_attrs(c.text, rect(0, 0, 100, 50), c.justify);
        static_text *t = new static_text(root, &list);
        // A zero offset keeps the corners in the text's own rectangle, which starts at 0,0.
        t->build_geometry(vec2());
        EXPECT_EQ(corners(t), c.corners);
        // The text is shut down inside the loop so each case starts with no earlier text under
        // root.
        t->shutdown_tree();
    }
}

TEST_F(ui_text_test, drawing_sets_the_font_texture_and_releases_the_quads_and_hidden_texts_only_build)
{
    attribute_list_c list = text_attrs("Hi there", rect(0, 0, 200, 20));
    static_text *t = new static_text(root, &list);
    // vec3(255, 128, 0) packs as alpha FF, then red FF, green 80, blue 00.
    EXPECT_EQ(t->text_color(), 0xFFFF8000u);
    draw_frame();
    std::vector<recording_call_s> draws = rec->calls(recording_call_e::draw);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].a, D3DPT_TRIANGLELIST);
    // "Hi there" counts eight characters with the space, and 8 x 2 gives the 16.
    EXPECT_EQ(draws[0].b, 16u) << "two triangles a character";
    EXPECT_EQ(t->vertex_buffer(), nullptr) << "released once drawn";
    const d3d_device_state_s &s = d3d->device()->state();
    // The device's stage-0 texture must be the very pointer held in the font texture's handle
    // attribute.
    EXPECT_EQ(s.textures[0], t->font()->texture()->attribute("handle")->get_ptr());
    EXPECT_EQ(s.stage[0][D3DTSS_ALPHAARG1], DWORD(D3DTA_TEXTURE));
    EXPECT_EQ(s.render[D3DRS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(s.stage[0][D3DTSS_MAGFILTER], D3DTEXF_POINT);

    // Hiding stops the draw but not the build: this frame makes no draw call, yet char_count is
    // still 8.
    t->set_visible(0);
    draw_frame();
    EXPECT_EQ(rec->count(recording_call_e::draw), 0u);
    EXPECT_EQ(t->char_count(), 8) << "a hidden text still builds";
}

TEST_F(ui_text_test, texts_are_set_and_read_by_name_only)
{
    attribute_list_c list = text_attrs("Hello world", rect(0, 0, 200, 20), 1 | 8, "title");
    static_text *t = new static_text(root, &list);
    auto send_text = [&](const char *name, const char *text) {
        return root->message(MSG_VAR(set_text), 0, nullptr, MSG_ARG(name), MSG_ARG(text), MSG_ARGS_END);
    };
    // Case matters in the name: "Title" matches no text, so the message returns 0 and the first
    // line keeps its old text.
    EXPECT_EQ(send_text("Title", "changed"), 0);
    EXPECT_STREQ(t->line_text(0), "Hello world");
    // A matching name returns 1, and the new text splits at the newline into two lines.
    EXPECT_EQ(send_text("title", "Hello again\nsecond"), 1);
    EXPECT_EQ(t->line_count(), 2);

    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    char name[] = "title";
    // The limit is 5 against an 8-byte buffer prefilled with '#'; the check reads six bytes and
    // expects "Hello" followed by an untouched '#', so five characters are copied and nothing is
    // written at index 5.
    root->message(MSG_VAR(get_text), 0, nullptr, MSG_ARG(name), MSG_ARG(buffer), MSG_ARG(5), MSG_ARGS_END);
    EXPECT_EQ(std::string(buffer, 6), "Hello#");

    attribute_list_c unnamed = text_attrs("x", rect(0, 0, 10, 10));
    static_text *anonymous = new static_text(root, &unnamed);
    EXPECT_EQ(send_text("", "y"), 0) << "a text without name is never addressed";
    EXPECT_STREQ(anonymous->line_text(0), "x");
}

TEST_F(ui_text_test, multi_static_text_flows_words_through_its_children)
{
    // The panel at 100,50 is the parent the group's child rectangles are offset by: child 1's
    // 0,20,200,40 becomes 100,70,300,90.
    attribute_list_c panel_list = attrs({{"screen_rect", value_c(rect(100, 50, 600, 400))}});
    probe_visual_c *panel = new probe_visual_c(root, &panel_list);
    attribute_list_c list = attrs({{"static_nmb", value_c(3)}, {"name", text_value("question")},
                                   {"font_name", text_value("even")}, {"chars_color", value_c(vec3(1, 2, 3))},
                                   {"static_rect_1", value_c(rect(0, 0, 200, 20))},
                                   {"static_rect_2", value_c(rect(0, 20, 200, 40))},
                                   {"static_rect_3", value_c(rect(0, 40, 200, 60))}});
    multi_static_text *group = new multi_static_text(panel, &list);
    ASSERT_EQ(group->static_count(), 3);
    EXPECT_EQ(rect_text(group->child(1)->screen_rect()), "100,70,300,90") << "laid out under the panel";

    // 20 characters fit a child of 200 pixels.
    const char *paragraph = "one two three four five six seven eight nine ten eleven twelve thirteen";
    EXPECT_EQ(root->message(MSG_VAR(set_text), 0, nullptr, MSG_ARG(text_value("question")), MSG_ARG(paragraph),
                            MSG_ARGS_END),
              1);
    // Whole words fill each child in turn: "one two three four " is 19 characters and "five "
    // would make 24; "five six seven " is 15 and "eight " would make 21; "eight nine ten " is 15
    // and "eleven " would make 22; the words after that find no child left.
    EXPECT_STREQ(group->child(0)->line_text(0), "one two three four ");
    EXPECT_STREQ(group->child(1)->line_text(0), "five six seven ");
    EXPECT_STREQ(group->child(2)->line_text(0), "eight nine ten ");

    // A word wider than a child leaves it empty and the next one gets the same rest.
    const char *wide = "antidisestablishmentarianism";
    root->message(MSG_VAR(set_text), 0, nullptr, MSG_ARG(text_value("question")), MSG_ARG(wide), MSG_ARGS_END);
    // The 28-letter word is longer than 20 characters in each of the three children, so all three
    // end up empty.
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(group->child(i)->line_text(0), "");

    // set_text_limited on one child: all fits, or the rest.
    const char *rest = nullptr;
    const char *short_text = "all of it";
    group->child(0)->message(MSG_VAR(set_text_limited), 1, nullptr, MSG_ARG(short_text), MSG_ARG((void *)&rest),
                             MSG_ARGS_END);
    // short_text has nine characters, so rest pointing nine past its start means it points at the
    // terminator: nothing was left over.
    EXPECT_EQ(rest, short_text + 9);
    EXPECT_STREQ(group->child(0)->line_text(0), "all of it");
}

TEST_F(ui_text_test, groups_of_more_than_ten_and_unreadable_fonts_are_refused_and_fonts_go_back)
{
    // The group gets no name; child i, counted from 1, gets the rectangle 0, 20*i, 100, 20.
    auto group_of = [&](int n) {
        attribute_list_c list = attrs({{"static_nmb", value_c(n)}, {"font_name", text_value("even")},
                                       {"chars_color", value_c(vec3(1, 2, 3))}});
        for (int i = 1; i <= n; ++i)
            add_attribute(nullptr, list, ("static_rect_" + std::to_string(i)).c_str(),
                          value_c(rect(0, float(i) * 20, 100, 20)), 0);
        return new multi_static_text(root, &list);
    };
    multi_static_text *ten = group_of(10);
    EXPECT_EQ(ten->static_count(), 10);
    // The name "static_3" is answered by child(2), the third child, so the children's names count
    // from 1.
    EXPECT_EQ(root->message(MSG_VAR(set_text), 0, nullptr, MSG_ARG(text_value("static_3")), MSG_ARG(text_value("x")),
                            MSG_ARGS_END),
              1)
        << "a group without name passes set_text on to its children";
    EXPECT_STREQ(ten->child(2)->line_text(0), "x");
    // Eleven is above the limit the assertion names; thrown_text turns the exception_c into its
    // message.
    EXPECT_EQ(thrown_text([&] { group_of(11); }),
              "Debug assertion failed! Expression: \"m_static_nmb <= MAX_STATIC_NMB\"");

    font_resource_c *font = ten->child(0)->font();
    // One reference per child: the ten texts share one font resource.
    EXPECT_EQ(font->ref_count(), 10);
    ten->shutdown_tree();
    EXPECT_FALSE(font->alive()) << "every text gave its font back";

    attribute_list_c unknown = text_attrs("x", rect(0, 0, 10, 10));
    // Swapping font_name for a file that was never put makes the constructor throw.
    set_attribute_by_id(unknown, string_to_id("font_name"), text_value("missing"));
    EXPECT_EQ(thrown_text([&] { new static_text(root, &unknown); }),
              "Error loading bitmap font 'missing': there is no file 'data/fonts/missing.bmp' on disk or in a pack")
        << "the font manager's own error reaches the script";
}

TEST(ui_vis_text, colour_components_are_truncated_and_what_no_byte_holds_saturates)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Each component is truncated toward zero and clamped to 0..255, and NaN gives 0: 12.9 gives
    // 0C, 254.99 gives FE, -0.5 gives 00; 256, 300, 1e30, 3e9 and +inf give FF; -1, -1e30 and -inf
    // give 00. Alpha is FF in every case.
    struct
    {
        vec3 rgb;
        unsigned expected;
    } cases[] = {
        {vec3(255, 128, 0), 0xFFFF8000u},
        {vec3(12.9f, 0.5f, 254.99f), 0xFF0C00FEu},
        {vec3(256, -1, 300), 0xFFFF00FFu},
        {vec3(nan, 7, nan), 0xFF000700u},
        {vec3(1e30f, -1e30f, inf), 0xFFFF00FFu},
        {vec3(-inf, 3e9f, -0.5f), 0xFF00FF00u},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ui_vis_text_c::color_of(c.rgb), c.expected)
            << std::hex << c.expected << " from " << c.rgb.x << " " << c.rgb.y << " " << c.rgb.z;
}
