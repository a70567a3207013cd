/*
 * Reads a PCM WAVE file. load reads the whole file into a vector. parse walks its RIFF chunks with
 * riff_reader_c, checks the format and copies the samples into an owned array. create_buffer
 * copies those samples into a new DirectSound buffer. Format errors go through check(), which
 * stores the reason in the fault and throws wave_open_excep_c; load catches that, frees and
 * returns false. Other exceptions also free but propagate.
 */
#include "importers/waves_pcm.h"

#include "basics/file_fault.h"
#include "basics/vaultfile_obj.h"
#include "importers/riff.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t FOURCC_WAVE = make_fourcc('W', 'A', 'V', 'E');
constexpr uint32_t FOURCC_FMT = make_fourcc('f', 'm', 't', ' ');
constexpr uint32_t FOURCC_DATA = make_fourcc('d', 'a', 't', 'a');

// Leaves parse with the reason in fault.
void check(bool ok, file_fault_s &fault, const file_fault_s &reason)
{
    if (ok)
        return;
    // Keeps the file's location and replaces only the reason.
    fault = file_at(fault.file, reason);
    throw wave_file_c::wave_open_excep_c();
}

const char wave_kind[] = "a PCM RIFF WAVE file";

} // namespace

wave_file_c::~wave_file_c() { free(); }

void wave_file_c::free()
{
    delete[] m_data;
    m_data = nullptr;
    m_format = WAVEFORMATEX{};
    m_data_amount = 0;
    m_frame_size = 0;
    m_frame_count = 0;
}

bool wave_file_c::load(const char *name, file_fault_s *why)
{
    free();
    file_fault_s fault;
    // Shared by the empty-file path and the format-error catch. It frees before moving the fault
    // into *why.
    auto refused = [&] {
        free();
        if (why)
            *why = std::move(fault);
        return false;
    };
    try {
        std::vector<uint8_t> image;
        {
            // The file is closed at the end of this block, so parse works only on the vector.
            vaultfile_c file(name, VFILE_READ);
            fault.file = vaultfile_where(name, VFILE_READ);
            const unsigned long size = file.size();
            if (size == 0) {
                fault = file_at(fault.file, file_empty());
                return refused();
            }
            // The read below takes an int count, so larger files are refused here.
            check(size <= INT_MAX, fault,
                  file_unusable("it has " + std::to_string(size) + " bytes, more than a sound may have"));
            image.resize(size);
            file.read(image.data(), (int)size);
            file.close();
        }
        parse(image.data(), image.size(), fault);
        // A success clears any fault an earlier call left in *why.
        if (why)
            *why = file_fault_s();
        return true;
    } catch (const wave_open_excep_c &) {
        return refused();
    } catch (...) {
        // File-object errors and the data-chunk internal error pass through, but never leave a
        // half-filled reader.
        free();
        throw;
    }
}

void wave_file_c::parse(const uint8_t *image, size_t size, file_fault_s &fault)
{
    // A file whose RIFF header says more bytes than it has was cut short: whatever stops the
    // reading, that is why.
    const uint64_t said = size >= 8 && std::memcmp(image, "RIFF", 4) == 0
                              ? 8 + (uint64_t)(image[4] | image[5] << 8 | image[6] << 16 | (uint32_t)image[7] << 24)
                              : 0;
    const bool cut = said > size;
    // When the file is cut, file_cut replaces whatever reason the failing check gave.
    auto or_cut = [&](const file_fault_s &reason) {
        return cut ? file_cut("it has " + std::to_string(size) + " bytes, its RIFF header says " +
                              std::to_string(said))
                   : reason;
    };

    riff_reader_c riff(image, size);
    riff_chunk_s top;
    // A file under 12 bytes that matches as much of "RIFF" as it has, for example 6 bytes starting
    // "RIFF", is cut rather than of the wrong kind.
    check(riff.descend(top) && top.id == FOURCC_RIFF && top.form == FOURCC_WAVE, fault,
          size < 12 && std::memcmp(image, "RIFF", size < 4 ? size : 4) == 0
              ? file_cut("it has " + std::to_string(size) + " bytes, a RIFF WAVE header 12")
              : file_of_wrong_kind("a RIFF WAVE file", "it does not start with \"RIFF\" and \"WAVE\""));

    riff_chunk_s fmt;
    check(riff.find(fmt, FOURCC_FMT, &top), fault, or_cut(file_of_wrong_kind(wave_kind, "it has no \"fmt \" chunk")));
    // Checked before reading, so the 16-byte read stays inside the chunk.
    check(fmt.size >= 16, fault,
          file_of_wrong_kind(wave_kind, "its \"fmt \" chunk has " + std::to_string(fmt.size) + " bytes, fewer than 16"));
    uint8_t raw[16];
    check(riff.read(raw, 16) == 16, fault, or_cut(file_cut("its \"fmt \" chunk ends with the file")));
    WAVEFORMATEX f{};
    memcpy(&f, raw, 16);
    check(f.wFormatTag == WAVE_FORMAT_PCM, fault,
          file_of_wrong_kind(wave_kind, "its format tag is " + std::to_string(f.wFormatTag) + " (1, PCM, is read)"));
    f.cbSize = 0;
    // Moves past the fmt chunk, including any bytes beyond the first 16. It fails when the chunk
    // extends past the file.
    check(riff.ascend(fmt), fault, or_cut(file_cut("its \"fmt \" chunk runs past the end of the file")));

    // 16 bits with 2 channels gives 4. 4 bits with 1 channel gives 0 by integer division and is
    // refused.
    const uint32_t frame_size = (uint32_t)f.wBitsPerSample * f.nChannels / 8;
    check(frame_size != 0, fault,
          file_of_wrong_kind(wave_kind, "it has " + std::to_string(f.wBitsPerSample) + " bits per sample and " +
                                            std::to_string(f.nChannels) + " channels"));

    riff_chunk_s data;
    check(riff.find(data, FOURCC_DATA, &top), fault, or_cut(file_of_wrong_kind(wave_kind, "it has no \"data\" chunk")));
    // A 10-byte data chunk with 4-byte frames is refused.
    check(data.size % frame_size == 0, fault,
          file_of_wrong_kind(wave_kind, "its \"data\" chunk has " + std::to_string(data.size) +
                                            " bytes, no whole number of " + std::to_string(frame_size) + "-byte frames"));
    // Thrown as a data file exception rather than through check, so load rethrows it after
    // freeing, and nothing has been allocated yet.
    if (data.size > riff.remaining()) {
        ENGINE_THROW_FILE_FAULT("wave_file_c::load: Internal error",
                                file_at(fault.file, file_cut("its \"data\" chunk says " + std::to_string(data.size) +
                                                             " bytes, " + std::to_string(riff.remaining()) +
                                                             " are left")));
    }

    m_format = f;
    m_frame_size = frame_size;
    m_data_amount = data.size;
    m_frame_count = data.size / frame_size;
    // A zero-byte data chunk leaves m_data null, so create_buffer returns null for it.
    if (m_data_amount) {
        m_data = new uint8_t[m_data_amount];
        memcpy(m_data, riff.current(), m_data_amount);
    }
}

IDirectSoundBuffer *wave_file_c::create_buffer(IDirectSound8 *ds, uint32_t flags)
{
    if (!m_data || !ds)
        return nullptr;
    DSBUFFERDESC desc{};
    desc.dwSize = DSBUFFERDESC_WIN32_SIZE;
    desc.dwFlags = flags;
    desc.dwBufferBytes = m_data_amount;
    desc.lpwfxFormat = &m_format;
    desc.guid3DAlgorithm = GUID_NULL;
    IDirectSoundBuffer *buffer = nullptr;
    if (FAILED(ds->CreateSoundBuffer(&desc, &buffer, nullptr)) || !buffer)
        return nullptr;
    void *aud_ptr1 = nullptr, *aud_ptr2 = nullptr;
    DWORD aud_bytes1 = 0, aud_bytes2 = 0;
    // DSBLOCK_ENTIREBUFFER locks the whole buffer whatever the offset and size.
    if (FAILED(buffer->Lock(0, m_data_amount, &aud_ptr1, &aud_bytes1, &aud_ptr2, &aud_bytes2,
                            DSBLOCK_ENTIREBUFFER))) {
        buffer->Release();
        return nullptr;
    }
    // All samples must fit in the first region. The buffer is unlocked and released before the
    // assertion throws, so it is not leaked.
    if (aud_bytes1 < m_data_amount) {
        buffer->Unlock(aud_ptr1, 0, aud_ptr2, 0);
        buffer->Release();
        ENGINE_ASSERT(aud_bytes1 >= m_data_amount);
    }
    memcpy(aud_ptr1, m_data, m_data_amount);
    buffer->Unlock(aud_ptr1, aud_bytes1, aud_ptr2, aud_bytes2);
    // The caller owns this reference and must release it.
    return buffer;
}
