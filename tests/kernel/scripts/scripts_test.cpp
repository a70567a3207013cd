/*
 * Tests the script runner: the creator table (lookup, registration, and duplicates or overflow
 * ending the process), parse_attributes on attribute blocks, and execute_script on scripts written
 * under data/scripts in the temporary directory. The scripts_test fixture holds one scripts_c and
 * a fresh top object per test. run() writes a script and returns the text of what it threw, so
 * each case compares whole messages, with the script name and line and column. The recording test
 * classes fill test_events, which lets tests check the order of creation_finished calls and
 * progress reports.
 */
#include "script_fixture.h"

#include "basics/Tok.h"
#include "basics/vec3.h"
#include "kernel/exception.h"
#include "kernel/scripts.h"
#include "platform/sys/systime.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Runs a script below a fresh top object (which becomes the root) and deletes the tree again.
class scripts_test : public temp_dir_test
{
protected:
    // The base SetUp runs first, so the temporary directory is current before any script is
    // written. The scripts_c made here is the single instance; constructing a second one throws
    // "scripts_c is not unique" (see is_unique).
    void SetUp() override
    {
        temp_dir_test::SetUp();
        m_scripts = std::make_unique<scripts_c>();
        // The cast picks the constructor that takes an attribute list, not the one taking a
        // template name (used at from_template below); a bare nullptr would match both.
        m_top = new abstract_c(nullptr, (const attribute_list_c *)nullptr);
    }
    // Tears down in the reverse order of SetUp: the tree, then the runner, then the directory.
    void TearDown() override
    {
        delete m_top;
        m_scripts.reset();
        temp_dir_test::TearDown();
    }
    std::string run(const std::string &file, const std::string &text, int template_mode = 0)
    {
        write_data("scripts/" + file, text);
        // template_mode 1 runs a template-only script: its templates outlive the run, and 'create'
        // is refused (case b.isc below).
        return exception_text([&] { m_scripts->execute_script(("scripts/" + file).c_str(), m_top, template_mode); });
    }
    // Counts direct children only, by walking the sibling chain.
    int children_of(abstract_c *o)
    {
        int n = 0;
        for (abstract_c *c = o->first_child(); c; c = c->next_sibling())
            n++;
        return n;
    }

    std::unique_ptr<scripts_c> m_scripts;
    abstract_c *m_top = nullptr;
};

abstract_c *abstract_creator(abstract_c *parent, const attribute_list_c *attributes)
{
    return new abstract_c(parent, attributes);
}

} // namespace

// find_creator with a function registers the name if it is absent and returns the previous entry,
// nullptr for a new name. With nullptr it only looks the name up. So two new names raise the count
// by 2, and later lookups add nothing. For an existing name such as "root", the first function is
// kept.
TEST(creators, table_is_sorted_and_keeps_the_first)
{
    register_test_classes();
    int before = creator_count();
    EXPECT_EQ(find_creator("zz_test_a", abstract_creator), nullptr);
    EXPECT_EQ(find_creator("a_test_b", abstract_creator), nullptr);
    EXPECT_EQ(creator_count(), before + 2);
    EXPECT_EQ(find_creator("zz_test_a", nullptr), abstract_creator);
    EXPECT_EQ(find_creator("A_test_b", nullptr), nullptr) << "names are case-sensitive";
    EXPECT_NE(find_creator("root", nullptr), nullptr);
    EXPECT_EQ(find_creator("root", abstract_creator), find_creator("root", nullptr));
    EXPECT_EQ(creator_count(), before + 2);
    // A class name missing from the table throws from create_object rather than returning null.
    EXPECT_EQ(exception_text([] { create_object("no_such_class", nullptr, nullptr); }),
              "Could not find creator function for classname 'no_such_class'");
}

// EXPECT_EXIT runs its statement in a child process, so filling the table here leaves other tests'
// tables as they were.
TEST(creators, duplicate_and_overflow_end_the_program)
{
    register_test_classes();
    EXPECT_EXIT(register_creator("clock", abstract_creator), ::testing::ExitedWithCode(1),
                "Duplicate classnames 'clock'");
    // The loop fills the table exactly to MAX_CREATORS, and the next registration exits. reserve
    // stops push_back from reallocating, which would move the short strings and leave the pointer
    // just handed to register_creator dangling. The regex escapes the parentheses.
    EXPECT_EXIT(
        {
            static std::vector<std::string> names;
            names.reserve(MAX_CREATORS + 1);
            for (int i = creator_count(); i < MAX_CREATORS; ++i) {
                names.push_back("filler_" + std::to_string(i));
                register_creator(names.back().c_str(), abstract_creator);
            }
            register_creator("one_too_many", abstract_creator);
        },
        ::testing::ExitedWithCode(1), "Too many creators \\(4096\\)'");
}

TEST(creators, select_by_name)
{
    // Value/name pairs are ended by a nullptr name. The match is exact and case-sensitive, so
    // "Windowed" gives -1, as does an unknown text.
    auto mode = [](const char *text) { return select_by_name(text, 1, "16bit", 2, "32bit", 3, "windowed", -1, nullptr); };
    EXPECT_EQ(mode("windowed"), 3);
    EXPECT_EQ(mode("16bit"), 1);
    EXPECT_EQ(mode("full"), -1);
    EXPECT_EQ(mode("Windowed"), -1);
}

TEST_F(scripts_test, attribute_blocks)
{
    // Traced values: 0x10 is read as hex. 90g becomes pi/2 (1.5707963). The rect's last two
    // numbers are added to its corner: [10 20 30 40] gives (10, 20, 40, 60).
    tok_c text("{ int i = 0x10; float f = 90g; string s = \"a\\tb\"; vec2 p = [1 2]; vec3 v = [1 2 3]; "
               "rect r = [10 20 30 40]; int i = 7; }",
               0);
    attribute_list_c list;
    scripts_c::parse_attributes(list, text, nullptr);
    EXPECT_EQ(get_required_attribute(list, "i")->get_int(), 7) << "a repeated name keeps the last value";
    EXPECT_NEAR(get_required_attribute(list, "f")->get_float(), 1.5707963f, 1e-6);
    EXPECT_STREQ(get_required_attribute(list, "s")->get_const_pchar(), "a\tb");
    EXPECT_EQ(get_required_attribute(list, "p")->get_vec2(), vec2(1, 2));
    EXPECT_EQ(get_required_attribute(list, "v")->get_vec3(), vec3(1, 2, 3));
    EXPECT_EQ(get_required_attribute(list, "r")->get_rect2(), rect(10, 20, 40, 60));

    // Parsing an empty block with a base list copies every attribute of the base. That is six,
    // since the repeated i was stored once.
    attribute_list_c copy;
    tok_c empty("{}", 0);
    scripts_c::parse_attributes(copy, empty, &list);
    int n = 0;
    for (attribute_c *a = copy.first(); a; a = a->next())
        n++;
    EXPECT_EQ(n, 6);
    EXPECT_EQ(get_required_attribute(copy, "i")->get_int(), 7);

    // A string value holds 510 characters; a longer one is refused as too long, where it opens.
    const std::string longest(510, 's');
    tok_c fits(("{ string s = \"" + longest + "\"; }").c_str(), 0);
    attribute_list_c long_list;
    scripts_c::parse_attributes(long_list, fits, nullptr);
    EXPECT_EQ(get_required_attribute(long_list, "s")->get_const_pchar(), longest);
    // too_long holds 511 characters. The error points at the opening quote: "{ string s = " is 13
    // characters, so the quote is column 14.
    const std::string too_long = "{ string s = \"" + longest + "t\"; }", far_too_long = "{ string s = \"" +
                                                                                           std::string(600, 's') + "\"; }";

    // Positions are 1-based and point at the offending token, or at the end of the text ("{ int i
    // = 1;" ends at column 13). "Type mismatch" carries no position.
    struct
    {
        const char *text;
        const char *message;
    } errors[] = {
        {too_long.c_str(), "L1,14: quoted string too long (at most 510 characters)"},
        {far_too_long.c_str(), "L1,14: quoted string too long (at most 510 characters)"},
        {"{ string s = 5; }", "L1,15: quoted string expected"},
        {"{ int i = 1; float i = 2; }", "Type mismatch in assignment operator"},
        {"{ double d = 1; }", "L1,13: unknown attribute typename"},
        {"{ int i = 1 }", "L1,13: ';' expected"},
        {"{ int i 1; }", "L1,9: '=' expected"},
        {"int i = 1;", "L1,1: '{' expected"},
        {"{ int i = 1;", "L1,13: identifier expected"},
    };
    // Each case gets its own tokenizer and list, so an earlier failure cannot leave state behind.
    for (const auto &e : errors) {
        tok_c t(e.text, 0);
        attribute_list_c l;
        EXPECT_EQ(exception_text([&] { scripts_c::parse_attributes(l, t, nullptr); }), e.message) << e.text;
    }
}

// Each object hears creation_finished after its children block, and the call also reaches its
// subtree. So c is reported three times: for itself, for b and for a. The bare stray_word followed
// by another identifier does not stop the run, whereas "word { }" fails (case g.isc below).
TEST_F(scripts_test, nested_creates_and_creation_finished_order)
{
    ASSERT_EQ(run("tree.isc", "create test_recorder { string name = \"a\"; } children : {\r\n"
                              "  create test_recorder { string name = \"b\"; } children : {\r\n"
                              "    create test_recorder { string name = \"c\"; };\r\n"
                              "  };\r\n"
                              "  create abstract { };\r\n"
                              "};\r\n"
                              "stray_word\r\n"
                              "create test_recorder { string name = \"d\"; };\r\n"),
              "");
    // Children finish first; creation_finished also reaches the children of its target.
    EXPECT_EQ(test_events, (std::vector<std::string>{"finished:c", "finished:b", "finished:c", "finished:a",
                                                     "finished:b", "finished:c", "finished:d"}));
    // m_top has two children, a and d. New children go to the front of the sibling list, so
    // last_child is a, the earliest one created.
    ASSERT_EQ(children_of(m_top), 2);
    abstract_c *a = m_top->last_child();
    EXPECT_STREQ(a->attribute("name")->get_const_pchar(), "a");
    EXPECT_EQ(children_of(a), 2);
}

// A long run tells the whole tree it is still at work, every quarter of a second of real time at
// most, between the objects it creates: "ear" stands beside the tree the objects go into.
TEST_F(scripts_test, a_long_run_reports_its_progress_to_the_top_of_the_tree)
{
    // Real time comes from test_real_seconds, and each recorder's constructor advances it by its
    // construct_real. Trace: the first report comes at 100, before a. b brings the clock to
    // 100.25, a quarter second on, so a report follows b. d brings it to 101.375, so one follows
    // d. f brings it to 101.5, only 0.125 later, so none follows f. The second run of
    // finished:a..f is the abstract's creation_finished reaching its children.
    set_real_seconds_source([] { return test_real_seconds; });
    test_real_seconds = 100.0;
    const auto slow = [](const char *name, const char *seconds) {
        return std::string("create test_recorder { string name = \"") + name + "\"; float construct_real = " + seconds +
               "; };\r\n";
    };
    const std::string error =
        run("load.isc", "create test_recorder { string name = \"ear\"; int hears_progress = 1; };\r\n"
                        "create abstract { } children : {\r\n" +
                            slow("a", "0.125") + slow("b", "0.125") + slow("c", "0.125") + slow("d", "1.0") +
                            slow("e", "0") + slow("f", "0.125") + "};\r\n");
    // The source is reset before the ASSERT, so a failure cannot leave the fake clock in place for
    // later tests.
    set_real_seconds_source(nullptr);
    ASSERT_EQ(error, "");
    EXPECT_EQ(test_events,
              (std::vector<std::string>{"finished:ear", "progress:ear", "finished:a", "finished:b", "progress:ear",
                                        "finished:c", "finished:d", "progress:ear", "finished:e", "finished:f",
                                        "finished:a", "finished:b", "finished:c", "finished:d", "finished:e",
                                        "finished:f"}));
}

// The template-mode run leaves two global templates. derived overrides x (2) and adds y, and s
// still comes from base.
TEST_F(scripts_test, templates_local_and_global)
{
    ASSERT_EQ(run("templates.isc", "template base { int x = 1; string s = \"base\"; };\r\n"
                                   "template derived : base { int x = 2; int y = 3; };\r\n",
                  1),
              "");
    EXPECT_EQ(m_scripts->template_count(), 2);
    ASSERT_EQ(run("init.isc", "template local : derived { int z = 4; };\r\n"
                              "create test_recorder : local { string name = \"t\"; };\r\n"),
              "");
    EXPECT_EQ(m_scripts->template_count(), 2) << "the normal run's template is gone after it";
    abstract_c *t = m_top->first_child();
    EXPECT_EQ(t->attribute("x")->get_int(), 2);
    EXPECT_EQ(t->attribute("y")->get_int(), 3);
    EXPECT_EQ(t->attribute("z")->get_int(), 4);
    EXPECT_STREQ(t->attribute("s")->get_const_pchar(), "base");
    EXPECT_STREQ(t->attribute("name")->get_const_pchar(), "t");

    EXPECT_EQ(get_required_attribute(*scripts_c::find_template("derived"), "x")->get_int(), 2);
    EXPECT_EQ(exception_text([] { scripts_c::find_template("local"); }), "Undeclared template 'local'");
    // An object built straight from a template name takes that template's attributes.
    abstract_c from_template(m_top, "base");
    EXPECT_EQ(from_template.attribute("x")->get_int(), 1);

    // A parser error removes the run's templates too; template-mode ones stay. Other errors
    // leave the templates as they are.
    EXPECT_NE(run("bad.isc", "template gone { };\r\ncreate abstract { } oops;\r\n"), "");
    EXPECT_EQ(m_scripts->template_count(), 2);
    EXPECT_EQ(exception_text([] { scripts_c::find_template("gone"); }), "Undeclared template 'gone'");
    EXPECT_EQ(run("worse.isc", "template kept { };\r\ncreate no_class_here { };\r\n"),
              "Could not find creator function for classname 'no_class_here'");
    EXPECT_EQ(m_scripts->template_count(), 3);
}

// The include path is resolved beside the including script: part.isc in scripts/ names
// "sub/leaf.isc", which is scripts/sub/leaf.isc. A template defined in an included file is usable
// after the include line.
TEST_F(scripts_test, includes_run_beside_the_including_script)
{
    write_data("scripts/sub/leaf.isc", "create test_recorder { string name = \"leaf\"; };\r\n");
    write_data("scripts/part.isc", "template from_part { int v = 5; };\r\n"
                                   "include \"sub/leaf.isc\";\r\n");
    ASSERT_EQ(run("main.isc", "include \"part.isc\";\r\n"
                              "create test_recorder : from_part { string name = \"main\"; };\r\n"),
              "");
    EXPECT_EQ(test_events, (std::vector<std::string>{"finished:leaf", "finished:main"}));
    EXPECT_EQ(m_top->first_child()->attribute("v")->get_int(), 5);
    EXPECT_EQ(children_of(m_top), 2) << "included objects get the same parent";
}

TEST_F(scripts_test, parser_errors_carry_script_and_position)
{
    // An include name holds 254 characters (a 256-byte buffer); a longer one is said to be too
    // long, not taken for no string at all.
    const std::string long_name(300, 'n'), just_too_long(255, 'n');
    struct
    {
        const char *file;
        std::string text;
        int template_mode;
        std::string message;
    } cases[] = {
        {"a.isc", "create abstract { } children : {\r\n  template t { };\r\n};\r\n", 0,
         "L2,11: Templates cannot be someone's children"},
        {"b.isc", "template global { };\r\ncreate abstract { };\r\n", 1,
         "L2,7: Cannot 'create' on template scripts"},
        {"c.isc", "template t { };\r\ntemplate t { };\r\n", 0, "L2,11: Duplicate template name 't'"},
        {"c2.isc", "template global { };\r\n", 0, "L1,16: Duplicate template name 'global'"},
        {"d.isc", "template t : missing { };\r\n", 0, "L1,21: undeclared template 'missing'"},
        {"e.isc", "create abstract : missing { };\r\n", 0, "L1,26: undeclared template 'missing'"},
        {"f.isc", "create abstract { int i = 1; }\r\n", 0, "L2,1: ';' expected"},
        {"g.isc", "word { }\r\n", 0, "L1,6: identifier expected"},
        {"h.isc", "create abstract { } children { };\r\n", 0, "L1,30: ':' expected"},
        {"i.isc", "42;\r\n", 0, "L1,1: identifier expected"},
        {"j.isc", "include \"" + long_name + "\";\r\n", 0, "L1,9: quoted string too long (at most 254 characters)"},
        {"j2.isc", "include \"" + just_too_long + "\";\r\n", 0,
         "L1,9: quoted string too long (at most 254 characters)"},
        {"k.isc", "include \"k.isc\";\r\n", 0, "L1,17: includes nested deeper than 32 at 'k.isc'"},
    };
    for (const auto &c : cases) {
        std::string message = run(c.file, c.text, c.template_mode);
        std::string prefix = std::string("Executing script 'scripts/") + c.file + "' failed: ";
        ASSERT_EQ(message.substr(0, prefix.size()), prefix) << c.file << ": " << message;
        if (!c.message.empty()) {
            EXPECT_EQ(message.substr(prefix.size()), c.message) << c.file;
        }
    }
    // The include name fits the 256-byte string buffer only up to 254 characters; whole, with the
    // script's directory before it, it is too long for the file layer.
    std::string long_include = run("l.isc", "include \"" + std::string(254, 'n') + "\";\r\n");
    EXPECT_EQ(long_include,
              "File name is too long: 'data/scripts/" + std::string(254, 'n') + "' has 267 bytes, at most 259");
}

// MAX_CHILDREN_DEPTH blocks succeed and give MAX_CHILDREN_DEPTH + 1 objects in one chain. One more
// block is refused on its own line, at column 33, just after its '{' at column 32. The check is
// made on the way down, so 12000 levels give the same message.
TEST_F(scripts_test, children_nesting_is_bounded)
{
    // n children blocks, one inside the other, on one line each.
    auto nested = [](int n) {
        std::string text;
        for (int i = 0; i < n; i++)
            text += "create abstract { } children : {\n";
        text += "create abstract { };\n";
        for (int i = 0; i < n; i++)
            text += "};\n";
        return text;
    };
    ASSERT_EQ(run("deep.isc", nested(MAX_CHILDREN_DEPTH)), "");
    abstract_c *o = m_top;
    int depth = 0;
    while (o->first_child()) {
        o = o->first_child();
        depth++;
    }
    EXPECT_EQ(depth, MAX_CHILDREN_DEPTH + 1);

    const std::string refused = "Executing script 'scripts/deeper.isc' failed: L" +
                                std::to_string(MAX_CHILDREN_DEPTH + 1) + ",33: children nested deeper than " +
                                std::to_string(MAX_CHILDREN_DEPTH);
    EXPECT_EQ(run("deeper.isc", nested(MAX_CHILDREN_DEPTH + 1)), refused);
    // Thousands of levels fail the same way instead of exhausting the stack.
    EXPECT_EQ(run("deeper.isc", nested(12000)), refused);
}

// Errors other than parser errors keep their own text, without the script prefix. The missing file
// is caught by its own exception type, so the class is checked as well as the message.
TEST_F(scripts_test, other_errors_pass_through_unwrapped)
{
    EXPECT_EQ(run("a.isc", "create no_such_class { };\r\n"),
              "Could not find creator function for classname 'no_such_class'");
    EXPECT_EQ(run("b.isc", "template t { int i = 1; };\r\ncreate abstract : t { float i = 1; };\r\n"),
              "Type mismatch in assignment operator");
    bool file_error = false;
    try {
        m_scripts->execute_script("scripts/missing.isc", m_top, 0);
    } catch (const file_io_exception_c &e) {
        file_error = e.get_message() == "Could not open file 'data/scripts/missing.isc': there is no such file on disk or in a pack";
    }
    EXPECT_TRUE(file_error);
}

// Outside the fixture no scripts_c exists yet, so instance() fails its debug assertion. A second
// construction throws and leaves the first as the instance.
TEST(scripts_runner, is_unique)
{
    EXPECT_EQ(exception_text([] { scripts_c::instance(); }), "Debug assertion failed! Expression: \"m_singletone\"");
    scripts_c first;
    EXPECT_EQ(scripts_c::instance(), &first);
    EXPECT_EQ(exception_text([] { scripts_c second; }), "scripts_c is not unique");
    EXPECT_EQ(scripts_c::instance(), &first);
}
