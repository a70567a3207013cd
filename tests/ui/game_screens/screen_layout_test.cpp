// Every screen script of the game's data laid out with the fonts the demo build makes: a label
// fits its rectangle, a button's label fits the button with room on both sides, and a field's
// text starts inside the frame, clear of its caps and of a list button, is vertically centred
// in the frame, and has room for every text the screen puts there (its list's entries, the
// screen's names for coded values, the longest number a number field holds, the caret mark).
// A text that does not fit is drawn cut or not at all, so each is a fault a player sees.
#include "game/prompts.h"
#include "tests/ui/game_screens/registry_fixture.h"
#include "tools/imagegen/ui_textures.h"
#include "tools/netns/private_network.h"
#include "tools/locationgen/studio_seats.h"
#include "ui/ui_button.h"
#include "ui/ui_edit.h"
#include "ui/ui_history_list.h"
#include "ui/ui_text_static.h"
#include "ui/ui_vis_image.h"
#include "ui/ui_vis_object.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Room between a button's label and its edges, and between a field's text area and its caps.
constexpr float BUTTON_MARGIN = 6.0f;
constexpr float FIELD_MARGIN = 2.0f;

class screen_layout_test : public stored_screen_test
{
protected:
    void SetUp() override
    {
        // The connect screen listens on port 1980 from its creation, and says on its hint line
        // when another process holds the port: in a network of its own, the screens laid out
        // here are the ones a player sees, whatever else runs on this PC.
        const std::string why = enter_private_network();
        stored_screen_test::SetUp();
        if (!why.empty() && private_namespace_required())
            FAIL() << "CI=true and no private network: " << why;
        // The demo build's font strips, in place of the fixture's even ones, and its pictures.
        const fs::path built = fs::path(ENGINE_BINARY_DIR) / "demo/data";
        for (const char *dir : {"fonts", "textures"})
            for (const fs::directory_entry &e : fs::directory_iterator(built / dir))
                if (e.is_regular_file() && e.path().extension() != ".m1v") {
                    const std::string bytes = fixture::read_file(e.path());
                    put(std::string(dir) + "/" + e.path().filename().string(),
                        std::vector<uint8_t>(bytes.begin(), bytes.end()));
                }
        for (const fs::directory_entry &e : fs::directory_iterator(fs::path(ENGINE_SOURCE_DIR) / "data/scripts")) {
            const std::string name = e.path().filename().string();
            if (e.path().extension() != ".isc" || name == "templates.isc")
                continue;
            put_source(("data/scripts/" + name).c_str(), ("scripts/" + name).c_str());
            if (name.rfind("screen_", 0) == 0)
                screens.push_back(e.path().stem().string());
        }
        std::sort(screens.begin(), screens.end());
        // The contestants' names, which the cards show whole.
        const std::string players = fixture::read_file(fs::path(ENGINE_SOURCE_DIR) / "data/scripts/players.isc");
        const std::regex name_attribute("string name = \"([^\"]*)\"");
        for (std::sregex_iterator i(players.begin(), players.end(), name_attribute), end; i != end; ++i)
            names.push_back((*i)[1]);
        ASSERT_FALSE(names.empty());
    }

    // The live screens below the container and every live object below them.
    std::vector<abstract_c *> live_objects() const
    {
        std::vector<abstract_c *> out, open = live_below_container();
        while (!open.empty()) {
            abstract_c *o = open.back();
            open.pop_back();
            out.push_back(o);
            for (abstract_c *c = o->first_child(); c; c = c->next_sibling())
                if (c->alive())
                    open.push_back(c);
        }
        return out;
    }

    static std::string where(abstract_c *o)
    {
        std::string path;
        for (; o; o = o->parent()) {
            const value_c *name = o->alive() ? o->find_attribute("name") : nullptr;
            if (name && *name->get_const_pchar())
                path = std::string(name->get_const_pchar()) + (path.empty() ? "" : "/") + path;
        }
        return path;
    }
    static float width_of(ui_vis_text_c *t, const std::string &text)
    {
        return t->font() ? float(t->font()->text_width(text.c_str(), nullptr)) : 0.0f;
    }
    static float height(const rect &r) { return r.bottom - r.top; }
    static float width(const rect &r) { return r.right - r.left; }

    // The texts a screen gives an edit named "<p>_edit": its attributes "<p>1", "<p>2" ...
    static std::vector<std::string> coded_texts(abstract_c *screen, const std::string &edit_name)
    {
        std::vector<std::string> out;
        const size_t cut = edit_name.rfind("_edit");
        if (!screen || cut == std::string::npos || cut + 5 != edit_name.size())
            return out;
        const std::string property = edit_name.substr(0, cut);
        for (int i = 1;; ++i) {
            const value_c *v = screen->find_attribute((property + std::to_string(i)).c_str());
            if (!v)
                break;
            out.push_back(v->get_const_pchar());
        }
        return out;
    }

    void check_label(static_text *label, float margin)
    {
        const rect r = label->screen_rect();
        const float line_height = label->font() ? float(label->font()->char_height) : 0.0f;
        EXPECT_LE(line_height * float(std::max(1, label->line_count())), height(r))
            << where(label) << ": the line is higher than its rectangle";
        for (int i = 0; i < label->line_count(); ++i) {
            const std::string line = label->line_text(i);
            EXPECT_LE(width_of(label, line) + 2 * margin, width(r))
                << where(label) << ": \"" << line << "\" is wider than its rectangle";
        }
    }

    void check_field(edit *e, abstract_c *screen)
    {
        const rect frame = e->screen_rect();
        static_text *text = e->text_static();
        const rect area = text->screen_rect();
        const std::vector<multistate_image *> &pieces = e->frames();
        const float left_cap = pieces.size() > 1 ? width(pieces.front()->screen_rect()) : 0.0f;
        const float right_cap = pieces.size() > 1 ? width(pieces.back()->screen_rect()) : 0.0f;
        EXPECT_GE(area.left, frame.left + left_cap + FIELD_MARGIN) << where(e) << ": the text starts under the left cap";
        EXPECT_LE(area.right, frame.right - right_cap - FIELD_MARGIN) << where(e) << ": the text ends under the right cap";

        // The line as the font places it in the text area: centred vertically.
        const float line_height = text->font() ? float(text->font()->char_height) : 0.0f;
        const float top = float(int(area.top + area.bottom - line_height) >> 1);
        EXPECT_GE(top, frame.top) << where(e) << ": the text sticks out above the frame";
        EXPECT_LE(top + line_height, frame.bottom) << where(e) << ": the text sticks out below the frame";
        EXPECT_LE(std::fabs(top + line_height / 2 - (frame.top + frame.bottom) / 2), 1.0f)
            << where(e) << ": the text is not vertically centred in the frame";

        std::vector<std::string> texts{e->text()};
        const std::string own_name = where(e).substr(where(e).rfind('/') + 1);
        for (const std::string &t : coded_texts(screen, own_name))
            texts.push_back(t);
        if (own_name == "player_name_edit" || own_name == "voted_against_edit")
            texts.insert(texts.end(), names.begin(), names.end());
        if (dynamic_cast<numeric_edit *>(e))
            texts.push_back("-" + std::string(size_t(std::max(0, e->max_text() - 2)), '8'));
        if (auto *h = dynamic_cast<history_control *>(e->parent())) {
            for (int i = 1;; ++i) {
                const value_c *item = h->find_attribute(("hlist_item_" + std::to_string(i)).c_str());
                if (!item)
                    break;
                texts.push_back(item->get_const_pchar());
            }
            EXPECT_LE(area.right, h->button()->screen_rect().left - FIELD_MARGIN)
                << where(e) << ": the text runs under the list button";
        }
        for (const std::string &t : texts) {
            const std::string shown = t + (e->is_enabled() ? "|" : "");
            EXPECT_LE(width_of(text, shown), width(area))
                << where(e) << ": \"" << shown << "\" does not fit the field";
        }
    }

    void check_tree(abstract_c *o, abstract_c *screen)
    {
        for (abstract_c *c = o->first_child(); c; c = c->next_sibling()) {
            if (!c->alive())
                continue;
            if (auto *e = dynamic_cast<edit *>(c))
                check_field(e, screen);
            else if (auto *label = dynamic_cast<static_text *>(c))
                check_label(label, dynamic_cast<text_button *>(o) ? BUTTON_MARGIN : 0.0f);
            check_tree(c, screen);
        }
    }

    std::vector<std::string> screens;
    std::vector<std::string> names;
};

TEST_F(screen_layout_test, every_text_of_every_screen_fits_its_control)
{
    ASSERT_GE(screens.size(), 9u);
    for (const std::string &name : screens) {
        SCOPED_TRACE(name);
        ASSERT_EQ(thrown([&] { load(name.c_str()); }), "");
        const std::vector<abstract_c *> live = live_below_container();
        ASSERT_FALSE(live.empty());
        for (abstract_c *screen : live)
            check_tree(screen, screen);
        load("");
    }
}

// Every text a screen writes over the location lies on a backing that hides what moves behind
// it and against which its colour reads: an image drawn before it that covers its rectangle,
// whose texels there are at least BACKING_ALPHA opaque on average, which leaves TEXT_INSET
// beside a centred text's ink, and whose colour, laid over black and over white alike, gives the text a
// contrast ratio of at least TEXT_CONTRAST. The
// texts of buttons and fields lie on their own pictures and are not looked at here.
constexpr double BACKING_ALPHA = 200.0;
constexpr double TEXT_CONTRAST = 3.0;
// Room between a centred text's ink and its backing's left and right edges (a panel's light
// border takes some 6 of them): a title that runs to the edges reads as cut.
constexpr float TEXT_INSET = 16.0f;

double luminance(double r, double g, double b)
{
    auto linear = [](double c) {
        c /= 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

double contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

struct backing
{
    rect where;
    const imagegen::picture *pic;
    rect texels;
};

class text_backing_test : public screen_layout_test
{
protected:
    void SetUp() override
    {
        screen_layout_test::SetUp();
        for (imagegen::ui_texture &t : textures)
            pictures["textures/" + std::string(t.name)] = &t.pic;
    }

    static bool inside_control(abstract_c *o)
    {
        for (abstract_c *p = o->parent(); p; p = p->parent())
            if (dynamic_cast<button *>(p) || dynamic_cast<edit *>(p))
                return true;
        return false;
    }

    // The mean alpha (0..255) and colour of the backing's texels under `r`.
    static void under(const backing &b, const rect &r, double &alpha, double rgb[3])
    {
        const float sx = (b.texels.right - b.texels.left) / (b.where.right - b.where.left);
        const float sy = (b.texels.bottom - b.texels.top) / (b.where.bottom - b.where.top);
        const int x0 = int(b.texels.left + (r.left - b.where.left) * sx), x1 = int(b.texels.left + (r.right - b.where.left) * sx);
        const int y0 = int(b.texels.top + (r.top - b.where.top) * sy), y1 = int(b.texels.top + (r.bottom - b.where.top) * sy);
        double a = 0, c[3] = {0, 0, 0};
        int n = 0;
        for (int y = std::max(0, y0); y < std::min(b.pic->height, std::max(y1, y0 + 1)); ++y)
            for (int x = std::max(0, x0); x < std::min(b.pic->width, std::max(x1, x0 + 1)); ++x, ++n) {
                const double k = b.pic->alpha(x, y);
                const uint32_t p = b.pic->rgb(x, y);
                a += k;
                c[0] += k * (p >> 16 & 0xFF), c[1] += k * (p >> 8 & 0xFF), c[2] += k * (p & 0xFF);
            }
        alpha = n ? a / n : 0.0;
        for (int i = 0; i < 3; ++i)
            rgb[i] = a > 0 ? c[i] / a : 0.0;
    }

    // Walks the tree in drawing order (a parent, then its children as they were made: the
    // sibling list runs from the newest), noting images (only those shown, with shown_only) and
    // handing each text, but for those of controls, to on_text with the images before it.
    template <class F> void walk(abstract_c *o, std::vector<backing> &drawn, bool shown_only, const F &on_text)
    {
        std::vector<abstract_c *> children;
        for (abstract_c *c = o->first_child(); c; c = c->next_sibling())
            children.insert(children.begin(), c);
        for (abstract_c *c : children) {
            if (!c->alive())
                continue;
            if (auto *image = dynamic_cast<multistate_image *>(c)) {
                auto found = pictures.find(image->texture_path());
                if (found != pictures.end() && (!shown_only || image->is_visible()))
                    drawn.push_back({image->screen_rect(), found->second, image->tex_rect()});
            } else if (auto *text = dynamic_cast<static_text *>(c); text && !inside_control(text)) {
                on_text(text, drawn);
            }
            walk(c, drawn, shown_only, on_text);
        }
    }
    void check_texts(abstract_c *o, std::vector<backing> &drawn)
    {
        walk(o, drawn, false, [this](static_text *text, const std::vector<backing> &before) { check_text(text, before); });
    }

    void check_text(static_text *text, const std::vector<backing> &drawn)
    {
        const rect r = text->screen_rect();
        if (r.right <= r.left || r.bottom <= r.top)
            return;
        const unsigned ink = text->text_color();
        const double text_l = luminance(ink >> 16 & 0xFF, ink >> 8 & 0xFF, ink & 0xFF);
        // Where its widest line is inked: a text that runs to its backing's edge reads as cut.
        float widest = 0.0f;
        for (int i = 0; i < text->line_count(); ++i)
            widest = std::max(widest, width_of(text, text->line_text(i)));
        const value_c *justify = text->find_attribute("justify");
        const int flags = justify ? justify->get_int() : 0;
        const float ink_left = flags & 1 ? r.left : flags & 4 ? r.right - widest : (r.left + r.right - widest) / 2;
        const float ink_right = ink_left + widest;
        const bool centred = widest > 0.0f && !(flags & 5);
        double best_alpha = 0.0, best_contrast = 0.0;
        bool cramped = false;
        for (const backing &b : drawn) {
            if (r.left < b.where.left || r.top < b.where.top || r.right > b.where.right || r.bottom > b.where.bottom)
                continue;
            if (centred && (ink_left - b.where.left < TEXT_INSET || b.where.right - ink_right < TEXT_INSET)) {
                cramped = true;
                continue;
            }
            double alpha = 0, rgb[3];
            under(b, r, alpha, rgb);
            const double k = alpha / 255.0;
            double worst = 1e9;
            for (double behind : {0.0, 255.0})
                worst = std::min(worst, contrast(text_l, luminance(rgb[0] * k + behind * (1 - k), rgb[1] * k + behind * (1 - k),
                                                                   rgb[2] * k + behind * (1 - k))));
            if (alpha >= BACKING_ALPHA && worst > best_contrast)
                best_contrast = worst;
            best_alpha = std::max(best_alpha, alpha);
        }
        EXPECT_FALSE(best_alpha < BACKING_ALPHA && cramped) << where(text) << ": the text runs to its backing's edges";
        EXPECT_GE(best_alpha, BACKING_ALPHA) << where(text) << ": the text has no backing that hides the location";
        EXPECT_GE(best_contrast, TEXT_CONTRAST) << where(text) << ": the text does not stand out from its backing";
    }

    std::vector<imagegen::ui_texture> textures = imagegen::make_ui_textures();
    std::map<std::string, const imagegen::picture *> pictures;
};

TEST_F(text_backing_test, every_text_of_every_screen_lies_on_a_backing_it_reads_on)
{
    ASSERT_GE(screens.size(), 9u);
    for (const std::string &name : screens) {
        SCOPED_TRACE(name);
        ASSERT_EQ(thrown([&] { load(name.c_str()); }), "");
        for (abstract_c *screen : live_below_container()) {
            std::vector<backing> drawn;
            check_texts(screen, drawn);
        }
        load("");
    }
}

// A hint line's own backing (an image under hint lines and no other text) is there for the
// lines alone: with them empty (hints off, between prompts) it would stand over the location as
// a blank box, so it shows exactly while a line on it has a text, and then the line lies on a
// shown backing.
TEST_F(text_backing_test, a_hint_lines_own_backing_shows_only_while_the_line_has_a_text)
{
    struct line_s
    {
        const char *name, *hint_message;
    };
    const line_s lines[] = {{"hint_line", "set_hint"}, {"additional_hint_ms", "set_additional_hint"}};
    constexpr int LINES = 2;
    auto inside = [](const rect &r, const rect &outer) {
        return r.left >= outer.left && r.top >= outer.top && r.right <= outer.right && r.bottom <= outer.bottom;
    };
    size_t own_backings = 0;
    recorder->hints = 1;
    for (const std::string &name : screens) {
        SCOPED_TRACE(name);
        ASSERT_EQ(thrown([&] { load(name.c_str()); }), "");
        // The statics of each line, and the images that lie under hint lines only, with the lines
        // each one backs.
        std::vector<static_text *> texts[LINES];
        for (int l = 0; l < LINES; ++l)
            for (abstract_c *screen : live_below_container())
                if (static_text *single = find<static_text>(lines[l].name, screen))
                    texts[l].push_back(single);
                else if (multi_static_text *multi = find<multi_static_text>(lines[l].name, screen))
                    for (int i = 0; i < multi->static_count(); ++i)
                        texts[l].push_back(multi->child(i));
        auto line_of = [&](static_text *t) {
            for (int l = 0; l < LINES; ++l)
                if (std::find(texts[l].begin(), texts[l].end(), t) != texts[l].end())
                    return l;
            return -1;
        };
        std::vector<rect> others;
        std::vector<multistate_image *> images;
        for (abstract_c *screen : live_below_container()) {
            std::vector<backing> drawn;
            walk(screen, drawn, false, [&](static_text *t, const std::vector<backing> &) {
                if (line_of(t) < 0)
                    others.push_back(t->screen_rect());
            });
        }
        for (abstract_c *o : live_objects())
            if (auto *image = dynamic_cast<multistate_image *>(o); image && pictures.count(image->texture_path()))
                images.push_back(image);
        struct own_s
        {
            multistate_image *image;
            bool backs[LINES];
        };
        std::vector<own_s> own;
        for (multistate_image *image : images) {
            const rect r = image->screen_rect();
            if (std::any_of(others.begin(), others.end(), [&](const rect &o) { return inside(o, r); }))
                continue;
            own_s o{image, {false, false}};
            for (int l = 0; l < LINES; ++l)
                for (static_text *t : texts[l])
                    o.backs[l] = o.backs[l] || inside(t->screen_rect(), r);
            if (o.backs[0] || o.backs[1])
                own.push_back(o);
        }
        own_backings += own.size();

        // As loaded; then each line with a prompt and emptied again.
        const struct
        {
            int line;
            const char *text;
        } steps[] = {{-1, ""}, {0, "Prompt"}, {0, ""}, {1, "Prompt"}, {1, ""}};
        for (const auto &step : steps) {
            if (step.line >= 0 && texts[step.line].empty())
                continue;
            SCOPED_TRACE(std::string(step.line >= 0 ? lines[step.line].name : "as loaded") + " \"" + step.text + "\"");
            if (step.line >= 0) {
                ASSERT_EQ(thrown([&] { send(lines[step.line].hint_message, value_c(step.text, value_c::STRING)); }), "");
            }
            const bool written = *step.text != 0;
            for (const own_s &o : own)
                EXPECT_EQ(o.image->is_visible() != 0, written && o.backs[step.line])
                    << where(o.image) << " at (" << o.image->screen_rect().left << ", " << o.image->screen_rect().top << ")";
            if (written)
                for (abstract_c *screen : live_below_container()) {
                    std::vector<backing> drawn;
                    walk(screen, drawn, true, [&](static_text *t, const std::vector<backing> &before) {
                        if (line_of(t) == step.line)
                            check_text(t, before);
                    });
                }
        }
        load("");
    }
    EXPECT_GE(own_backings, 9u) << "the bands of the menus, the clean screen's, the vote's and the game's two";
}

} // namespace

// The vote's prompt names the voter: with the longest of the contestants' names it still flows
// whole into the vote screen's prompt lines.
TEST_F(screen_layout_test, the_vote_prompt_is_shown_whole)
{
    recorder->hints = 1;
    load("screen_vote");
    const std::string voter = *std::max_element(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        return a.size() < b.size();
    });
    const std::string prompt = vote_prompt(voter.c_str());
    send("set_hint", value_c(prompt.c_str(), value_c::STRING));
    const multi_static_text *lines = find<multi_static_text>("hint_line");
    ASSERT_NE(lines, nullptr);
    std::string shown;
    for (int i = 0; i < lines->static_count(); ++i)
        for (int k = 0; k < lines->child(i)->line_count(); ++k) {
            std::string line = lines->child(i)->line_text(k);
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            shown += (shown.empty() ? "" : " ") + line;
        }
    EXPECT_EQ(shown, prompt);
}

// The cameras frame the studio's shots for the panels the game's screens lay over them
// (tools/locationgen): each panel they know is where its screen draws it, the box of what the
// screen draws inside it. A panel moved in its script and not in the list would cover what the
// camera keeps clear of it.
TEST_F(screen_layout_test, the_panels_the_cameras_keep_clear_of_are_where_the_screens_draw_them)
{
    for (const locationgen::screen_panel &panel : locationgen::screen_panels()) {
        SCOPED_TRACE(std::string(panel.screen) + ": " + panel.what);
        ASSERT_EQ(thrown([&] { load(panel.screen); }), "");
        const rect wanted(panel.left, panel.top, panel.left + panel.width, panel.top + panel.height);
        rect drawn(1e9f, 1e9f, -1e9f, -1e9f);
        for (abstract_c *o : live_objects()) {
            const auto *v = dynamic_cast<ui_vis_object_c *>(o);
            if (!v)
                continue;
            const rect &r = v->screen_rect();
            if (r.right <= r.left || r.bottom <= r.top || r.left < wanted.left || r.top < wanted.top ||
                r.right > wanted.right || r.bottom > wanted.bottom)
                continue;
            drawn = rect(std::min(drawn.left, r.left), std::min(drawn.top, r.top), std::max(drawn.right, r.right),
                         std::max(drawn.bottom, r.bottom));
        }
        EXPECT_EQ(drawn, wanted) << "drawn from (" << drawn.left << ", " << drawn.top << ") to (" << drawn.right << ", "
                                 << drawn.bottom << ")";
        load("");
    }
}
