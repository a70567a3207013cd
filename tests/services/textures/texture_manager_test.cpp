// The texture manager on the recording device: lookup order, limits, mip chains, DDS files,
// sharing, own textures and video textures.
#include "fake_video.h"
#include "importers/bitmap.h"
#include "texture_fixture.h"
#include "tools/ddsgen/ddsgen.h"
#include "tools/imagegen/imagegen.h"
#include "tools/videogen/videogen.h"

#include <fstream>
#include <iterator>

namespace {

// Reads a fixture from the source tree's importer fixtures as raw bytes. The stream iterator
// copies everything up to the end of the file into the vector.
std::vector<uint8_t> source_fixture(const char *name)
{
    std::ifstream f(std::string(ENGINE_SOURCE_DIR) + "/tests/importers/fixtures/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Builds a BMP of w by h pixels all in one colour. Tests that only need a readable image of a
// given size take the default colour.
std::vector<uint8_t> bmp(int w, int h, uint32_t rgb = 0x336699)
{
    return imagegen::make_bmp(imagegen::picture(w, h, rgb));
}

// Builds a one-level DDS of the given format, 4 x 4 unless told otherwise, with every texel
// 0xFF808080. Compressed formats are filled block by block and the others from one colour word per
// texel, so the level has the byte size its format needs.
std::vector<uint8_t> dds(ddsgen::format f, int w = 4, int h = 4)
{
    std::vector<uint8_t> level = ddsgen::compressed(f) ? ddsgen::block_level(f, w, h, [](int, int) { return 0xFF808080u; })
                                                       : ddsgen::encode_level(f, std::vector<uint32_t>((size_t)w * h, 0xFF808080u));
    return ddsgen::make_dds(f, w, h, {level});
}

// Counts video_finished at the root's level.
class finished_listener_c : public abstract_c
{
public:
    using abstract_c::abstract_c;
    // Every message that reaches the listener passes here. Only video_finished is counted, and 0
    // is returned for all of them, so the listener never claims a message.
    int handle_message(const msg_c *message, abstract_c *) override
    {
        if (*message == MSG_VAR(video_finished))
            ++count;
        return 0;
    }
    // Number of video_finished messages seen since the listener was made; the video tests compare
    // it after each tick.
    int count = 0;
};

using texture_manager_test = texture_fixture;

TEST_F(texture_manager_test, image_then_dds_then_video_and_else_not_found)
{
    start_manager();
    // "both" exists as BMP and as DDS. The image is taken first, so its format is the adapter's
    // choice for images without alpha, not DXT5.
    put("both.bmp", bmp(8, 8));
    put("both.dds", dds(ddsgen::DXT5));
    put("only.dds", dds(ddsgen::DXT5));
    // Only the two-letter signature and two zero bytes, too little to read as an image, so the
    // DXT1 DDS under the same name is used instead.
    put("broken.bmp", {'B', 'M', 0, 0});
    put("broken.dds", dds(ddsgen::DXT1));
    // The video comes last in the lookup order; its 32 x 32 pictures become a one-level X8R8G8B8
    // texture that is not alpha-blended.
    put("clip.m1v", source_fixture("solid3.m1v"));

    texture_resource_c *both = load("both");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(attr(both, "format"), (int)d3d->get_texture_format(0));
    // An 8 x 8 image gets levels 8, 4, 2 and 1: four in all.
    EXPECT_EQ(attr(both, "miplevels"), 4);
    EXPECT_EQ(attr(load("only"), "format"), (int)D3DFMT_DXT5);
    // An image that cannot be read gives way to the next kind.
    EXPECT_EQ(attr(load("broken"), "format"), (int)D3DFMT_DXT1);
    texture_resource_c *clip = load("clip");
    // For a video name, data() holds the video data object, so the cast shows which kind of entry
    // the lookup made.
    EXPECT_NE(dynamic_cast<mpeg_texture_data_c *>(clip->data()), nullptr);
    EXPECT_EQ(attr(clip, "width"), 32);
    EXPECT_EQ(attr(clip, "height"), 32);
    EXPECT_EQ(attr(clip, "format"), (int)D3DFMT_X8R8G8B8);
    EXPECT_EQ(attr(clip, "miplevels"), 1);
    EXPECT_EQ(attr(clip, "alphablended"), 0);

    // Comparing the manager's child count before and after the failed load shows that no entry is
    // left half made.
    const int children = child_count(mgr);
    // The message lists the names in the order they are tried: bmp, tga, jpg, dds, then m1v.
    EXPECT_EQ(thrown([&] { load("nothing"); }),
              "Texture 'nothing' not found: there is no file 'data/nothing.bmp', 'data/nothing.tga', 'data/nothing.jpg', "
              "'data/nothing.dds' or 'data/nothing.m1v' on disk or in a pack");
    EXPECT_EQ(child_count(mgr), children) << "a failed lookup leaves nothing behind";
}

TEST_F(texture_manager_test, sides_must_be_powers_of_two_up_to_2048)
{
    start_manager();
    struct
    {
        int w, h;
        bool ok;
    } cases[] = {{1, 1, true}, {2048, 1, true}, {1, 2048, true}, {100, 64, false}, {64, 100, false},
                 {4096, 1, false}, {1, 4096, false}, {3, 3, false}};
    // Each case has its own name, so no earlier load can answer a later one. For example 100 x 64
    // fails because 100 is not a power of two, 4096 x 1 because 4096 is over 2048, and 3 x 3 on
    // both sides.
    for (const auto &c : cases) {
        const std::string name = "img" + std::to_string(c.w) + "x" + std::to_string(c.h);
        put(name + ".bmp", bmp(c.w, c.h));
        if (c.ok) {
            EXPECT_NE(load(name.c_str()), nullptr) << name;
        } else {
            EXPECT_EQ(thrown([&] { load(name.c_str()); }),
                      "Texture '" + name + "' not found: 'data/" + name + ".bmp' cannot be used: it is " +
                          std::to_string(c.w) + " x " + std::to_string(c.h) +
                          " pixels, and a texture's sides are powers of two up to 2048");
        }
    }
    // Without the lookup in between the caller sees the limits.
    bitmap_c image;
    // In the assertion, 100 and 64 both lie within 1..2048, so the term that fails for this size
    // is the level count, which is not above 0.
    ASSERT_TRUE(image.create(100, 64, 0, 0));
    abstract_c *res = nullptr;
    EXPECT_EQ(thrown([&] {
                  mgr->message(MSG_VAR(texture_mgr_create_bitmap), 0, nullptr, MSG_ARG((void *)&res),
                               MSG_ARG((const void *)&image), MSG_ARG(0), MSG_ARGS_END);
              }),
              "Debug assertion failed! Expression: \"tinfo.mipmap_levels > 0 && tinfo.width > 0 && tinfo.width <= "
              "2048 && tinfo.height > 0 && tinfo.height <= 2048\"");
}

TEST_F(texture_manager_test, level_count_follows_the_smaller_side_and_the_parameter)
{
    start_manager();
    struct
    {
        int w, h, prm, levels;
    } cases[] = {{256, 64, 0, 7}, {256, 64, 3, 3}, {256, 64, 10, 7}, {256, 64, -1, 7},
                 {64, 256, 0, 7}, {64, 256, 1, 1}, {16, 16, 0, 5},  {1, 1, 0, 1}};
    for (const auto &c : cases) {
        bitmap_c image;
        ASSERT_TRUE(image.create(c.w, c.h, 0, 0));
        abstract_c *res = nullptr;
        // A return of 1 means the manager handled the request and res now holds the new resource.
        ASSERT_EQ(mgr->message(MSG_VAR(texture_mgr_create_bitmap), 0, nullptr, MSG_ARG((void *)&res),
                               MSG_ARG((const void *)&image), MSG_ARG(c.prm), MSG_ARGS_END),
                  1);
        // For example 256 x 64 has smaller side 64, giving levels 64 down to 1: seven. A parameter
        // of 3 caps this at 3. A parameter of 10 cannot exceed 7. A parameter of -1 behaves like
        // 0, and 16 x 16 gives 5.
        EXPECT_EQ(attr(res, "miplevels"), c.levels) << c.w << "x" << c.h << " prm " << c.prm;
        // The texture object's own level count must agree with the attribute.
        EXPECT_EQ(handle(res)->GetLevelCount(), (DWORD)c.levels);
        // Each case's resource is released before the next one is made.
        release_res(res);
    }
    // The parameter counts only when the data entry is made.
    put("wide.bmp", bmp(256, 64));
    // Loaded with 0, the 256 x 64 image would get 7 levels. The entry made here with 3 keeps 3
    // when it is loaded again with 0, and the same entry is returned.
    texture_resource_c *first = load("wide", 3);
    EXPECT_EQ(attr(first, "miplevels"), 3);
    EXPECT_EQ(load("wide", 0), first);
    EXPECT_EQ(attr(first, "miplevels"), 3);
}

TEST_F(texture_manager_test, mip_chain_is_flipped_and_box_filtered_texel_by_texel)
{
    start_manager();
    // Colour words hold red in the low byte; rows top-down.
    const uint32_t top[4] = {0x01020A, 0x020214, 0x0302C8, 0x0401FF};
    const uint32_t bottom[4] = {0x05021E, 0x060228, 0x070264, 0x080300};
    bitmap_c image;
    // A 4 x 2 image gets two levels, 4 x 2 and 2 x 1. Each level-1 texel averages a 2 x 2 block
    // made of two top and two bottom pixels.
    ASSERT_TRUE(image.create(4, 2, 0, 0));
    for (int x = 0; x < 4; ++x) {
        image.set_pixel(x, 0, top[x]);
        image.set_pixel(x, 1, bottom[x]);
    }
    abstract_c *res = nullptr;
    // Parameter 0 lets the sides choose the level count.
    mgr->message(MSG_VAR(texture_mgr_create_bitmap), 0, nullptr, MSG_ARG((void *)&res),
                 MSG_ARG((const void *)&image), MSG_ARG(0), MSG_ARGS_END);
    IDirect3DTexture8 *t = handle(res);
    // This image has no alpha and comes out as X8R8G8B8.
    ASSERT_EQ(t->format(), D3DFMT_X8R8G8B8);
    ASSERT_EQ(t->GetLevelCount(), 2u);
    // X8R8G8B8 texels read 0x00RRGGBB; the colour words hold 0xBBGGRR.
    auto as_texel = [](uint32_t w) { return (w & 0xFF) << 16 | (w & 0xFF00) | (w >> 16 & 0xFF); };
    for (UINT x = 0; x < 4; ++x) {
        // Row 0 of the texture must hold the image's top row and row 1 its bottom row. The mask
        // drops the unused high byte of X8R8G8B8.
        EXPECT_EQ(texel(t, 0, x, 0) & 0xFFFFFF, as_texel(top[x])) << "top " << x;
        EXPECT_EQ(texel(t, 0, x, 1) & 0xFFFFFF, as_texel(bottom[x])) << "bottom " << x;
    }
    // Red: (10+20+30+40+2)>>2 = 25, (200+255+100+0+2)>>2 = 139; green 2,2,2,2 and 2,1,2,3 -> 2, 2;
    // blue 1,2,5,6 -> (14+2)>>2 = 4 and 3,4,7,8 -> (22+2)>>2 = 6.
    EXPECT_EQ(texel(t, 1, 0, 0) & 0xFFFFFF, 0x190204u);
    // The right-hand block gives red 139 (0x8B), green 2 and blue 6.
    EXPECT_EQ(texel(t, 1, 1, 0) & 0xFFFFFF, 0x8B0206u);
    release_res(res);
}

TEST_F(texture_manager_test, alpha_of_images_picks_the_format)
{
    start_manager();
    put("flat.bmp", bmp(4, 4));
    // A 32-bit TGA whose pixels all carry alpha 0x40, which makes the texture alpha-blended.
    put("clear.tga", imagegen::make_tga(imagegen::picture(4, 4, 0xFFFFFF, 0x40), 32));
    texture_resource_c *flat = load("flat"), *clear = load("clear");
    EXPECT_EQ(attr(flat, "alphablended"), 0);
    // The expected formats come from the adapter's choices, index 0 without alpha and index 1 with
    // it, not from fixed values.
    EXPECT_EQ(attr(flat, "format"), (int)d3d->get_texture_format(0));
    EXPECT_EQ(attr(clear, "alphablended"), 1);
    EXPECT_EQ(attr(clear, "format"), (int)d3d->get_texture_format(1));
    // The top byte of a texel keeps the image's alpha 0x40.
    EXPECT_EQ(texel(handle(clear), 0, 1, 1) >> 24, 0x40u);
}

TEST_F(texture_manager_test, dds_files_keep_their_format_and_alpha_only_for_uncompressed_alpha_formats)
{
    start_manager();
    struct
    {
        ddsgen::format f;
        int alpha;
    } cases[] = {{ddsgen::A8R8G8B8, 1}, {ddsgen::X8R8G8B8, 0}, {ddsgen::R8G8B8, 0}, {ddsgen::R5G6B5, 0},
                 {ddsgen::A1R5G5B5, 1}, {ddsgen::X1R5G5B5, 0}, {ddsgen::A4R4G4B4, 1}, {ddsgen::X4R4G4B4, 0},
                 {ddsgen::A8R3G3B2, 1}, {ddsgen::DXT1, 0},     {ddsgen::DXT3, 0},     {ddsgen::DXT5, 0}};
    // Each file is 4 x 2 and stores all three levels (4 x 2, 2 x 1, 1 x 1). The counts 8, 2 and 1
    // in the uncompressed branch are those levels' areas, and the test expects all three to be
    // read.
    for (const auto &c : cases) {
        const std::string name = ddsgen::format_name(c.f);
        put(name + ".dds", ddsgen::make_dds(c.f, 4, 2,
                                            ddsgen::compressed(c.f)
                                                ? std::vector<std::vector<uint8_t>>{ddsgen::block_level(c.f, 4, 2, [](int, int) { return 0xFFFFFFFFu; }),
                                                                                    ddsgen::block_level(c.f, 2, 1, [](int, int) { return 0xFFFFFFFFu; }),
                                                                                    ddsgen::block_level(c.f, 1, 1, [](int, int) { return 0xFFFFFFFFu; })}
                                                : std::vector<std::vector<uint8_t>>{ddsgen::encode_level(c.f, std::vector<uint32_t>(8, 0xFFFFFFFF)),
                                                                                    ddsgen::encode_level(c.f, std::vector<uint32_t>(2, 0xFFFFFFFF)),
                                                                                    ddsgen::encode_level(c.f, std::vector<uint32_t>(1, 0xFFFFFFFF))}));
        texture_resource_c *res = load(name.c_str());
        ASSERT_NE(res, nullptr) << name;
        // A DDS file keeps its own format instead of the adapter's image formats.
        EXPECT_EQ(attr(res, "format"), (int)c.f) << name;
        // Only the uncompressed formats with an alpha channel (A8R8G8B8, A1R5G5B5, A4R4G4B4,
        // A8R3G3B2) are alpha-blended; DXT3 and DXT5 are not.
        EXPECT_EQ(attr(res, "alphablended"), c.alpha) << name;
        EXPECT_EQ(attr(res, "miplevels"), 3) << name;
        EXPECT_EQ(attr(res, "width"), 4) << name;
        EXPECT_EQ(attr(res, "height"), 2) << name;
        EXPECT_EQ(handle(res)->GetLevelCount(), 3u) << name;
    }
}

TEST_F(texture_manager_test, damaged_dds_files_are_not_found)
{
    start_manager();
    std::vector<uint8_t> cube = dds(ddsgen::DXT1), cut = dds(ddsgen::DXT1);
    cube[ddsgen::CAPS2 + 1] = 0x02; // cube map bit 0x200
    // A 4 x 4 DXT1 file is the 128-byte header plus one 8-byte block, 136 bytes. Dropping the last
    // byte leaves 135, which the message reports.
    cut.pop_back();
    put("cube.dds", cube);
    put("cut.dds", cut);
    put("empty.dds", {});
    // The lookup's message says what is wrong with which file.
    EXPECT_EQ(thrown([&] { load("cube"); }), "Texture 'cube' not found: 'data/cube.dds' is not a DDS texture the game "
                                              "reads: cube maps are not supported");
    EXPECT_EQ(thrown([&] { load("cut"); }), "Texture 'cut' not found: 'data/cut.dds' is cut short: mip level 0 runs "
                                             "past the end of the file (it has 135 bytes, the levels up to it need 136)");
    EXPECT_EQ(thrown([&] { load("empty"); }), "Texture 'empty' not found: 'data/empty.dds' is empty");
    // The data class itself says what went wrong.
    EXPECT_EQ(thrown([&] { new dds_texture_data_c(mgr, "empty"); }),
              "Empty DDS file 'empty.dds': 'data/empty.dds' is empty");
    EXPECT_EQ(thrown([&] { new dds_texture_data_c(mgr, "cube"); }),
              "Could not load DDS texture 'cube.dds': 'data/cube.dds' is not a DDS texture the game reads: cube maps "
              "are not supported");
    // None of the throwing loads or constructors leaves a child under the manager.
    EXPECT_EQ(child_count(mgr), 0);
}

// Whatever stands behind a name, the lookup's one message keeps its words and says which file
// it was, where it was found, and what is wrong with it: the generators' own files cut short,
// files of another kind under the name, or no file at all.
TEST_F(texture_manager_test, a_damaged_file_is_named_with_what_is_wrong_with_it)
{
    start_manager();
    // Copies the bytes and truncates them to n, making a file that ends early.
    auto cut = [](std::vector<uint8_t> b, size_t n) {
        b.resize(n);
        return b;
    };
    const std::vector<uint8_t> bmp8 = bmp(8, 8); // 54 + 8 rows of 24 bytes
    const std::vector<uint8_t> tga8 = imagegen::make_tga(imagegen::picture(8, 8, 0x336699), 24); // 18 + 192
    const std::vector<uint8_t> jpg16 = imagegen::make_jpeg(imagegen::picture(16, 16, 0x336699));
    const std::vector<uint8_t> dds4 = dds(ddsgen::A8R8G8B8); // 128 + 64
    videogen::mosaic picture{4, 4, std::vector<uint32_t>(16, 0x336699)};
    // Two 4 x 4 pictures make a short but complete video. Cut at 12 bytes, only the sequence
    // header remains.
    const std::vector<uint8_t> m1v = videogen::make_m1v({picture, picture});
    // The PNG signature and header are the wrong kind of file under every ending. Its bytes at
    // offsets 1 and 2, 'P' = 80 and 'N' = 78, are what the TGA case reports as colour map type and
    // image type.
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                      0, 0, 0, 8, 0, 0, 0, 8, 8, 2, 0, 0, 0, 0x4B, 0x6D, 0x29, 0xDC};
    struct
    {
        const char *what;
        const char *file; // put under the name with this ending; null: none
        std::vector<uint8_t> bytes;
        std::string says; // after "Texture '<name>' not found: ", with @ for the file as found
    } cases[] = {
        {"no file at all", nullptr, {}, ""},
        {"an empty image", ".tga", {}, "@ is empty"},
        {"a BMP cut short", ".bmp", cut(bmp8, 100), "@ is cut short: it has 100 bytes, its header says 246"},
        {"a BMP that is a PNG", ".bmp", png, "@ is not a BMP image: it does not start with \"BM\""},
        {"a TGA cut short", ".tga", cut(tga8, 100), "@ is cut short: it has 100 bytes, its 8 x 8 pixels need 210"},
        {"a TGA that is a PNG", ".tga", png,
         "@ is not an uncompressed 24- or 32-bit TGA image: its colour map type is 80 and its image type 78 (0 and "
         "2 are read)"},
        {"a JPEG cut short", ".jpg", cut(jpg16, jpg16.size() / 2), "@ is cut short: it ends before its picture does ("},
        {"a JPEG that is a BMP", ".jpg", bmp8, "@ is not a JPEG image: it does not start with the JPEG marker FF D8"},
        {"a DDS file cut short", ".dds", cut(dds4, 150),
         "@ is cut short: mip level 0 runs past the end of the file (it has 150 bytes, the levels up to it need 192)"},
        {"a DDS file that is a PNG", ".dds", png, "@ is not a DDS texture the game reads: not a DDS header"},
        {"a video cut after its sequence header", ".m1v", cut(m1v, 12), "@ is cut short: it ends before its first picture"},
        {"a video that is a PNG", ".m1v", png,
         "@ is not an MPEG-1 video: it does not start with a sequence header (00 00 01 B3)"},
        // The disk's spelling is the one named, as a player finds the file.
        {"a cut image under other letters", ".TGA", cut(tga8, 100),
         "@ is cut short: it has 100 bytes, its 8 x 8 pixels need 210"},
    };
    int n = 0;
    for (const auto &c : cases) {
        // Names t0, t1 and so on keep each case's file apart from the others.
        const std::string name = "t" + std::to_string(n++);
        std::string says = c.says;
        if (c.file) {
            put(name + c.file, c.bytes);
            // The @ becomes the quoted path with the ending as it was put, so the ".TGA" case
            // expects its uppercase spelling.
            says.replace(says.find('@'), 1, "'data/" + name + c.file + "'");
        } else {
            // With no file put, the whole list of tried names is expected instead.
            says = "there is no file 'data/" + name + ".bmp', 'data/" + name + ".tga', 'data/" + name + ".jpg', 'data/" +
                   name + ".dds' or 'data/" + name + ".m1v' on disk or in a pack";
        }
        const std::string expected = "Texture '" + name + "' not found: " + says;
        const std::string message = thrown([&] { load(name.c_str()); });
        // Only the prefix is compared, because the JPEG case's message goes on after "(" with
        // details this test does not fix.
        EXPECT_EQ(message.substr(0, expected.size()), expected) << c.what << ": " << message;
    }
    EXPECT_EQ(child_count(mgr), 0);
}

TEST_F(texture_manager_test, one_entry_per_name_shared_by_all_users)
{
    start_manager();
    put("pic.bmp", bmp(4, 4));
    texture_resource_c *a = load("pic");
    // Case does not matter in the lookup: "PIC" returns the same entry, which now has two
    // references.
    EXPECT_EQ(load("PIC"), a);
    EXPECT_EQ(a->ref_count(), 2);
    IDirect3DTexture8 *t = handle(a);
    // The extra reference on the texture lets the test see whether the entry gives its own back:
    // once the entry is dead, Release must return 0.
    t->AddRef();
    release_res(a);
    // The first release leaves one reference, so the entry lives on.
    EXPECT_TRUE(a->alive());
    release_res(a);
    EXPECT_FALSE(a->alive());
    EXPECT_EQ(t->Release(), 0u) << "the data entry gave its texture back";
    // The root removes dead children only when asked, and only then does the manager's child count
    // fall to 0.
    root->collect_dead_children();
    EXPECT_EQ(child_count(mgr), 0);
}

TEST_F(texture_manager_test, own_textures_are_never_shared_and_die_with_their_holder)
{
    start_manager();
    bitmap_c image;
    ASSERT_TRUE(image.create(8, 8, 1, 0));
    abstract_c *a = nullptr, *b = nullptr;
    for (abstract_c **out : {&a, &b})
        mgr->message(MSG_VAR(texture_mgr_create_bitmap), 0, nullptr, MSG_ARG((void *)out),
                     MSG_ARG((const void *)&image), MSG_ARG(1), MSG_ARGS_END);
    // The same bitmap sent twice makes two separate resources, each with a single reference.
    ASSERT_NE(a, b);
    EXPECT_EQ(static_cast<resource_entity_c *>(a)->ref_count(), 1);
    EXPECT_EQ(attr(a, "alphablended"), 1);
    EXPECT_EQ(attr(a, "miplevels"), 1);
    IDirect3DTexture8 *t = handle(a);
    // As with shared entries, the extra texture reference shows that the resource's death releases
    // the texture.
    t->AddRef();
    release_res(a);
    EXPECT_FALSE(a->alive());
    EXPECT_EQ(t->Release(), 0u);
    release_res(b);

    // An empty texture is made straight from format, size and level count. Although A4R4G4B4 has
    // alpha bits, it is reported as not alpha-blended.
    own_texture_c *empty = new own_texture_c(mgr, D3DFMT_A4R4G4B4, 64, 32, 1);
    EXPECT_EQ(attr(empty, "format"), (int)D3DFMT_A4R4G4B4);
    EXPECT_EQ(attr(empty, "width"), 64);
    EXPECT_EQ(attr(empty, "height"), 32);
    EXPECT_EQ(attr(empty, "alphablended"), 0);
    EXPECT_EQ(handle(empty)->format(), D3DFMT_A4R4G4B4);
    release_res(empty);
}

TEST_F(texture_manager_test, video_texture_paced_through_pause_end_and_restart)
{
    start_manager();
    auto *listener = new finished_listener_c(root);
    auto video = std::make_unique<fake_video_c>(8, 10.0f);
    // The data entry takes ownership of the fake video; v stays as a plain pointer so restarts can
    // be read at the end.
    fake_video_c *v = video.get();
    // The entry is made directly under "fake", so the load below finds it without any file on
    // disk.
    new mpeg_texture_data_c(mgr, "fake", std::move(video));
    texture_resource_c *res = load("fake");
    ASSERT_NE(dynamic_cast<mpeg_texture_resource_c *>(res), nullptr);
    IDirect3DTexture8 *t = handle(res);
    // The test reads the shown picture's number from the low byte of one texel.
    auto shown = [&] { return texel(t, 0, 3, 1) & 0xFF; };
    auto pause = [&](int on) {
        // Argument 1 pauses and 0 resumes; a handled message returns 1.
        return res->message(MSG_VAR(texture_mpeg_pause), 1, nullptr, MSG_ARG(on), MSG_ARGS_END);
    };

    struct
    {
        float t;
        int pause; // -1 leave, else send texture_mpeg_pause first
        bool restart;
        unsigned picture;
        int finished;
    } ticks[] = {
        {1.00f, -1, false, 1, 0}, {1.05f, 1, false, 1, 0}, {1.50f, -1, false, 1, 0},
        {1.62f, 0, false, 6, 0},  // resumed: five pictures caught up, the last shown
        {1.75f, -1, false, 7, 0}, {1.85f, -1, false, 8, 0},
        {1.95f, -1, false, 8, 0}, // the end is found: nothing shown, nothing sent
        {2.00f, -1, false, 8, 1}, {2.01f, -1, false, 8, 2},
        {2.02f, 1, false, 8, 2},  // paused at the end: quiet
        {3.00f, 0, true, 1, 2},  // restart: the first picture again, no more messages
    };
    for (const auto &c : ticks) {
        if (c.pause >= 0) {
            // The pause or restart is sent before the tick, so that tick already runs in the new
            // state.
            EXPECT_EQ(pause(c.pause), 1);
        }
        if (c.restart) {
            EXPECT_EQ(res->message(MSG_VAR(texture_mpeg_restart), 1, nullptr, MSG_ARGS_END), 1);
        }
        tick(c.t);
        EXPECT_EQ(shown(), c.picture) << "t " << c.t;
        // The count is cumulative. After the end is found at 1.95, the ticks at 2.00 and 2.01 each
        // add one, and the paused ticks and the restart add none.
        EXPECT_EQ(listener->count, c.finished) << "t " << c.t;
    }
    // The single restart tick is the only one that reaches the fake's restart.
    EXPECT_EQ(v->restarts, 1);
}

TEST_F(texture_manager_test, a_real_video_plays_and_then_reports_its_end_on_every_tick)
{
    start_manager();
    auto *listener = new finished_listener_c(root);
    put("clip.m1v", source_fixture("solid3.m1v"));
    texture_resource_c *res = load("clip");
    IDirect3DTexture8 *t = handle(res);
    // The clip is one solid colour, so after the first tick the centre texel is compared channel
    // by channel. The tolerance of 12 allows for lossy coding.
    tick(0.0f);
    const uint32_t c = texel(t, 0, 16, 16);
    EXPECT_NEAR((int)(c >> 16 & 0xFF), 0xC8, 12);
    EXPECT_NEAR((int)(c >> 8 & 0xFF), 0x28, 12);
    EXPECT_NEAR((int)(c & 0xFF), 0x64, 12);
    int first_end = 0;
    // Forty ticks 0.02 s apart span 0.8 s; first_end records the tick at which the first
    // video_finished arrives.
    for (int i = 1; i <= 40; ++i) {
        tick(0.02f * i);
        if (!first_end && listener->count)
            first_end = i;
    }
    ASSERT_GT(first_end, 0);
    // For example, if the end comes at tick 30, ticks 30 to 40 give 11 messages.
    EXPECT_EQ(listener->count, 40 - first_end + 1) << "one message on every tick once ended";
}

TEST_F(texture_manager_test, video_needs_32_bit_textures)
{
    // The adapter settings are changed before the manager starts, so it is offered only 16-bit
    // formats.
    recording_d3d_config().desktop.Format = D3DFMT_R5G6B5;
    recording_d3d_config().texture_formats = {D3DFMT_R5G6B5, D3DFMT_A4R4G4B4};
    start_manager();
    put("clip.m1v", source_fixture("solid3.m1v"));
    EXPECT_EQ(thrown([&] { new mpeg_texture_data_c(mgr, "clip"); }),
              "To use video textures 3D adapter must support 32 bit alpha-rgb textures (D3DFMT_X8R8G8B8)");
    // The lookup puts the constructor's message after "cannot be used:".
    EXPECT_EQ(thrown([&] { load("clip"); }),
              "Texture 'clip' not found: 'data/clip.m1v' cannot be used: To use video textures 3D adapter must "
              "support 32 bit alpha-rgb textures (D3DFMT_X8R8G8B8)");
}

TEST_F(texture_manager_test, the_manager_answers_its_root_request)
{
    start_manager();
    // Asked with no caller, the root's request still answers with the manager.
    EXPECT_EQ(get_texture_mgr(nullptr), mgr);
}

} // namespace
