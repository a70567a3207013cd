/*
 * Implements the base interactive element: it turns mouse, char, focus, fade and related messages
 * into virtual calls and keeps its state as bits in m_flags. Mouse messages pass through
 * dispatch_mouse, which tracks enter and leave by hit test and by press_unseen before choosing a
 * move, down or up operation. update, run each tick with the clock, advances fades and sends the
 * hover hint after a second of rest. A render only counts pictures, the count that press_unseen
 * compares with the age the cursor gives a press. Unclaimed messages fall through to
 * ui_vis_object_c.
 */
#include "ui/ui_control.h"

#include <climits>
#include <cstring>

#include "kernel/exception.h"

ui_control_c::ui_control_c(abstract_c *parent, const attribute_list_c *attributes)
    : ui_vis_object_c(parent, attributes), m_drag_cursor(), m_drag_origin(), m_cursor_pos(), m_buttons{0, 0, 0},
      m_time(0.0), m_fade_start(0.0), m_fade_end(0.0), m_hover_start(-1.0), m_pictures_shown(0)
{
    // Adding the defaults ensures that later attribute() reads of name, hint and tex always find a
    // value.
    find_or_add_attribute(m_attributes, "name", value_c("", value_c::STRING));
    find_or_add_attribute(m_attributes, "hint", value_c("", value_c::STRING));
    find_or_add_attribute(m_attributes, "tex", value_c(rect(0.0f, 0.0f, 0.0f, 0.0f)));
    const vec2 pos = find_or_add_attribute(m_attributes, "pos", value_c(vec2(0.0f, 0.0f)))->get_vec2();
    if (!find_attribute("screen_rect")) {
        const vec2 origin = parent_screen_coords();
        // The rect has no size yet and sits at pos offset by the parent's origin: pos (10,20)
        // under a parent at (100,50) gives (110,70,110,70).
        m_screen_rect = rect(pos.x + origin.x, pos.y + origin.y, pos.x + origin.x, pos.y + origin.y);
    }
    m_flags |= UI_CURSOR_AWARE;
    enable(1);
}

std::string ui_control_c::texture_path()
{
    return std::string("textures/") + attribute("tex_name")->get_const_pchar();
}

rect ui_control_c::texture_rect()
{
    return attribute("tex")->get_rect2();
}

void ui_control_c::set_focus()
{
    root()->message(MSG_VAR(focus), 0, this, MSG_ARG((void *)this), MSG_ARGS_END);
}

int ui_control_c::is_enabled_by_parents()
{
    // The message goes to this control and its ancestors, not its children, and any non-zero
    // answer means disabled.
    return message(MSG_VAR(is_disabled), MSGF_NO_CHILDREN | MSGF_TO_PARENTS, this, MSG_ARGS_END) ? 0 : 1;
}

vec2 ui_control_c::get_display()
{
    // The size stays (0,0) unless some object answers get_display.
    vec2 size(0.0f, 0.0f);
    ENGINE_ASSERT(root()->message(MSG_VAR(get_display), 0 , this, MSG_ARG((void*)&size), MSG_ARGS_END));
    return size;
}

// The result is truncated toward zero. Alpha 0x80 with factor 0.5 gives 0x40; factor 3 gives 384,
// which is cut to 255; a negative factor gives 0.
unsigned ui_control_c::scale_alpha(unsigned argb, float factor)
{
    const float scaled = float(argb >> 24) * factor;
    unsigned alpha;
    if (!(scaled > 0.0f)) // a NaN factor included
        alpha = 0;
    else if (scaled > 255.0f)
        alpha = 255;
    else
        alpha = unsigned(scaled);
    return (alpha << 24) | (argb & 0xFFFFFFu);
}

int ui_control_c::contains_point(const vec2 &point)
{
    // While dragging, every point counts as inside, so a cursor that outruns the control still
    // reaches on_mouse_move.
    if (m_flags & UI_DRAGGING)
        return 1;
    return ui_vis_object_c::contains_point(point);
}

// The base ignores alpha, so fades show only in classes that override this.
void ui_control_c::set_alpha(float) {}

void ui_control_c::enable(int on)
{
    // Drawn disabled, it was no control to press.
    if (on && !(m_flags & UI_ENABLED))
        m_pictures_shown = 0;
    if (on)
        m_flags |= UI_ENABLED;
    else
        m_flags &= ~uint32_t(UI_ENABLED);
}

void ui_control_c::note_activity(double hover_start)
{
    // update only starts a hint when m_hover_start is above 0, so -1 cancels the wait, and so does
    // activity at time 0.
    m_hover_start = hover_start;
    root()->message(MSG_VAR(hint_check_out), 0, this, MSG_ARG(1), MSG_ARG((void *)this), MSG_ARGS_END);
}

int ui_control_c::on_mouse_move(const vec2 &pos, const int *)
{
    note_activity(m_time);
    if (!(m_flags & UI_DRAGGING))
        return 0;
    // The top-left moves by the cursor's motion since the last event. With the cursor going from
    // (100,100) to (105,98) and the top-left at (40,60), the target is (45,58).
    const vec2 target(pos.x - m_drag_cursor.x + m_screen_rect.left, pos.y - m_drag_cursor.y + m_screen_rect.top);
    if (!move_to(target))
        m_flags &= ~uint32_t(UI_DRAGGING);
    // The last cursor position is saved after the move, so the next motion is measured from this
    // event.
    m_drag_cursor = pos;
    return 1;
}

int ui_control_c::on_button_down(int button, const vec2 &pos, const int *)
{
    note_activity(m_time);
    // Only button 0 starts a drag, and only on a UI_DRAGGABLE control.
    if (!(m_flags & UI_DRAGGABLE) || button != 0)
        return 0;
    m_flags |= UI_DRAGGING;
    m_drag_cursor = pos;
    m_drag_origin = vec2(m_screen_rect.left, m_screen_rect.top);
    return 1;
}

int ui_control_c::on_button_up(int button, const vec2 &, const int *)
{
    note_activity(m_time);
    if (!(m_flags & UI_DRAGGABLE) || button != 0)
        return 0;
    m_flags &= ~uint32_t(UI_DRAGGING);
    return 1;
}

int ui_control_c::on_cursor_enter(const vec2 &, const int *)
{
    note_activity(m_time);
    return 0;
}

int ui_control_c::on_cursor_leave(const vec2 &, const int *)
{
    // Leaving cancels the hover wait and ends any drag.
    note_activity(-1.0);
    if (!(m_flags & UI_DRAGGABLE))
        return 0;
    m_flags &= ~uint32_t(UI_DRAGGING);
    return 1;
}

void ui_control_c::on_char(int, int, int) {}
void ui_control_c::on_focus_gained() {}
void ui_control_c::on_focus_lost(ui_control_c *) {}

// Left and top are clamped first, then right and bottom, so a control wider than the display ends
// with a negative x. On an 800-wide display a 100-wide control sent to x 750 lands at 700. It
// always returns 1, so the base never ends a drag here.
int ui_control_c::move_to(const vec2 &top_left)
{
    const vec2 size = get_display();
    const float width = m_screen_rect.right - m_screen_rect.left;
    const float height = m_screen_rect.bottom - m_screen_rect.top;
    vec2 target = top_left;
    if (target.x < 0.0f)
        target.x = 0.0f;
    if (target.y < 0.0f)
        target.y = 0.0f;
    if (target.x + width > size.x)
        target.x = size.x - width;
    if (target.y + height > size.y)
        target.y = size.y - height;
    set_position(target);
    return 1;
}

void ui_control_c::apply_fade(double t)
{
    // t is clamped to 0..1. A fade in sets the alpha to t, a fade out to 1-t.
    if (!(m_flags & (UI_FADING_IN | UI_FADING_OUT)))
        return;
    if (t <= 0.0)
        t = 0.0;
    if (t >= 1.0)
        t = 1.0;
    set_alpha(float((m_flags & UI_FADING_IN) ? t : 1.0 - t));
}

void ui_control_c::update(double time)
{
    m_time = time;
    if (m_flags & (UI_FADING_IN | UI_FADING_OUT)) {
        const double length = m_fade_end - m_fade_start;
        // A fade of no length is at its end at once; dividing by it would give no alpha.
        const double t = length <= 0.0 ? 1.0 : (time - m_fade_start) / length;
        apply_fade(t);
        // The flags clear only after t passes 1, so the tick past the end applies the clamped
        // final alpha first.
        if (length <= 0.0 ? time > m_fade_end : t > 1.0)
            m_flags &= ~uint32_t(UI_FADING_IN | UI_FADING_OUT);
    }
    const char *hint = attribute("hint")->get_const_pchar();
    if (!hint[0])
        return;
    // The hint fires once, more than a second after the last activity. Resetting the start to -1
    // keeps it from repeating until new activity.
    if (m_hover_start > 0.0 && m_hover_start + 1.0 < time) {
        root()->message(MSG_VAR(hint), 0, this, MSG_ARG(m_cursor_pos), MSG_ARG(hint), MSG_ARGS_END);
        m_hover_start = -1.0;
    }
}

std::string ui_control_c::shown_content() const
{
    return std::string();
}

void ui_control_c::count_picture()
{
    // A hidden control's count restarts. New content restarts the count and is remembered. The cap
    // keeps the increment from overflowing.
    if (!(m_flags & UI_VISIBLE)) {
        m_pictures_shown = 0;
        return;
    }
    std::string content = shown_content();
    if (content != m_content_drawn) {
        m_content_drawn = std::move(content);
        m_pictures_shown = 0;
    }
    if (m_pictures_shown < INT_MAX)
        ++m_pictures_shown;
}

bool ui_control_c::press_unseen() const
{
    // Only presses (event 1) that carry an INT age are judged.
    if (msg_arg(3)->get_int() != 1 || !msg_arg_is(4, value_c::INT))
        return false;
    // Changed since the last picture, the control shows what no picture has shown yet.
    const int shown = shown_content() == m_content_drawn ? m_pictures_shown : 0;
    // With 2 pictures of the same content, a press of age 2 is unseen and one of age 1 is seen.
    // Changed content makes any age unseen.
    return msg_arg(4)->get_int() >= shown;
}

bool ui_control_c::mouse_time(float *time) const
{
    if (!msg_arg_is(5, value_c::FLOAT))
        return false;
    *time = msg_arg(5)->get_float();
    return true;
}

int ui_control_c::dispatch_mouse()
{
    if (!(m_flags & UI_VISIBLE) || !(m_flags & UI_ENABLED))
        return 0;
    const vec2 pos = msg_arg(0)->get_vec2();
    // The buttons argument must point to at least three ints, which are copied below.
    const int *buttons = static_cast<const int *>(msg_arg(1)->get_ptr());
    const int button = msg_arg(2)->get_int();
    const int event = msg_arg(3)->get_int();
    // An unseen press is handled as if the cursor were outside, so the control gets a leave and
    // the message goes on.
    if (!contains_point(pos) || press_unseen()) {
        if (m_flags & UI_CURSOR_OVER) {
            m_flags &= ~uint32_t(UI_CURSOR_OVER);
            on_cursor_leave(pos, buttons);
        }
        return 0;
    }
    if (!(m_flags & UI_CURSOR_OVER)) {
        m_flags |= UI_CURSOR_OVER;
        on_cursor_enter(pos, buttons);
    }
    m_cursor_pos = pos;
    for (int i = 0; i < 3; ++i)
        m_buttons[i] = buttons[i];
    int r = 0;
    if (event == 0)
        r = on_mouse_move(pos, buttons);
    else if (event == 1)
        r = on_button_down(button, pos, buttons);
    else if (event == 2)
        r = on_button_up(button, pos, buttons);
    return r ? 1 : 0;
}

int ui_control_c::handle_message(const msg_c *message, abstract_c *sender)
{
    // Render returns 0 without the base's handling.
    if (*message == MSG_VAR(render)) {
        count_picture();
        return 0;
    }
    if (*message == MSG_VAR(mouse))
        return dispatch_mouse();
    if (*message == MSG_VAR(char)) {
        if (!is_enabled_by_parents())
            return 0;
        // A focused control consumes the character. With UI_CHAR_NO_FOCUS alone, on_char runs but
        // the message goes on to the base.
        if (m_flags & (UI_FOCUSED | UI_CHAR_NO_FOCUS)) {
            on_char(msg_arg(0)->get_int(), msg_arg(1)->get_int(), msg_arg(2)->get_int());
            if (m_flags & UI_FOCUSED)
                return 1;
        }
    } else if (*message == MSG_VAR(focus)) {
        ui_control_c *control = static_cast<ui_control_c *>(msg_arg(0)->get_ptr());
        // Every control receives focus, so the old holder learns of its loss along with the new
        // holder.
        if (control == this) {
            if (!(m_flags & UI_FOCUSED)) {
                m_flags |= UI_FOCUSED;
                on_focus_gained();
            }
        } else if (m_flags & UI_FOCUSED) {
            m_flags &= ~uint32_t(UI_FOCUSED);
            on_focus_lost(control);
        }
    } else if (*message == MSG_VAR(show)) {
        // Shown again, it may show something else in the place it had.
        if (msg_arg(0)->get_int() && !(m_flags & UI_VISIBLE))
            m_pictures_shown = 0;
    } else if (*message == MSG_VAR(is_disabled)) {
        return (m_flags & UI_ENABLED) ? 0 : 1;
    } else if (*message == MSG_VAR(enable_ctrl)) {
        const char *name = attribute("name")->get_const_pchar();
        if (name[0] && std::strcmp(name, msg_arg(0)->get_const_pchar()) == 0)
            enable(msg_arg(1)->get_int());
        // It returns 0, so every control with that name gets the message.
        return 0;
    } else if (*message == MSG_VAR(fade)) {
        const float seconds = *static_cast<const float *>(msg_arg(1)->get_ptr());
        m_fade_start = m_time;
        m_fade_end = m_time + seconds;
        m_flags &= ~uint32_t(UI_FADING_IN | UI_FADING_OUT);
        m_flags |= msg_arg(0)->get_int() ? UI_FADING_IN : UI_FADING_OUT;
        // A negative duration lands at the end state at once. With zero, alpha starts at the
        // beginning and the next update, which sees no length, applies the end.
        apply_fade(seconds < 0.0f ? 1.0 : 0.0);
        return 0;
    } else if (*message == MSG_VAR(is_cursor_over_control)) {
        unsigned char *over = static_cast<unsigned char *>(msg_arg(1)->get_ptr());
        // Claiming stops the search at the first visible control under the point.
        if ((m_flags & UI_VISIBLE) && contains_point(msg_arg(0)->get_vec2())) {
            *over = 1;
            return 1;
        }
        *over = 0;
        return 0;
    }
    return ui_vis_object_c::handle_message(message, sender);
}
