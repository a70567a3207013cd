/*
 * Parses DDS headers and decodes their texels for the texture loader. dds_parse reads header
 * fields at fixed offsets and maps the pixel format through pixel_format. It then walks the mip
 * levels from the end of the header, checking each against the file's size before recording its
 * offset, pitch and row count. dds_decode takes one such level and writes A8R8G8B8 texels, through
 * the DXT block decoders or through decode_texel per pixel. Both paths treat mask_formats as the
 * list of uncompressed formats, so a format added there also needs a case in decode_texel.
 */
#include "platform/d3d/dds.h"

#include <cstring>

namespace {

// Header fields, as offsets from the start of the file.
enum : size_t
{
    OFF_SIZE = 4,
    OFF_FLAGS = 8,
    OFF_HEIGHT = 12,
    OFF_WIDTH = 16,
    OFF_MIPS = 28,
    OFF_PF_SIZE = 76,
    OFF_PF_FLAGS = 80,
    OFF_FOURCC = 84,
    OFF_BITS = 88,
    OFF_RMASK = 92,
    OFF_GMASK = 96,
    OFF_BMASK = 100,
    OFF_AMASK = 104,
    OFF_CAPS2 = 112,
};

constexpr DWORD FLAG_MIPMAPCOUNT = 0x20000;
constexpr DWORD FLAG_DEPTH = 0x800000;
constexpr DWORD PF_ALPHAPIXELS = 0x1;
constexpr DWORD PF_FOURCC = 0x4;
constexpr DWORD PF_RGB = 0x40;
constexpr DWORD CAPS2_CUBEMAP = 0x200;
constexpr DWORD CAPS2_VOLUME = 0x200000;

// Reads little-endian whatever the host's byte order, one byte at a time, so no alignment is
// needed.
DWORD read32(const BYTE *p)
{
    return (DWORD)p[0] | (DWORD)p[1] << 8 | (DWORD)p[2] << 16 | (DWORD)p[3] << 24;
}

WORD read16(const BYTE *p)
{
    return (WORD)(p[0] | p[1] << 8);
}

// One accepted uncompressed layout: the bit count and all four channel masks must match the
// header's.
struct mask_format_s
{
    DWORD bits, r, g, b, a;
    D3DFORMAT format;
};

// Uncompressed formats by their masks; an alpha mask counts only with the alpha-pixels flag.
const mask_format_s mask_formats[] = {
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, D3DFMT_A8R8G8B8},
    {32, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_X8R8G8B8},
    {24, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_R8G8B8},
    {16, 0xF800, 0x7E0, 0x1F, 0, D3DFMT_R5G6B5},
    {16, 0x7C00, 0x3E0, 0x1F, 0x8000, D3DFMT_A1R5G5B5},
    {16, 0x7C00, 0x3E0, 0x1F, 0, D3DFMT_X1R5G5B5},
    {16, 0xF00, 0xF0, 0xF, 0xF000, D3DFMT_A4R4G4B4},
    {16, 0xF00, 0xF0, 0xF, 0, D3DFMT_X4R4G4B4},
    {16, 0xE0, 0x1C, 0x3, 0xFF00, D3DFMT_A8R3G3B2},
};

// Returns D3DFMT_UNKNOWN with `error` set for anything refused. A DXT format is returned as its
// FourCC value, which the comparisons below take to equal the D3DFORMAT value.
D3DFORMAT pixel_format(const BYTE *h, std::string *error)
{
    const DWORD flags = read32(h + OFF_PF_FLAGS);
    if (flags & PF_FOURCC) {
        const DWORD fourcc = read32(h + OFF_FOURCC);
        if (fourcc == MAKEFOURCC('D', 'X', '1', '0')) {
            *error = "extended (DX10) headers are not supported";
            return D3DFMT_UNKNOWN;
        }
        if (fourcc == D3DFMT_DXT1 || fourcc == D3DFMT_DXT2 || fourcc == D3DFMT_DXT3 || fourcc == D3DFMT_DXT4 ||
            fourcc == D3DFMT_DXT5)
            return fourcc;
        *error = "unsupported compressed format";
        return D3DFMT_UNKNOWN;
    }
    if (flags & PF_RGB) {
        // Without the alpha-pixels flag the alpha mask is read as 0, so a header with a stray
        // alpha mask still matches an X format.
        const DWORD bits = read32(h + OFF_BITS), r = read32(h + OFF_RMASK), g = read32(h + OFF_GMASK),
                    b = read32(h + OFF_BMASK), a = (flags & PF_ALPHAPIXELS) ? read32(h + OFF_AMASK) : 0;
        for (const mask_format_s &m : mask_formats)
            if (m.bits == bits && m.r == r && m.g == g && m.b == b && m.a == a)
                return m.format;
    }
    *error = "unsupported pixel format";
    return D3DFMT_UNKNOWN;
}

// 5, 6 or other widths widened to 8 bits by repeating the high bits.
BYTE widen(DWORD value, int bits)
{
    // For 5 bits, 0x1F becomes 0xF8, then 0xF8 | 0x07 = 0xFF, while 0x10 becomes 0x80 | 0x04 =
    // 0x84. The loop repeats until 8 bits are filled, so 2 bits (3 -> 0xC0, 0xF0, 0xFC, 0xFF) take
    // three passes.
    DWORD v = value << (8 - bits);
    for (int have = bits; have < 8; have += bits)
        v |= v >> bits;
    return (BYTE)v;
}

D3DCOLOR argb(DWORD a, DWORD r, DWORD g, DWORD b)
{
    // Channels must already be in 0..255, since nothing masks them here.
    return a << 24 | r << 16 | g << 8 | b;
}

D3DCOLOR from_565(WORD c)
{
    return argb(255, widen(c >> 11, 5), widen(c >> 5 & 0x3F, 6), widen(c & 0x1F, 5));
}

// The four colours of a DXT colour block; three plus transparent black when `three` is set.
void colour_table(WORD c0, WORD c1, bool three, D3DCOLOR table[4])
{
    table[0] = from_565(c0);
    table[1] = from_565(c1);
    auto channel = [](D3DCOLOR c, int shift) { return (c >> shift) & 0xFF; };
    // Interpolates blue, green and red separately (shifts 0, 8, 16), OR-ing into entries that must
    // start at 0. Example: with 255 in colour 0 and 0 in colour 1, four-colour mode gives 170 and
    // 85, and three-colour mode gives 127.
    for (int shift = 0; shift < 24; shift += 8) {
        const DWORD a = channel(table[0], shift), b = channel(table[1], shift);
        if (three) {
            table[2] |= ((a + b) / 2) << shift;
        } else {
            table[2] |= ((2 * a + b) / 3) << shift;
            table[3] |= ((a + 2 * b) / 3) << shift;
        }
    }
    // The interpolated entries are opaque. In three-colour mode table[3] keeps the caller's zero,
    // the transparent black.
    table[2] |= 0xFF000000u;
    if (!three)
        table[3] |= 0xFF000000u;
}

void colour_block(const BYTE *block, bool allow_three, D3DCOLOR out[16])
{
    const WORD c0 = read16(block), c1 = read16(block + 2);
    D3DCOLOR table[4] = {0, 0, 0, 0};
    // Three-colour mode applies only to DXT1 and only when c0 <= c1 as 16-bit numbers. DXT3 and
    // DXT5 colour blocks always use four colours.
    colour_table(c0, c1, allow_three && c0 <= c1, table);
    const DWORD indices = read32(block + 4);
    // Two bits per texel, with texel 0 in the lowest bits, row by row.
    for (int i = 0; i < 16; ++i)
        out[i] = table[indices >> (2 * i) & 3];
}

// Reads one texel of an uncompressed format. Returns 0 for a format not listed.
D3DCOLOR decode_texel(D3DFORMAT format, const BYTE *p)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
        return read32(p);
    case D3DFMT_X8R8G8B8:
        // Alpha is forced to 255 whatever the file holds in the top byte.
        return read32(p) | 0xFF000000u;
    case D3DFMT_R8G8B8:
        // 24-bit texels are stored blue, green, red in byte order.
        return argb(255, p[2], p[1], p[0]);
    case D3DFMT_R5G6B5:
        return from_565(read16(p));
    case D3DFMT_A1R5G5B5:
    case D3DFMT_X1R5G5B5: {
        const WORD c = read16(p);
        const DWORD a = format == D3DFMT_X1R5G5B5 || (c & 0x8000) ? 255 : 0;
        return argb(a, widen(c >> 10 & 0x1F, 5), widen(c >> 5 & 0x1F, 5), widen(c & 0x1F, 5));
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
        const WORD c = read16(p);
        // 4-bit channels widen by x17: 0xF -> 255, 0x8 -> 136.
        const DWORD a = format == D3DFMT_X4R4G4B4 ? 255 : (c >> 12) * 17;
        return argb(a, (c >> 8 & 0xF) * 17, (c >> 4 & 0xF) * 17, (c & 0xF) * 17);
    }
    case D3DFMT_A8R3G3B2: {
        const WORD c = read16(p);
        // The high byte is alpha as it stands. Red and green have 3 bits each, blue has 2.
        return argb(c >> 8, widen(c >> 5 & 7, 3), widen(c >> 2 & 7, 3), widen(c & 3, 2));
    }
    default:
        return 0;
    }
}

} // namespace

bool dds_parse(const BYTE *data, size_t size, dds_image_s *out, std::string *error, bool *cut)
{
    // When the caller passes no `cut`, writes go to this local flag, so the code below can always
    // write through the pointer.
    bool ends_early = false;
    if (!cut)
        cut = &ends_early;
    *cut = false;
    // Example: a 60-byte file starting with "DDS " is reported as cut. So is a 2-byte "DD", which
    // matches as much of the magic as it has. An empty file also counts as cut, since there is
    // nothing to compare.
    if (size < DDS_HEADER_BYTES) {
        // As much of the magic as there is: a file that starts as a DDS file was cut short.
        if (size > 0 && std::memcmp(data, "DDS ", size < 4 ? size : 4) != 0) {
            *error = "not a DDS header";
            return false;
        }
        *error = "file shorter than a DDS header (" + std::to_string(size) + " of " +
                 std::to_string(DDS_HEADER_BYTES) + " bytes)";
        *cut = true;
        return false;
    }
    // The stored header size must be 124 and the pixel-format size 32.
    if (std::memcmp(data, "DDS ", 4) != 0 || read32(data + OFF_SIZE) != 124 || read32(data + OFF_PF_SIZE) != 32) {
        *error = "not a DDS header";
        return false;
    }
    const DWORD caps2 = read32(data + OFF_CAPS2);
    if (caps2 & CAPS2_CUBEMAP) {
        *error = "cube maps are not supported";
        return false;
    }
    if ((caps2 & CAPS2_VOLUME) || (read32(data + OFF_FLAGS) & FLAG_DEPTH)) {
        *error = "volume textures are not supported";
        return false;
    }
    const D3DFORMAT format = pixel_format(data, error);
    if (format == D3DFMT_UNKNOWN)
        return false;
    // From here on the arithmetic is 64-bit, so shifts, pitches and sums of level sizes cannot
    // wrap before they are checked.
    const uint64_t width = read32(data + OFF_WIDTH), height = read32(data + OFF_HEIGHT);
    if (width == 0 || height == 0) {
        *error = "zero width or height";
        return false;
    }
    uint64_t levels = 1;
    // A mip count of 0 with its flag set still means one level.
    if (read32(data + OFF_FLAGS) & FLAG_MIPMAPCOUNT)
        levels = read32(data + OFF_MIPS) ? read32(data + OFF_MIPS) : 1;
    uint64_t full = 1;
    // Counts halvings down to 1x1, with the larger side deciding: 256x64 gives 9.
    for (uint64_t w = width, h = height; w > 1 || h > 1; w >>= 1, h >>= 1)
        ++full;
    if (levels > full) {
        *error = "more mip levels than the size allows";
        return false;
    }

    const bool blocks = d3d_format_is_compressed(format);
    const uint64_t unit = d3d_format_block_bytes(format);
    dds_image_s image{format, (UINT)width, (UINT)height, {}};
    uint64_t offset = DDS_HEADER_BYTES;
    for (uint64_t i = 0; i < levels; ++i) {
        // Each side halves per level and stops at 1: a 10-wide image is 1 wide at level 3 and
        // still 1 at level 4.
        const uint64_t w = width >> i ? width >> i : 1, h = height >> i ? height >> i : 1;
        // DXT rows are rows of 4x4 blocks, rounded up, so 10 texels across take 3 blocks. Here
        // unit is the block's bytes; for other formats it is a texel's bytes.
        const uint64_t pitch = blocks ? (w + 3) / 4 * unit : w * unit;
        const uint64_t rows = blocks ? (h + 3) / 4 : h;
        // This cannot wrap, because offset never exceeds size: every earlier level was checked to
        // fit.
        const uint64_t left = size - offset;
        if (pitch > left || rows > left / pitch) { // pitch * rows could pass 2^64
            // Used only for the message: whether offset + pitch * rows still fits in 64 bits.
            const bool countable = rows <= (UINT64_MAX - offset) / pitch;
            *error = "mip level " + std::to_string(i) + " runs past the end of the file (it has " +
                     std::to_string(size) + " bytes, the levels up to it need " +
                     (countable ? std::to_string(offset + pitch * rows) : std::string("more than 2^64")) + ")";
            *cut = true;
            return false;
        }
        const uint64_t bytes = pitch * rows;
        image.levels.push_back({(UINT)w, (UINT)h, (size_t)offset, (size_t)bytes, (UINT)pitch, (UINT)rows});
        offset += bytes;
    }
    *out = std::move(image);
    return true;
}

// R8G8B8, R5G6B5 and the X formats report false, so the loader falls back to X8R8G8B8 for them.
bool dds_format_has_alpha(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return true;
    default:
        return false;
    }
}

void dds_decode_dxt1_block(const BYTE *block, D3DCOLOR out[16])
{
    colour_block(block, true, out);
}

void dds_decode_dxt3_block(const BYTE *block, D3DCOLOR out[16])
{
    // The colour half of a DXT3 block is its second 8 bytes. The first 8 hold 4-bit alpha, two
    // texels per byte with the low nibble first, and 0xF becomes 255.
    colour_block(block + 8, false, out);
    for (int i = 0; i < 16; ++i) {
        const DWORD a = (block[i / 2] >> (4 * (i & 1))) & 0xF;
        out[i] = (out[i] & 0xFFFFFF) | (a * 17) << 24;
    }
}

void dds_decode_dxt5_block(const BYTE *block, D3DCOLOR out[16])
{
    colour_block(block + 8, false, out);
    // When a0 > a1 there are six interpolated alphas. Otherwise there are four, with table[6] = 0
    // and table[7] = 255 from the initializer. Example: a0 = 255, a1 = 0 gives table[2] = 6 * 255
    // / 7 = 218.
    const DWORD a0 = block[0], a1 = block[1];
    DWORD table[8] = {a0, a1, 0, 0, 0, 0, 0, 255};
    if (a0 > a1) {
        for (DWORD k = 1; k <= 6; ++k)
            table[k + 1] = ((7 - k) * a0 + k * a1) / 7;
    } else {
        for (DWORD k = 1; k <= 4; ++k)
            table[k + 1] = ((5 - k) * a0 + k * a1) / 5;
    }
    // Sixteen 3-bit indices fill 48 bits, read from bytes 2 to 7 as little-endian.
    uint64_t indices = 0;
    for (int i = 0; i < 6; ++i)
        indices |= (uint64_t)block[2 + i] << (8 * i);
    for (int i = 0; i < 16; ++i)
        out[i] = (out[i] & 0xFFFFFF) | table[indices >> (3 * i) & 7] << 24;
}

bool dds_decode(D3DFORMAT format, const BYTE *bits, UINT pitch, UINT width, UINT height, D3DCOLOR *out)
{
    if (d3d_format_is_compressed(format)) {
        // DXT2 uses the DXT3 decoder, and DXT4 uses the DXT5 decoder.
        void (*block_decoder)(const BYTE *, D3DCOLOR *) =
            format == D3DFMT_DXT1 ? dds_decode_dxt1_block
            : (format == D3DFMT_DXT2 || format == D3DFMT_DXT3) ? dds_decode_dxt3_block
                                                                : dds_decode_dxt5_block;
        const UINT unit = d3d_format_block_bytes(format);
        D3DCOLOR texels[16];
        // Edge blocks are decoded whole, but only texels inside width x height are stored. A 6x6
        // level writes 36 of its four blocks' 64 texels.
        for (UINT by = 0; by < (height + 3) / 4; ++by)
            for (UINT bx = 0; bx < (width + 3) / 4; ++bx) {
                block_decoder(bits + (size_t)by * pitch + (size_t)bx * unit, texels);
                for (UINT y = 0; y < 4 && by * 4 + y < height; ++y)
                    for (UINT x = 0; x < 4 && bx * 4 + x < width; ++x)
                        out[(size_t)(by * 4 + y) * width + bx * 4 + x] = texels[y * 4 + x];
            }
        return true;
    }
    const UINT unit = d3d_format_block_bytes(format);
    // Formats not in mask_formats are refused before any texel is read.
    bool known = false;
    for (const mask_format_s &m : mask_formats)
        known |= m.format == format;
    if (!known)
        return false;
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x)
            out[(size_t)y * width + x] = decode_texel(format, bits + (size_t)y * pitch + (size_t)x * unit);
    return true;
}
