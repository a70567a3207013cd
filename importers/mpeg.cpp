/*
 * Decodes an MPEG-1 stream through libmpeg2. The constructor opens and sizes the file, then
 * start() makes a decoder and calls next_frame() until a sequence header has been parsed.
 * next_frame() feeds the decoder one file block whenever it asked for data, then parses until it
 * needs more data or a decoded picture is ready to show. frame_pixels() and row_bytes() describe
 * that picture and assert that one was delivered. restart() drops the decoder, rewinds the file
 * and clears the per-stream state before running start() again; a looping stream reaches it from
 * next_frame() at the file's end.
 */
#include "importers/mpeg.h"

#include "basics/file_fault.h"
#include "kernel/exception.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" {
#include <mpeg2.h>
#include <mpeg2convert.h>
}

namespace {
constexpr int mpeg_open_flags = VFILE_READ;
}

void mpeg_file_c::decoder_close::operator()(mpeg2dec_s *decoder) const { mpeg2_close(decoder); }

mpeg_file_c::mpeg_file_c(const char *name, bool rgb32, bool loop)
    : m_read_buffer(new unsigned char[MPEG_READ_BLOCK]), m_rgb32(rgb32), m_loop(loop)
{
    m_file.open(name, mpeg_open_flags);
    // Taken right after opening so that every later fault message says where the file was found.
    m_where = vaultfile_where(name, mpeg_open_flags);
    const unsigned long size = m_file.size();
    // Positions are ints; a file beyond their range is refused like an empty one.
    if (size == 0 || size > (unsigned long)INT_MAX) {
        file_fault_s fault = file_unusable("it has " + std::to_string(size) + " bytes, more than a video may have");
        // A zero-byte file gets the empty fault instead; the byte count only explains an oversized
        // file.
        if (size == 0)
            fault = file_empty();
        ENGINE_THROW_FILE_FAULT(std::string("Could not open MPEG file '") + name + "'", file_at(m_where, fault));
    }
    m_file_size = int(size);
    start();
}

mpeg_file_c::~mpeg_file_c() = default;

void mpeg_file_c::start()
{
    // reset closes any previous decoder through decoder_close before taking the new one.
    m_decoder.reset(mpeg2_init());
    if (!m_decoder)
        ENGINE_THROW(exception_c, "Could not initialize MPEG library");
    // A sequence header sets m_got_sequence inside next_frame(); the loop otherwise stops only by
    // throwing at the file's end.
    while (!m_got_sequence) {
        next_frame();
        if (m_at_end) {
            // m_head holds up to the first four bytes. A shorter file leaves the rest zero, so it
            // compares as another kind of file.
            static const unsigned char sequence_start[4] = {0, 0, 1, 0xB3};
            const file_fault_s fault =
                std::memcmp(m_head, sequence_start, 4) == 0
                    ? file_cut("it ends before its first picture")
                    : file_of_wrong_kind("an MPEG-1 video", "it does not start with a sequence header (00 00 01 B3)");
            ENGINE_THROW_FILE_FAULT("Unexpected end of MPEG file", file_at(m_where, fault));
        }
    }
}

void mpeg_file_c::restart()
{
    // The decoder is closed before the seek, and m_position is set to 0, so the next read copies
    // m_head afresh.
    m_decoder.reset();
    m_file.seek(0);
    m_position = 0;
    m_needs_data = true;
    m_got_sequence = false;
    m_got_a_frame = false;
    m_at_end = false;
    m_width = 0;
    m_height = 0;
    m_frames_per_second = 0.0f;
    m_frame_count = 0;
    m_pictures_decoded = 0;
    m_pictures_shown = 0;
    start();
}

void mpeg_file_c::next_frame()
{
    m_got_a_frame = false;
    if (m_needs_data) {
        // For a 100000-byte file the reads are 65536 bytes, then 34464, then n is 0.
        const int n = std::min(m_read_buffer_size, m_file_size - m_position);
        if (n < 1) {
            // restart() sets m_frame_count to 0, so a stream that gives 4 or fewer pictures ends
            // instead of restarting without end.
            if (m_loop && m_frame_count > 4) {
                restart();
                return;
            }
            m_at_end = true;
            return;
        }
        m_file.read(m_read_buffer.get(), n);
        if (m_position == 0)
            std::memcpy(m_head, m_read_buffer.get(), size_t(std::min(n, 4)));
        m_position += n;
        // The buffer is not refilled until libmpeg2 reports STATE_BUFFER, which sets m_needs_data.
        mpeg2_buffer(m_decoder.get(), m_read_buffer.get(), m_read_buffer.get() + n);
        m_needs_data = false;
    }

    const mpeg2_info_t *info = mpeg2_info(m_decoder.get());
    for (;;) {
        const mpeg2_state_t state = mpeg2_parse(m_decoder.get());
        if (state == STATE_BUFFER) {
            m_needs_data = true;
            return;
        }
        if (state == STATE_SEQUENCE) {
            m_got_sequence = true;
            mpeg2_convert(m_decoder.get(), mpeg2convert_rgb(MPEG2CONVERT_RGB, m_rgb32 ? 32 : 24), nullptr);
            // The converted pictures are as wide as the coded sequence (a whole number of
            // macroblocks), which is what the rows of frame_pixels() hold.
            m_width = int(info->sequence->width);
            m_height = int(info->sequence->height);
            const unsigned period = info->sequence->frame_period;
            // frame_period counts 27 MHz ticks: 1080000 gives 25, and 900900 gives about 29.97. A
            // period of 0 gives 0.
            m_frames_per_second = period ? float(27000000.0 / double(period)) : 0.0f;
            continue;
        }
        if (state == STATE_PICTURE)
            ++m_pictures_decoded;
        // At the end of a sequence libmpeg2 names a display buffer even when no picture was
        // decoded into it; only a decoded picture not yet handed out is one to show.
        if ((state == STATE_SLICE || state == STATE_END || state == STATE_INVALID_END) && info->display_fbuf &&
            m_pictures_decoded > m_pictures_shown)
            break;
    }
    if (!m_got_sequence)
        ENGINE_THROW(exception_c, "Frame without a sequence");
    m_got_a_frame = true;
    // Counts delivered pictures since the last start; the loop check above reads it.
    ++m_frame_count;
    ++m_pictures_shown;
}

const unsigned char *mpeg_file_c::frame_pixels() const
{
    ENGINE_ASSERT(m_got_a_frame);
    const mpeg2_info_t *info = mpeg2_info(m_decoder.get());
    ENGINE_ASSERT(info->display_fbuf);
    return info->display_fbuf->buf[0];
}

int mpeg_file_c::row_bytes() const
{
    ENGINE_ASSERT(m_got_a_frame);
    // For a width of 352 this is 1056 bytes in 24-bit and 1408 in 32-bit.
    return (m_rgb32 ? 4 : 3) * m_width;
}
