/*
 * Streams Ogg Vorbis sounds into a DirectSound buffer split into STREAM_SND_BLOCK_NUM equal
 * blocks. ogg_sound_data_c keeps the whole file in memory and walks its Ogg pages to record
 * whether the file is whole. Each ogg_stream_sound_c opens libvorbisfile over those bytes through
 * the ogg_mem_* callbacks. stream_sound_c drives the ring: play or restart rewinds and fills every
 * block, and each tick while playing frees the blocks the play cursor has left and refills them.
 * Decoded bytes pass through a cyclic buffer, and short blocks are padded with silence.
 */
#include "services/sound_stream.h"

#include "basics/console_log.h"
#include "basics/file_fault.h"
#include "basics/vaultfile_obj.h"
#include "kernel/exception.h"
#include "services/srvc_dsound.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace {

const char ogg_kind[] = "an Ogg Vorbis file";

} // namespace

file_fault_s ogg_pages_fault(const uint8_t *bytes, size_t n)
{
    // 4 + 1 + 1 + 8 + 4 + 4 + 4 + 1 bytes; the segment count is the last header byte, at offset
    // 26.
    constexpr size_t header = 27; // "OggS", version, type, granule, serial, sequence, CRC, segments
    auto at = [](size_t pos) { return " at byte " + std::to_string(pos); };
    // Compares only the bytes there are, so a 2-byte file reading "Og" passes here and is reported
    // as cut below.
    if (n == 0 || std::memcmp(bytes, "OggS", n < 4 ? n : 4) != 0)
        return file_of_wrong_kind(ogg_kind, "it does not start with \"OggS\"");
    size_t pos = 0;
    bool ended = false;
    while (pos < n) {
        const size_t left = n - pos;
        if (left >= 4 && std::memcmp(bytes + pos, "OggS", 4) != 0)
            return file_of_wrong_kind("a whole Ogg Vorbis file", "no Ogg page starts" + at(pos));
        if (left < header)
            return file_cut("it has " + std::to_string(n) + " bytes, its page" + at(pos) + " needs a " +
                            std::to_string(header) + "-byte header");
        // A page's length is its header, its segment table and the sum of the table's lacing
        // values. Example: 2 segments of 255 and 10 give 27 + 2 + 265 = 294 bytes.
        const size_t segments = bytes[pos + 26];
        size_t page = header + segments;
        // The lacing values are summed only when the whole table is present; a shorter remainder
        // already fails the next test.
        if (left >= page)
            for (size_t i = 0; i < segments; ++i)
                page += bytes[pos + header + i];
        if (left < page)
            return file_cut("it has " + std::to_string(n) + " bytes, its page" + at(pos) + " needs " +
                            std::to_string(pos + page));
        // Bit 4 of the header-type byte marks the end of a logical stream. Only the last page's
        // flag counts, because ended is overwritten on every page.
        ended = (bytes[pos + 5] & 4) != 0; // the stream's last page
        pos += page;
    }
    // Every page is whole here, but the stream's final page is missing.
    if (!ended)
        return file_cut("it ends after a whole page" + at(pos) + ", but not with the stream's last page");
    return file_fault_s();
}

ogg_sound_data_c::ogg_sound_data_c(manager_sound_c *manager, const char *name, const sound_descr &descr)
    : sound_data_c(manager, "Ogg_sound_tpl", name, descr)
{
    ENGINE_ASSERT(descr.flags & SOUND_FILE_Ogg);
    const std::string file = std::string(name) + ".Ogg";
    vaultfile_c f(file.c_str(), VFILE_READ);
    // Saved before any check so every fault below can name where the file is.
    m_fault.file = vaultfile_where(file.c_str(), VFILE_READ);
    const unsigned long size = f.size();
    if (size == 0)
        ENGINE_THROW_FILE_FAULT("Empty Ogg file '" + file + "'", file_at(m_fault.file, file_empty()));
    // The decoder's source counts bytes in an int.
    if ((uint64_t)size > (uint64_t)INT_MAX)
        ENGINE_THROW_FILE_FAULT("Ogg file '" + file + "' is too large",
                                file_at(m_fault.file, file_unusable("it has " + std::to_string(size) +
                                                                    " bytes, more than a sound may have")));
    m_bytes.resize(size);
    f.read(m_bytes.data(), (int)size);
    f.close();
    // Damaged pages do not throw: the fault, possibly none, is kept for when the decoder is
    // opened.
    m_fault = file_at(m_fault.file, ogg_pages_fault(m_bytes.data(), m_bytes.size()));
}

resource_entity_c *ogg_sound_data_c::create_resource(int)
{
    return new ogg_stream_sound_c(m_manager, this);
}

stream_sound_c::stream_sound_c(manager_sound_c *manager, sound_data_c *data) : sound_resource_c(manager, data)
{
    m_descr.flags |= SOUND_STREAMED;
}

int stream_sound_c::handle_message(const msg_c *message, abstract_c *sender)
{
    if (sound_resource_c::handle_message(message, sender))
        return 1;
    if (*message == MSG_VAR(tick)) {
        // Reclaiming first frees the blocks already played, which gives the fill room. The tick is
        // answered 0 so it carries on to other entities.
        if (is_playing()) {
            reclaim_blocks();
            fill_blocks();
        }
    }
    return 0;
}

void stream_sound_c::create_stream_buffer(const WAVEFORMATEX &format, float total_time)
{
    // Larger blocks at higher rates keep each block near 0.19 s: 2048 samples at 11025 Hz, 4096 at
    // 22050, 8192 above that. Example: 44100 Hz stereo 16-bit gives block_align 4 and 32768-byte
    // blocks.
    block_samples = format.nSamplesPerSec <= 11025 ? 2048 : format.nSamplesPerSec <= 22050 ? 4096 : 8192;
    ring_samples = STREAM_SND_BLOCK_NUM * block_samples;
    block_align = format.nChannels * (format.wBitsPerSample / 8);
    m_block_size = block_align * block_samples;

    WAVEFORMATEX wf = format;
    DSBUFFERDESC desc{};
    desc.dwSize = DSBUFFERDESC_WIN32_SIZE;
    // GETCURRENTPOSITION2 gives the accurate play cursor that reclaim_blocks uses to free blocks.
    desc.dwFlags = DSBCAPS_LOCDEFER | DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY;
    if (m_descr.flags & SOUND_3D)
        desc.dwFlags |= DSBCAPS_CTRL3D;
    desc.dwBufferBytes = (DWORD)(STREAM_SND_BLOCK_NUM * m_block_size);
    desc.lpwfxFormat = &wf;
    desc.guid3DAlgorithm = GUID_NULL;
    IDirectSound8 *ds = m_dsound->get_dsound();
    if (!ds || FAILED(ds->CreateSoundBuffer(&desc, &m_pBuffer, nullptr)) || !m_pBuffer) {
        m_pBuffer = nullptr;
        ENGINE_THROW(exception_c, "CreateSoundBuffer failed");
    }
    setup(format, total_time);
    // Marked finished until play fills the ring.
    finished = 1;
}

void stream_sound_c::reset_blocks()
{
    // All blocks are free and there is no end block yet; both indices start at block 0, which the
    // buffer plays first.
    write_block = 0;
    play_block = 0;
    m_free_block_cnt = STREAM_SND_BLOCK_NUM;
    end_block = -1;
    finished = 0;
}

void stream_sound_c::fill_blocks()
{
    // Once the end block has been written, nothing more is decoded until reset_blocks.
    if (end_block != -1)
        return;
    while (m_free_block_cnt > 0) {
        // When the decoder has nothing left, this block becomes the end block. It is still
        // written, padded with silence by copy_block.
        if (!has_data())
            end_block = write_block;
        decode_block(write_block);
        void *aud_ptr1 = nullptr, *aud_ptr2 = nullptr;
        DWORD bytes1 = 0, bytes2 = 0;
        // The lock covers exactly one block. Blocks never straddle the buffer's end, so only one
        // region is expected.
        if (FAILED(m_pBuffer->Lock((DWORD)(block_align * block_samples * write_block), (DWORD)m_block_size,
                                   &aud_ptr1, &bytes1, &aud_ptr2, &bytes2, 0)))
            ENGINE_THROW(exception_c, "Lock failed");
        const int64_t aud_bytes1 = bytes1, aud_bytes2 = bytes2;
        ENGINE_ASSERT(aud_bytes1 == m_block_size);
        ENGINE_ASSERT(!aud_bytes2);
        copy_block(write_block, aud_ptr1);
        if (FAILED(m_pBuffer->Unlock(aud_ptr1, bytes1, aud_ptr2, bytes2)))
            ENGINE_THROW(exception_c, "Unlock failed");
        // The end block does not advance write_block and is not counted as used, so reclaim_blocks
        // stops when it reaches that block.
        if (end_block != -1)
            break;
        write_block = write_block == STREAM_SND_BLOCK_NUM - 1 ? 0 : write_block + 1;
        m_free_block_cnt -= 1;
    }
}

void stream_sound_c::reclaim_blocks()
{
    DWORD cursor = 0;
    if (FAILED(m_pBuffer->GetCurrentPosition(&cursor, nullptr)))
        ENGINE_THROW(exception_c, "GetCurrentPosition failed");
    // A block the play cursor is not inside has been played, so each such block is freed in turn;
    // the walk stops at the block under the cursor. Example: with 32768-byte blocks, play_block 0
    // and the cursor at 70000, blocks 0 and 1 are freed and play_block stops at 2.
    while (play_block != end_block) {
        const int64_t start = (int64_t)block_align * block_samples * play_block;
        if (start <= cursor && cursor < start + m_block_size)
            break;
        play_block = play_block == STREAM_SND_BLOCK_NUM - 1 ? 0 : play_block + 1;
        ENGINE_ASSERT(m_free_block_cnt < STREAM_SND_BLOCK_NUM);
        m_free_block_cnt += 1;
    }
    // While end_block is still -1 this never holds. Once play_block reaches the end block, the
    // buffer is stopped and the sound is marked finished.
    if (play_block == end_block) {
        m_pBuffer->Stop();
        finished = 1;
    }
}

void stream_sound_c::play()
{
    // Blocks are reset and the decoder rewound before the ring is refilled, and the cursor is
    // moved to the start before the base class starts playback.
    check_ready();
    reset_blocks();
    rewind();
    fill_blocks();
    m_pBuffer->SetCurrentPosition(0);
    sound_resource_c::play();
}

void stream_sound_c::restart()
{
    check_ready();
    // Stopped first so the cursor does not run through blocks while they are being rewritten.
    m_pBuffer->Stop();
    reset_blocks();
    rewind();
    fill_blocks();
    sound_resource_c::restart();
}

void stream_sound_c::stop()
{
    on_stop();
    sound_resource_c::stop();
}

size_t ogg_mem_read(void *dst, size_t size, size_t count, void *source)
{
    ogg_mem_file_s *mem_file = static_cast<ogg_mem_file_s *>(source);
    ENGINE_ASSERT(mem_file);
    ENGINE_ASSERT(mem_file->pos >= 0);
    ENGINE_ASSERT(mem_file->pos <= mem_file->size);
    if (size == 0)
        return 0;
    const size_t left = (size_t)(mem_file->size - mem_file->pos);
    // Whole elements only: with size 4 and 10 bytes left, 2 elements are copied and 2 bytes stay.
    const size_t elements = std::min(count, left / size);
    std::memcpy(dst, mem_file->data + mem_file->pos, elements * size);
    mem_file->pos += (int)(elements * size);
    // A short read means the end of the data, not an error; libvorbisfile reads errno after a
    // short read to tell the two apart, so it is cleared here.
    if (elements < count)
        errno = 0;
    return elements;
}

int ogg_mem_seek(void *source, ogg_int64_t offset, int whence)
{
    ogg_mem_file_s *mem_file = static_cast<ogg_mem_file_s *>(source);
    int64_t base;
    // 0, 1 and 2 are the SEEK_SET, SEEK_CUR and SEEK_END origins; any other origin fails.
    switch (whence) {
    case 0:
        base = 0;
        break;
    case 1:
        base = mem_file->pos;
        break;
    case 2:
        base = mem_file->size;
        break;
    default:
        return -1;
    }
    // Offsets come from the stream's own page headers: keep the sum from overflowing.
    if (offset > (int64_t)INT_MAX || offset < -(int64_t)INT_MAX || base + offset < 0 || base + offset > mem_file->size) {
        errno = ERANGE;
        return -1;
    }
    mem_file->pos = (int)(base + offset);
    return 0;
}

int ogg_mem_close(void *)
{
    // The bytes belong to the data entry, so closing frees nothing.
    return 0;
}

long ogg_mem_tell(void *source)
{
    ogg_mem_file_s *mem_file = static_cast<ogg_mem_file_s *>(source);
    ENGINE_ASSERT(mem_file);
    if (mem_file->pos < 0 || mem_file->pos > mem_file->size) {
        errno = ERANGE;
        return -1;
    }
    return mem_file->pos;
}

namespace {

// Why libvorbisfile would not open a file whose pages are whole.
file_fault_s vorbis_refusal(int error, const std::string &where)
{
    std::string why;
    switch (error) {
    case OV_ENOTVORBIS:
        why = "its stream holds no Vorbis sound";
        break;
    case OV_EBADHEADER:
        why = "its Vorbis headers are damaged";
        break;
    case OV_EVERSION:
        why = "its Vorbis version is not one the game reads";
        break;
    default:
        why = "libvorbisfile refused it (error " + std::to_string(error) + ")";
    }
    return file_at(where, file_of_wrong_kind(ogg_kind, why));
}

} // namespace

ogg_stream_sound_c::ogg_stream_sound_c(manager_sound_c *manager, ogg_sound_data_c *data_entity)
    : stream_sound_c(manager, data_entity)
{
    ENGINE_ASSERT(data_entity);
    const std::string name = data_entity->name();
    try {
        // The decoder reads the data entry's bytes in place; mem_file points into them rather than
        // copying them.
        mem_file.size = (int)data_entity->m_bytes.size();
        mem_file.pos = 0;
        mem_file.data = data_entity->m_bytes.data();
        const ov_callbacks callbacks = {ogg_mem_read, ogg_mem_seek, ogg_mem_close, ogg_mem_tell};
        const int opened = ov_open_callbacks(&mem_file, &m_vf, nullptr, 0, callbacks);
        // A page fault found when the file was read is preferred as the explanation; otherwise
        // libvorbisfile's code is turned into a reason.
        if (opened != 0)
            ENGINE_THROW_FILE_FAULT("Input does not appear to be an Ogg bitstream",
                                    data_entity->m_fault.cause != file_fault_e::none
                                        ? data_entity->m_fault
                                        : vorbis_refusal(opened, data_entity->m_fault.file));
        // Recorded so release_decoder calls ov_clear only on an opened decoder.
        m_opened = true;
        m_where = data_entity->m_fault.file;
        // The decoder plays what it can of a damaged file: said once.
        if (data_entity->m_fault.cause != file_fault_e::none && manager->first_telling(data_entity->m_fault.file))
            print_message("Sound '%s' plays what can be decoded of its file: %s\n", name.c_str(),
                          file_fault_text(data_entity->m_fault).c_str());

        vorbis_info *vinfo = ov_info(&m_vf, -1);
        ENGINE_ASSERT(vinfo);
        // A 3D sound needs a single channel.
        if ((m_descr.flags & SOUND_3D) && vinfo->channels > 1)
            ENGINE_THROW(exception_c, "3D sound must be mono: '" + name + "'");
        WAVEFORMATEX format;
        // Decoded as 16-bit samples, matching the word size passed to ov_read.
        make_wave_format(format, 16, (int)vinfo->rate, vinfo->channels);
        const double total_time = ov_time_total(&m_vf, -1);
        // ov_time_total returns OV_EINVAL when it cannot tell the length.
        if (total_time == OV_EINVAL)
            ENGINE_THROW(exception_c, "Could not get total playtime of Ogg stream '" + name + "'");
        if (ov_streams(&m_vf) != 1)
            ENGINE_THROW(exception_c, "Ogg file '" + name + "' must have only 1 logical bitstream");
        create_stream_buffer(format, (float)total_time);

        chunk_size = 4096;
        m_decode_buffer.reset(new char[chunk_size]);
        m_ring.reset(new cyclic_buffer_c);
        // The ring holds as many bytes as the whole DirectSound buffer.
        m_ring->create(STREAM_SND_BLOCK_NUM * m_block_size);
    } catch (...) {
        // A constructor that throws never reaches the destructor, so the decoder and buffers are
        // released here before the exception goes on.
        release_decoder();
        throw;
    }
}

ogg_stream_sound_c::~ogg_stream_sound_c() noexcept(false)
{
    release_decoder();
}

void ogg_stream_sound_c::release_decoder()
{
    if (m_opened) {
        ov_clear(&m_vf);
        m_opened = false;
    }
    // Zeroing the decoder and the memory source lets release_decoder run again without effect.
    std::memset(&m_vf, 0, sizeof m_vf);
    mem_file = {};
    m_decode_buffer.reset();
    m_ring.reset();
}

void ogg_stream_sound_c::on_shutdown()
{
    release_decoder();
    stream_sound_c::on_shutdown();
}

int ogg_stream_sound_c::has_data()
{
    return eof == 0;
}

void ogg_stream_sound_c::decode_block(int)
{
    if (eof)
        return;
    // Decodes until at least a block's worth of bytes is buffered, so copy_block fills the block
    // whole unless the stream has ended.
    while ((int)m_ring->used() < m_block_size) {
        int bitstream = 0;
        // Asks for little-endian, 16-bit, signed samples, at most chunk_size bytes per call.
        const long n = ov_read(&m_vf, m_decode_buffer.get(), chunk_size, 0, 2, 1, &bitstream);
        // OV_HOLE marks a gap in the data, and decoding just goes on.
        if (n == OV_HOLE)
            continue;
        if (n < 0) {
            print_message("Error in the ogg stream: %s\n", m_where.c_str());
            eof = 1;
            return;
        }
        if (n > 0) {
            m_samples_since_rewind = true;
            // The ring's full flag is only meaningful when its two indices meet: count instead.
            const long held = m_ring->used();
            // Bytes beyond the free room are dropped.
            const long room = held >= STREAM_SND_BLOCK_NUM * m_block_size ? 0 : m_ring->free_space();
            m_ring->write(m_decode_buffer.get(), (unsigned)std::min(n, room));
            continue;
        }
        // The end of the stream: a looped sound starts over, unless a whole pass gave nothing.
        if ((m_descr.flags & SOUND_LOOPED) && m_samples_since_rewind && ov_pcm_seek(&m_vf, 0) == 0) {
            m_samples_since_rewind = false;
            continue;
        }
        // Reached at the end of an unlooped stream, or of a looped one whose pass since the last
        // rewind gave no samples or whose seek failed.
        eof = 1;
        return;
    }
}

void ogg_stream_sound_c::copy_block(int, void *dst)
{
    // Example: with 10000 bytes buffered and 32768-byte blocks, 10000 bytes are copied and 22768
    // zero bytes follow, which is silence for signed 16-bit samples.
    const int n = std::min((int)m_ring->used(), m_block_size);
    m_ring->read(static_cast<char *>(dst), (unsigned)n);
    std::memset(static_cast<char *>(dst) + n, 0, (size_t)(m_block_size - n));
}

int ogg_stream_sound_c::rewind()
{
    m_ring->reset();
    m_samples_since_rewind = false;
    // eof is cleared only when the seek succeeds, so a failed rewind leaves the stream ended.
    const int result = ov_pcm_seek(&m_vf, 0);
    if (result == 0)
        eof = 0;
    return result;
}
