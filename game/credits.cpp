/*
 * Plays the credits show from attributes read once at construction, then runs on the tick and
 * render messages. advance turns each tick's time into m_offset and m_running. render reads
 * m_offset to decide whether and where to draw the image quads, and handle_message hands m_running
 * to whoever asks credits_running. Vertex buffers are rebuilt every frame and released at shutdown
 * together with the music and textures.
 */
#include "game/credits.h"

#include <cmath>
#include <cstdio>

#include "game/screen_quad.h"
#include "services/srvc_d3d.h"

credits::credits(abstract_c *parent, const attribute_list_c *attributes)
    : abstract_c(parent, attributes), m_d3d(get_d3d_service(this)), m_background_quad(nullptr),
      m_slide_speed(0.0f), m_in_pause(0.0f), m_out_pause(0.0f), m_start_time(-1.0f), m_offset(-1.0f),
      m_running(1)
{
    // load fills m_column, which scroll_time and render depend on, so it has to run before the
    // first tick arrives.
    load();
    // A show to watch, not a screen to click: the pointer would stand over the pages.
    root()->message(MSG_VAR(cursor_show), 0, this, MSG_ARG(0), MSG_ARGS_END);
}

void credits::load()
{
    m_slide_speed = attribute("slide_speed")->get_float();
    m_in_pause = attribute("in_pause")->get_float();
    m_out_pause = attribute("out_pause")->get_float();
    m_music = isound_mgr_c().create_sound(attribute("background_music")->get_const_pchar());
    itexture_mgr_c textures;
    m_background = textures.create_texture(attribute("background_texture")->get_const_pchar(), 1);
    // Images are numbered from 0 and the loop stops at the first missing texture name; a texture
    // present without its origin goes through the required-attribute lookup.
    for (int i = 0;; ++i) {
        char name[256];
        std::snprintf(name, sizeof name, "image%i_texture", i);
        const value_c *texture_name = find_attribute(name);
        if (!texture_name)
            break;
        image_s image{textures.create_texture(texture_name->get_const_pchar(), 1), nullptr, rect()};
        std::snprintf(name, sizeof name, "image%i_origin", i);
        const vec2 origin = attribute(name)->get_vec2();
        image.area = rect(origin.x, origin.y, origin.x + (float)image.texture->width(),
                          origin.y + (float)image.texture->height());
        // The first image sets the column and later ones widen it: 100x50 at (0,0) and 100x50 at
        // (20,60) give a column from (0,0) to (120,110).
        m_column = m_images.empty() ? image.area : m_column.united(image.area);
        m_images.push_back(std::move(image));
    }
}

void credits::on_shutdown()
{
    m_music.reset();
    m_background.reset();
    for (image_s &image : m_images) {
        release_d3d_object(image.quad);
        image.texture.reset();
    }
    release_d3d_object(m_background_quad);
    root()->message(MSG_VAR(cursor_show), 0, this, MSG_ARG(1), MSG_ARGS_END);
    abstract_c::on_shutdown();
}

int credits::handle_message(const msg_c *message, abstract_c *)
{
    if (*message == MSG_VAR(tick)) {
        advance(msg_arg(0)->get_float());
        return 0;
    }
    if (*message == MSG_VAR(render)) {
        render();
        return 0;
    }
    if (*message == MSG_VAR(credits_running))
        return m_running;
    return 0;
}

float credits::scroll_time() const
{
    // A speed that is zero, negative or not a number would scroll for ever or backwards.
    if (!(m_slide_speed > 0.0f))
        return 0.0f;
    // Column height plus screen height, so the column starts wholly below the screen and ends
    // wholly above it: a 1000-pixel column, a 600-pixel screen and 80 pixels a second give 20
    // seconds.
    return ((m_column.bottom - m_column.top) + (float)m_d3d->screen_height()) / m_slide_speed;
}

void credits::advance(float now)
{
    if (m_start_time < 0.0f) {
        m_start_time = now;
        m_music->play();
    }
    const float elapsed = now - m_start_time;
    const float scroll = scroll_time();
    if (elapsed < m_in_pause || scroll <= 0.0f) {
        m_offset = -1.0f;
        if (scroll <= 0.0f && elapsed > m_in_pause + m_out_pause)
            m_running = 0;
    } else if (elapsed > m_in_pause + scroll + m_out_pause) {
        m_running = 0;
        m_offset = -1.0f;
    } else {
        // With in_pause 2, slide_speed 80 and 5 seconds elapsed, the offset is 240.
        m_offset = (elapsed - m_in_pause) * m_slide_speed;
    }
}

void credits::render()
{
    const float width = (float)m_d3d->screen_width(), height = (float)m_d3d->screen_height();
    // Each buffer is released before it is rebuilt, so the previous frame's one is not lost; the
    // screen size is read afresh every frame.
    release_d3d_object(m_background_quad);
    m_background_quad = make_screen_quad(m_d3d, rect(0.0f, 0.0f, width, height), 1.0f, 0.0f);
    const bool scrolling = m_offset >= 0.0f;
    if (scrolling) {
        // Offset 0 puts the column top on the screen's bottom edge; with a 600-pixel screen, a
        // 1000-pixel column at top 0 and offset 1600, the column bottom lands at 0.
        const float shift = height - m_column.top - m_offset;
        for (image_s &image : m_images) {
            release_d3d_object(image.quad);
            const rect &a = image.area;
            image.quad = make_screen_quad(m_d3d, rect(a.left, a.top + shift, a.right, a.bottom + shift), 1.0f, 0.0f);
        }
    }
    begin_screen_quads(m_d3d);
    draw_screen_quad(m_d3d, m_background_quad, m_background->handle());
    if (scrolling)
        for (image_s &image : m_images)
            draw_screen_quad(m_d3d, image.quad, image.texture->handle());
    end_screen_quads(m_d3d);
}
