/*
 * Loads an image and cuts it into a strip of glyphs, each a run of columns between columns whose
 * every pixel matches the top-left pixel, recording each glyph's start column and width. The
 * constructor loads the image and calls cut, and cut resets everything through clear both before
 * it starts and on every refusal. A strip is therefore either valid with at least one glyph, or
 * empty. Lookups map code c to glyph c - 32 and give 0 for codes that have no glyph.
 */
#include "services/font_bmp.h"

#include "basics/file_fault.h"

#include <string>
#include <utility>

namespace {
constexpr int max_glyphs = 256;
}

font_bmp_c::font_bmp_c(const char *name, file_fault_s *why)
{
    bitmap_c image;
    file_fault_s fault;
    std::string strip_fault;
    // The strip's fault replaces the fault only when the image itself loaded; a failed load keeps
    // the image's own fault.
    if (image.load(name, &fault) && !cut(std::move(image), &strip_fault))
        fault = file_at(fault.file, file_unusable("it is no font strip: " + strip_fault));
    if (why)
        *why = std::move(fault);
}

void font_bmp_c::clear()
{
    m_valid = false;
    m_char_num = 0;
    m_image.reset();
    m_starts.clear();
    m_widths.clear();
    m_average_width = 0;
}

bool font_bmp_c::separator(int column, uint32_t key) const
{
    // Columns past either edge count as separators, so the inner scan in cut always stops at the
    // right edge.
    if (column < 0 || column >= m_image.width())
        return true;
    for (int y = 0; y < m_image.height(); ++y)
        if (m_image.get_pixel(column, y) != key)
            return false;
    return true;
}

bool font_bmp_c::cut(bitmap_c &&image, std::string *why)
{
    clear();
    m_image = std::move(image);
    auto refuse = [&](const std::string &reason) {
        clear();
        if (why)
            *why = reason;
        return false;
    };
    if (!m_image.valid() || m_image.width() < 2 || m_image.height() < 2)
        return refuse("it is " + std::to_string(m_image.width()) + " x " + std::to_string(m_image.height()) +
                      " pixels, less than 2 x 2");
    const uint32_t key = m_image.get_pixel(0, 0);
    if (!separator(0, key))
        return refuse("its first column is not all of the top-left pixel's colour");
    const int width = m_image.width();
    int c = 0;
    long long total = 0;
    while (c < width) {
        // Example: width 9 with separators at columns 0 and 4. The first glyph is columns 1..3,
        // with run 3. From c = 4, end climbs to 9, which is out of range, so the second glyph is
        // columns 5..8, with run 4.
        int end = c + 1;
        while (!separator(end, key))
            ++end;
        const int run = end - (c + 1);
        if (run < 1)
            return refuse("column " + std::to_string(c) + " separates no glyph from the one before");
        if (int(m_starts.size()) == max_glyphs)
            return refuse("it has more than " + std::to_string(max_glyphs) + " glyphs");
        m_starts.push_back(c + 1);
        m_widths.push_back(run);
        total += run;
        c = end;
    }
    m_char_num = int(m_starts.size());
    // m_char_num is at least 1 here, because width is at least 2 and the first pass either refuses
    // or pushes a glyph. The average is truncated: runs 3 and 4 give 3.
    m_average_width = int(total / m_char_num);
    m_valid = true;
    return true;
}

int font_bmp_c::glyph_start(unsigned char c) const
{
    // With 95 glyphs, code 127 maps to index 95, which is past the last glyph, so it gets 0.
    return c >= 32 && c - 32 < m_char_num ? m_starts[size_t(c - 32)] : 0;
}

int font_bmp_c::glyph_width(unsigned char c) const
{
    return c >= 32 && c - 32 < m_char_num ? m_widths[size_t(c - 32)] : 0;
}

int font_bmp_c::draw_glyph(bitmap_c &dst, int x, int y, unsigned char c) const
{
    const int w = glyph_width(c);
    if (w == 0)
        return 0;
    dst.copy_rect(m_image, x, y, glyph_start(c), 0, w, m_image.height());
    return w;
}
