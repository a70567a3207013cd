#include "basics/vaultfile_obj.h"

#include "basics/Vaultis.h"
#include "basics/console_log.h"
#include "kernel/exception.h"
#include "tests/vaultis/pack_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace fixture;

namespace {

// Each test starts in a fresh directory, with no packs and the default data directory.
class vaultfile : public ::testing::Test
{
protected:
    vaultfile() : m_enter(m_dir.path())
    {
        VT::init(nullptr);
        set_data_directory("data");
    }
    ~vaultfile() override { set_data_directory("data"); }

    temp_dir m_dir;
    in_dir m_enter;
};

// Runs f and returns the message of the exception it throws; fails unless it throws E.
template <class E> std::string thrown(const std::function<void()> &f)
{
    try {
        f();
    } catch (const E &e) {
        EXPECT_EQ(e.source_file(), "basics/vaultfile_obj.cpp");
        return e.get_message();
    } catch (...) {
        ADD_FAILURE() << "another exception type";
        return "";
    }
    ADD_FAILURE() << "nothing thrown";
    return "";
}

} // namespace

TEST_F(vaultfile, relative_names_get_the_data_directory_and_reach_packs)
{
    write_file("game.vfs", make_pack({{"data\\scripts\\init.isc", "packed"}}));
    ASSERT_EQ(VT::init(nullptr), 1);
    vaultfile_c f("scripts/init.isc", VFILE_READ);
    EXPECT_STREQ(f.name(), "data/scripts/init.isc");
    ASSERT_EQ(f.size(), 6u);
    char buf[6];
    f.read(buf, 6);
    EXPECT_EQ(std::string(buf, 6), "packed");

    write_file("plain.txt", "disk");
    vaultfile_c g("plain.txt", VFILE_READ | VFILE_AS_IS);
    EXPECT_STREQ(g.name(), "plain.txt");
    EXPECT_EQ(g.size(), 4u);
    g.close();
    EXPECT_EQ(vaultfile_exists("scripts/init.isc", VFILE_READ), 1);
    EXPECT_EQ(vaultfile_exists("plain.txt", VFILE_AS_IS), 1);
    EXPECT_EQ(vaultfile_exists("plain.txt", 0), 0);
}

TEST_F(vaultfile, misuse_throws_exception_c)
{
    write_file("data/a.bin", "abc");
    for (int flags : {0, 3, 4, 8, 11}) {
        vaultfile_c f;
        EXPECT_EQ(thrown<exception_c>([&] { f.open("a.bin", flags); }), "Invalid flags") << flags;
        EXPECT_EQ(f.handle(), 0);
    }
    vaultfile_c f("a.bin", VFILE_READ);
    EXPECT_EQ(thrown<exception_c>([&] { f.open("a.bin", VFILE_READ); }), "File already opened");
}

// One limit for a full name, the pack layer's: a name it would refuse is refused here, as too
// long, before any file is touched, and not as a file that cannot be opened although it is
// there. The files exist on the disk (a directory of 200 characters holds them, a component
// being at most 255). The limit and the message count bytes: a name in UTF-8, as the file system
// gives it, has two for each Cyrillic letter.
TEST_F(vaultfile, a_full_name_the_pack_layer_would_refuse_is_too_long_before_any_file_is_touched)
{
    const std::string dir(200, 'd');
    struct
    {
        size_t full;  // the full name's length in bytes
        int flags;
        bool too_long;
        bool cyrillic = false; // the file's own name in Cyrillic letters (UTF-8)
    } cases[] = {
        {259, VFILE_READ, false, true},
        {260, VFILE_READ, true, true},
        {260, VFILE_READ | VFILE_AS_IS, true, true},
        {259, VFILE_READ, false},
        {260, VFILE_READ, true},
        {291, VFILE_READ, true},
        {292, VFILE_READ, true},
        {259, VFILE_READ | VFILE_AS_IS, false},
        {260, VFILE_READ | VFILE_AS_IS, true},
        {260, VFILE_CREATE, true},
        {275, VFILE_CREATE | VFILE_AS_IS, true},
    };
    char filler = 'a';
    unsigned char letter = 0xB0; // the second byte of U+0430 (Cyrillic a) and the letters after it
    for (const auto &c : cases) {
        const bool as_is = (c.flags & VFILE_AS_IS) != 0;
        const std::string prefix = as_is ? dir + "/" : "data/" + dir + "/";
        const size_t own = c.full - prefix.size();
        std::string full = prefix;
        if (c.cyrillic) {
            for (size_t i = 0; i < own / 2; ++i)
                full += {'\xD0', (char)letter};
            full.append(own % 2, 'x');
            ++letter;
        } else
            full.append(own, filler++);
        ASSERT_EQ(full.size(), c.full);
        const std::string name = as_is ? full : full.substr(5);
        SCOPED_TRACE(std::to_string(c.full) + " bytes, flags " + std::to_string(c.flags) +
                     (c.cyrillic ? ", Cyrillic" : ""));
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        if (c.flags & VFILE_READ)
            write_file(full, "there");
        vaultfile_c f;
        if (!c.too_long) {
            f.open(name.c_str(), c.flags);
            EXPECT_EQ(f.size(), 5u);
            f.close();
            EXPECT_EQ(vaultfile_exists(name.c_str(), c.flags), 1);
            continue;
        }
        const std::string message = "File name is too long: '" + full + "' has " + std::to_string(c.full) +
                                    " bytes, at most 259";
        EXPECT_EQ(thrown<file_io_exception_c>([&] { f.open(name.c_str(), c.flags); }), message);
        EXPECT_EQ(thrown<file_io_exception_c>([&] { vaultfile_exists(name.c_str(), c.flags); }), message);
        EXPECT_EQ(f.handle(), 0);
        EXPECT_EQ(f.name(), nullptr);
        if (c.flags & VFILE_CREATE) {
            EXPECT_FALSE(std::filesystem::exists(full));
        }
    }
}

TEST_F(vaultfile, open_and_create_failures_name_the_full_name)
{
    vaultfile_c f;
    EXPECT_EQ(thrown<file_io_exception_c>([&] { f.open("missing.bin", VFILE_READ); }),
              "Could not open file 'data/missing.bin': there is no such file on disk or in a pack");
    EXPECT_EQ(thrown<file_io_exception_c>([&] { f.open("new.bin", VFILE_CREATE); }),
              "Could not create file 'data/new.bin'");
    EXPECT_EQ(f.handle(), 0);
    EXPECT_EQ(f.name(), nullptr);

    std::filesystem::create_directory("data");
    f.open("new.bin", VFILE_CREATE | VFILE_NO_NAME);
    EXPECT_EQ(f.name(), nullptr);
    f.close();
    EXPECT_TRUE(std::filesystem::exists("data/new.bin"));
    EXPECT_EQ(std::filesystem::file_size("data/new.bin"), 0u);
}

TEST_F(vaultfile, read_and_seek_errors_carry_the_kept_name)
{
    write_file("data/x.bin", "0123456789");
    char buf[16];
    {
        vaultfile_c f("x.bin", VFILE_READ | VFILE_NO_NAME);
        EXPECT_EQ(thrown<file_io_exception_c>([&] { f.read(buf, 11); }), "Could not read data from file");
        EXPECT_EQ(thrown<file_io_exception_c>([&] { f.seek(-1); }), "Could not seek in file");
    }
    vaultfile_c f("x.bin", VFILE_READ);
    EXPECT_EQ(thrown<file_io_exception_c>([&] { f.read(buf, 11); }), "Could not read data from file 'data/x.bin'");
    f.seek(0);
    // A negative length is refused, not read as a huge unsigned one.
    EXPECT_EQ(thrown<file_io_exception_c>([&] { f.read(buf, -1); }), "Could not read data from file 'data/x.bin'");
    f.read(buf, 10);
    EXPECT_EQ(std::string(buf, 10), "0123456789");
    EXPECT_EQ(thrown<file_io_exception_c>([&] { f.seek(-5); }), "Could not seek in file 'data/x.bin'");
}

TEST_F(vaultfile, close_twice_throws_and_destruction_after_close_is_quiet)
{
    write_file("data/x.bin", "x");
    {
        vaultfile_c f("x.bin", VFILE_READ);
        int h = f.handle();
        f.close();
        EXPECT_EQ(f.name(), nullptr);
        EXPECT_EQ(thrown<file_io_exception_c>([&] { f.close(); }), "File already closed");
        // The handle was given back: the next open gets the same number.
        vaultfile_c g("x.bin", VFILE_READ);
        EXPECT_EQ(g.handle(), h);
    }
    // Every handle was given back by the destructors: all 64 can be opened again.
    vaultfile_c files[64];
    for (int i = 0; i < 64; ++i) {
        std::string name = "f" + std::to_string(i);
        write_file("data/" + name, "");
        files[i].open(name.c_str(), VFILE_READ);
    }
}

// A data directory is the folder named, whole, or none: a cut one would be another folder.
TEST_F(vaultfile, the_data_directory_is_taken_whole_or_refused)
{
    const std::string long_dir = "a_data_directory_of_more_than_31_characters";
    write_file(long_dir.substr(0, 31) + "/f.txt", "cut");
    write_file(long_dir + "/f.txt", "whole");
    set_data_directory(long_dir.c_str());
    EXPECT_EQ(std::string(data_directory()), long_dir);
    vaultfile_c f("f.txt", VFILE_READ);
    char buf[5];
    f.read(buf, 5);
    EXPECT_EQ(std::string(buf, 5), "whole");

    const std::string longest(200, 'd');
    set_data_directory(longest.c_str());
    EXPECT_EQ(std::string(data_directory()), longest);
    const std::string too_long(201, 'd');
    EXPECT_EQ(thrown<file_io_exception_c>([&] { set_data_directory(too_long.c_str()); }),
              "Data directory '" + too_long + "' is too long: 201 bytes, at most 200");
    EXPECT_EQ(std::string(data_directory()), longest) << "the one before stays";
    // From the command line a directory comes in UTF-8: 100 Cyrillic letters are its 200 bytes,
    // one more is too many.
    std::string cyrillic;
    for (int i = 0; i < 100; ++i)
        cyrillic += "\xD0\xB6"; // U+0436, Cyrillic zhe
    set_data_directory(cyrillic.c_str());
    EXPECT_EQ(std::string(data_directory()), cyrillic);
    const std::string cyrillic_too_long = cyrillic + "\xD0\xB6";
    EXPECT_EQ(thrown<file_io_exception_c>([&] { set_data_directory(cyrillic_too_long.c_str()); }),
              "Data directory '" + cyrillic_too_long + "' is too long: 202 bytes, at most 200");
    EXPECT_EQ(std::string(data_directory()), cyrillic);
}

TEST(vaultfile_helpers, file_extension_and_path_directory)
{
    struct
    {
        const char *name, *extension;
    } extensions[] = {{"readme", ""}, {"", ""}, {"a.b.c", "b.c"}, {"./a.bmp", "/a.bmp"}, {"pic.old.tga", "old.tga"},
                      {"x.", ""}};
    for (const auto &c : extensions)
        EXPECT_STREQ(file_extension(c.name), c.extension) << c.name;

    struct
    {
        const char *path, *dir;
        int result;
    } dirs[] = {{"scripts/init.isc", "scripts/", 1}, {"a\\b/c.isc", "a\\b/", 1}, {"a/b\\c", "a/b\\", 1},
                {"init.isc", "init.isc", 0}, {"", "", 0}, {"dir/", "dir/", 1}};
    for (const auto &c : dirs) {
        char out[64];
        EXPECT_EQ(path_directory(out, c.path), c.result) << c.path;
        EXPECT_STREQ(out, c.dir) << c.path;
    }
}
