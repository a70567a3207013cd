// Question files read into the topic table, and the random draws over it.
#include "game/questions.h"
#include "tests/game/questions/question_dir.h"
#include "tests/game/timers/game_listener.h"
#include "tests/basics/log_ring.h"

#include "basics/helpers.h"
#include "kernel/exception.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <vector>

namespace {

// A null text shows as "-", so an answer position the file left empty reads "-" in describe()'s
// output, and a missing question text does too.
std::string text(const char *s) { return s ? s : "-"; }

// "question|right answer|the four positions", texts or "-" for none.
std::string describe(const question_desc &q)
{
    // Without any answer lines the right-answer index falls outside 0..3 and "?" is written: the
    // "a question without answers" case expects "Q1|?|-,-,-,-".
    std::string s = text(q.m_question) + "|";
    s += q.m_right_answer >= 0 && q.m_right_answer < 4 ? text(q.m_answers[q.m_right_answer]) : "?";
    s += "|";
    // The four positions are sorted so the expected strings do not depend on where the load placed
    // the right answer at random. Empty texts sort before "-", and "-" before letters and digits:
    // "Q2|R2|-,-,R2,W2".
    std::vector<std::string> placed;
    for (const char *a : q.m_answers)
        placed.push_back(text(a));
    std::sort(placed.begin(), placed.end());
    // Commas go only between items: four empty answers would give ",,,", and "||,W,X,Y" is an
    // empty question, an empty right answer and then "", W, X, Y.
    for (size_t i = 0; i < placed.size(); ++i)
        s += (i ? "," : "") + placed[i];
    return s;
}

// Each test gets a fresh table; write_topic() puts question files where load_round() looks for
// them.
class questions_test : public question_dir_test
{
protected:
    topic_table_c topics;
};

TEST_F(questions_test, a_file_gives_its_title_and_questions_with_the_right_answer_placed)
{
    const struct
    {
        const char *what;
        std::string bytes;
        std::string title;
        std::vector<std::string> questions; // describe() of each, in file order
    } cases[] = {
        {"two whole groups", crlf_lines({"Space", "Q1", "R1", "W1", "X1", "Y1", "Q2", "R2", "W2", "X2", "Y2"}),
         "Space", {"Q1|R1|R1,W1,X1,Y1", "Q2|R2|R2,W2,X2,Y2"}},
        {"a short last group still counts", crlf_lines({"T", "Q1", "R1", "W1", "X1", "Y1", "Q2", "R2", "W2"}),
         "T", {"Q1|R1|R1,W1,X1,Y1", "Q2|R2|-,-,R2,W2"}},
        {"a question without answers", crlf_lines({"T", "Q1"}), "T", {"Q1|?|-,-,-,-"}},
        {"the first byte CR: empty title", crlf_lines({"", "Q", "R", "W", "X", "Y"}), "", {"Q|R|R,W,X,Y"}},
        {"title only", crlf_lines({"Lonely"}), "Lonely", {}},
        {"text after the last CR is no line", crlf_lines({"T", "Q", "R"}) + "W", "T", {"Q|R|-,-,-,R"}},
        {"a last CR without LF", "T\r\nQ\r\nR\r", "T", {"Q|R|-,-,-,R"}},
        {"a bare CR keeps the next byte", "T\rQ\rR\r\n", "T", {"Q|R|-,-,-,R"}},
        {"empty lines are lines", crlf_lines({"T", "", "", "W", "X", "Y"}), "T", {"||,W,X,Y"}},
    };
    // Every case rewrites round 1's single file and loads it again into the same table, so the
    // check of exactly one topic also shows that load_round() drops what the previous case loaded.
    // Every question reports four answer slots and is unused, even a short last group.
    for (const auto &c : cases) {
        write_topic(1, 1, c.bytes);
        topics.load_round(1);
        ASSERT_EQ(topics.topic_nmb(), 1) << c.what;
        EXPECT_EQ(topics.title(0), c.title) << c.what;
        ASSERT_EQ(topics.question_count(0), (int)c.questions.size()) << c.what;
        for (int q = 0; q < topics.question_count(0); ++q) {
            const question_desc &d = topics.question(0, q);
            EXPECT_EQ(describe(d), c.questions[q]) << c.what << ", question " << q;
            EXPECT_EQ(d.m_used, 0) << c.what;
            EXPECT_EQ(d.m_answ_nmb, 4) << c.what;
        }
    }
}

// A file the reader cannot read whole is said in one line of the log, naming the file, what is
// wrong and what is used of it; nothing after a byte that no text has is ever a question or an
// answer, and a damaged file with no question left is refused as a missing one is.
TEST_F(questions_test, a_damaged_file_is_logged_and_what_cannot_be_read_is_never_shown)
{
    // Read in binary so the demo file's CR LF pairs stay as they are for line_start() and substr()
    // below.
    std::ifstream in(std::string(ENGINE_SOURCE_DIR) + "/data/questions/Round_1/Round_1_1.txt", std::ios::binary);
    const std::string demo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Where line n (from 1) of the demo file starts.
    auto line_start = [&](int n) {
        size_t at = 0;
        for (int i = 1; i < n; ++i)
            at = demo.find("\r\n", at) + 2;
        return at;
    };
    // Pins the demo file's layout, so that a changed data file fails here rather than in the line
    // numbers of the cases below.
    ASSERT_EQ(demo.substr(line_start(2), 4), "\xD1\xEA\xEE\xEB") << "the demo file's first question";
    // Bytes of a generator, first the one no text has that the reader is to stop at.
    std::mt19937 noise(7);
    std::string random_bytes;
    for (int i = 0; i < 2000; ++i)
        random_bytes += (char)(noise() & 0xFF);
    // Scans for the first byte below 32 that is not CR, LF or tab. bad_line starts at 1 and counts
    // each CR before that byte, the same line numbering the log message uses.
    size_t first_bad = 0, bad_line = 1;
    for (; (unsigned char)random_bytes[first_bad] >= 32 || random_bytes[first_bad] == '\r' ||
           random_bytes[first_bad] == '\n' || random_bytes[first_bad] == '\t';
         ++first_bad)
        bad_line += random_bytes[first_bad] == '\r';
    char bad[8];
    // Writes "0x" and two uppercase hex digits, five bytes with the terminator.
    std::snprintf(bad, sizeof bad, "0x%02X", (unsigned char)random_bytes[first_bad]);

    const std::string file = "'data/questions/Round_1/Round_1_1.txt'";
    const std::string whole_q = crlf_lines({"T", "Q1", "R1", "W1", "X1", "Y1"});
    struct
    {
        const char *what;
        std::string bytes;
        std::string said;   // the log line after "Question file <file> cannot be read whole: "; or
        std::string thrown; // the error after "Question file <file> holds no question: "
        int questions;      // then read: whole ones from the file's start, the last one short when said
        int last_lines;     // of the last question
    } cases[] = {
        {"random bytes", random_bytes, "",
         "line " + std::to_string(bad_line) + " holds byte " + bad + " (at byte " + std::to_string(first_bad) +
             "), which no text has",
         0, 0},
        {"the demo file cut in the third line of its fourth question", demo.substr(0, line_start(19) + 3),
         "it is cut short in line 19, which does not end with CR LF; the unfinished line is left out; its last "
         "question has 2 of its 5 lines; 4 questions are used, the last with 1 of its 4 answers",
         "", 4, 2},
        {"the demo file cut after the third line of its fourth question", demo.substr(0, line_start(20)),
         "its last question has 3 of its 5 lines; 4 questions are used, the last with 2 of its 4 answers", "", 4, 3},
        {"random bytes after a whole question", whole_q + std::string("\x01\xFF\x13zz\r\n", 7) + random_bytes,
         "line 7 holds byte 0x01 (at byte " + std::to_string(whole_q.size()) +
             "), which no text has; the file from that line on is left out; 1 question is used",
         "", 1, 5},
        {"a control code in an answer", whole_q + crlf_lines({"Q2", "R2", std::string("W\x02", 2), "X2", "Y2"}),
         "line 9 holds byte 0x02 (at byte " + std::to_string(whole_q.size() + 9) +
             "), which no text has; the file from that line on is left out; its last question has 2 of its 5 lines; "
             "2 questions are used, the last with 1 of its 4 answers",
         "", 2, 2},
        {"empty", "", "", "it is empty", 0, 0},
        {"cut in its title", "All\ntitle", "", "it is cut short in line 1, which does not end with CR LF", 0, 0},
        {"cut in its first question", crlf_lines({"T"}) + "Q", "",
         "it is cut short in line 2, which does not end with CR LF", 0, 0},
    };
    // SCOPED_TRACE names the case in every failure below, including the ones inside the lambdas.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write_topic(1, 1, c.bytes);
        const std::string mark = log_mark();
        // A refused file must leave the table empty and add nothing to the log since the mark.
        if (!c.thrown.empty()) {
            try {
                topics.load_round(1);
                ADD_FAILURE() << "loaded";
            } catch (const file_io_exception_c &e) {
                EXPECT_EQ(e.get_message(), "Question file " + file + " holds no question: " + c.thrown);
            }
            EXPECT_EQ(topics.topic_nmb(), 0);
            EXPECT_EQ(log_since(mark), std::vector<std::string>{});
            continue;
        }
        // A readable case logs exactly one line.
        topics.load_round(1);
        EXPECT_EQ(log_since(mark), std::vector<std::string>{"Question file " + file + " cannot be read whole: " + c.said});
        ASSERT_EQ(topics.question_count(0), c.questions);
        // Every text shown is a whole line of the file, in its place.
        const std::string title = c.bytes.substr(0, c.bytes.find('\r'));
        EXPECT_EQ(topics.title(0), title);
        size_t at = title.size() + 2;
        // Returns the next line without its CR LF and moves `at` past it.
        auto next_line = [&] {
            const size_t end = c.bytes.find("\r\n", at);
            const std::string line = c.bytes.substr(at, end - at);
            at = end + 2;
            return line;
        };
        for (int q = 0; q < c.questions; ++q) {
            const question_desc &d = topics.question(0, q);
            // Each question but the last has all five lines.
            const int lines = q + 1 == c.questions ? c.last_lines : 5;
            EXPECT_EQ(d.m_question, next_line()) << q;
            // A question's second line is its right answer, wherever the load placed it.
            ASSERT_GE(d.m_right_answer, 0) << q;
            EXPECT_EQ(d.m_answers[d.m_right_answer], next_line()) << q;
            // A question with `lines` lines has lines - 1 answers, so 4 - (lines - 1) = 5 - lines
            // positions stay null: 2 lines leave 3 empty positions.
            int blank = 0;
            for (const char *a : d.m_answers)
                blank += a == nullptr;
            EXPECT_EQ(blank, 5 - lines) << q;
            for (int l = 2; l < lines; ++l) {
                const std::string wrong = next_line();
                EXPECT_TRUE(std::any_of(std::begin(d.m_answers), std::end(d.m_answers),
                                        [&](const char *a) { return a && wrong == a; }))
                    << q << ": " << wrong;
            }
        }
    }
}

// With 64 loads from a fixed seed, the right answer's random position has to cover all four slots.
// The seed keeps the outcome the same from run to run.
TEST_F(questions_test, the_right_answer_lands_on_every_position_over_many_loads)
{
    write_topic(1, 1, crlf_lines({"T", "Q", "R", "W", "X", "Y"}));
    engine_srand(7);
    std::set<int> positions;
    for (int i = 0; i < 64; ++i) {
        topics.load_round(1);
        const question_desc &q = topics.question(0, 0);
        ASSERT_STREQ(q.m_answers[q.m_right_answer], "R");
        positions.insert(q.m_right_answer);
    }
    EXPECT_EQ(positions, (std::set<int>{0, 1, 2, 3}));
}

// Files per round: 19 in round 3, 15 in round 4, 1 in each other round from 1 to 8, and none in
// rounds 0 and 9.
TEST_F(questions_test, rounds_load_their_number_of_files_and_a_missing_one_throws)
{
    for (int round = 0; round <= 9; ++round) {
        const int files = round == 3 ? 19 : round == 4 ? 15 : round >= 1 && round <= 8 ? 1 : 0;
        EXPECT_EQ(topic_table_c::files_of_round(round), files) << round;
    }
    for (int k = 1; k <= 19; ++k)
        write_topic(3, k, crlf_lines({"Topic " + std::to_string(k), "Q", "R", "W", "X", "Y"}));
    topics.load_round(3);
    ASSERT_EQ(topics.topic_nmb(), 19);
    EXPECT_STREQ(topics.title(0), "Topic 1");
    EXPECT_STREQ(topics.title(18), "Topic 19");
    // Round 4 reads 15 files; the round's start frees the last round's topics first.
    for (int k = 1; k <= 14; ++k)
        write_topic(4, k, crlf_lines({"R4", "Q", "R", "W", "X", "Y"}));
    // A missing 15th file throws file_io_exception_c, yet the 14 topics read before it stay in the
    // table.
    try {
        topics.load_round(4);
        ADD_FAILURE() << "file 15 is missing";
    } catch (const file_io_exception_c &) {
    }
    EXPECT_EQ(topics.topic_nmb(), 14);
    // Once file 15 exists, the count is 15 and not 14 + 15, so load_round() starts from an empty
    // table.
    write_topic(4, 15, crlf_lines({"R4", "Q", "R", "W", "X", "Y"}));
    topics.load_round(4);
    EXPECT_EQ(topics.topic_nmb(), 15);
}

TEST_F(questions_test, topic_numbers_outside_the_table_and_a_31st_topic_are_assertions)
{
    write_topic(1, 1, crlf_lines({"T", "Q", "R", "W", "X", "Y"}));
    topics.load_round(1);
    const std::string outside = "Debug assertion failed! Expression: \"top_nmb < m_topic_nmb\"";
    // With one topic loaded, 1 is already outside the table; -1 and 1000 fail the same assertion.
    for (int t : {-1, 1, 1000}) {
        EXPECT_EQ(thrown_text([&] { topics.topic_exhausted(t); }), outside) << t;
        EXPECT_EQ(thrown_text([&] { topics.draw_question(t); }), outside) << t;
        EXPECT_EQ(thrown_text([&] { topics.title(t); }), outside) << t;
    }
    // load_topic() adds a topic each call, here file 1 again, until the table holds TOPIC_CAPACITY
    // topics; one more fails the assertion.
    for (int i = 1; i < TOPIC_CAPACITY; ++i)
        topics.load_topic(1, 0);
    EXPECT_EQ(topics.topic_nmb(), TOPIC_CAPACITY);
    EXPECT_EQ(thrown_text([&] { topics.load_topic(1, 0); }),
              "Debug assertion failed! Expression: \"m_topic_nmb < TOPIC_CAPACITY\"");
    topics.free_topics();
    EXPECT_EQ(topics.topic_nmb(), 0);
}

// Five one-question groups: five draws must give five different questions, each marked used.
TEST_F(questions_test, a_drawn_question_is_not_drawn_again_until_the_round_reloads)
{
    std::string file = "T\r\n";
    for (int q = 0; q < 5; ++q)
        file += crlf_lines({"Q" + std::to_string(q), "R", "W", "X", "Y"});
    write_topic(1, 1, file);
    engine_srand(11);
    topics.load_round(1);
    std::set<int> drawn;
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(topics.topic_exhausted(0));
        int q = topics.draw_question(0);
        EXPECT_TRUE(drawn.insert(q).second) << "question " << q << " twice";
        EXPECT_EQ(topics.question(0, q).m_used, 1);
    }
    EXPECT_TRUE(topics.topic_exhausted(0));
    // A used-up topic starts over rather than searching for ever.
    int again = topics.draw_question(0);
    EXPECT_EQ(topics.question(0, again).m_used, 1);
    EXPECT_FALSE(topics.topic_exhausted(0));
    // Loading again clears every mark.
    topics.load_round(1);
    for (int q = 0; q < 5; ++q)
        EXPECT_EQ(topics.question(0, q).m_used, 0);
}

// A title with no questions counts as used up, and drawing from it throws with the topic's title
// in the message.
TEST_F(questions_test, a_topic_without_questions_is_used_up_and_cannot_be_drawn_from)
{
    write_topic(1, 1, crlf_lines({"Empty"}));
    topics.load_round(1);
    EXPECT_TRUE(topics.topic_exhausted(0));
    EXPECT_EQ(thrown_text([&] { topics.draw_question(0); }), "No questions in topic 'Empty'");
}

// Each topic holds one question, so one draw uses it up. After topics 0 to 8 are used, the six
// fresh ones 9 to 14 are offered, in each of 20 tries.
TEST_F(questions_test, six_offered_topics_are_distinct_and_not_used_up_while_there_are_such)
{
    for (int k = 1; k <= 15; ++k)
        write_topic(4, k, crlf_lines({"T" + std::to_string(k), "Q", "R", "W", "X", "Y"}));
    engine_srand(3);
    topics.load_round(4);
    // Use up topics 0..8: six remain.
    for (int t = 0; t < 9; ++t)
        topics.draw_question(t);
    for (int round = 0; round < 20; ++round) {
        int32_t offered[OFFERED_TOPICS];
        topics.offer_topics(offered);
        std::set<int> seen(offered, offered + OFFERED_TOPICS);
        EXPECT_EQ(seen, (std::set<int>{9, 10, 11, 12, 13, 14}));
    }
    // Two more used up: four fresh topics first, then two distinct used-up ones.
    topics.draw_question(9);
    topics.draw_question(10);
    int32_t offered[OFFERED_TOPICS];
    topics.offer_topics(offered);
    std::set<int> seen(offered, offered + OFFERED_TOPICS);
    EXPECT_EQ(seen.size(), 6u);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(topics.topic_exhausted(offered[i])) << i;
}

// load_topic()'s second argument counts files from 0, so files 1 and 2 become topics 0 and 1. Six
// offers can only repeat them, and an empty table throws.
TEST_F(questions_test, fewer_than_six_topics_are_offered_with_repeats_and_none_is_an_error)
{
    for (int k = 1; k <= 2; ++k)
        write_topic(3, k, crlf_lines({"T", "Q", "R", "W", "X", "Y"}));
    topics.load_topic(3, 0);
    topics.load_topic(3, 1);
    int32_t offered[OFFERED_TOPICS];
    topics.offer_topics(offered);
    std::set<int> seen(offered, offered + OFFERED_TOPICS);
    EXPECT_EQ(seen, (std::set<int>{0, 1}));
    topics.free_topics();
    EXPECT_EQ(thrown_text([&] { topics.offer_topics(offered); }), "No topics to offer");
}

// The question comes first, then each answer after an underscore; a null answer adds nothing after
// its underscore, and zero answers leave the question alone.
TEST(menu_text, items_follow_the_first_text_after_underscores_and_are_cut_to_the_field)
{
    const char *answers[] = {"A", "B", "C", "D"};
    char out[512];
    build_menu_text(out, sizeof out, "Q", answers, 4);
    EXPECT_STREQ(out, "Q_A_B_C_D");
    const char *gaps[] = {nullptr, "B"};
    build_menu_text(out, sizeof out, "Q", gaps, 2);
    EXPECT_STREQ(out, "Q__B");
    build_menu_text(out, sizeof out, "Q", answers, 0);
    EXPECT_STREQ(out, "Q");
    // A question file's lines may be longer than the packet's field.
    std::string long_line(600, 'x');
    const char *one[] = {long_line.c_str()};
    std::string guard(16, '#');
    char field[512 + 16];
    std::memcpy(field + 512, guard.data(), 16);
    build_menu_text(field, 512, "Q", one, 1);
    EXPECT_EQ(std::strlen(field), 511u);
    EXPECT_EQ(std::string(field, 3), "Q_x");
    EXPECT_EQ(std::string(field + 512, 16), guard);
}

} // namespace
