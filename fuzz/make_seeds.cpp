// make_seeds <dir> [font.ttf]: writes the seed corpora of the harnesses, one folder per
// harness (<dir>/<harness>/), from the project's generators: the image, font, model and sound
// generators, the WAVE builder and the pack builder of the tests, the packet builders of the
// network layer, and a few scripts and texts written here. Small files on purpose: the fuzzer
// mutates them and takes its size limit from the largest seed. The build adds the demo
// scripts, sound descriptions and video fixtures beside them.
#include "fuzz/fuzz_seed_models.h"
#include "game/game_disp.h"
#include "tests/importers/wave/wave_corpus.h"
#include "tests/net/lab/packet_bytes.h"
#include "tests/ui/game_screens/score_entry.h"
#include "tests/vaultis/pack_fixture.h"
#include "tools/ddsgen/ddsgen.h"
#include "tools/imagegen/imagegen.h"
#include "tools/locationgen/studio_seats.h"
#include "tools/modelgen/modelgen.h"
#include "tools/soundgen/soundgen.h"
#include "ui/ui_screen_options.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Output root, set from argv[1] in main before any generator runs; every put writes below it, one
// folder per harness name.
std::filesystem::path g_out;

// create_directories makes nested folders too, so a harness name such as "game_data/models/player"
// works; it does nothing when the folder already exists.
void put(const std::string &harness, const std::string &name, const std::vector<uint8_t> &bytes)
{
    std::filesystem::create_directories(g_out / harness);
    imagegen::write_file((g_out / harness / name).string(), bytes);
}

// The bytes of the text go out as they are, with no terminator, so the "\r\n" and "\n" line ends
// chosen in the seeds stay exactly as written.
void put_text(const std::string &harness, const std::string &name, const std::string &text)
{
    put(harness, name, std::vector<uint8_t>(text.begin(), text.end()));
}

// Channels come from the position, and alpha is x * 30 + y. For pixel (2, 1): red 80, green 50,
// blue (3 * 20) & 0xFF = 60, alpha 61.
imagegen::picture gradient(int w, int h)
{
    imagegen::picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.set(x, y, uint32_t(x * 40) << 16 | uint32_t(y * 50) << 8 | uint32_t((x + y) * 20 & 0xFF),
                  uint8_t(x * 30 + y));
    return p;
}

// The widths and heights are mostly not multiples of 8 (5x3, 9x7, 17x9), so JPEG decoders meet
// partial blocks at the right and bottom edges, and the 1x1 pictures give the smallest images of
// each format.
void images()
{
    put("bmp", "1x1.bmp", imagegen::make_bmp(imagegen::picture(1, 1, 0x123456)));
    put("bmp", "5x3.bmp", imagegen::make_bmp(gradient(5, 3)));
    put("bmp", "6x4.bmp", imagegen::make_bmp(gradient(6, 4)));
    put("tga", "5x3_24.tga", imagegen::make_tga(gradient(5, 3), 24));
    put("tga", "4x4_32.tga", imagegen::make_tga(gradient(4, 4), 32));
    put("tga", "1x1_24.tga", imagegen::make_tga(imagegen::picture(1, 1, 0xABCDEF), 24));
    put("jpeg", "rgb.jpg", imagegen::make_jpeg(gradient(9, 7)));
    put("jpeg", "grey.jpg", imagegen::make_jpeg(gradient(8, 8), imagegen::jpeg_kind::grey));
    put("jpeg", "cmyk.jpg", imagegen::make_jpeg(gradient(5, 3), imagegen::jpeg_kind::cmyk, 50));
    put("jpeg", "progressive.jpg", imagegen::make_jpeg(gradient(17, 9), imagegen::jpeg_kind::rgb_progressive));
    put("jpeg", "arithmetic.jpg", imagegen::make_jpeg(gradient(6, 6), imagegen::jpeg_kind::rgb_arithmetic));
}

void fonts(const char *font_file)
{
    // Three glyphs by hand: key colour in column 0 and between the glyphs.
    imagegen::picture strip(8, 4, 0xFF00FF);
    // On the magenta key, the glyphs take columns 1-2, 4 and 6-7, widths 2, 1 and 2. The key stays
    // in columns 0, 3 and 5, which separate them.
    strip.fill_rect(1, 0, 2, 4, 0x000000);
    strip.fill_rect(4, 0, 1, 4, 0xFFFFFF);
    strip.fill_rect(6, 0, 2, 4, 0x202020);
    put("font", "three.bmp", imagegen::make_bmp(strip));
    // Without a font file the font folder holds only the hand-made strip.
    if (!font_file)
        return;
    imagegen::font_strip_options options;
    options.font_file = font_file;
    // Characters 32 through 90 inclusive give a strip of 59 glyphs at 7 pixels.
    options.pixel_size = 7;
    options.first = 32;
    options.last = 90;
    put("font", "dejavu7.bmp", imagegen::make_bmp(imagegen::render_font_strip(options)));
}

// mono8 is a square wave of 40 unsigned 8-bit samples around 128: (i / 5) % 2 switches every five
// samples, so samples 0-4 are 68, 5-9 are 188, and so on.
void waves()
{
    using namespace wave_corpus;
    std::string mono8, stereo16;
    for (int i = 0; i < 40; ++i)
        mono8 += char(128 + 60 * ((i / 5) % 2 ? 1 : -1));
    // Each stereo frame is a rising ramp on one channel (i * 2500, up to 57500 at i = 23) and a
    // falling one on the other, passed through uint32_t so the negative values are given as their
    // low bits.
    for (int i = 0; i < 24; ++i)
        stereo16 += le16(uint32_t(i * 2500)) + le16(uint32_t(-i * 1700));
    auto put_wave = [](const std::string &name, const std::string &image) { put_text("wave", name, image); };
    // The two plain files cover both sample widths and both channel counts, at different rates.
    put_wave("mono8.wav", pcm_wave(1, 11025, 8, mono8));
    put_wave("stereo16.wav", pcm_wave(2, 44100, 16, stereo16));
    // Chunks around and between the two that count, an odd one padded, a longer "fmt ".
    put_wave("chunks.wav", riff("WAVE", chunk("LIST", "INFOabc") + chunk("fmt ", fmt_body(1, 1, 22050, 16, 18)) +
                                            chunk("fact", "xyz") + chunk("data", stereo16.substr(0, 30))));
}

// The entries use backslash paths, an empty file and a name with no folder, so the pack reader
// meets each case in one file.
void packs()
{
    std::vector<fixture::entry_s> entries = {
        {"data\\scripts\\init.isc", "create root { int sleep_interval = 0; };\r\n"},
        {"data\\fonts\\Main.bmp", fixture::pattern(70, 3)},
        {"data\\empty.txt", ""},
        {"readme", "pack"},
    };
    const std::string pack = fixture::make_pack(entries);
    put_text("vaultis", "four.vfs", pack);
    // The smallest pack: one entry with a one-byte name and a one-byte body.
    put_text("vaultis", "one.vfs", fixture::make_pack({{"a", "b"}}));
}

// pcm.sfd has a leading comment and CRLF ends. all.sfd puts every key on one LF-ended line with
// mixed-case keys and values, a suffixed number and a two-value distance.
void sounds()
{
    put_text("sfd", "pcm.sfd", "// a click\r\nformat = PCM;\r\nvolume = 0.8;\r\n");
    put_text("sfd", "all.sfd",
             "Format = Ogg; sound_is_3D = YES; looped = no; music = yes; volume = 51c; distances = 64.0 / 2.0;\n");
    put("ogg", "mono.Ogg", soundgen::make_ogg(1, 11025, soundgen::tone(11025, 1, 0.3, 440.0, 0.5)));
    put("ogg", "stereo.Ogg", soundgen::make_ogg(2, 22050, soundgen::click(22050, 2, 0.4, 900.0, 3)));
    // An Ogg stream with no samples at all, built from an empty sample list.
    put("ogg", "empty.Ogg", soundgen::make_ogg(1, 8000, {}));
}

void texts()
{
    // One file for the tokenizer's number forms (signed, hex, leading zero, exponent, suffixed),
    // vectors of 2, 3 and 4 values, escaped strings and the operators. It ends with a line comment
    // continued by a backslash and a block comment over two lines.
    put_text("tok", "tokens.txt",
             "ident _x9 12 -7 +3 0x1F 017 1.5 -0.25 2e3 1.5e-2 128c 90g\r\n"
             "[1 2] [1 2 3] [0 0 640 480] \"text\" \"a \\\"quoted\\\" word\\n\" ; : :: -> <= >= ... == && ||\r\n"
             "// a comment \\\r\n continued\r\n/* block\r\n comment */ end\r\n");
    // Lines end in "\n\r", the reverse of the usual order, and the last line mixes backslash
    // escapes with a backslash before the line end.
    put_text("tok", "statements.txt",
             "transform scale [1 1 1] angles [0 90g 0] offset [0 0 1.5] ;\n\r"
             "position 10 20 [0.5 0.25] [1 2 3 4] \"name\" { key : \"v\" } ;\n\r"
             "esc\\ aped\\\r\nline\\tand\\ttabs\n");
}

void scripts()
{
    // The derived template inherits from base and adds the vector and rect types, so every
    // attribute type appears once in the chain.
    put_text("scripts", "template_chain.isc",
             "template base { int a = 1; float b = 2.5; string c = \"text\"; };\r\n"
             "template derived : base { vec2 d = [1 2]; vec3 e = [1 2 3]; rect f = [0 0 10 20]; };\r\n");
    // Children nest two levels deep, one child is made from template t, and a second top-level
    // object follows the root's block.
    put_text("scripts", "tree.isc",
             "template t { int x = 5; };\r\n"
             "create root { int sleep_interval = 0; } children : {\r\n"
             "  create clock {};\r\n"
             "  create abstract : t { string name = \"one\"; } children : {\r\n"
             "    create abstract { float f = 0.5c; };\r\n"
             "  };\r\n"
             "};\r\n"
             "create abstract { vec3 v = [1 2 3]; };\r\n");
    // The include names a file the data does not hold; the clock after it shows whether the script
    // goes on past that.
    put_text("scripts", "include.isc", "include \"missing.isc\";\r\ncreate clock {};\r\n");
    // Classes that no script of the game makes, one a seed (a refusal ends the script), with the
    // attributes they read, over the game data the harness runs beside.
    const char *const unplaced[][2] = {
        {"win32input", "create win32input { };"},
        {"test_console",
         "create test_console { string font_name = \"fonts/main.bmp\"; vec3 text_color = [1 1 0.5]; };"},
        {"test_crosshair", "create test_crosshair { string texture_name = \"cursor_standard\"; };"},
        {"precached_texture", "create precached_texture { string name = \"ui_panel\"; };"},
        {"precached_model", "create precached_model { string name = \"models/pillar\"; };"},
        {"precached_sound", "create precached_sound { string name = \"sounds/click\"; };"},
        {"field",
         "create field { string name = \"panel\"; string tex_name = \"ui_field\"; vec2 pos = [100 100]; };"},
        {"button", "create button { string name = \"push\"; string button_id = \"push\";\r\n"
                   "  string extra_string = \"\";\r\n"
                   "  int extra_int = 0; float extra_float = 0.0; string tex_name = \"ui_buttons\";\r\n"
                   "  rect tex = [0 0 160 32]; vec3 color = [255 255 255]; vec2 pos = [110 110]; };"},
        {"accelerated_mover", "create locator { string id = \"t\";\r\n"
                              "  vec3 position = [0 0 0]; vec3 angles = [0 0 0]; };\r\n"
                              "create accelerated_mover { string id = \"a\"; string movetarget = \"t\";\r\n"
                              "  vec3 velocity = [1 0 0]; vec3 accel = [0 0 -1]; vec3 avelocity = [0 0 0.5]; };"},
        {"random_relay", "create random_relay { string id = \"r\"; float delay = 0; float wait = 0;\r\n"
                         "  string target0 = \"a\"; int parameter0 = 10;\r\n"
                         "  string target1 = \"b\"; int parameter1 = 11; };"},
        {"round_movie", "create round_movie { string location_name = \"studio\";\r\n"
                        "  string player0_model = \"models/player\"; string player0_part = \"contestant0\";\r\n"
                        "  string player1_model = \"models/player\"; string player1_part = \"contestant1\"; };"},
    };
    // One seed per class, named class_<name>.isc with a CRLF added. The accelerated_mover seed
    // also makes the locator "t" that its movetarget names.
    for (const auto &[name, text] : unplaced)
        put_text("scripts", std::string("class_") + name + ".isc", std::string(text) + "\r\n");
    // The studios' seats as the demo data has them (the hand-written locations join from data/).
    for (int seat : {0, 7})
        put_text("scripts", "studio_seat" + std::to_string(seat) + ".isc", locationgen::studio_seat_script(seat));
    put_text("scripts", "studio_choosers3.isc", locationgen::studio_chooser_script(3, 3));
}

void models()
{
    using namespace modelgen;
    // The seed skeleton is the one whose two frames the animated definitions below use.
    put("skl", "seed.skl", fuzz::seed_skeleton_file());
    // A single root bone (parent -1) with one frame holding the identity matrix.
    put("skl", "one.skl", skeleton_file({{{"only", -1}}, {{matrix_identity}}}));
    // Children listed before their parents: the walks must go up past them.
    put("skl", "reversed.skl",
        skeleton_file({{{"c", 1}, {"b", 2}, {"a", -1}}, {{translation({0, 0, 1}), rotation('y', 1), scaling({2, 2, 2})}}}));

    put("sgm", "boxes.sgm", skinned_file(fuzz::seed_boxes()));
    put("sgm", "blended.sgm", skinned_file(fuzz::seed_blended()));

    static_desc box;
    // The box spans z 0 to 2, so the "top" locator at height 2 sits on its upper face.
    add_box(box, {-1, -1, 0}, {1, 1, 2});
    box.locators = {{"top", translation({0, 0, 2})}, {"side", rotation('z', 0.5f)}};
    put("geo", "box.geo", static_file(box));
    static_desc floor;
    add_quad_strip(floor, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 3);
    put("geo", "floor.geo", static_file(floor));
}

// Definitions of the animated model that the harness lays out: skeleton "s" (the seed
// skeleton, 2 frames), geometries "g" and "h".
void animated_models()
{
    // Only frames 0 and 1 are named, the two frames of the seed skeleton. The gestures use all
    // four kinds, one delay through a define, and morphs with a default time.
    put_text("anim", "two_parts.def",
             "transform scale [1 1 1] angles [0 90g 0] offset [0 0 0.5];\r\n"
             "skeleton \"s\";\r\n"
             "parts {\r\n"
             "  part \"body\" : geometry \"g\", texture \"skin\", default on;\r\n"
             "  part \"hat\" : geometry \"h\", texture \"hat_alpha\", default off;\r\n"
             "};\r\n"
             "gestures {\r\n"
             "  define slow = 0.5;\r\n"
             "  gesture \"wave\" oscillating { frame 0; delay slow; frame 1; delay 0.25; frame 0; };\r\n"
             "  gesture \"walk\" wrapping { frame 1; delay 0.1; frame 0; };\r\n"
             "  gesture \"stop\" finite { frame 0; delay 0.2; frame 1; };\r\n"
             "  gesture \"stand\" static { frame 1; };\r\n"
             "};\r\n"
             "morphs { default_time 0.3; morph \"wave\" * to \"walk\" 1 by_time 0.2;\r\n"
             "  morph \"walk\" 0 to \"stand\" 1 by_time 0; };\r\n");
    // The smallest complete definition: one part, one static gesture at frame 0, LF line ends and
    // no morphs beyond the default time.
    put_text("anim", "one_part.def",
             "transform scale [2 2 2] angles [0 0 0] offset [0 0 0];\n"
             "skeleton \"s\";\n"
             "parts { part \"only\" : geometry \"G\", texture \"t\", default on; };\n"
             "gestures { gesture \"idle\" static { frame 0; }; };\n"
             "morphs { default_time 0; };\n");
}

// Definitions of the static model that the harness lays out: geometries "floor" and "box".
void static_models()
{
    // floor.def puts one statement on each line. box.def mixes a line comment, two statements on
    // one line and a block comment after the last.
    put_text("static", "floor.def",
             "transform scale [1 1 1] angles [0 0 0] offset [0 0 0];\n"
             "geometry \"floor\";\n"
             "texture \"stone\";\n");
    put_text("static", "box.def",
             "// a turned, raised box\r\n"
             "transform scale [2 2 0.5] angles [0 90g 0.5] offset [0 0 -1];\r\n"
             "geometry \"box\"; texture \"box_alpha\";\r\n"
             "/* nothing after */\r\n");
}

// The contestants' figures in the game data that the scripts and options harnesses run beside
// (the rest of it comes from the demo data's generators): a box each on the hips and the head of
// the player's skeleton, light enough to load for every input that seats a player.
void contestant_stand_ins()
{
    modelgen::skinned_desc figure;
    // Two boxes, the second above the first, so the figure spans z 0.2 to 1.8 and loads fast for
    // every input that seats a player.
    modelgen::add_skinned_box(figure, {-0.2f, -0.2f, 0.2f}, {0.2f, 0.2f, 1.4f}, 0);
    modelgen::add_skinned_box(figure, {-0.1f, -0.1f, 1.5f}, {0.1f, 0.1f, 1.8f}, 1);
    figure.tags = {"hips", "head"};
    // Twenty-four identical files, contestant0 to contestant23. The scripts harness seats
    // contestant0 to contestant7, and the round_movie seed names contestant0 and contestant1.
    for (int n = 0; n < 24; ++n)
        put("game_data/models/player", "contestant" + std::to_string(n) + ".sgm", modelgen::skinned_file(figure));
}

// One valid packet of every LAN packet type, for both harnesses that read datagrams.
void packets()
{
    // Types 1 through 16 give the same bytes in both folders, 32 files in all.
    for (int type = 1; type <= 16; ++type)
        for (const char *harness : {"net_packet", "lan"})
            put(harness, "type" + std::to_string(type), valid_packet(type));
}

// Inputs of the game harness: the role byte, then records (see fuzz_lan_game.cpp). Every type
// from the session's peer, the set-up changes of a client's seat, and short games: a ready
// client, then answers and votes (server); a round, a question and its verdict (client).
namespace lan_game {

// SERVER and PEER share the value 0 but sit in different bytes: the role comes first, and a sender
// byte comes before each packet. A wait byte carries its tick count in the low seven bits, so
// ticks must stay under 128.
constexpr uint8_t SERVER = 0, CLIENT = 1, PEER = 0, WAIT = 0x80, LOCATION_LOADED = 0x7f;

// The four bytes are copied as they lie in memory, so the stored int holds them in that order
// whatever the host's byte order.
int32_t peer_address()
{
    const uint8_t bytes[4] = {127, 0, 0, 2};
    int32_t a;
    std::memcpy(&a, bytes, sizeof a);
    return a;
}

// An input is the role byte followed by records. A packet record is the sender byte, then the
// length in two bytes (low first), then the packet. For a 40-byte packet that is 00 28 00 and the
// 40 bytes.
struct input_s
{
    std::vector<uint8_t> bytes;
    explicit input_s(uint8_t role) : bytes{role} {}
    input_s &send(const bytes_t &packet, uint8_t who = PEER)
    {
        bytes.push_back(who);
        // Only the low 16 bits of the size are kept, so a packet must stay under 65536 bytes.
        bytes.push_back(uint8_t(packet.size() & 0xff));
        bytes.push_back(uint8_t(packet.size() >> 8));
        bytes.insert(bytes.end(), packet.begin(), packet.end());
        return *this;
    }
    // Sends the struct's raw bytes, including any padding, exactly as sizeof gives them.
    template <class P> input_s &send_packet(const P &p) { return send(as_bytes(&p, sizeof p)); }
    input_s &location_loaded()
    {
        bytes.push_back(LOCATION_LOADED);
        return *this;
    }
    input_s &wait(int ticks)
    {
        bytes.push_back(uint8_t(WAIT | ticks));
        return *this;
    }
};

// Starts from valid_packet's bytes so the header fields are those of a valid packet of that type.
// It copies sizeof(P) bytes, so valid_packet(type) must return at least that many.
template <class P> P packet(int type)
{
    const bytes_t b = valid_packet(type);
    P p;
    std::memcpy(&p, b.data(), sizeof p);
    return p;
}

// Every change is for slot 1 from the peer. The value is zeroed first, then holds either the text
// (which must fit the field) or the number's four bytes at its start.
np_change_player_info change(int code, int32_t number, const char *text)
{
    np_change_player_info c = packet<np_change_player_info>(NP_CHANGE_PLAYER_INFO);
    c.slot = 1;
    c.address = peer_address();
    c.code = code;
    std::memset(c.value, 0, sizeof c.value);
    if (text)
        std::strcpy(c.value, text);
    else
        std::memcpy(c.value, &number, sizeof number);
    return c;
}

np_answer answer(int item)
{
    np_answer a = packet<np_answer>(NP_ANSWER);
    a.item = item;
    a.address = peer_address();
    return a;
}

// The menu is five underscore-joined words beside an item_count of 4.
np_question question(bool computer, int model)
{
    np_question q = packet<np_question>(NP_QUESTION);
    q.computer = computer;
    q.time_parameter = 0.2f;
    q.model_nmb = model;
    q.item_count = 4;
    q.first = 1;
    std::strcpy(q.menu, "Which?_one_two_three_four");
    std::strcpy(q.hint, "Choose");
    return q;
}

void seeds()
{
    auto put_input = [](const std::string &name, const input_s &in) { put("lan_game", name, in.bytes); };
    // Each packet type arrives from the peer once per role, 32 inputs.
    for (int type = 1; type <= 16; ++type) {
        put_input("server_type" + std::to_string(type), input_s(SERVER).send(valid_packet(type)));
        put_input("client_type" + std::to_string(type), input_s(CLIENT).send(valid_packet(type)));
    }

    player_info seat;
    player_info_init(seat);
    seat.portr_nmb = 3;
    std::strcpy(seat.name, "Anna Petrova");
    seat.age = 33;
    seat.character = 1;
    seat.health = 2;
    seat.sex = 1;
    seat.job = 4;
    seat.intellect = 70;
    seat.hobby = 2;
    seat.pulse = 65;
    seat.m_is_man = 1;
    seat.m_owner_address = peer_address();
    // The whole-seat change carries the entire player_info in its value, copied over the zeroed
    // field.
    np_change_player_info whole = change(CHANGE_WHOLE_SEAT, 0, nullptr);
    std::memcpy(whole.value, &seat, sizeof seat);
    const np_change_player_info changes[] = {
        whole,
        change(CHANGE_MAN_BOT, 0, nullptr),
        change(CHANGE_READY, 0, nullptr),
        change(CHANGE_PORTRAIT, 1, nullptr),
        change(CHANGE_NAME, 0, "Boris"),
        change(CHANGE_AGE, 0, "41"),
        change(CHANGE_CHARACTER, 2, nullptr),
        change(CHANGE_HEALTH, 0, nullptr),
        change(CHANGE_JOB, 5, nullptr),
        change(CHANGE_INTELLECT, 0, "90"),
        change(CHANGE_HOBBY, 3, nullptr),
        change(CHANGE_PULSE, 0, "55"),
    };
    // One file per change, named by its code number, each a server input with the one packet.
    for (const np_change_player_info &c : changes)
        put_input("server_change" + std::to_string(c.code), input_s(SERVER).send_packet(c));
    // Codes outside the set-up's lists, as a faulty client sends them.
    np_change_player_info far_whole = whole;
    // The job is set one past the last listed one and the hobby to -1, so the whole-seat path
    // meets the same out-of-list codes as the single changes above.
    player_info far_seat = seat;
    far_seat.job = JOB_COUNT;
    far_seat.hobby = -1;
    std::memcpy(far_whole.value, &far_seat, sizeof far_seat);
    put_input("server_change_out_of_lists", input_s(SERVER)
                                                .send_packet(change(CHANGE_JOB, JOB_COUNT, nullptr))
                                                .send_packet(change(CHANGE_HOBBY, -1, nullptr))
                                                .send_packet(change(CHANGE_CHARACTER, 4, nullptr))
                                                .send_packet(far_whole));

    np_vote vote = packet<np_vote>(NP_VOTE);
    vote.target = 2;
    vote.voter = 1;
    input_s game(SERVER);
    // The server game runs in this order: the client gets ready, a pause, the location loads, a
    // pause. Then there are four answers, items 0 to 3, each followed by a wait, a location load
    // and a wait. Last comes a vote by seat 1 against seat 2.
    game.send_packet(change(CHANGE_READY, 0, nullptr)).wait(4).location_loaded().wait(20);
    for (int item = 0; item < 4; ++item)
        game.send_packet(answer(item)).wait(8).location_loaded().wait(4);
    game.send_packet(vote).wait(18);
    put_input("server_game", game);

    np_player_info_updated updated = packet<np_player_info_updated>(NP_PLAYER_INFO_UPDATED);
    updated.slot = 2;
    updated.info = seat;
    np_round_started round = packet<np_round_started>(NP_ROUND_STARTED);
    round.round = 1;
    round.round_time = 180.0f;
    np_scene_command lift = packet<np_scene_command>(NP_SCENE_COMMAND);
    std::strcpy(lift.command, "lift");
    std::strcpy(lift.object, "lift1");
    std::strcpy(lift.hint, "Up");
    np_scene_command vote_scene = lift;
    std::strcpy(vote_scene.command, "start_vote");
    np_scene_command flash = lift;
    std::strcpy(flash.command, "flash");
    np_mark_excluded_player excluded = packet<np_mark_excluded_player>(NP_MARK_EXCLUDED_PLAYER);
    excluded.slot = 3;
    np_question_answered verdict = packet<np_question_answered>(NP_QUESTION_ANSWERED);
    verdict.item = 1;
    verdict.model_nmb = 0;
    verdict.random = 2;
    verdict.right = 1;
    np_vote_confirmed confirmed = packet<np_vote_confirmed>(NP_VOTE_CONFIRMED);
    confirmed.target = 2;
    confirmed.voter = 1;
    np_game_stopped stopped = packet<np_game_stopped>(NP_GAME_STOPPED);
    stopped.code = 7;
    stopped.value = 1;
    put_input("client_seat", input_s(CLIENT).send_packet(updated));
    // A seat no set-up makes, then a round start that would check it.
    np_player_info_updated spoilt = updated;
    spoilt.info.job = JOB_COUNT;
    spoilt.info.hobby = -1;
    spoilt.info.pulse = 0;
    spoilt.info.portr_nmb = 99;
    spoilt.info.m_right_nmb = INT32_MAX;
    spoilt.info.m_wrong_nmb = 1;
    put_input("client_spoilt_seat", input_s(CLIENT).send_packet(spoilt).send_packet(round).wait(4));
    put_input("client_scenes", input_s(CLIENT).send_packet(lift).wait(2).send_packet(flash).send_packet(vote_scene));
    // A round with one question answered by a person and one by the computer, each followed by a
    // wait. Then the verdict, a confirmed vote, an excluded seat and the stop.
    put_input("client_game", input_s(CLIENT)
                                 .send_packet(round)
                                 .send_packet(question(false, 1))
                                 .wait(10)
                                 .send_packet(verdict)
                                 .send_packet(question(true, 0))
                                 .wait(10)
                                 .send_packet(confirmed)
                                 .send_packet(excluded)
                                 .send_packet(stopped)
                                 .wait(20));
}

} // namespace lan_game

void dds_files()
{
    for (const auto &[name, bytes] : ddsgen::sample_files())
        put("dds", name, bytes);
}

// Stored score tables as the game writes them (empty, one entry, a full table with Russian
// names and a negative score) and one longer than the game ever writes.
void score_tables()
{
    const std::vector<hiscore_entry> full = {
        score_entry("\xc0\xed\xed\xe0", 12000, 34), score_entry("\xc8\xe2\xe0\xed", 9000, 51), score_entry("Bob", 500, 20),
        score_entry("\xce\xeb\xFC\xe3\xe0", 0, 66), score_entry("Cy", -40, 18)};
    std::vector<hiscore_entry> seven = full;
    seven.push_back(score_entry("six", -50, 30));
    seven.push_back(score_entry("seven", -60, 30));
    const struct
    {
        const char *name;
        size_t count;
        const hiscore_entry *entries;
    } tables[] = {{"empty", 0, full.data()}, {"one", 1, full.data()}, {"five", 5, full.data()}, {"seven", 7, seven.data()}};
    for (const auto &t : tables) {
        const std::vector<uint8_t> bytes = score_table_value(t.entries, int(t.count));
        put("score_tables", t.name, bytes);
    }
    // The full table under damaged count words, which the tables keep aside.
    const struct
    {
        const char *name;
        int32_t count;
    } damaged[] = {{"five_count_0", 0}, {"five_count_0x80000003", int32_t(0x80000003u)}};
    for (const auto &d : damaged) {
        std::vector<uint8_t> bytes = score_table_value(full.data(), 5);
        std::memcpy(bytes.data(), &d.count, sizeof d.count);
        put("score_tables", d.name, bytes);
    }
}

// The user's options as the game stores them: its defaults, everything off at 0, the extremes of
// the percentages, and values one byte short and long.
void options()
{
    // Three whole records, the defaults first; the short and long values below are cut from and
    // added to the defaults.
    const game_options records[] = {{1, 80, 1, 100, 1, 1}, {0, 0, 0, 0, 0, 0}, {1, INT32_MAX, -1, INT32_MIN, 2, -7}};
    const char *names[] = {"defaults", "off", "extremes"};
    for (size_t i = 0; i < 3; ++i) {
        const auto *bytes = reinterpret_cast<const uint8_t *>(&records[i]);
        put("options", names[i], std::vector<uint8_t>(bytes, bytes + sizeof records[i]));
    }
    const auto *bytes = reinterpret_cast<const uint8_t *>(&records[0]);
    // One byte short of a record, then the whole record with a zero byte added.
    put("options", "short", std::vector<uint8_t>(bytes, bytes + sizeof records[0] - 1));
    std::vector<uint8_t> longer(bytes, bytes + sizeof records[0]);
    longer.push_back(0);
    put("options", "long", longer);
}

} // namespace

int main(int argc, char **argv)
{
    // Without an output folder it prints the usage and returns 2; the font file is optional.
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_seeds <dir> [font.ttf]\n");
        return 2;
    }
    g_out = argv[1];
    // The generators run in turn. A std::exception from any of them stops the rest and returns 1,
    // and the seeds already written stay on disk.
    try {
        images();
        fonts(argc > 2 ? argv[2] : nullptr);
        waves();
        packs();
        texts();
        sounds();
        scripts();
        models();
        contestant_stand_ins();
        packets();
        lan_game::seeds();
        dds_files();
        animated_models();
        static_models();
        score_tables();
        options();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
