/*
 * Tests the engine's entry points: splitting the command line into a fixed table whose first word
 * is the program name, looking up options, the time text, and whole runs of engine_main. Each run
 * works over scripts written into a temporary data directory. test_recorder objects created by
 * those scripts record ticks and messages into globals, and the tests check those globals and the
 * console log read back afterwards.
 */
#include "script_fixture.h"

#include "basics/vaultfile_obj.h"
#include "kernel/entry.h"
#include "kernel/exception.h"
#include "platform/sys/module.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>

namespace {

// The engine prints this line around an exception report, so its absence from the log means no
// exception was reported.
const char *const dashes = "---------------------------\n";

const char *const templates_isc = "template fast_root { int sleep_interval = 0; };\r\n";

} // namespace

TEST(command_line, split_into_words)
{
    struct
    {
        std::string text;
        std::vector<std::string> words;
    } cases[] = {
        {"", {"PROGRAM.EXE"}},
        {"-datadir  data\t\tx", {"PROGRAM.EXE", "-datadir", "data", "x"}},
        {"  lead trail  ", {"PROGRAM.EXE", "lead", "trail"}},
        {std::string(1023, 'w'), {"PROGRAM.EXE", std::string(1023, 'w')}},
        {std::string(1024, 'w'), {}},
    };
    // The count is asserted first, so arg(i) is only read for words that exist. A 1024-character
    // line yields no words at all, not even the program name.
    for (const auto &c : cases) {
        split_command_line(c.text.c_str());
        ASSERT_EQ(command_line_count(), (int)c.words.size()) << c.text;
        for (size_t i = 0; i < c.words.size(); ++i)
            EXPECT_EQ(command_line_arg((int)i), c.words[i]);
    }
    std::string many;
    for (int i = 1; i <= 40; ++i)
        many += "w" + std::to_string(i) + " ";
    split_command_line(many.c_str());
    // Index 0 holds the program name, so of the 40 words only w1 to w31 are kept. Index 32 lies
    // past the table.
    EXPECT_EQ(command_line_count(), COMMAND_LINE_MAX_ARGS) << "words past the table are dropped";
    EXPECT_STREQ(command_line_arg(31), "w31");
    EXPECT_EQ(command_line_arg(32), nullptr);
}

TEST(command_line, options)
{
    struct
    {
        const char *text;
        const char *value;
    } cases[] = {
        {"-datadir mydata", "mydata"}, {"x -datadir d -datadir e", "d"}, {"-datadir", nullptr},
        {"x -datadir", nullptr},       {"-datadir -other", nullptr},     {"-DataDir mydata", nullptr},
        {"datadir mydata", nullptr},
    };
    // The first -datadir wins. A missing value or one starting with '-' gives null, and the name
    // must match in case and carry the dash.
    for (const auto &c : cases) {
        split_command_line(c.text);
        const char *value = find_command_line_option("datadir");
        EXPECT_STREQ(value ? value : "<null>", c.value ? c.value : "<null>") << c.text;
    }
    // The line is longer than 1023 characters, so it splits into nothing and no option is found.
    std::string huge = "-datadir mydata " + std::string(1100, 'x');
    split_command_line(huge.c_str());
    EXPECT_EQ(find_command_line_option("datadir"), nullptr);
}

TEST(command_line, time_text_has_asctime_form)
{
    // The text has asctime's form including the trailing newline. Seconds up to 69 match, leaving
    // room for a leap second.
    EXPECT_TRUE(std::regex_match(get_current_time_text(),
                                 std::regex("(Sun|Mon|Tue|Wed|Thu|Fri|Sat) [A-Z][a-z]{2} [ 1-3][0-9] "
                                            "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\n")));
}

class entry_test : public temp_dir_test
{
};

TEST_F(entry_test, runs_until_stop_and_shuts_down_in_order)
{
    write_data("scripts/templates.isc", templates_isc);
    // The root holds a clock and three recorders. "old" sleeps 30 ms while being constructed and
    // has a child "inner", and "new" stops the loop after its third tick.
    write_data("scripts/init.isc", "create root : fast_root { } children : {\r\n"
                                   "  create clock { };\r\n"
                                   "  create test_recorder { string name = \"old\"; int construct_sleep = 30; } "
                                   "children : {\r\n"
                                   "    create test_recorder { string name = \"inner\"; };\r\n"
                                   "  };\r\n"
                                   "  create test_recorder { string name = \"new\"; int stop_after = 3; };\r\n"
                                   "};\r\n");
    EXPECT_EQ(engine_main(""), 0);

    std::string log = read_console_log();
    EXPECT_NE(log.find("\nEngine started: "), std::string::npos) << log;
    EXPECT_NE(log.find("Root entity created\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Application startup sequence initiated\n"), std::string::npos) << log;
    // No dashed block means the run reported no exception.
    EXPECT_EQ(log.find(dashes), std::string::npos) << log;
    // After a normal run the root has been deleted, so asking for it fails its assertion.
    EXPECT_EQ(exception_text([] { abstract_c::root(); }), "Debug assertion failed! Expression: \"m_root\"")
        << "the root is deleted at the end";

    // Three passes, each tick seen by the three recorders; the loop ends after the pass in
    // which "new" set stop_main_loop.
    ASSERT_EQ(test_tick_times.size(), 9u);
    // "old" slept 30 ms during start-up, so the first tick's delta is at least 0.03. The time
    // checks allow 1% float slack.
    EXPECT_GE(test_tick_deltas[0], 0.03f) << "the first tick's dt spans the start-up scripts";
    EXPECT_GE(test_tick_times[0], test_tick_deltas[0] * 0.99f);
    EXPECT_GT(test_tick_times[8], test_tick_times[0]);

    std::vector<std::string> after_finish;
    // Creation-finished events are left out, so their order isn't checked. What remains is one
    // hinstance per recorder, then both shutdown orders.
    for (const std::string &e : test_events)
        if (e.rfind("finished:", 0) != 0)
            after_finish.push_back(e);
    const std::string hinstance = "hinstance:" + std::to_string((int)(intptr_t)GetModuleHandle(nullptr));
    // A zero handle would make the expected events match trivially, so it is ruled out.
    EXPECT_NE(hinstance, "hinstance:0");
    EXPECT_EQ(after_finish, (std::vector<std::string>{hinstance, hinstance, hinstance,
                                                      // app_shutdown: newest first
                                                      "app_shutdown:new", "app_shutdown:old", "app_shutdown:inner",
                                                      // shutdown hooks: children before parents
                                                      "shutdown:new", "shutdown:inner", "shutdown:old"}));
}

TEST_F(entry_test, data_directory_option)
{
    std::filesystem::create_directories(m_dir / "other/scripts");
    std::ofstream(m_dir / "other/scripts/templates.isc") << templates_isc;
    std::ofstream(m_dir / "other/scripts/init.isc")
        << "create root : fast_root { } children : { create test_recorder { int stop_after = 1; }; };";
    // Scripts are read from other/, and the single tick matches stop_after = 1 there.
    EXPECT_EQ(engine_main("-datadir other"), 0);
    EXPECT_EQ(std::string(data_directory()), "other");
    EXPECT_EQ(test_tick_times.size(), 1u);
}

// A long data directory is the folder named, not the one its first 31 characters name; one
// too long for the file names to fit behind it ends the program with its reason in the log.
TEST_F(entry_test, a_long_data_directory_is_the_folder_named_or_an_error)
{
    const std::string long_dir = "a_data_directory_of_more_than_31_characters";
    // The full name stops after 1 tick and its 31-character prefix after 2. A single tick
    // therefore proves the full name was used.
    for (const auto &[dir, ticks] : {std::pair{long_dir, 1}, std::pair{long_dir.substr(0, 31), 2}}) {
        std::filesystem::create_directories(m_dir / dir / "scripts");
        std::ofstream(m_dir / dir / "scripts/templates.isc") << templates_isc;
        std::ofstream(m_dir / dir / "scripts/init.isc")
            << "create root : fast_root { } children : { create test_recorder { int stop_after = " << ticks << "; }; };";
    }
    EXPECT_EQ(engine_main(("-datadir " + long_dir).c_str()), 0);
    EXPECT_EQ(std::string(data_directory()), long_dir);
    EXPECT_EQ(test_tick_times.size(), 1u);

    test_tick_times.clear();
    const std::string too_long(201, 'd');
    // 201 characters exceeds the 200-byte limit. The run exits with 1 before any script executes,
    // so no tick is recorded.
    EXPECT_EQ(engine_main(("-datadir " + too_long).c_str()), 1);
    const std::string log = read_console_log();
    EXPECT_NE(log.find(std::string(dashes) + "Exception: Data directory '" + too_long +
                       "' is too long: 201 bytes, at most 200\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Executing script"), std::string::npos) << log;
    EXPECT_TRUE(test_tick_times.empty());
}

TEST_F(entry_test, exception_from_a_tick_is_printed_and_the_tree_shut_down)
{
    write_data("scripts/templates.isc", templates_isc);
    write_data("scripts/init.isc", "create root : fast_root { } children : {\r\n"
                                   "  create test_recorder { string name = \"quiet\"; };\r\n"
                                   "  create test_recorder { string name = \"thrower\"; int throw_on_tick = 1; };\r\n"
                                   "};\r\n");
    EXPECT_NE(engine_main(""), 0);

    std::string log = read_console_log();
    std::string expected = std::string(dashes) + "Exception: tick handler failed\nSource file: tests/kernel/scripts/";
    size_t at = log.find(expected);
    ASSERT_NE(at, std::string::npos) << log;
    size_t end = log.find(std::string("\n") + dashes + "\n", at + expected.size());
    EXPECT_NE(end, std::string::npos) << log;
    // end points at the newline before the closing dashes. Adding that newline, the dash line and
    // its final newline must reach the log's size, so the report is the log's last text.
    EXPECT_EQ(end + 1 + std::string(dashes).size() + 1, log.size()) << "the dashed block ends the log";

    // No app_shutdown on this path; the hooks ran; the root is kept, dead and childless.
    for (const std::string &e : test_events)
        EXPECT_NE(e.rfind("app_shutdown:", 0), 0u) << e;
    EXPECT_NE(std::find(test_events.begin(), test_events.end(), "shutdown:thrower"), test_events.end());
    abstract_c *root = abstract_c::root();
    EXPECT_FALSE(root->alive());
    EXPECT_EQ(root->first_child(), nullptr);
    delete root;
}

TEST_F(entry_test, a_failing_shutdown_hook_after_an_exception_is_printed_too)
{
    write_data("scripts/templates.isc", templates_isc);
    write_data("scripts/init.isc", "create root : fast_root { } children : {\r\n"
                                   "  create test_recorder { int throw_on_tick = 1; int throw_on_shutdown = 1; };\r\n"
                                   "};\r\n");
    // The shutdown hook's exception is reported after the tick's, and the exit status is 1.
    EXPECT_EQ(engine_main(""), 1);
    std::string log = read_console_log();
    size_t first = log.find(std::string(dashes) + "Exception: tick handler failed\n");
    size_t second = log.find(std::string(dashes) + "Exception: shutdown hook failed\n");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_NE(second, std::string::npos) << log;
    EXPECT_LT(first, second);
    // The root survives this exception path, so the test deletes it.
    delete abstract_c::root();
}
