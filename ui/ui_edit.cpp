/*
 * Implements a one-line text field. `edit` keeps its text in a buffer of max_text bytes and draws
 * it through a `static_text` child, adding a '|' caret mark while focused and enabled; its frame
 * is a row of image children. `on_char` moves the caret or edits the buffer, redraws with
 * `refresh`, and sends `edit_changed` to the parents when the text changed or Enter was pressed.
 * The text is written and read through `edit_set_text`, `edit_get_text` and their named forms, and
 * `set_own_text` and `get_own_text` send those messages to the edit itself. `mail_edit` maps typed
 * bytes through a pair of tables. `numeric_edit` adds plus and minus images that step an integer
 * and admits only digits, Enter and the arrows.
 */
#include "ui/ui_edit.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/exception.h"
#include "ui/ui_text_static.h"
#include "ui/ui_vis_image.h"

namespace {

// Key codes as `on_char` sees them after masking to one byte.
enum : int {
    KEY_ENTER = 0x0D,
    KEY_LEFT = 0x0E,
    KEY_RIGHT = 0x0F,
    KEY_DELETE = 0x12,
    KEY_HOME = 0x14,
    KEY_END = 0x15,
    KEY_BACKSPACE = 0x18,
};

// Bytes that type into the text: printable ASCII without the grave accent, and the cp1251
// letters from 0xC0 up (so neither the Yo pair at 0xA8/0xB8 nor the other 0x80-0xBF symbols).
bool typeable(int c)
{
    return (c >= 0x20 && c <= 0x7F && c != 0x60) || c >= 0xC0;
}

float width_of(const rect &r)
{
    return r.right - r.left;
}

} // namespace

edit::edit(abstract_c *parent, const attribute_list_c *attributes)
    : ui_control_c(parent, attributes), m_editable(false), m_text_static(nullptr), m_caret(0), m_max_text(0)
{
    m_editable = attribute("editable")->get_int() != 0;
    // `enable` passes `on` through only when the field is editable, so a non-editable edit stays
    // disabled.
    enable(m_editable);
    set_cursor_name("standard");

    m_max_text = attribute("max_text")->get_int();
    ENGINE_ASSERT(m_max_text > 2);
    // The shown text holds the whole text, the caret mark and the terminator.
    ENGINE_ASSERT(m_max_text < SHOWN_TEXT_SIZE);
    // The buffer has max_text bytes: at most max_text - 1 of text plus the terminator.
    m_text.assign(size_t(m_max_text), 0);

    // Every attribute is read and the text area checked before any child is made, so a
    // refused edit leaves nothing behind.
    const rect left_tex = attribute("tex")->get_rect2();
    std::vector<rect> pieces{left_tex};
    // `middle_repeat` is optional. Without it the frame is the left piece alone; with it, the
    // pieces are left, `repeat` middles, then right. A repeat of 3 gives 5 pieces.
    if (value_c *repeat = find_attribute("middle_repeat")) {
        const rect middle_tex = attribute("middle_tex")->get_rect2();
        const rect right_tex = attribute("right_tex")->get_rect2();
        for (int i = 0; i < repeat->get_int(); ++i)
            pieces.push_back(middle_tex);
        pieces.push_back(right_tex);
    }
    const std::string texture = texture_path();
    const int justify = attribute("justify")->get_int();
    const int left_margin = attribute("left_margin")->get_int();
    const int right_margin = attribute("right_margin")->get_int();
    const int vert_margin = attribute("vert_margin")->get_int();
    value_c *font_name = attribute("font_name");
    value_c *chars_color = attribute("chars_color");
    const char *default_text = attribute("default_text")->get_const_pchar();
    const char *name = attribute("name")->get_const_pchar();

    float width = 0.0f;
    for (const rect &piece : pieces)
        width += width_of(piece);
    // The height is taken from the left piece alone.
    const float height = left_tex.bottom - left_tex.top;
    const float text_width = width - float(left_margin) - float(right_margin);
    // Example: pieces 200 wide with margins of 10 and 10 give text_width 180. The field is refused
    // when text_width is below 16, or when the height minus vert_margin is below 4.
    if (text_width < 16.0f || height - float(vert_margin) < 4.0f)
        ENGINE_THROW(exception_c, std::string("Invalid text input field for control '") + name + "'");

    float x = 0.0f;
    for (const rect &piece : pieces) {
        // Each piece is placed at the running sum of the widths before it, so the pieces sit edge
        // to edge.
        multistate_image *frame = new multistate_image(this, vec2(x, 0.0f), texture.c_str(), 1, 1, piece);
        frame->set_color(0xFFFFFFFFu);
        m_frames.push_back(frame);
        x += width_of(piece);
    }
    resize(vec2(width, height));

    attribute_list_c list;
    add_attribute(nullptr, list, "font_name", *font_name, 0);
    add_attribute(nullptr, list, "screen_rect",
                  value_c(rect(float(left_margin), float(vert_margin), float(left_margin) + text_width,
                               float(vert_margin) + height)),
                  0);
    // The sign of `justify` chooses one of three codes: one for negative, one for zero, one for
    // positive.
    add_attribute(nullptr, list, "justify", value_c(justify < 0 ? 0x11 : justify == 0 ? 0x12 : 0x14), 0);
    add_attribute(nullptr, list, "chars_color", *chars_color, 0);
    add_attribute(nullptr, list, "text", value_c(default_text, value_c::STRING), 0);
    add_attribute(nullptr, list, "name", value_c(name, value_c::STRING), 0);
    m_text_static = new static_text(this, &list);

    // `store_text` copies the default text into the buffer, puts the caret at its end and redraws.
    store_text(default_text);
}

void edit::on_shutdown()
{
    // Only the list of frame pointers is emptied; the images, made with this edit as parent, are
    // not deleted here.
    m_frames.clear();
    m_frames.shrink_to_fit();
}

void edit::store_text(const char *text)
{
    // Example: with max_text 8 and text "abcdefghij", the buffer holds "abcdefg" and the caret
    // goes to 7.
    std::strncpy(m_text.data(), text, size_t(m_max_text - 1));
    m_text[size_t(m_max_text - 1)] = 0;
    m_caret = int(std::strlen(m_text.data()));
    refresh();
}

void edit::refresh()
{
    char shown[SHOWN_TEXT_SIZE];
    const char *text = m_text.data();
    const size_t length = std::strlen(text);
    // The caret is capped at the text length before it splits the text.
    const size_t caret = size_t(m_caret) < length ? size_t(m_caret) : length;
    size_t n = 0;
    std::memcpy(shown, text, caret);
    n = caret;
    // The mark adds one byte. With the text at most max_text - 1 bytes and max_text below
    // SHOWN_TEXT_SIZE, text, mark and terminator fit in `shown`.
    if (is_focused() && is_enabled())
        shown[n++] = '|';
    // The copy takes length - caret + 1 bytes, so the terminator comes along.
    std::memcpy(shown + n, text + caret, length - caret + 1);
    m_text_static->set_text(shown);
}

void edit::report_change()
{
    // The message goes only to the parents and carries the field's name.
    message(MSG_VAR(edit_changed), MSGF_NO_CHILDREN | MSGF_TO_PARENTS | MSGF_NO_SELF, this,
            MSG_ARG(value_c(attribute("name")->get_const_pchar(), value_c::STRING)), MSG_ARGS_END);
}

void edit::set_own_text(const char *text)
{
    // Sent to this control alone, so the `edit_set_text` branch of the most derived handler stores
    // the text.
    message(MSG_VAR(edit_set_text), MSGF_NO_CHILDREN, this, MSG_ARG(text), MSG_ARGS_END);
}

void edit::get_own_text(char *buffer, int size)
{
    // The arguments go in the order name, size, buffer, which is the order the `edit_get_text`
    // branch reads.
    message(MSG_VAR(edit_get_text), MSGF_NO_CHILDREN, this, MSG_ARG(attribute("name")->get_const_pchar()),
            MSG_ARG(size), MSG_ARG(buffer), MSG_ARGS_END);
}

int edit::handle_message(const msg_c *message, abstract_c *sender)
{
    // A strncpy into the caller's buffer; a size below 1 copies nothing.
    auto copy_out = [this](char *buffer, int size) {
        // When the text is `size` bytes or longer, the buffer is filled without a terminator;
        // `numeric_edit::step` terminates its own.
        if (size > 0)
            std::strncpy(buffer, m_text.data(), size_t(size));
    };
    if (*message == MSG_VAR(edit_set_text)) {
        store_text(msg_arg(0)->get_const_pchar());
        return 1;
    }
    if (*message == MSG_VAR(named_edit_set_text)) {
        if (ui_name_matches(this, msg_arg(0)->get_const_pchar())) {
            store_text(msg_arg(1)->get_const_pchar());
            return 1;
        }
    } else if (*message == MSG_VAR(edit_get_text)) {
        if (ui_name_matches(this, msg_arg(0)->get_const_pchar())) {
            // `edit_get_text` carries the size in argument 1 and the buffer in 2;
            // `named_edit_get_text` carries them the other way round.
            copy_out(msg_arg(2)->get_pchar(), msg_arg(1)->get_int());
            return 1;
        }
    } else if (*message == MSG_VAR(named_edit_get_text)) {
        if (ui_name_matches(this, msg_arg(0)->get_const_pchar())) {
            copy_out(msg_arg(1)->get_pchar(), msg_arg(2)->get_int());
            return 1;
        }
    }
    // Named messages for another name fall through to the base handler, like every other message.
    return ui_control_c::handle_message(message, sender);
}

void edit::set_alpha(float alpha)
{
    for (multistate_image *frame : m_frames)
        frame->set_color(scale_alpha(0xFFFFFFFFu, alpha));
    m_text_static->set_text_color(scale_alpha(0xFFFF0000u, alpha));
}

void edit::enable(int on)
{
    // Disabling always passes through; enabling passes through only for an editable field.
    if (m_editable || !on)
        ui_control_c::enable(on);
}

int edit::on_button_down(int button, const vec2 &pos, const int *buttons)
{
    // The base handler runs first even when the field is disabled. Other buttons get the base's
    // result; the left button takes focus and returns 1.
    const int base = ui_control_c::on_button_down(button, pos, buttons);
    if (!is_enabled())
        return 0;
    if (button != 0)
        return base;
    set_focus();
    return 1;
}

int edit::on_cursor_enter(const vec2 &pos, const int *buttons)
{
    m_flags |= UI_HIGHLIGHTED;
    return ui_control_c::on_cursor_enter(pos, buttons);
}

int edit::on_cursor_leave(const vec2 &pos, const int *buttons)
{
    // A focused field stays highlighted after the pointer leaves; `on_focus_lost` clears the
    // highlight.
    if (!is_focused())
        m_flags &= ~uint32_t(UI_HIGHLIGHTED);
    return ui_control_c::on_cursor_leave(pos, buttons);
}

void edit::on_focus_gained()
{
    // Gaining focus puts the caret at the end and redraws, so the caret mark appears.
    m_caret = int(std::strlen(m_text.data()));
    m_flags |= UI_HIGHLIGHTED;
    refresh();
}

void edit::on_focus_lost(ui_control_c *)
{
    m_flags &= ~uint32_t(UI_HIGHLIGHTED);
    refresh();
}

int edit::translate_char(int character)
{
    // Bytes are stored unchanged here; `mail_edit` maps them.
    return character;
}

void edit::on_char(int character, int, int)
{
    // Keys are ignored while the field is disabled or hidden.
    if (!is_enabled() || !is_visible())
        return;
    // Only the low byte of the character is used.
    const int c = character & 0xFF;
    char *text = m_text.data();
    const int length = int(std::strlen(text));
    bool changed = false;
    switch (c) {
    case KEY_LEFT:
        if (m_caret > 0)
            --m_caret;
        break;
    case KEY_RIGHT:
        if (m_caret < length)
            ++m_caret;
        break;
    case KEY_HOME:
        m_caret = 0;
        break;
    case KEY_END:
        m_caret = length;
        break;
    case KEY_BACKSPACE:
        if (m_caret > 0) {
            --m_caret;
            // Example: text "abc" with the caret at 2: the caret goes to 1, and 2 bytes ("c" and
            // the terminator) move left, leaving "ac".
            std::memmove(text + m_caret, text + m_caret + 1, size_t(length - m_caret));
        }
        // The change is reported even when the caret was already at 0 and nothing was removed.
        changed = true;
        break;
    case KEY_DELETE:
        if (m_caret < length)
            std::memmove(text + m_caret, text + m_caret + 1, size_t(length - m_caret));
        changed = true;
        break;
    case KEY_ENTER:
        // Enter leaves the text as it is but still sends `edit_changed`.
        changed = true;
        break;
    default:
        if (!typeable(c))
            return;
        // Example: with max_text 8 and 7 bytes of text, the byte is dropped. The field is redrawn
        // but no change is reported.
        if (length < m_max_text - 1) {
            // The tail, terminator included, moves one byte right to open a gap at the caret.
            std::memmove(text + m_caret + 1, text + m_caret, size_t(length - m_caret + 1));
            text[m_caret++] = char(translate_char(c));
            changed = true;
        }
        break;
    }
    refresh();
    if (changed)
        report_change();
}

int mail_edit::translate_char(int character)
{
    // The Russian letters in the order of the US keys that type them, small then capital.
    static const char russian[] = "\xE9\xF6\xF3\xEA\xE5\xED\xE3\xF8\xF9\xE7\xF5\xFA\xF4\xFB\xE2\xE0"
                                  "\xEF\xF0\xEE\xEB\xE4\xE6\xFD\xFF\xF7\xF1\xEC\xE8\xF2\xFC\xE1\xFE"
                                  "\xC9\xD6\xD3\xCA\xC5\xCD\xC3\xD8\xD9\xC7\xD5\xDA\xD4\xDB\xC2\xC0"
                                  "\xCF\xD0\xCE\xCB\xC4\xC6\xDD\xDF\xD7\xD1\xCC\xC8\xD2\xDC\xC1\xDE";
    static const char latin[] = "qwertyuiop[]asdfghjkl;'zxcvbnm,."
                                "QWERTYUIOP{}ASDFGHJKL:\"ZXCVBNM<>";
    static_assert(sizeof russian == 65 && sizeof latin == 65);
    // A byte found at index i of the first table becomes byte i of the second. Bytes in neither
    // position pass through unchanged.
    for (int i = 0; i < 64; ++i)
        if ((unsigned char)russian[i] == (character & 0xFF))
            return (unsigned char)latin[i];
    return character;
}

numeric_edit::numeric_edit(abstract_c *parent, const attribute_list_c *attributes)
    : edit(parent, attributes), m_plus_image(nullptr), m_minus_image(nullptr)
{
    const std::string texture = texture_path();
    multistate_image **images[] = {&m_plus_image, &m_minus_image};
    const char *places[] = {"plus_screen_rect", "minus_screen_rect"};
    const char *pictures[] = {"plus_tex_rect", "minus_tex_rect"};
    // Both images share the field's texture. Each is placed at the top-left of its screen rect and
    // starts hidden.
    for (int i = 0; i < 2; ++i) {
        const rect place = attribute(places[i])->get_rect2();
        *images[i] = new multistate_image(this, vec2(place.left, place.top), texture.c_str(), 1, 1,
                                          attribute(pictures[i])->get_rect2());
        (*images[i])->set_color(0xFFFFFFFFu);
        (*images[i])->message(MSG_VAR(show), 0, this, MSG_ARG(0), MSG_ARGS_END);
    }
    // The default text is stored through the field's own `edit_set_text` handler.
    set_own_text(attribute("default_text")->get_const_pchar());
}

// The frames go with the edit's own storage; nothing is left to give back here.
void numeric_edit::on_shutdown() {}

// The attribute rect is taken relative to the control. Example: plus (0,0,16,16) on a control at
// (100,200) gives (100,200,116,216).
rect numeric_edit::area(const char *name)
{
    const rect r = attribute(name)->get_rect2();
    return rect(r.left + m_screen_rect.left, r.top + m_screen_rect.top, r.right + m_screen_rect.left,
                r.bottom + m_screen_rect.top);
}

int numeric_edit::handle_message(const msg_c *message, abstract_c *sender)
{
    if (*message == MSG_VAR(mouse) && is_enabled()) {
        const vec2 pos = msg_arg(0)->get_vec2();
        const int button = msg_arg(2)->get_int();
        const int event = msg_arg(3)->get_int();
        // A hidden field does not step: the press belongs to whatever is shown there.
        if (event == 1 && button == 0 && is_visible() && !press_unseen()) {
            if (area("plus_screen_rect").contains(pos)) {
                // The pressed image of the button that was hit is shown; any left release below
                // hides both.
                m_plus_image->message(MSG_VAR(show), 0, this, MSG_ARG(1), MSG_ARGS_END);
                step(1);
            } else if (area("minus_screen_rect").contains(pos)) {
                m_minus_image->message(MSG_VAR(show), 0, this, MSG_ARG(1), MSG_ARGS_END);
                step(-1);
            }
        } else if (event == 2 && button == 0) {
            // A left release anywhere hides both images, not only a release over them.
            m_plus_image->message(MSG_VAR(show), 0, this, MSG_ARG(0), MSG_ARGS_END);
            m_minus_image->message(MSG_VAR(show), 0, this, MSG_ARG(0), MSG_ARGS_END);
        }
    }
    // Every message, mouse included, still goes on to `edit`.
    return edit::handle_message(message, sender);
}

void numeric_edit::step(int delta)
{
    char buffer[65];
    // At most 64 bytes are read, and `buffer[64]` terminates them even when the text filled all
    // 64.
    get_own_text(buffer, 64);
    buffer[64] = 0;
    // Text that is not a number reads as 0, so "abc" steps to 1. The value is clamped to int
    // before and after the step, so INT_MAX + 1 stays INT_MAX.
    const long read = std::strtol(buffer, nullptr, 10);
    long long value = read < INT_MIN ? INT_MIN : read > INT_MAX ? INT_MAX : read;
    value += delta;
    if (value < INT_MIN)
        value = INT_MIN;
    if (value > INT_MAX)
        value = INT_MAX;
    char sum[16];
    const int length = std::snprintf(sum, sizeof sum, "%d", int(value));
    // Cut to the field, the sum would read as another number.
    if (length > m_max_text - 1)
        return;
    set_own_text(sum);
    report_change();
}

void numeric_edit::on_char(int character, int key, int key_flags)
{
    const int c = character & 0xFF;
    // Backspace, Delete, Home, End and letters never reach `edit`, so existing digits can only be
    // changed by stepping or by setting the text.
    if ((c >= '0' && c <= '9') || c == KEY_ENTER || c == KEY_LEFT || c == KEY_RIGHT)
        edit::on_char(character, key, key_flags);
}
