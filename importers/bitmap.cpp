#include "importers/bitmap.h"

#include "basics/file_fault.h"
#include "basics/vaultfile_obj.h"
#include "kernel/exception.h"

#include <cctype>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include <jpeglib.h>
#include <jerror.h>

namespace {

uint32_t read_u16(const unsigned char *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

uint32_t read_u32(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int32_t read_s32(const unsigned char *p) { return int32_t(read_u32(p)); }

// Gives the importer's reason to a caller who asked for it; false, for the importer to return.
bool refuse(file_fault_s *why, file_fault_s fault)
{
    if (why)
        *why = std::move(fault);
    return false;
}

std::string num(uint64_t n) { return std::to_string(n); }

// "it has 1000 bytes, <what> 262198": the words of every file cut short.
file_fault_s short_of(uint64_t has, const std::string &what, uint64_t needs)
{
    return file_cut("it has " + num(has) + " bytes, " + what + " " + num(needs));
}

// The whole signature, or as much of it as a file shorter than it holds.
bool starts_with(const unsigned char *data, size_t n, const char *signature)
{
    const size_t len = std::strlen(signature);
    return std::memcmp(data, signature, n < len ? n : len) == 0;
}

file_fault_s too_large(uint64_t width, uint64_t height)
{
    return file_unusable("it is " + num(width) + " x " + num(height) + " pixels, more than the game takes (at most " +
                         num(BITMAP_MAX_SIDE) + " on a side)");
}

const char bmp_kind[] = "a 24-bit uncompressed BMP image";
const char tga_kind[] = "an uncompressed 24- or 32-bit TGA image";
const char jpg_kind[] = "a colour JPEG image the game reads";

} // namespace

bitmap_c::bitmap_c()
    : m_valid(0), m_section(0), m_width(0), m_height(0), m_alpha_channel(0), m_bytes_per_pixel(0),
      m_stride(0), m_pixels(nullptr)
{
}

bitmap_c::bitmap_c(const char *name) : bitmap_c() { load_or_throw(name); }

bitmap_c::~bitmap_c() { free(); }

bitmap_c::bitmap_c(bitmap_c &&other) noexcept : bitmap_c() { *this = std::move(other); }

bitmap_c &bitmap_c::operator=(bitmap_c &&other) noexcept
{
    if (this != &other) {
        reset();
        m_valid = std::exchange(other.m_valid, 0);
        m_section = std::exchange(other.m_section, 0);
        m_width = std::exchange(other.m_width, 0);
        m_height = std::exchange(other.m_height, 0);
        m_alpha_channel = std::exchange(other.m_alpha_channel, 0);
        m_bytes_per_pixel = std::exchange(other.m_bytes_per_pixel, 0);
        m_stride = std::exchange(other.m_stride, 0);
        m_pixels = std::exchange(other.m_pixels, nullptr);
    }
    return *this;
}

void bitmap_c::free()
{
    if (!m_valid)
        return;
    std::free(m_pixels);
}

void bitmap_c::reset()
{
    free();
    m_valid = 0;
    m_section = 0;
    m_width = 0;
    m_height = 0;
    m_alpha_channel = 0;
    m_bytes_per_pixel = 0;
    m_stride = 0;
    m_pixels = nullptr;
}

bool bitmap_c::create(int width, int height, int alpha, int as_dib)
{
    reset();
    // Sizes come from file headers: refuse what cannot be a picture, and keep stride and the
    // whole block within int so that stride() and size() stay exact.
    if (width <= 0 || height <= 0 || width > BITMAP_MAX_SIDE || height > BITMAP_MAX_SIDE)
        return false;
    const int64_t bpp = alpha ? 4 : 3;
    const int64_t stride = bpp * width;
    if (stride > INT_MAX || stride * int64_t(height) > INT_MAX)
        return false;
    if (as_dib && alpha)
        return false;
    void *block = std::calloc(size_t(stride) * size_t(height), 1);
    if (!block)
        return false;
    m_width = width;
    m_height = height;
    m_alpha_channel = alpha ? 1 : 0;
    m_bytes_per_pixel = int(bpp);
    m_stride = int(stride);
    m_section = as_dib ? 1 : 0;
    m_pixels = static_cast<unsigned char *>(block);
    m_valid = 1;
    return true;
}

bool bitmap_c::load_or_throw(const char *name)
{
    file_fault_s fault;
    if (!load(name, &fault))
        ENGINE_THROW_FILE_FAULT(std::string("Could not load '") + name + "'", fault);
    return true;
}

unsigned char *bitmap_c::row(int y) const
{
    if (!m_valid || !m_pixels || y < 0 || y >= m_height)
        return nullptr;
    return m_pixels + size_t(m_height - 1 - y) * size_t(m_stride);
}

unsigned char *bitmap_c::pixel_address(int x, int y) const
{
    return m_pixels + size_t(m_height - 1 - y) * size_t(m_stride) + size_t(x) * size_t(m_bytes_per_pixel);
}

void bitmap_c::set_pixel(int x, int y, uint32_t colour)
{
    ENGINE_ASSERT(m_valid);
    ENGINE_ASSERT(x >= 0 && x < m_width);
    ENGINE_ASSERT(y >= 0 && y < m_height);
    unsigned char *p = pixel_address(x, y);
    p[0] = (colour >> 16) & 0xFF;
    p[1] = (colour >> 8) & 0xFF;
    p[2] = colour & 0xFF;
}

void bitmap_c::set_alpha(int x, int y, int a)
{
    ENGINE_ASSERT(m_valid);
    ENGINE_ASSERT(m_alpha_channel);
    ENGINE_ASSERT(x >= 0 && x < m_width);
    ENGINE_ASSERT(y >= 0 && y < m_height);
    pixel_address(x, y)[3] = (unsigned char)a;
}

uint32_t bitmap_c::get_pixel(int x, int y) const
{
    ENGINE_ASSERT(m_valid);
    ENGINE_ASSERT(x >= 0 && x < m_width);
    ENGINE_ASSERT(y >= 0 && y < m_height);
    const unsigned char *p = pixel_address(x, y);
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]);
}

void bitmap_c::fill(uint32_t colour)
{
    if (!m_valid || m_alpha_channel)
        return;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            set_pixel(x, y, colour);
}

void bitmap_c::copy_rect(const bitmap_c &src, int dst_x, int dst_y, int src_x, int src_y, int width,
                         int height)
{
    ENGINE_ASSERT(m_valid);
    ENGINE_ASSERT(src.m_valid);
    ENGINE_ASSERT(!m_alpha_channel);
    ENGINE_ASSERT(!src.m_alpha_channel);

    // Clip one axis: first the source, then the destination. The arithmetic is in 64 bits so
    // that extreme arguments cannot wrap into a range that looks valid.
    auto clip = [](int64_t &start, int64_t &other, int64_t &len, int64_t limit) {
        if (start < 0) {
            len += start;
            other -= start;
            start = 0;
        }
        if (len < 1 || start >= limit)
            return false;
        if (start + len > limit)
            len = limit - start;
        return len >= 1;
    };
    int64_t sx = src_x, sy = src_y, dx = dst_x, dy = dst_y, w = width, h = height;
    if (!clip(sx, dx, w, src.m_width) || !clip(sy, dy, h, src.m_height) ||
        !clip(dx, sx, w, m_width) || !clip(dy, sy, h, m_height))
        return;
    for (int64_t i = 0; i < h; ++i)
        std::memcpy(row(int(dy + i)) + dx * 3, src.row(int(sy + i)) + sx * 3, size_t(w) * 3);
}

bool bitmap_c::import_bmp(const unsigned char *data, size_t n, file_fault_s *why)
{
    reset();
    if (!data || n == 0)
        return refuse(why, short_of(0, "a BMP header", 54));
    if (!starts_with(data, n, "BM"))
        return refuse(why, file_of_wrong_kind("a BMP image", "it does not start with \"BM\""));
    if (n < 54)
        return refuse(why, short_of(n, "a BMP header", 54));
    const uint32_t said = read_u32(data + 2);
    if (said > n)
        return refuse(why, short_of(n, "its header says", said));
    if (said != n)
        return refuse(why, file_of_wrong_kind(bmp_kind, "its header says " + num(said) + " bytes, it has " + num(n)));
    const uint32_t info = read_u32(data + 14), bits = read_u16(data + 28), planes = read_u16(data + 26),
                   compression = read_u32(data + 30);
    if (info != 40 || bits != 24 || planes != 1 || compression != 0)
        return refuse(why, file_of_wrong_kind(bmp_kind, "its info header has " + num(info) + " bytes, " + num(bits) +
                                                            " bits per pixel, " + num(planes) + " planes, compression " +
                                                            num(compression) + " (40, 24, 1 and 0 are read)"));
    const int32_t width = read_s32(data + 18);
    const int32_t height = read_s32(data + 22);
    if (width <= 0 || height <= 0)
        return refuse(why, file_of_wrong_kind(bmp_kind, "it is " + std::to_string(width) + " x " +
                                                            std::to_string(height) +
                                                            " pixels (only positive sizes, rows bottom-up)"));
    const uint64_t offset = read_u32(data + 10);
    const uint64_t padded_row = (3 * uint64_t(width) + 3) & ~uint64_t(3);
    if (uint64_t(n) < padded_row * uint64_t(height) + offset)
        return refuse(why, short_of(n, "its " + num(width) + " x " + num(height) + " pixels need",
                                    padded_row * uint64_t(height) + offset));
    if (!create(width, height, 0, 0))
        return refuse(why, too_large(width, height));
    for (int i = 0; i < height; ++i)
        std::memcpy(m_pixels + size_t(i) * size_t(m_stride), data + offset + padded_row * uint64_t(i),
                    size_t(m_stride));
    return true;
}

bool bitmap_c::import_tga(const unsigned char *data, size_t n, file_fault_s *why)
{
    reset();
    // A TGA file has no signature: its header's fields tell whether it is one the game reads.
    if (!data || n < 18)
        return refuse(why, short_of(data ? n : 0, "a TGA header", 18));
    if (data[1] != 0 || data[2] != 2)
        return refuse(why, file_of_wrong_kind(tga_kind, "its colour map type is " + num(data[1]) +
                                                            " and its image type " + num(data[2]) + " (0 and 2 are read)"));
    if (read_u16(data + 3) != 0 || read_u16(data + 5) != 0 || data[7] != 0)
        return refuse(why, file_of_wrong_kind(tga_kind, "its colour map specification is not all zero"));
    const int depth = data[16];
    const int descriptor = data[17];
    if (!((depth == 24 && descriptor == 0) || (depth == 32 && descriptor == 8)))
        return refuse(why, file_of_wrong_kind(tga_kind, "it has " + num(depth) + " bits per pixel with descriptor " +
                                                            num(descriptor) + " (24 with 0 or 32 with 8 are read)"));
    const uint32_t width = read_u16(data + 12);
    const uint32_t height = read_u16(data + 14);
    const uint64_t id_length = data[0];
    const uint64_t needs = uint64_t(width) * height * uint64_t(depth) / 8 + id_length + 18;
    if (uint64_t(n) < needs)
        return refuse(why, short_of(n, "its " + num(width) + " x " + num(height) + " pixels need", needs));
    if (width == 0 || height == 0)
        return refuse(why, file_of_wrong_kind(tga_kind, "it is " + num(width) + " x " + num(height) + " pixels"));
    if (!create(int(width), int(height), depth == 32, 0))
        return refuse(why, too_large(width, height));
    std::memcpy(m_pixels, data + 18 + id_length, size());
    return true;
}

// JPEG decoding. libjpeg reports fatal errors through error_exit, which must not return: ours
// jumps back into import_jpg. The memory source hands libjpeg the whole file once; asking for
// more means the file ended early, which is an error rather than the fake end marker that
// libjpeg's own memory source would supply.
namespace {

struct jpeg_error_jump {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    void (*standard_emit)(j_common_ptr, int);
    char message[JMSG_LENGTH_MAX]; // libjpeg's words for the error that ended decoding
};

struct jpeg_block_source {
    jpeg_source_mgr pub;
    const unsigned char *data;
    size_t size;
    bool handed_over;
};

void jpeg_error_exit_jump(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<jpeg_error_jump *>(cinfo->err);
    err->pub.format_message(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Why libjpeg gave up: running out of bytes, or reaching a marker before the picture was
// whole, is a file cut short; anything else it refuses is not a JPEG the game reads.
file_fault_s jpeg_failure(const jpeg_error_jump &err)
{
    if (err.pub.msg_code == JERR_INPUT_EOF || err.pub.msg_code == JWRN_HIT_MARKER)
        return file_cut("it ends before its picture does (" + std::string(err.message) + ")");
    return file_of_wrong_kind(jpg_kind, err.message);
}

// Entropy-coded data that ends at a marker before the picture does is only a warning to
// libjpeg, which then fills the rest of the picture with grey: a few hundred bytes would make it
// decode tens of millions of pixels. No whole file ends that way, so it is refused as an error.
void jpeg_emit_message_refusing_early_end(j_common_ptr cinfo, int level)
{
    auto *err = reinterpret_cast<jpeg_error_jump *>(cinfo->err);
    if (level < 0 && err->pub.msg_code == JWRN_HIT_MARKER)
        err->pub.error_exit(cinfo);
    err->standard_emit(cinfo, level);
}

void jpeg_source_init(j_decompress_ptr) {}

boolean jpeg_source_fill(j_decompress_ptr cinfo)
{
    auto *src = reinterpret_cast<jpeg_block_source *>(cinfo->src);
    if (src->handed_over)
        ERREXIT(cinfo, JERR_INPUT_EOF);
    src->handed_over = true;
    src->pub.next_input_byte = src->data;
    src->pub.bytes_in_buffer = src->size;
    return TRUE;
}

void jpeg_source_skip(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    auto *src = reinterpret_cast<jpeg_block_source *>(cinfo->src);
    if (src->pub.bytes_in_buffer == 0 && !src->handed_over)
        jpeg_source_fill(cinfo);
    if (size_t(count) > src->pub.bytes_in_buffer)
        ERREXIT(cinfo, JERR_INPUT_EOF);
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= size_t(count);
}

void jpeg_source_term(j_decompress_ptr) {}

// Kept apart from import_jpg so that no object with a destructor lives between setjmp and a
// long jump back to it (the reasons are made only on the way out, after the last jump).
bool decode_jpeg(bitmap_c &image, const unsigned char *data, size_t n, file_fault_s *why)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_jump err;
    jpeg_block_source src;

    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jpeg_error_exit_jump;
    err.standard_emit = err.pub.emit_message;
    err.pub.emit_message = jpeg_emit_message_refusing_early_end;
    err.message[0] = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        image.reset();
        return refuse(why, jpeg_failure(err));
    }
    jpeg_create_decompress(&cinfo);

    src.pub.init_source = jpeg_source_init;
    src.pub.fill_input_buffer = jpeg_source_fill;
    src.pub.skip_input_data = jpeg_source_skip;
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = jpeg_source_term;
    src.pub.next_input_byte = nullptr;
    src.pub.bytes_in_buffer = 0;
    src.data = data;
    src.size = n;
    src.handed_over = false;
    cinfo.src = &src.pub;

    jpeg_read_header(&cinfo, TRUE);
    // libjpeg sizes its own buffers by the header at start-up: a huge claim is refused before.
    // Arithmetic-coded data runs on as zeros past its end without a word from libjpeg, so a few
    // hundred bytes could claim the largest picture; no texture is coded that way.
    bool accepted = !cinfo.arith_code && cinfo.image_width <= JDIMENSION(BITMAP_MAX_SIDE) &&
                    cinfo.image_height <= JDIMENSION(BITMAP_MAX_SIDE);
    uint64_t row_length = 0;
    if (accepted) {
        jpeg_start_decompress(&cinfo);
        row_length = uint64_t(cinfo.output_components) * cinfo.output_width;
        accepted = cinfo.jpeg_color_space != JCS_GRAYSCALE && row_length == 3 * uint64_t(cinfo.image_width) &&
                   image.create(int(cinfo.image_width), int(cinfo.image_height), 0, 0);
    }
    if (!accepted) {
        const bool arithmetic = cinfo.arith_code, grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
        const uint64_t width = cinfo.image_width, height = cinfo.image_height;
        const int components = cinfo.output_components;
        jpeg_destroy_decompress(&cinfo);
        image.reset();
        if (arithmetic)
            return refuse(why, file_of_wrong_kind(jpg_kind, "it is arithmetic-coded (baseline and progressive are read)"));
        if (width > uint64_t(BITMAP_MAX_SIDE) || height > uint64_t(BITMAP_MAX_SIDE))
            return refuse(why, too_large(width, height));
        if (grey)
            return refuse(why, file_of_wrong_kind(jpg_kind, "it is greyscale"));
        if (row_length != 3 * width)
            return refuse(why, file_of_wrong_kind(jpg_kind, "its pixels have " + num(components) +
                                                                " colour components (3 are read)"));
        return refuse(why, too_large(width, height));
    }
    JSAMPARRAY buffer =
        (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, JDIMENSION(row_length), 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int k = int(cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, buffer, 1);
        const JSAMPLE *s = buffer[0];
        for (int x = 0; x < int(cinfo.output_width); ++x, s += 3)
            image.set_pixel(x, k, uint32_t(s[0]) + uint32_t(s[1]) * 256 + uint32_t(s[2]) * 65536);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace

bool bitmap_c::import_jpg(const unsigned char *data, size_t n, file_fault_s *why)
{
    reset();
    if (!data || n == 0)
        return refuse(why, file_cut("it has no bytes"));
    if (!starts_with(data, n, "\xFF\xD8"))
        return refuse(why, file_of_wrong_kind("a JPEG image", "it does not start with the JPEG marker FF D8"));
    return decode_jpeg(*this, data, n, why);
}

// Reading files. Names are relative to the data directory; bitmaps keep no name in the file
// object, since the image reports failures by its result.
namespace {

constexpr int bitmap_open_flags = VFILE_READ | VFILE_NO_NAME;
constexpr size_t name_buffer_size = 512;

file_fault_s too_long(const char *name)
{
    return file_at(vaultfile_quoted_name(name, bitmap_open_flags), file_unusable("its name is too long for a file"));
}

bool equal_no_case(const char *a, const char *b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower((unsigned char)*a) != std::tolower((unsigned char)*b))
            return false;
    return *a == *b;
}

} // namespace

bool bitmap_c::import_file(const char *name, importer_t importer, file_fault_s *why)
{
    reset();
    unsigned char *block = nullptr;
    file_fault_s fault;
    std::string where;
    bool ok = false;
    try {
        vaultfile_c file(name, bitmap_open_flags);
        where = vaultfile_where(name, bitmap_open_flags);
        const unsigned long n = file.size();
        if (n == 0)
            fault = file_empty();
        else if (n > (unsigned long)INT_MAX)
            fault = file_unusable("it has " + num(n) + " bytes, more than an image may have");
        else if ((block = static_cast<unsigned char *>(std::malloc(n))) == nullptr)
            fault = file_unusable("no memory for its " + num(n) + " bytes");
        else {
            file.read(block, int(n));
            file.close();
            ok = (this->*importer)(block, n, &fault);
        }
    } catch (const file_io_exception_c &) {
        // Not opened, or opened and then not read whole.
        fault = file_not_opened(name, bitmap_open_flags);
        if (!where.empty())
            fault.cause = file_fault_e::unreadable;
    }
    std::free(block);
    if (ok)
        fault = file_fault_s();
    else
        reset();
    if (fault.cause != file_fault_e::missing)
        fault.file = where.empty() ? vaultfile_quoted_name(name, bitmap_open_flags) : where;
    if (why)
        *why = std::move(fault);
    return ok;
}

bool bitmap_c::load(const char *name, file_fault_s *why)
{
    static const struct {
        const char *extension;
        importer_t importer;
    } kinds[] = {{"bmp", &bitmap_c::import_bmp}, {"tga", &bitmap_c::import_tga}, {"jpg", &bitmap_c::import_jpg}};

    const char *extension = file_extension(name);
    if (*extension == 0) {
        char full[name_buffer_size];
        file_fault_s missing;
        missing.cause = file_fault_e::missing;
        for (const auto &kind : kinds) {
            // A name too long for the buffer can name no file.
            if (std::snprintf(full, sizeof full, "%s.%s", name, kind.extension) >= int(sizeof full)) {
                reset();
                return refuse(why, too_long(name));
            }
            missing.tried.push_back(vaultfile_quoted_name(full, bitmap_open_flags));
            try {
                if (!vaultfile_exists(full, 0))
                    continue;
            } catch (const file_io_exception_c &) {
                reset();
                return refuse(why, too_long(name));
            }
            return import_file(full, kind.importer, why);
        }
        reset();
        return refuse(why, missing);
    }
    for (const auto &kind : kinds)
        if (equal_no_case(extension, kind.extension))
            return import_file(name, kind.importer, why);
    reset();
    return refuse(why, file_at(vaultfile_quoted_name(name, bitmap_open_flags),
                               file_of_wrong_kind("an image the game reads", "only names ending in .bmp, .tga or .jpg are")));
}
