// Fonts: packing of strips into one texture, text width, text quads and their errors.
#include "font_fixture.h"

#include <cmath>
#include <cstring>

namespace {

using font_test = font_fixture;

// Calls f once for each index from 0 to n-1 and keeps the results in order, so a lambda such as 5
// + i % 8 gives the widths 5, 6, …, 12, 5, 6, … for a strip of n glyphs.
std::vector<int> widths_from(int n, int (*f)(int))
{
    std::vector<int> w;
    for (int i = 0; i < n; ++i)
        w.push_back(f(i));
    return w;
}

TEST_F(font_test, glyphs_pack_inside_the_texture_without_overlap)
{
    start_fonts();
    struct
    {
        const char *name;
        std::vector<int> widths;
        int height;
        int size; // expected texture side
    } cases[] = {
        // sqrt(1 x 20 x 5) = 10 starts at 16, where the glyph's bottom would stick out.
        {"one", {5}, 20, 32},
        {"ascii", widths_from(95, [](int i) { return 5 + i % 8; }), 16, 256},
        {"cp1251", widths_from(224, [](int i) { return 3 + i % 12; }), 13, 256},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its strip under its own name before loading it, so the three fonts
        // never share a file.
        put(std::string("fonts/") + c.name + ".bmp", strip_bmp(c.widths, c.height));
        font_resource_c *f = load_font(c.name);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(f->char_count, (int)c.widths.size());
        EXPECT_EQ(f->char_height, c.height);
        // The uv values are fractions of this side, so multiplying by it and rounding turns each
        // glyph back into a box of whole texels.
        const int s = f->texture_size;
        EXPECT_EQ(s, c.size);
        struct box
        {
            int l, t, r, b;
        };
        std::vector<box> boxes;
        for (int i = 0; i < f->char_count; ++i) {
            // Every glyph owns four floats in uv, in the order left, top, right and bottom.
            const box b{(int)std::lround(f->uv[4 * i] * s), (int)std::lround(f->uv[4 * i + 1] * s),
                        (int)std::lround(f->uv[4 * i + 2] * s), (int)std::lround(f->uv[4 * i + 3] * s)};
            EXPECT_EQ(b.r - b.l, c.widths[i]) << "glyph " << i;
            EXPECT_EQ(b.b - b.t, c.height) << "glyph " << i;
            EXPECT_TRUE(b.l >= 0 && b.t >= 0 && b.r <= s && b.b <= s) << "glyph " << i << " outside";
            // Boxes are half-open, so two glyphs that only touch along an edge do not count as
            // overlapping; they overlap only when they cross on both axes.
            for (const box &o : boxes)
                EXPECT_FALSE(b.l < o.r && o.l < b.r && b.t < o.b && o.t < b.b) << "glyph " << i << " overlaps";
            boxes.push_back(b);
        }
        // The texture: white, the glyph's grey as alpha, rows top-down as the uv say.
        IDirect3DTexture8 *t = handle(f->texture());
        ASSERT_EQ(t->format(), D3DFMT_A8R8G8B8);
        ASSERT_EQ(t->level(0).width, (UINT)s);
        // Only the first and last glyphs are sampled, at their top-left texel and at their last
        // texel inside the bottom-right corner.
        for (int i : {0, f->char_count - 1}) {
            const box &b = boxes[i];
            // The expected texel has glyph_grey(i) in the alpha byte and 0xFFFFFF as its colour,
            // which is white with the glyph's grey as coverage.
            EXPECT_EQ(texel(t, 0, b.l, b.t), (uint32_t)glyph_grey(i) << 24 | 0xFFFFFF) << "glyph " << i;
            EXPECT_EQ(texel(t, 0, b.r - 1, b.b - 1), (uint32_t)glyph_grey(i) << 24 | 0xFFFFFF) << "glyph " << i;
            // The texel right of a glyph is checked only when that column still lies inside the
            // texture; it must be fully transparent, so the packer has to leave a column free
            // between neighbours.
            if (b.r < s) {
                EXPECT_EQ(texel(t, 0, b.r, b.t) >> 24, 0u) << "the gap after glyph " << i;
            }
        }
    }
}

TEST_F(font_test, strips_needing_more_than_2048_fail_and_missing_strips_say_so)
{
    start_fonts();
    // 8 glyphs a row, 8 rows: the last row starts at 1799 but its bottom would be at 2055.
    put("fonts/big.bmp", strip_bmp(std::vector<int>(64, 250), 256));
    EXPECT_EQ(thrown([&] { load_font("big"); }), "Error while creating font resource from'big'");
    EXPECT_EQ(thrown([&] { load_font("absent"); }),
              "Error loading bitmap font 'absent': there is no file 'data/fonts/absent.bmp' on disk or in a pack");
    // pack is called directly with 56 glyphs 250 wide and 256 high and returns the side it needs.
    // Seven rows of eight fit in 2048, while the 64 glyphs loaded above do not.
    EXPECT_EQ(font_resource_c::pack(std::vector<int>(56, 250), 256, 250, nullptr), 2048); // seven rows fit
}

// A strip that cannot be read keeps the message's words and says which file it was and what is
// wrong with it.
TEST_F(font_test, a_damaged_strip_is_named_with_what_is_wrong_with_it)
{
    start_fonts();
    const std::vector<uint8_t> strip = strip_bmp({3, 4, 5}, 6);
    struct
    {
        const char *what;
        bool put;
        std::vector<uint8_t> bytes;
        std::string says; // after the message and ": ", with @ for the file
    } cases[] = {
        {"no strip", false, {}, "there is no file @ on disk or in a pack"},
        {"an empty file", true, {}, "@ is empty"},
        {"a strip cut short", true, std::vector<uint8_t>(strip.begin(), strip.begin() + 200),
         "@ is cut short: it has 200 bytes, its header says " + std::to_string(strip.size())},
        {"a TGA under the strip's name", true, imagegen::make_tga(imagegen::picture(4, 4), 24),
         "@ is not a BMP image: it does not start with \"BM\""},
        {"an image that is no strip", true, strip_bmp({3, 0, 4}, 5),
         "@ cannot be used: it is no font strip: column 4 separates no glyph from the one before"},
    };
    // Each case gets its own file, f0, f1 and so on, so a strip put by one case cannot satisfy the
    // next one.
    int n = 0;
    for (const auto &c : cases) {
        const std::string name = "f" + std::to_string(n++);
        // The "no strip" case writes nothing, so its load takes the missing-file path.
        if (c.put)
            put("fonts/" + name + ".bmp", c.bytes);
        std::string says = c.says;
        // Only the first @ is replaced. For the third case it becomes 'data/fonts/f2.bmp', because
        // the loader looks under data/.
        says.replace(says.find('@'), 1, "'data/fonts/" + name + ".bmp'");
        EXPECT_EQ(thrown([&] { load_font(name.c_str()); }), "Error loading bitmap font '" + name + "': " + says)
            << c.what;
    }
}

TEST_F(font_test, one_font_per_name_with_one_texture)
{
    start_fonts();
    put("fonts/f.bmp", strip_bmp({4, 5, 6}, 10));
    font_resource_c *a = load_font("f");
    // The manager's children are counted after the first load so the second load can be shown to
    // add no texture.
    const int textures = child_count(mgr);
    // Loading "F" returns the same font, so names are matched without regard to case; the second
    // load only raises the count.
    EXPECT_EQ(load_font("F"), a);
    EXPECT_EQ(a->ref_count(), 2);
    EXPECT_EQ(child_count(mgr), textures);
    EXPECT_EQ(a->get_font(), a);
    // The texture is kept before the releases so that the test can still ask whether it is alive
    // after the font's last reference is gone.
    abstract_c *texture = a->texture();
    release_res(a);
    release_res(a);
    EXPECT_FALSE(texture->alive()) << "the font's texture goes with its data";
}

int width_of_code(int c)
{
    // Widths cycle from 1 to 9 with the code, so 'A' (65) is 1 + 65 % 9 = 3 wide.
    return 1 + c % 9;
}

TEST_F(font_test, text_width_sums_the_strip_columns_of_unsigned_codes)
{
    start_fonts();
    // Strip index i holds code 32 + i: the full strip covers codes 32 to 255, and the ascii strip
    // covers 32 to 126.
    put("fonts/full.bmp", strip_bmp(widths_from(224, [](int i) { return width_of_code(32 + i); }), 12));
    put("fonts/ascii.bmp", strip_bmp(widths_from(95, [](int i) { return width_of_code(32 + i); }), 12));
    font_resource_c *full = load_font("full"), *ascii = load_font("ascii");
    auto sum = [](const char *s) {
        int w = 0;
        // Bytes are read as unsigned so that codes above 127 look up glyphs instead of going
        // negative; codes below 32 add nothing.
        for (const unsigned char *c = (const unsigned char *)s; *c; ++c)
            w += *c >= 32 ? width_of_code(*c) : 0;
        return w;
    };
    const char *hello = "Hello, world", *privet = "\xCF\xF0\xE8\xE2\xE5\xF2 \xDF\xFF";
    // length starts at -1 so the test can show that text_width writes it.
    int length = -1;
    EXPECT_EQ(full->text_width(hello, &length), sum(hello));
    EXPECT_EQ(length, 12);
    EXPECT_EQ(full->text_width(privet, &length), sum(privet));
    EXPECT_EQ(length, 9);
    // A null length pointer is accepted, and the control codes 1 and 31 measure 0.
    EXPECT_EQ(full->text_width("A\x01\x1F" "B", nullptr), width_of_code('A') + width_of_code('B'));
    // Past the last glyph (126) a code measures 0.
    EXPECT_EQ(ascii->text_width("A\x7F\xC0\xFF", &length), width_of_code('A'));
    // length counts every byte, including the three that measure 0.
    EXPECT_EQ(length, 4);
    EXPECT_EQ(full->text_width("", &length), 0);
    EXPECT_EQ(length, 0);
}

// A font of height 10 where 'A' is 4 wide, 'B' 6 and 'W' 30.
class text_test : public font_fixture
{
protected:
    void SetUp() override
    {
        font_fixture::SetUp();
        start_fonts();
        // Each of the 95 glyphs is 2 wide, indexed by code minus 32, and then three of them get
        // their own widths.
        std::vector<int> w(95, 2);
        w['A' - 32] = 4;
        w['B' - 32] = 6;
        w['W' - 32] = 30;
        put("fonts/t.bmp", strip_bmp(w, 10));
        font = load_font("t");
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override
    {
        // build keeps every buffer it gets, and they are released here before the fixture's own
        // teardown.
        for (IDirect3DVertexBuffer8 *b : buffers)
            b->Release();
        font_fixture::TearDown();
    }
    // The vertices written by build_text.
    std::vector<unlit_vertex_s> build(const rect &r, int flags, std::vector<const char *> lines,
                                      int *capacity = nullptr)
    {
        // Every call uses the colour 0xFF112233 and passes all lines at once.
        const text_buffer_s t = font->build_text(r, flags, 0xFF112233, lines.data(), (int)lines.size());
        if (capacity)
            *capacity = t.capacity;
        // Without a buffer there is nothing to copy or release.
        if (!t.buffer)
            return {};
        buffers.push_back(t.buffer);
        // Only the written vertices are copied, and clipping can leave that count below the
        // capacity.
        std::vector<unlit_vertex_s> v((size_t)t.written);
        std::memcpy(v.data(), t.buffer->bytes().data(), v.size() * sizeof(unlit_vertex_s));
        return v;
    }
    font_resource_c *font = nullptr;
    std::vector<IDirect3DVertexBuffer8 *> buffers;
};

TEST_F(text_test, justify_bits_place_the_block)
{
    const rect r(100, 50, 301, 151); // 201 x 101: centring halves odd sums rounding down
    struct
    {
        int flags;
        float x, y; // top-left of the first glyph
    } cases[] = {
        {1 | 8, 100, 50},   {4 | 8, 291, 50},   {8, 195, 50},
        {1 | 0x20, 100, 141}, {4 | 0x20, 291, 141}, {0x20, 195, 141},
        {1, 100, 95},       {4, 291, 95},       {0, 195, 95},
    };
    for (const auto &c : cases) {
        // "AB" is 10 wide and 10 high. Centred in 201 it starts at 100 + (201 - 10) / 2 = 195, and
        // centred in 101 at 50 + 45 = 95. Right-justified it starts at 301 - 10 = 291, and
        // bottom-justified at 151 - 10 = 141.
        const std::vector<unlit_vertex_s> v = build(r, c.flags, {"AB"});
        ASSERT_EQ(v.size(), 12u) << "flags " << c.flags;
        // Each glyph takes six vertices, and the second one is its top-left corner.
        EXPECT_EQ(v[1].x, c.x) << "flags " << c.flags; // top-left of 'A'
        EXPECT_EQ(v[1].y, c.y) << "flags " << c.flags;
        // Vertex 7 is the top-left corner of 'B', which lies 4 to the right because 'A' is 4 wide.
        EXPECT_EQ(v[7].x, c.x + 4) << "flags " << c.flags; // 'B' follows
    }
}

TEST_F(text_test, a_glyph_is_two_triangles_with_its_texture_rectangle)
{
    const std::vector<unlit_vertex_s> v = build(rect(10, 20, 100, 100), 1 | 8, {"A"});
    ASSERT_EQ(v.size(), 6u);
    const float *t = &font->uv[4 * ('A' - 32)];
    // With left and top set, 'A' sits at (10, 20) and spans 4 by 10.
    const float l = 10, r = 14, top = 20, b = 30;
    // The two triangles run bottom-left, top-left, top-right and then bottom-right, bottom-left,
    // top-right; the bottom edge uses the glyph's bottom uv, t[3].
    const float expected[6][4] = {{l, b, t[0], t[3]}, {l, top, t[0], t[1]}, {r, top, t[2], t[1]},
                                  {r, b, t[2], t[3]}, {l, b, t[0], t[3]},   {r, top, t[2], t[1]}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_EQ(v[i].v, expected[i][3]) << i;
        // Vertices are in screen space, so z is 0 and rhw is 1.
        EXPECT_EQ(v[i].z, 0.0f);
        EXPECT_EQ(v[i].rhw, 1.0f);
        EXPECT_EQ(v[i].diffuse, 0xFF112233u);
    }
}

TEST_F(text_test, what_does_not_fit_the_rectangle_is_not_placed)
{
    int capacity = 0;
    // Centred "AWA" (38 wide) in a 30-wide rectangle starts 4 left of it: both A's stick out, W fits.
    std::vector<unlit_vertex_s> v = build(rect(0, 0, 30, 10), 8, {"AWA"}, &capacity);
    // Capacity covers all three glyphs at six vertices each, even though only one glyph is
    // written.
    EXPECT_EQ(capacity, 18);
    ASSERT_EQ(v.size(), 6u);
    // The text starts at (30 - 38) / 2 = -4, so the first A spans -4 to 0, the W 0 to 30 and the
    // last A 30 to 34.
    EXPECT_EQ(v[1].x, 0.0f);
    v = build(rect(0, 0, 38, 10), 8, {"AWA"});
    EXPECT_EQ(v.size(), 18u);
    v = build(rect(0, 0, 36, 10), 1 | 8, {"AWA"});
    ASSERT_EQ(v.size(), 12u) << "the last A would end at 38";
    // Three lines of 10 in a rectangle 25 high from the top: the third does not fit.
    v = build(rect(0, 0, 100, 25), 1 | 8, {"A", "B", "AB"});
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[1].y, 0.0f);
    EXPECT_EQ(v[7].y, 10.0f);
    // Centred vertically, the block (30) starts at -5 / 2 rounded down, -3: only the middle line
    // lies inside.
    v = build(rect(0, 0, 100, 25), 1, {"A", "B", "AB"});
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[1].y, 7.0f);
    // Codes without a glyph take no room and no vertices; empty lines keep their place.
    v = build(rect(0, 0, 100, 100), 1 | 8, {"", "A\x01\xC0" "B"});
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(v[1].y, 10.0f);
    // The codes 1 and 0xC0 have no glyph in this 95-glyph font, so 'B' follows 'A' directly at x =
    // 4.
    EXPECT_EQ(v[7].x, 4.0f);
}

TEST_F(text_test, nothing_to_draw_gives_no_buffer)
{
    int capacity = -1;
    EXPECT_TRUE(build(rect(0, 0, 100, 100), 0, {}, &capacity).empty());
    // Capacity is 0 both with no lines and with lines that hold no glyphs.
    EXPECT_EQ(capacity, 0);
    EXPECT_TRUE(build(rect(0, 0, 100, 100), 0, {"", ""}, &capacity).empty());
    EXPECT_EQ(capacity, 0);
    EXPECT_TRUE(buffers.empty());
}

TEST_F(text_test, device_failures_are_reported)
{
    const struct
    {
        unsigned fail;
        const char *text;
    } cases[] = {
        {RECORDING_FAIL_CREATE_VBUFFER, "Could not create vertex buffer"},
        {RECORDING_FAIL_LOCK_VBUFFER, "Could not lock vertex buffer"},
        {RECORDING_FAIL_UNLOCK_VBUFFER, "Could not unlock vertex buffer"},
    };
    const char *line = "AB";
    for (const auto &c : cases) {
        // The failure flag is cleared after each case so that the next case and TearDown run
        // against a working device.
        rec->fail = c.fail;
        // build_text is called directly rather than through build, since the call throws and
        // leaves no buffer to keep.
        EXPECT_EQ(thrown([&] { font->build_text(rect(0, 0, 100, 100), 0, 0, &line, 1); }), c.text);
        rec->fail = 0;
    }
}

} // namespace
