/*
 * Builds a text field with a drop-down history. `history_control` makes an `edit`, a
 * `history_button_c` and a `history_list_c` as children; the list starts hidden. The list keeps up
 * to item_nmb texts, newest first, and shows the first vis_item_nmb of them in rows counted from
 * its open edge (from the bottom when list_up). On a left press, the list either sends
 * `edit_set_text`, `hide_history` and `item_selected` to its parent or reports
 * `hist_list_clicked_aside`. The control hides the list on those messages, stores the picked index
 * and announces it at the root; `hiscore_history` announces a different message that also carries
 * the index.
 */
#include "ui/ui_history_list.h"

#include <cstring>
#include <string>

#include "kernel/exception.h"
#include "ui/ui_edit.h"
#include "ui/ui_text_static.h"

namespace {

// The text as it is kept: at most HISTORY_TEXT_SIZE - 1 bytes.
void cut_copy(char (&out)[HISTORY_TEXT_SIZE], const char *text)
{
    // Example: if HISTORY_TEXT_SIZE were 4, "abcdef" would be kept as "abc".
    std::strncpy(out, text, HISTORY_TEXT_SIZE - 1);
    out[HISTORY_TEXT_SIZE - 1] = 0;
}

float height_of(const rect &r)
{
    return r.bottom - r.top;
}

} // namespace

history_list_c::history_list_c(abstract_c *parent, const attribute_list_c *attributes)
    : ui_control_c(parent, attributes), m_item_nmb(0), m_vis_item_nmb(0), m_texts{}, m_rows{}, m_row_height(0.0f),
      m_list_up(0)
{
    m_item_nmb = attribute("item_nmb")->get_int();
    m_vis_item_nmb = attribute("vis_item_nmb")->get_int();
    // Both counts index the fixed arrays `m_texts` and `m_rows`, so neither may pass
    // HISTORY_SLOTS.
    if (m_item_nmb > HISTORY_SLOTS || m_vis_item_nmb > HISTORY_SLOTS)
        ENGINE_THROW(exception_c, "Too many items planned for history list!");
    const rect middle = attribute("middle_tex_rect")->get_rect2();
    const rect top = attribute("top_tex_rect")->get_rect2();
    const rect bottom = attribute("bottom_tex_rect")->get_rect2();
    m_list_up = attribute("list_up")->get_int();
    const std::string texture = texture_path();
    value_c *font_name = attribute("font_name");
    value_c *chars_color = attribute("chars_color");

    const float w = middle.right - middle.left;
    const float h = height_of(middle);
    // The cap is the top piece when the list opens upward and the bottom piece otherwise.
    const float cap = height_of(m_list_up ? top : bottom);
    const int n = m_item_nmb, v = m_vis_item_nmb;
    m_row_height = h;
    rect r = m_screen_rect;
    r.right = r.left + w;
    // The top moves down past the rows that are not shown. Example: n 8, v 5, h 20 move it down 60
    // and make the height 5 * 20 + cap.
    r.top += float(n - v) * h;
    r.bottom = r.top + float(v) * h + cap;
    m_screen_rect = r;

    for (int k = 0; k < v; ++k) {
        // Example: with v 5, h 20 and cap 10, the height is 110. Opening upward, row 0 sits at y
        // 90 and row 4 at 10, with the cap at 0; otherwise row 0 sits at 0 and the cap at 100.
        const float y = m_list_up ? (r.bottom - r.top) - float(k + 1) * h : float(k) * h;
        new multistate_image(this, vec2(0.0f, y), texture.c_str(), 1, 1, middle);
        attribute_list_c list;
        add_attribute(nullptr, list, "font_name", *font_name, 0);
        add_attribute(nullptr, list, "screen_rect", value_c(rect(0.0f, y, w, y + h)), 0);
        add_attribute(nullptr, list, "justify", value_c(0), 0);
        add_attribute(nullptr, list, "chars_color", *chars_color, 0);
        add_attribute(nullptr, list, "text", value_c("", value_c::STRING), 0);
        // Each row starts with empty text, and `show_row` then writes the slot's current text.
        m_rows[k] = new static_text(this, &list);
        show_row(k);
    }
    new multistate_image(this, vec2(0.0f, m_list_up ? 0.0f : float(v) * h), texture.c_str(), 1, 1,
                         m_list_up ? top : bottom);
}

void history_list_c::show_row(int k)
{
    // Only visible rows have a text child; slots beyond them are kept but not drawn.
    if (k >= 0 && k < m_vis_item_nmb)
        m_rows[k]->set_text(m_texts[k]);
}

void history_list_c::add_item(const char *text)
{
    const int n = m_item_nmb;
    // A list with no slots keeps nothing.
    if (n <= 0)
        return;
    char item[HISTORY_TEXT_SIZE];
    cut_copy(item, text);
    int p = 0;
    // The search stops at the first empty slot, at the first equal text, or at the last slot.
    // Example with n 3: ["a","b","c"] + "d" gives ["d","a","b"], dropping "c"; ["b","a","c"] + "a"
    // gives ["a","b","c"], so a text is never listed twice.
    while (p < n - 1 && m_texts[p][0] && std::strcmp(m_texts[p], item) != 0)
        ++p;
    for (int k = p; k > 0; --k)
        std::memcpy(m_texts[k], m_texts[k - 1], HISTORY_TEXT_SIZE);
    std::memcpy(m_texts[0], item, HISTORY_TEXT_SIZE);
    // Only rows 0..p changed, so only those are redrawn.
    for (int k = 0; k <= p; ++k)
        show_row(k);
}

void history_list_c::click(const vec2 &pos)
{
    // Rows are found by height alone, on whole pixels from the list's edge.
    const float row = float(int(m_row_height));
    const float top = float(int(m_screen_rect.top));
    const float bottom = m_screen_rect.bottom;
    int found = -1;
    for (int k = 0; k < m_vis_item_nmb && found < 0; ++k) {
        const bool inside = m_list_up ? bottom - float(k + 1) * row <= pos.y && pos.y < bottom - float(k) * row
                                      : top + float(k) * row <= pos.y && pos.y < top + float(k + 1) * row;
        if (inside)
            found = k;
    }
    // A press outside every row, including on the cap, is reported as a click beside the list.
    if (found < 0) {
        m_parent->message(MSG_VAR(hist_list_clicked_aside), 0, this, MSG_ARGS_END);
        return;
    }
    // An empty row takes the press without sending anything.
    if (!m_texts[found][0])
        return;
    char copy[HISTORY_TEXT_SIZE];
    std::memcpy(copy, m_texts[found], HISTORY_TEXT_SIZE);
    m_parent->message(MSG_VAR(edit_set_text), 0, this, MSG_ARG(copy), MSG_ARGS_END);
    m_parent->message(MSG_VAR(hide_history), 0, this, MSG_ARGS_END);
    m_parent->message(MSG_VAR(item_selected), 0, this, MSG_ARG(found), MSG_ARGS_END);
}

int history_list_c::handle_message(const msg_c *message, abstract_c *sender)
{
    if (*message == MSG_VAR(mouse)) {
        // A hidden list returns 0 for every mouse message.
        if (!is_visible())
            return 0;
        // Only a left press is handled; other mouse events go to the base handler.
        if (msg_arg(3)->get_int() == 1 && msg_arg(2)->get_int() == 0) {
            // Made before the list opened, the press was aimed at what lay there then.
            if (press_unseen())
                return 0;
            click(msg_arg(0)->get_vec2());
            return 1;
        }
    } else if (*message == MSG_VAR(select_item)) {
        if (!ui_name_matches(this, msg_arg(0)->get_const_pchar()))
            return 0;
        const int index = msg_arg(1)->get_int();
        // The index is checked against HISTORY_SLOTS, not item_nmb, so an index past item_nmb but
        // below the slot count sends that slot's empty text.
        if (index < 0 || index >= HISTORY_SLOTS)
            return 1;
        char copy[HISTORY_TEXT_SIZE];
        std::memcpy(copy, m_texts[index], HISTORY_TEXT_SIZE);
        // The index is sent first, so the control records it before the text is set.
        m_parent->message(MSG_VAR(select_item_command), 0, this, MSG_ARG(index), MSG_ARGS_END);
        m_parent->message(MSG_VAR(edit_set_text), 0, this, MSG_ARG(copy), MSG_ARGS_END);
        return 1;
    }
    return ui_control_c::handle_message(message, sender);
}

history_button_c::history_button_c(abstract_c *parent, const vec2 &position, const char *texture_name,
                                   const rect &tex_rect)
    : multistate_image(parent, position, texture_name, 1, 1, tex_rect), m_enabled(0)
{
    set_color(0xFFFFFFFFu);
}

int history_button_c::handle_message(const msg_c *message, abstract_c *sender)
{
    if (*message == MSG_VAR(mouse)) {
        // The button answers only while enabled by `enable_history_btn`, to a left press inside
        // its screen rect. It starts disabled.
        if (m_enabled && msg_arg(3)->get_int() == 1 && msg_arg(2)->get_int() == 0 &&
            m_screen_rect.contains(msg_arg(0)->get_vec2())) {
            m_parent->message(MSG_VAR(hist_btn_clicked), 0, this, MSG_ARGS_END);
            return 1;
        }
    } else if (*message == MSG_VAR(enable_history_btn)) {
        m_enabled = msg_arg(0)->get_int();
    }
    // Every message also reaches the image handler, which the `show` messages need.
    return multistate_image::handle_message(message, sender);
}

history_control::history_control(abstract_c *parent, const attribute_list_c *attributes)
    : ui_control_c(parent, attributes), m_selected(0), m_list_shown(false), m_button(nullptr), m_edit(nullptr),
      m_list(nullptr)
{
    const int list_up = attribute("hlist_up")->get_int();
    const rect middle = attribute("hlist_middle_tex_rect")->get_rect2();
    const rect top = attribute("hlist_top_tex_rect")->get_rect2();
    const rect bottom = attribute("hlist_bottom_tex_rect")->get_rect2();
    const int n = attribute("hlist_item_nmb")->get_int();
    // The width is truncated to whole pixels.
    const float w = float(int(middle.right - middle.left));
    const float h = height_of(middle);
    rect place;
    if (!list_up) {
        const vec2 corner = attribute("hlist_down_upper_left")->get_vec2();
        // Example: n 5, h 20 and a 10-high bottom give height 110, growing down from the
        // upper-left corner. The upward case grows up from the lower-right attribute instead.
        const float height = float(int(float(n) * h + height_of(bottom)));
        place = rect(corner.x, corner.y, corner.x + w, corner.y + height);
    } else {
        const vec2 corner = attribute("hlist_up_lower_right")->get_vec2();
        const float height = float(int(float(n) * h + height_of(top)));
        place = rect(corner.x, corner.y - height, corner.x + w, corner.y);
    }
    value_c *vis_item_nmb = find_attribute("hlist_vis_item_nmb");

    attribute_list_c list;
    add_attribute(nullptr, list, "screen_rect", value_c(place), 0);
    add_attribute(nullptr, list, "middle_tex_rect", value_c(middle), 0);
    add_attribute(nullptr, list, "bottom_tex_rect", value_c(bottom), 0);
    add_attribute(nullptr, list, "top_tex_rect", value_c(top), 0);
    add_attribute(nullptr, list, "tex_name", *attribute("hlist_tex_name"), 0);
    add_attribute(nullptr, list, "font_name", *attribute("hlist_font_name"), 0);
    add_attribute(nullptr, list, "chars_color", *attribute("hlist_chars_color"), 0);
    add_attribute(nullptr, list, "item_nmb", value_c(n), 0);
    // Without `hlist_vis_item_nmb`, every item is visible.
    add_attribute(nullptr, list, "vis_item_nmb", value_c(vis_item_nmb ? vis_item_nmb->get_int() : n), 0);
    add_attribute(nullptr, list, "list_up", value_c(list_up), 0);
    add_attribute(nullptr, list, "name", *attribute("name"), 0);
    add_attribute(nullptr, list, "visible", value_c(0), 0);
    m_list = new history_list_c(this, &list);

    // From the last to the first, so that entry 1 ends on top.
    for (int k = n; k >= 1; --k)
        if (value_c *item = find_attribute(("hlist_item_" + std::to_string(k)).c_str()))
            m_list->add_item(item->get_const_pchar());
    // The list is hidden again after it was filled.
    m_list->message(MSG_VAR(show), 0, this, MSG_ARG(0), MSG_ARGS_END);

    attribute_list_c own;
    copy_attributes(own, &m_attributes);
    // The edit gets every attribute of the control, with `screen_rect` replaced by an empty rect.
    set_attribute_by_id(own, string_to_id("screen_rect"), value_c(rect(0.0f, 0.0f, 0.0f, 0.0f)));
    m_edit = new edit(this, &own);

    const rect button_place = attribute("history_btn_screen_rect")->get_rect2();
    m_button = new history_button_c(this, vec2(button_place.left, button_place.top), texture_path().c_str(),
                                    attribute("history_btn_tex_rect")->get_rect2());
    // The button starts hidden; `show_list` shows or hides it together with the list.
    m_button->message(MSG_VAR(show), 0, this, MSG_ARG(0), MSG_ARGS_END);
}

int history_control::name_matches(const char *name)
{
    // Names compare byte for byte.
    return std::strcmp(attribute("name")->get_const_pchar(), name) == 0;
}

void history_control::show_list(int on)
{
    m_button->message(MSG_VAR(show), 0, this, MSG_ARG(on), MSG_ARGS_END);
    m_list->message(MSG_VAR(show), 0, this, MSG_ARG(on), MSG_ARGS_END);
    // `m_list_shown` follows the last `show_list` call, so a click beside an already hidden list
    // does nothing.
    m_list_shown = on != 0;
}

int history_control::handle_message(const msg_c *message, abstract_c *sender)
{
    if (*message == MSG_VAR(add_history_item)) {
        if (!name_matches(msg_arg(0)->get_const_pchar()))
            return 0;
        m_list->add_item(msg_arg(1)->get_const_pchar());
        return 1;
    }
    // `creation_finished` is taken here and not passed to the base handler.
    if (*message == MSG_VAR(creation_finished))
        return 1;
    if (*message == MSG_VAR(enable_ctrl)) {
        const char *name = attribute("name")->get_const_pchar();
        // Only a named control that matches passes the enable state to its button; the base
        // handler still runs for every `enable_ctrl`.
        if (name[0] && name_matches(msg_arg(0)->get_const_pchar()))
            m_button->message(MSG_VAR(enable_history_btn), 0, this, MSG_ARG(msg_arg(1)->get_int()), MSG_ARGS_END);
        return ui_control_c::handle_message(message, sender);
    }
    if (*message == MSG_VAR(hist_btn_clicked)) {
        show_list(1);
        return 1;
    }
    if (*message == MSG_VAR(hist_list_clicked_aside)) {
        if (m_list_shown)
            show_list(0);
        return 1;
    }
    if (*message == MSG_VAR(hide_history)) {
        show_list(0);
        return 1;
    }
    if (*message == MSG_VAR(item_selected)) {
        // The index is stored, and the control's name goes out from the root.
        m_selected = msg_arg(0)->get_int();
        root()->message(MSG_VAR(history_item_selected), 0, this, MSG_ARG(attribute("name")->get_const_pchar()),
                        MSG_ARGS_END);
        return 1;
    }
    if (*message == MSG_VAR(select_item_command)) {
        // A selection made by `select_item` is recorded without an announcement.
        m_selected = msg_arg(0)->get_int();
        return 1;
    }
    if (*message == MSG_VAR(get_selected_nmb)) {
        if (!name_matches(msg_arg(0)->get_const_pchar()))
            return 0;
        *static_cast<int *>(msg_arg(1)->get_ptr()) = m_selected;
        return 1;
    }
    if (*message == MSG_VAR(render))
        sort_children_by_priority();
    return ui_control_c::handle_message(message, sender);
}

int hiscore_history::handle_message(const msg_c *message, abstract_c *sender)
{
    if (*message == MSG_VAR(item_selected)) {
        // This replaces the control's `item_selected` branch: a different message goes out from
        // the root, carrying the index as well as the name.
        m_selected = msg_arg(0)->get_int();
        root()->message(MSG_VAR(hiscore_item_selected), 0, this, MSG_ARG(attribute("name")->get_const_pchar()),
                        MSG_ARG(m_selected), MSG_ARGS_END);
        return 1;
    }
    return history_control::handle_message(message, sender);
}
