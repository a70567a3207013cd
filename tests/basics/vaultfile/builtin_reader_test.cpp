// The main program's built-in pack reader: what only it does (its log lines), and that it
// reads packs like the library it is built from.
#include "basics/Vaultis.h"
#include "basics/console_log.h"
#include "basics/vaultfile_obj.h"
#include "kernel/exception.h"
#include "tests/basics/log_ring.h"
#include "tests/vaultis/pack_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace fixture;

namespace {

const std::string damaged = "the pack is damaged or cut short; copy it again or build it anew";

} // namespace

TEST(builtin_reader, init_logs_start_directory_switch_and_every_pack_examined)
{
    temp_dir dir;
    write_file(dir.path() / "b.vfs", "not a pack");
    write_file(dir.path() / "A.vfs", make_pack({{"data\\x.txt", "xyz"}}));
    write_file(dir.path() / "c.txt", "");
    std::string before = std::filesystem::current_path().string();

    std::string mark = log_mark();
    ASSERT_EQ(VT::init(dir.str().c_str()), 1);
    EXPECT_EQ(std::filesystem::current_path().string(), before);
    // The packs in sorted order, the broken one too, with why it was refused.
    EXPECT_EQ(log_since(mark), (std::vector<std::string>{
                                   "Initializing Vaultis...",
                                   "Current directory was '" + before + "', switched to '" + dir.str() + "'",
                                   "  Pack file found '" + dir.str() + "/A.vfs'",
                                   "  Pack file found '" + dir.str() + "/b.vfs'",
                                   "  Pack file refused '" + dir.str() +
                                       "/b.vfs': it is 10 bytes long, shorter than a pack's 32-byte header; " + damaged,
                               }));

    // Without a directory there is no switch line; a directory that cannot be entered stops
    // after the first line and keeps the packs.
    mark = log_mark();
    EXPECT_EQ(VT::init((dir.str() + "/missing").c_str()), 0);
    EXPECT_EQ(log_since(mark), std::vector<std::string>{"Initializing Vaultis..."});

    in_dir enter(dir.path());
    int h = VT::open("data/x.txt");
    ASSERT_NE(h, 0);
    char buf[3];
    EXPECT_EQ(VT::read(h, buf, 3), 1);
    EXPECT_EQ(std::string(buf, 3), "xyz");
    EXPECT_EQ(VT::seek(h, 3), 0);
    EXPECT_EQ(VT::size(h), 3u);
    EXPECT_EQ(VT::close(h), 1);
    EXPECT_EQ(VT::exist("DATA\\X.TXT"), 1);
}

// A pack that does not read is named in the log with what is wrong with it, so that the user
// who then meets "Could not open file" knows to mend the pack.
TEST(builtin_reader, a_refused_pack_is_logged_with_its_reason)
{
    const std::string good = make_pack({{"data\\scripts\\templates.isc", "abc"}});
    const uint64_t data_end = get32(good, H_DATA_OFFSET) + get32(good, H_DATA_SIZE);
    auto spoiled = [&](size_t at, uint32_t v) {
        std::string bytes = good;
        put32(bytes, at, v);
        return bytes;
    };
    struct case_s
    {
        const char *what;
        std::string bytes;
        uint64_t size;  // the file's size, past the bytes a hole
        std::string why;
    };
    const case_s cases[] = {
        {"cut short", good.substr(0, good.size() - 1), good.size() - 1,
         "its data ends at byte " + std::to_string(data_end) + ", past the end of the file (" +
             std::to_string(good.size() - 1) + " bytes); " + damaged},
        {"an entry count of 0x7FFFFFFF", spoiled(H_FILE_NUM, 0x7FFFFFFF), good.size(),
         "its table of 2147483647 entries ends at byte 25769803796, past the end of the file (" +
             std::to_string(good.size()) + " bytes); " + damaged},
        {"an entry beyond the file", spoiled(32 + 4, 1000), good.size(),
         "its file 'data\\scripts\\templates.isc' ends at byte " + std::to_string(get32(good, 32 + 8) + 1000) +
             ", past the end of the pack (" + std::to_string(good.size()) + " bytes); " + damaged},
        {"a pack of 4 GiB", good, 0x100000000ull,
         "it is 4294967296 bytes long, and a pack must stay below 4 GiB; build smaller packs"},
        {"no files", spoiled(H_FILE_NUM, 0), good.size(),
         "its header counts 0 files, and a pack holds at least one; " + damaged},
        {"another version", spoiled(H_VERSION, 2), good.size(),
         "it is a pack of version 2, and only version 1 is read; build it anew"},
    };
    for (const case_s &c : cases) {
        SCOPED_TRACE(c.what);
        temp_dir dir;
        write_file(dir.path() / "data.vfs", c.bytes);
        std::filesystem::resize_file(dir.path() / "data.vfs", c.size);
        const std::string mark = log_mark();
        EXPECT_EQ(VT::init(dir.str().c_str()), 0);
        const std::vector<std::string> log = log_since(mark);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), "  Pack file refused '" + dir.str() + "/data.vfs': " + c.why);
    }
}

// A pack that init took and that changes under the running program is refused at the next open
// of a file in it; the log names the pack and why, as at init, once until an open takes the
// pack again, so that the file object's "Could not open file" that follows is not the only word.
TEST(builtin_reader, a_pack_refused_at_an_open_is_logged_with_its_reason_once)
{
    temp_dir dir;
    in_dir enter(dir.path());
    const std::string pack = make_pack({{"data\\questions\\q.txt", "question"}, {"data\\questions\\r.txt", "other"}});
    write_file("questions.vfs", pack);
    ASSERT_EQ(VT::init(nullptr), 1);
    set_data_directory("data");
    const std::string refused = "  Pack file refused '" + dir.str() + "/questions.vfs': ";
    const std::string size = std::to_string(pack.size());
    const auto grown = [&](size_t by) {
        return "it is " + std::to_string(pack.size() + by) + " bytes long now and was " + size +
               " when it was loaded: it was changed since, and is read only as it was then; start again to load "
               "it anew";
    };
    int plain = 0;
    struct case_s
    {
        const char *what;
        std::function<void()> change, undo;
        std::string why;
    };
    const case_s cases[] = {
        {"14 bytes appended", [&] { write_file("questions.vfs", pack + "fourteen bytes"); }, nullptr, grown(14)},
        {"cut short", [&] { write_file("questions.vfs", pack.substr(0, pack.size() - 1)); }, nullptr,
         "it is " + std::to_string(pack.size() - 1) + " bytes long now and was " + size +
             " when it was loaded: it was changed since, and is read only as it was then; start again to load it "
             "anew"},
        {"gone", [] { std::filesystem::remove("questions.vfs"); }, nullptr,
         "it is no longer there; put it back, or start again without it"},
        {"open as a plain file", [&] { plain = VT::open("questions.vfs"); }, [&] { VT::close(plain); },
         "the pack file itself is open as a plain file"},
    };
    for (const case_s &c : cases) {
        SCOPED_TRACE(c.what);
        std::string mark = log_mark();
        c.change();
        EXPECT_EQ(VT::open("data/questions/q.txt"), 0);
        EXPECT_EQ(VT::exist("data/questions/r.txt"), 0);
        try {
            vaultfile_c f("questions/q.txt", VFILE_READ);
            ADD_FAILURE() << "opened";
        } catch (const file_io_exception_c &e) {
            // The pack still lists the file: it is there, and the line logged says why it is not read.
            EXPECT_EQ(e.get_message(), "Could not open file 'data/questions/q.txt': it is there but could not be opened");
        }
        EXPECT_EQ(log_since(mark), std::vector<std::string>{refused + c.why});
        // As init saw it again, the pack serves, and says nothing.
        if (c.undo)
            c.undo();
        write_file("questions.vfs", pack);
        mark = log_mark();
        const int h = VT::open("data/questions/q.txt");
        EXPECT_NE(h, 0);
        VT::close(h);
        EXPECT_EQ(log_since(mark), std::vector<std::string>{});
    }
}

// Loaders name a damaged file where it was found: on disk as the disk spells it, in a pack by
// the entry's own name and the pack's path. A file that is nowhere has no place, and opening
// it says so; opening one that is there but cannot be opened now says that.
TEST(builtin_reader, a_file_is_named_where_it_was_found)
{
    temp_dir dir;
    write_file(dir.path() / "p.vfs", make_pack({{"data\\Sounds\\Theme.Ogg", "ogg"}}));
    std::filesystem::create_directories(dir.path() / "data" / "Textures");
    write_file(dir.path() / "data" / "Textures" / "Splash.TGA", "tga");
    in_dir enter(dir.path());
    ASSERT_EQ(VT::init(nullptr), 1);
    set_data_directory("data");

    EXPECT_EQ(vaultfile_where("textures/splash.tga", VFILE_READ), "'data/Textures/Splash.TGA'");
    EXPECT_EQ(vaultfile_where("sounds/theme.Ogg", VFILE_READ),
              "'data\\Sounds\\Theme.Ogg' in pack '" + dir.str() + "/p.vfs'");
    EXPECT_EQ(vaultfile_where("fonts/main.bmp", VFILE_READ), "");
    EXPECT_EQ(vaultfile_quoted_name("fonts/main.bmp", VFILE_READ), "'data/fonts/main.bmp'");
    EXPECT_EQ(vaultfile_where(std::string(300, 'a').c_str(), VFILE_READ), "") << "too long to be anywhere";

    auto open_error = [](const char *name) {
        try {
            vaultfile_c f(name, VFILE_READ);
        } catch (const file_io_exception_c &e) {
            return e.get_message();
        }
        return std::string("opened");
    };
    EXPECT_EQ(open_error("fonts/main.bmp"),
              "Could not open file 'data/fonts/main.bmp': there is no such file on disk or in a pack");
    // A file is opened without sharing: while it is open, it is there but cannot be opened.
    vaultfile_c held("textures/splash.tga", VFILE_READ);
    EXPECT_EQ(open_error("textures/splash.tga"),
              "Could not open file 'data/textures/splash.tga': it is there but could not be opened");
}
