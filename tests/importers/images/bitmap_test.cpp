// bitmap_c: creation, pixel access, clipping and the three importers over bytes in memory.
#include "importers/bitmap.h"
#include "basics/file_fault.h"
#include "kernel/exception.h"
#include "tools/imagegen/imagegen.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using imagegen::picture;
using bytes = std::vector<uint8_t>;

namespace {

// The colour word of a picture colour 0xRRGGBB: blue in bits 16-23, red in 0-7.
uint32_t word(uint32_t rgb) { return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF); }

// Gives each pixel its own colour and alpha. For example, (1, 2) gets red 41, green 102, blue 18
// and alpha 18, so a pixel read from the wrong place or in the wrong byte order is caught.
picture pattern(int w, int h)
{
    picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.set(x, y, uint32_t(x * 40 + 1) << 16 | uint32_t(y * 50 + 2) << 8 | uint32_t(x + y * 7 + 3),
                  uint8_t(x * 16 + y));
    return p;
}

// Each picture colour is turned into the expected colour word through word(). Because ASSERT_EQ
// returns only from this helper, the first wrong size or pixel ends the comparison, and the
// calling test still goes on.
void expect_same_pixels(const bitmap_c &img, const picture &pic)
{
    ASSERT_EQ(img.width(), pic.width);
    ASSERT_EQ(img.height(), pic.height);
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x)
            ASSERT_EQ(img.get_pixel(x, y), word(pic.rgb(x, y))) << "at " << x << "," << y;
}

// Writes v little-endian at byte offset at, the byte order of the BMP and TGA header fields that
// the tests change; put_u16 below does the same with two bytes.
void put_u32(bytes &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

void put_u16(bytes &b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// Runs f and returns the message of any exception_c it throws, or "no exception". The cases can
// then be compared as strings instead of needing a try block each.
std::string assertion_of(const std::function<void()> &f)
{
    try {
        f();
    } catch (const exception_c &e) {
        return e.get_message();
    }
    return "no exception";
}

// Builds the exact text of a failed debug assertion that quotes expr, to compare with what
// assertion_of returns.
std::string assertion(const char *expr) { return std::string("Debug assertion failed! Expression: \"") + expr + "\""; }

} // namespace

// An image made by create has no row padding: 5 pixels of 3 bytes give a stride of 15 and 45 bytes
// for 3 rows, all zero. The rows are stored bottom-up, so row 0 is the last stride in memory and
// row 2 is the first.
TEST(Bitmap, CreateSetsFormatAndZeroedPixels)
{
    bitmap_c img;
    EXPECT_FALSE(img.valid());
    EXPECT_EQ(img.width(), 0);
    EXPECT_EQ(img.pixels(), nullptr);
    EXPECT_EQ(img.size(), 0u);
    EXPECT_EQ(img.row(0), nullptr);

    ASSERT_TRUE(img.create(5, 3, 0, 0));
    EXPECT_EQ(img.bytes_per_pixel(), 3);
    EXPECT_EQ(img.stride(), 15);
    EXPECT_EQ(img.size(), 45u);
    for (size_t i = 0; i < img.size(); ++i)
        ASSERT_EQ(img.pixels()[i], 0);
    // Rows are bottom-up.
    EXPECT_EQ(img.row(0), img.pixels() + 2 * 15);
    EXPECT_EQ(img.row(2), img.pixels());
    // Rows outside 0..height-1 give nullptr instead of a pointer past the buffer.
    EXPECT_EQ(img.row(-1), nullptr);
    EXPECT_EQ(img.row(3), nullptr);

    // The third argument adds an alpha byte, so each pixel takes 4 bytes and 2 pixels make a
    // stride of 8.
    ASSERT_TRUE(img.create(2, 2, 1, 0));
    EXPECT_EQ(img.bytes_per_pixel(), 4);
    EXPECT_EQ(img.stride(), 8);
    EXPECT_TRUE(img.has_alpha());

    // The fourth argument makes a DIB section. It still has 3 bytes per pixel and no padding: 4 x
    // 3 = 12.
    ASSERT_TRUE(img.create(4, 2, 0, 1));
    EXPECT_TRUE(img.is_section());
    EXPECT_EQ(img.stride(), 12);
}

TEST(Bitmap, CreateRefusesImpossibleSizes)
{
    struct {
        int w, h, alpha, dib;
    } cases[] = {
        {4, 4, 1, 1},                // alpha cannot be a DIB section
        {0, 4, 0, 0},       {4, 0, 0, 0},      {-3, 4, 0, 0}, {4, -1, 0, 0},
        {INT_MAX, 1, 0, 0},          // stride overflows int
        {40000, 40000, 1, 0},        // 6.4 GB: stride x height past int
        {1 << 30, 3, 0, 0},
        {BITMAP_MAX_SIDE + 1, 1, 0, 0}, {1, BITMAP_MAX_SIDE + 1, 0, 0},
    };
    // Every case starts from a valid 2x2 image, so the checks show that a refused create also
    // drops the old pixels. For example, 40000 x 40000 with alpha needs a stride of 160000 times
    // 40000 rows, 6.4e9 bytes, which is past INT_MAX; 1 << 30 pixels of 3 bytes is past it already
    // in the stride.
    for (const auto &c : cases) {
        bitmap_c img;
        ASSERT_TRUE(img.create(2, 2, 0, 0));
        EXPECT_FALSE(img.create(c.w, c.h, c.alpha, c.dib)) << c.w << "x" << c.h;
        EXPECT_FALSE(img.valid());
        EXPECT_EQ(img.pixels(), nullptr);
    }
}

// A colour word keeps its bits 16-23 in the first byte of the pixel, then bits 8-15, then bits
// 0-7. Its top byte, 0xAB here, is not stored. get_pixel returns only the 24 colour bits, and the
// alpha byte is set only through set_alpha.
TEST(Bitmap, PixelWordsAndAlpha)
{
    bitmap_c img;
    ASSERT_TRUE(img.create(3, 2, 1, 0));
    img.set_pixel(1, 0, 0xAB112233);
    img.set_alpha(1, 0, 0x7F);
    // In a 4-byte image, pixel 1 of row 0 starts 4 bytes into the row.
    const unsigned char *p = img.row(0) + 4;
    EXPECT_EQ(p[0], 0x11); // blue, bits 16-23
    EXPECT_EQ(p[1], 0x22);
    EXPECT_EQ(p[2], 0x33);
    EXPECT_EQ(p[3], 0x7F);
    EXPECT_EQ(img.get_pixel(1, 0), 0x112233u);
    img.set_pixel(1, 0, 0x445566); // keeps alpha
    EXPECT_EQ(p[3], 0x7F);

    // fill leaves 32-bit images alone and paints 24-bit ones.
    img.fill(0xFFFFFF);
    // The 32-bit image stays as create made it, all zero.
    EXPECT_EQ(img.get_pixel(0, 0), 0u);
    bitmap_c rgb;
    ASSERT_TRUE(rgb.create(3, 2, 0, 0));
    rgb.fill(0x010203);
    // Each 3-byte pixel holds 01 02 03 in memory order, the byte order set_pixel also uses.
    for (size_t i = 0; i < rgb.size(); i += 3)
        EXPECT_EQ(rgb.pixels()[i] << 16 | rgb.pixels()[i + 1] << 8 | rgb.pixels()[i + 2], 0x010203);
}

TEST(Bitmap, AssertionsQuoteTheirExpressions)
{
    bitmap_c none, rgb, rgba;
    ASSERT_TRUE(rgb.create(2, 2, 0, 0));
    ASSERT_TRUE(rgba.create(2, 2, 1, 0));
    struct {
        std::function<void()> call;
        const char *expr;
    } cases[] = {
        {[&] { none.get_pixel(0, 0); }, "m_valid"},
        {[&] { none.set_pixel(0, 0, 0); }, "m_valid"},
        {[&] { rgb.set_pixel(-1, 0, 0); }, "x >= 0 && x < m_width"},
        {[&] { rgb.get_pixel(2, 0); }, "x >= 0 && x < m_width"},
        {[&] { rgb.set_pixel(0, 2, 0); }, "y >= 0 && y < m_height"},
        {[&] { rgb.get_pixel(0, -1); }, "y >= 0 && y < m_height"},
        {[&] { rgb.set_alpha(0, 0, 1); }, "m_alpha_channel"},
        {[&] { rgba.set_alpha(0, 5, 1); }, "y >= 0 && y < m_height"},
        {[&] { none.copy_rect(rgb, 0, 0, 0, 0, 1, 1); }, "m_valid"},
        {[&] { rgb.copy_rect(none, 0, 0, 0, 0, 1, 1); }, "src.m_valid"},
        {[&] { rgba.copy_rect(rgb, 0, 0, 0, 0, 1, 1); }, "!m_alpha_channel"},
        {[&] { rgb.copy_rect(rgba, 0, 0, 0, 0, 1, 1); }, "!src.m_alpha_channel"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(assertion_of(c.call), assertion(c.expr));
}

// Parts of the rectangle that fall outside either image are dropped together with the pixels they
// would pair with. With dst_x -2, source columns 0 and 1 would land at -2 and -1, so only source
// column 2 reaches column 0. A source start of (-1, -1) with size 2x2 leaves only source (0, 0),
// which lands at destination (1, 1).
TEST(Bitmap, CopyRectClips)
{
    // Source 4x3 with distinct pixels; destination 5x4 of zero; each case lists the copied
    // destination pixels as (dst x, dst y, src x, src y).
    struct point {
        int dx, dy, sx, sy;
    };
    struct {
        const char *what;
        int dst_x, dst_y, src_x, src_y, w, h;
        std::vector<point> copied;
    } cases[] = {
        {"inside", 1, 1, 1, 0, 2, 1, {{1, 1, 1, 0}, {2, 1, 2, 0}}},
        {"dst_x -2 skips two source columns", -2, 0, 0, 0, 3, 1, {{0, 0, 2, 0}}},
        {"negative source start", 0, 0, -1, -1, 2, 2, {{1, 1, 0, 0}}},
        {"cut at the source's right edge", 0, 0, 3, 2, 5, 5, {{0, 0, 3, 2}}},
        {"cut at the destination's far edges", 4, 3, 0, 0, 4, 3, {{4, 3, 0, 0}}},
        {"wholly left of the destination", -4, 0, 0, 0, 4, 1, {}},
        {"wholly beyond the source", 0, 0, 4, 0, 2, 2, {}},
        {"wholly below the destination", 0, 4, 0, 0, 2, 2, {}},
        {"empty rectangle", 0, 0, 0, 0, 0, 3, {}},
        {"huge rectangle", 0, 0, 0, 0, INT_MAX, INT_MAX, {}}, // copies the whole source
        {"huge negative offset", INT_MIN, 0, 0, 0, INT_MAX, 1, {}},
    };
    bitmap_c src;
    ASSERT_TRUE(src.create(4, 3, 0, 0));
    // The values start at 0x100000, so no source pixel is zero and a copied pixel can't be taken
    // for one left alone.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            src.set_pixel(x, y, uint32_t(0x100000 + y * 16 + x + 1));
    for (auto &c : cases) {
        // The expected pixels of this case are filled in here: the whole 4x3 source at the same
        // coordinates, since INT_MAX sides are clipped down to the source.
        if (std::string(c.what) == "huge rectangle")
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x)
                    c.copied.push_back({x, y, x, y});
        bitmap_c dst;
        ASSERT_TRUE(dst.create(5, 4, 0, 0));
        dst.copy_rect(src, c.dst_x, c.dst_y, c.src_x, c.src_y, c.w, c.h);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                // Pixels not listed for the case must still be the zero that create left.
                uint32_t want = 0;
                for (const point &p : c.copied)
                    if (p.dx == x && p.dy == y)
                        want = src.get_pixel(p.sx, p.sy);
                EXPECT_EQ(dst.get_pixel(x, y), want) << c.what << " at " << x << "," << y;
            }
    }
}

// In the file, BMP rows are padded to a multiple of 4 bytes, so widths 1, 3 and 5 carry padding
// and width 4 (12 bytes) does not. The loaded image has a stride of exactly 3 x width in every
// case, so the importer drops the padding.
TEST(BitmapBmp, LoadsRowsWithoutPadding)
{
    for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {4, 3}, {5, 4}}) {
        const picture pic = pattern(w, h);
        const bytes file = imagegen::make_bmp(pic);
        bitmap_c img;
        ASSERT_TRUE(img.import_bmp(file.data(), file.size())) << w << "x" << h;
        EXPECT_EQ(img.stride(), 3 * w);
        EXPECT_FALSE(img.has_alpha());
        expect_same_pixels(img, pic);
    }
}

TEST(BitmapBmp, RefusesMalformedFiles)
{
    // The good file is 78 bytes. Each case changes one thing in it, using the usual BMP header
    // offsets: 2 file size, 10 pixel offset, 14 info size, 18 width, 22 height, 26 planes, 28 bits
    // per pixel, 30 compression.
    const bytes good = imagegen::make_bmp(pattern(3, 2)); // 54 + 2 rows of 12
    struct {
        const char *what;
        std::function<void(bytes &)> spoil;
    } cases[] = {
        {"stored size one more", [](bytes &b) { put_u32(b, 2, uint32_t(b.size() + 1)); }},
        {"stored size one less", [](bytes &b) { put_u32(b, 2, uint32_t(b.size() - 1)); }},
        {"shorter than a header", [](bytes &b) { b.resize(53); put_u32(b, 2, 53); }},
        {"no BM", [](bytes &b) { b[1] = 'A'; }},
        {"info header of 12 bytes", [](bytes &b) { put_u32(b, 14, 12); }},
        {"32 bits per pixel", [](bytes &b) { put_u16(b, 28, 32); }},
        {"two planes", [](bytes &b) { put_u16(b, 26, 2); }},
        {"compressed", [](bytes &b) { put_u32(b, 30, 1); }},
        {"zero width", [](bytes &b) { put_u32(b, 18, 0); }},
        {"negative width", [](bytes &b) { put_u32(b, 18, uint32_t(-3)); }},
        {"zero height", [](bytes &b) { put_u32(b, 22, 0); }},
        {"top-down (negative height)", [](bytes &b) { put_u32(b, 22, uint32_t(-2)); }},
        {"pixel data one byte short", [](bytes &b) { b.pop_back(); put_u32(b, 2, uint32_t(b.size())); }},
        {"pixel offset past the end", [](bytes &b) { put_u32(b, 10, 55); }},
        // padded row 0x80000004 x 2 + 54 wraps to 62 in 32 bits
        {"row size wrapping 32 bits", [](bytes &b) { put_u32(b, 18, 0x2AAAAAAB); }},
        {"huge offset wrapping 32 bits", [](bytes &b) { put_u32(b, 10, 0xFFFFFFF0); }},
    };
    // The stored file size must equal the buffer length exactly, and the size and offset
    // arithmetic must not be fooled by 32-bit wrapping.
    for (const auto &c : cases) {
        bytes file = good;
        c.spoil(file);
        bitmap_c img;
        // A valid image before the import shows that a refused file also leaves the image invalid.
        ASSERT_TRUE(img.create(2, 2, 0, 0));
        EXPECT_FALSE(img.import_bmp(file.data(), file.size())) << c.what;
        EXPECT_FALSE(img.valid()) << c.what;
    }
}

// A 24-bit TGA loads without alpha. A 32-bit one gives 4 bytes per pixel, a stride of 3 x 4 = 12,
// and each pixel's fourth byte holds the picture's alpha.
TEST(BitmapTga, Loads24And32BitFiles)
{
    const picture pic = pattern(3, 2);
    bitmap_c img;
    const bytes tga24 = imagegen::make_tga(pic, 24);
    ASSERT_TRUE(img.import_tga(tga24.data(), tga24.size()));
    EXPECT_FALSE(img.has_alpha());
    expect_same_pixels(img, pic);

    const bytes tga32 = imagegen::make_tga(pic, 32);
    ASSERT_TRUE(img.import_tga(tga32.data(), tga32.size()));
    EXPECT_TRUE(img.has_alpha());
    EXPECT_EQ(img.stride(), 12);
    expect_same_pixels(img, pic);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(img.row(y)[x * 4 + 3], pic.alpha(x, y));

    // An identification field sits between the header and the pixels.
    bytes with_id = tga24;
    // Byte 0 is the length of the identification field. Five bytes are inserted after the 18-byte
    // header, and the importer must skip them to reach the pixels.
    with_id[0] = 5;
    with_id.insert(with_id.begin() + 18, {'h', 'e', 'l', 'l', 'o'});
    ASSERT_TRUE(img.import_tga(with_id.data(), with_id.size()));
    expect_same_pixels(img, pic);
}

TEST(BitmapTga, RefusesMalformedFiles)
{
    // The changes use the usual TGA header offsets: 0 identification length, 1 colour map type, 2
    // image type, 3-7 colour map fields, 12-15 width and height, 16 bits per pixel, 17 descriptor.
    // Only uncompressed true-colour files with no colour map and a bottom-left origin are
    // accepted.
    const bytes good24 = imagegen::make_tga(pattern(3, 2), 24);
    const bytes good32 = imagegen::make_tga(pattern(3, 2), 32);
    struct {
        const char *what;
        const bytes *base;
        std::function<void(bytes &)> spoil;
    } cases[] = {
        {"run-length encoded (type 10)", &good24, [](bytes &b) { b[2] = 10; }},
        {"colour map present", &good24, [](bytes &b) { b[1] = 1; }},
        {"colour map first index", &good24, [](bytes &b) { b[3] = 1; }},
        {"colour map length", &good24, [](bytes &b) { b[6] = 1; }},
        {"colour map entry size", &good24, [](bytes &b) { b[7] = 24; }},
        {"32-bit with descriptor 0", &good32, [](bytes &b) { b[17] = 0; }},
        {"24-bit top-left origin", &good24, [](bytes &b) { b[17] = 0x20; }},
        {"16-bit", &good24, [](bytes &b) { b[16] = 16; }},
        {"one byte short", &good24, [](bytes &b) { b.pop_back(); }},
        {"identification field not there", &good24, [](bytes &b) { b[0] = 1; }},
        {"shorter than a header", &good24, [](bytes &b) { b.resize(17); }},
        {"zero width", &good24, [](bytes &b) { put_u16(b, 12, 0); }},
        {"65535 x 65535 x 32 bits", &good32, [](bytes &b) { put_u16(b, 12, 0xFFFF); put_u16(b, 14, 0xFFFF); }},
    };
    for (const auto &c : cases) {
        // Raising the identification length to 1 shifts the pixel data one byte, so that file also
        // ends one byte short.
        bytes file = *c.base;
        c.spoil(file);
        bitmap_c img;
        EXPECT_FALSE(img.import_tga(file.data(), file.size())) << c.what;
        EXPECT_FALSE(img.valid()) << c.what;
    }
}

// At quality 100 every pixel of each flat block should come back within 6 of its colour in each
// channel.
TEST(BitmapJpeg, DecodesColourImages)
{
    // Flat 8x8 blocks keep the colours nearly exact through the lossy round trip.
    picture pic(16, 8, 0x000000);
    pic.fill_rect(0, 0, 8, 8, 0xE01010);
    pic.fill_rect(8, 0, 8, 8, 0x1030C0);
    const bytes file = imagegen::make_jpeg(pic, imagegen::jpeg_kind::rgb, 100);
    bitmap_c img;
    ASSERT_TRUE(img.import_jpg(file.data(), file.size()));
    EXPECT_EQ(img.width(), 16);
    EXPECT_EQ(img.height(), 8);
    EXPECT_FALSE(img.has_alpha());
    // One pixel inside each block is compared byte by byte after both values are turned into
    // colour words.
    for (auto [x, y, rgb] : {std::tuple{3, 4, 0xE01010u}, {12, 2, 0x1030C0u}}) {
        const uint32_t got = img.get_pixel(x, y);
        const uint32_t want = word(rgb);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int(got >> shift & 0xFF), int(want >> shift & 0xFF), 6) << x << "," << y;
    }
}

namespace {

// The file cut a few bytes into its coded data, with its end marker put back.
bytes jpeg_data_ended_early(const bytes &file)
{
    // Finds the first start-of-scan marker FF DA. Its big-endian length counts its own two bytes,
    // so data is the offset of the first coded byte. Four coded bytes are kept, and then FF D9,
    // the end-of-image marker, is added.
    for (size_t i = 0; i + 4 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xDA) {
            const size_t data = i + 2 + (size_t(file[i + 2]) << 8 | file[i + 3]);
            bytes cut(file.begin(), file.begin() + long(data + 4));
            cut.push_back(0xFF);
            cut.push_back(0xD9);
            return cut;
        }
    // A file without a scan header fails the test and is returned unchanged.
    ADD_FAILURE() << "no scan header";
    return file;
}

} // namespace

// Only colour JPEGs with Huffman coding are accepted; grey, CMYK and arithmetic coding are
// refused. So is any cut file, even one that still ends in an end marker. The unchanged file loads
// at the end, so each refusal comes from its own change.
TEST(BitmapJpeg, RefusesGreyCmykTruncatedAndGarbage)
{
    const picture pic = pattern(16, 16);
    const bytes rgb = imagegen::make_jpeg(pic);
    struct {
        const char *what;
        bytes file;
    } cases[] = {
        {"greyscale", imagegen::make_jpeg(pic, imagegen::jpeg_kind::grey)},
        {"CMYK", imagegen::make_jpeg(pic, imagegen::jpeg_kind::cmyk)},
        {"arithmetic-coded", imagegen::make_jpeg(pic, imagegen::jpeg_kind::rgb_arithmetic)},
        {"cut in the middle", bytes(rgb.begin(), rgb.begin() + long(rgb.size() / 2))},
        {"end marker missing", bytes(rgb.begin(), rgb.end() - 2)},
        {"data ended early", jpeg_data_ended_early(rgb)},
        {"header only", bytes(rgb.begin(), rgb.begin() + 20)},
        {"not a JPEG", bytes(100, 0x42)},
        {"empty", bytes()},
    };
    for (const auto &c : cases) {
        bitmap_c img;
        ASSERT_TRUE(img.create(2, 2, 0, 0));
        EXPECT_FALSE(img.import_jpg(c.file.data(), c.file.size())) << c.what;
        EXPECT_FALSE(img.valid()) << c.what;
    }
    bitmap_c img;
    EXPECT_TRUE(img.import_jpg(rgb.data(), rgb.size()));
}

namespace {

// The file of a format, and the importer that reads it.
struct image_format {
    const char *name;
    bytes (*make)(const picture &);
    // The importer as a member pointer. Its last argument is the fault report, and nullptr is
    // passed where it is called.
    bool (bitmap_c::*import)(const unsigned char *, size_t, file_fault_s *);
};

// TGA is listed at 24 and at 32 bits, and baseline and progressive JPEG both go through
// import_jpg, so each importer is tried on each of its variants.
const image_format image_formats[] = {
    {"BMP", [](const picture &p) { return imagegen::make_bmp(p); }, &bitmap_c::import_bmp},
    {"TGA", [](const picture &p) { return imagegen::make_tga(p, 24); }, &bitmap_c::import_tga},
    {"TGA 32", [](const picture &p) { return imagegen::make_tga(p, 32); }, &bitmap_c::import_tga},
    {"JPEG", [](const picture &p) { return imagegen::make_jpeg(p); }, &bitmap_c::import_jpg},
    {"JPEG progressive", [](const picture &p) { return imagegen::make_jpeg(p, imagegen::jpeg_kind::rgb_progressive); },
     &bitmap_c::import_jpg},
};

} // namespace

// Every format accepts exactly BITMAP_MAX_SIDE in either direction and refuses one pixel more;
// after a refusal the width is 0.
TEST(BitmapImporters, RefuseSidesLongerThanTheLimit)
{
    const int max = BITMAP_MAX_SIDE;
    struct {
        int w, h;
        bool accepted;
    } sizes[] = {{max, 1, true}, {1, max, true}, {max + 1, 1, false}, {1, max + 1, false}};
    for (const image_format &f : image_formats)
        for (const auto &s : sizes) {
            const bytes file = f.make(picture(s.w, s.h, 0x336699));
            bitmap_c img;
            EXPECT_EQ((img.*f.import)(file.data(), file.size(), nullptr), s.accepted) << f.name << " " << s.w << "x" << s.h;
            EXPECT_EQ(img.width(), s.accepted ? s.w : 0) << f.name;
        }

    // A few hundred bytes of JPEG whose frame header claims 65500 x 10000: refused from the
    // header, before any picture memory exists. Claiming the largest side allowed, their data
    // ends after a few blocks, and the file is refused rather than filled out to 800 MB of grey.
    const bytes tiny = imagegen::make_jpeg(picture(16, 8, 0x808080));
    for (auto [w, h] : {std::pair{65500, 10000}, {max, max}}) {
        bytes claim = tiny;
        bool patched = false;
        // Finds the baseline frame header FF C0. After the marker come a two-byte length, one
        // precision byte, then height and width as big-endian 16-bit values, at offsets 5-6 and
        // 7-8.
        for (size_t i = 0; i + 9 < claim.size() && !patched; ++i)
            if (claim[i] == 0xFF && claim[i + 1] == 0xC0) {
                claim[i + 5] = uint8_t(h >> 8), claim[i + 6] = uint8_t(h & 0xFF);
                claim[i + 7] = uint8_t(w >> 8), claim[i + 8] = uint8_t(w & 0xFF);
                patched = true;
            }
        ASSERT_TRUE(patched) << "no baseline frame header";
        bitmap_c img;
        // Both claims are refused, and no image is left behind.
        EXPECT_FALSE(img.import_jpg(claim.data(), claim.size())) << w << "x" << h;
        EXPECT_FALSE(img.valid());
    }
}
