/*
 * Prepares the game's data copy for a scripted player, reads back what the game stored, and judges
 * the running program from outside. Question files and the store script are rewritten in place,
 * and score tables are parsed from fixed 164-byte records. Clicks are watched through console.log
 * (click_once_until_log) or through pictures (click_watch_c), and long games through
 * progress_watch_c. Each decides a loss by real time weighed against the program's processor
 * seconds (click_had_its_time, game_stalled). The pixel helpers classify 0xRRGGBB colours and
 * count them in boxes, which is how labels, highlights, answers and cards are recognised.
 */
#include "tools/driver/scripted_game.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace program_driver {

namespace {

namespace fs = std::filesystem;

const char WRONG_ANSWER[] = "\xCD\xE5\xF2"; // a short word

std::string read_file(const fs::path &p)
{
    // Binary mode keeps the CRLF line ends that mark_right_answers splits on.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path &p, const std::string &text) { std::ofstream(p, std::ios::binary) << text; }

// The program's processor seconds between two readings of them, -1 when either is not known.
double worked_since(double work_at, double work_now) { return work_at >= 0 && work_now >= 0 ? work_now - work_at : -1; }

// ", the program having worked 4.2 s of them," for a failure's text; "" when not known.
std::string worked_text(double worked)
{
    // A negative value means the processor time could not be read, so the message leaves it out.
    if (worked < 0)
        return "";
    char text[64];
    std::snprintf(text, sizeof text, ", the program having worked %.1f s of them,", worked);
    return text;
}

} // namespace

const char LONG_RIGHT_ANSWER[] = "\xC2\xE5\xF0\xED\xFB\xE9 \xEE\xF2\xE2\xE5\xF2: \xE8\xEC\xE5\xED\xED\xEE "
                                 "\xFD\xF2\xEE\xF2, \xEF\xF0\xE0\xE2\xE8\xEB\xFC\xED\xFB\xE9";

int mark_right_answers(const std::string &questions, const char *right_answer)
{
    int files = 0;
    // Throws std::filesystem::filesystem_error when `questions` does not exist.
    for (const auto &entry : fs::recursive_directory_iterator(questions)) {
        if (entry.path().extension() != ".txt")
            continue;
        const std::string text = read_file(entry.path());
        std::string out;
        size_t at = 0;
        // Lines are split on CRLF only; a file with bare LF ends is one title line and is kept
        // whole. Every line written gets CRLF, so the output always ends with one.
        for (int line = 0; at < text.size(); ++line) {
            size_t end = text.find("\r\n", at);
            if (end == std::string::npos)
                end = text.size();
            const int role = line == 0 ? 0 : (line - 1) % 5;
            out += role == 0 ? text.substr(at, end - at) : role == 1 ? right_answer : WRONG_ANSWER;
            out += "\r\n";
            // On the last line end equals the size, so at passes it and the loop stops.
            at = end + 2;
        }
        write_file(entry.path(), out);
        ++files;
    }
    return files;
}

int weaken_computer_players(const std::string &players)
{
    std::string text = read_file(players);
    // Only the exact spacing "int intellect = N;" with a non-negative N matches; other spellings
    // stay unchanged.
    const std::regex intellect("int intellect = [0-9]+;"), character("int character = [0-9]+;");
    // Counted before replacing and from intellect alone, so the count is of players, not of edits.
    const auto count = std::distance(std::sregex_iterator(text.begin(), text.end(), intellect), std::sregex_iterator());
    text = std::regex_replace(text, intellect, "int intellect = 0;");
    text = std::regex_replace(text, character, "int character = 1;");
    write_file(players, text);
    return (int)count;
}

void calm_computer_players(const std::string &players)
{
    std::string text = read_file(players);
    // Same exact-spelling matching as weaken_computer_players; nothing is counted.
    text = std::regex_replace(text, std::regex("int pulse = [0-9]+;"), "int pulse = 40;");
    text = std::regex_replace(text, std::regex("int health = [0-9]+;"), "int health = 2;");
    write_file(players, text);
}

std::vector<score_entry> read_score_table(const std::string &file)
{
    const std::string bytes = read_file(file);
    std::vector<score_entry> out;
    // A missing file reads as empty and lands here too.
    if (bytes.size() < 4)
        return out;
    int32_t count = 0;
    std::memcpy(&count, bytes.data(), 4);
    // Stops at `count` or at the first entry the file cannot hold whole. E.g. count 3 with 332
    // bytes (4 + 2 x 164) reads 2; a negative count reads none.
    for (int32_t i = 0; i < count && 4 + (size_t)(i + 1) * 164 <= bytes.size(); ++i) {
        const char *e = bytes.data() + 4 + (size_t)i * 164;
        score_entry t;
        // The name ends at its first NUL, or at 128 bytes. The ints are copied in host byte order.
        t.name.assign(e, strnlen(e, 128));
        std::memcpy(&t.score, e + 136, 4);
        std::memcpy(&t.age, e + 156, 4);
        out.push_back(t);
    }
    return out;
}

std::string log_digest(const std::string &log)
{
    // Matched only at the start of a line.
    static const char *const resource_lines[] = {"Geometry '", "Texture '", "Shadow tree created", "Font '",
                                                 "Sound '", "Animation '", "Skeleton '"};
    std::string out;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        // The newline stays with its line; a last line without one runs to the end.
        end = end == std::string::npos ? log.size() : end + 1;
        bool keep = true;
        // A line shorter than a prefix compares unequal and is kept.
        for (const char *prefix : resource_lines)
            if (log.compare(at, std::strlen(prefix), prefix) == 0)
                keep = false;
        if (keep)
            out.append(log, at, end - at);
        at = end;
    }
    return out;
}

// x 1010 is near the right edge of the 1024-wide UI.
void click_aside(driver_c &program, const box &b) { program.click_and_leave(b, 1010, 400); }

// 20 text pixels tell a drawn label from stray bright pixels.
bool label_shown(const shot &s, const box &b) { return count_in(s, b, is_text) >= 20; }

std::string click_once_until_log(driver_c &program, const box &b, const std::string &what, const std::string &text,
                                 double seconds)
{
    shot s;
    if (!program.wait_shot([&b](const shot &s) { return label_shown(s, b); }, seconds, s))
        return what + " was not shown within " + std::to_string((int)seconds) + " s (the program in '" +
               program.location() + "')";
    // The log size and processor time are taken before the click, so only what follows it counts.
    const size_t mark = program.log().size();
    const double work_at = program.cpu_seconds();
    const auto at = click_watch_c::clock_type::now();
    click_aside(program, b);
    double waited = 0, worked = -1;
    // Each pass waits at most 1 s for the text, then weighs the time spent. E.g. limit 30, 31 s
    // waited, 1.5 s worked: 1.5 < 3 and 31 < 300, so it waits on.
    do {
        if (program.wait_log(text, 1.0, mark) != std::string::npos)
            return "";
        waited = std::chrono::duration<double>(click_watch_c::clock_type::now() - at).count();
        worked = worked_since(work_at, program.cpu_seconds());
    } while (program.running() && !click_had_its_time(waited, CLICK_TAKEN_WITHIN, worked));
    return "clicked " + what + " once; " + std::to_string((int)waited) + " s later" + worked_text(worked) +
           " console.log had no \"" + text + "\" (the program in '" + program.location() + "'" +
           (program.running() ? "" : ", ended") + ")";
}

bool click_had_its_time(double waited, double limit, double worked)
{
    constexpr double WORK_SHARE = 0.1, HANG_FACTOR = 10.0;
    // E.g. limit 30: 35 s waited with 4 s worked is lost; with 0.5 s worked it is lost only at 300
    // s.
    return waited >= limit && (worked < 0 || worked >= WORK_SHARE * limit || waited >= HANG_FACTOR * limit);
}

void click_watch_c::clicked(std::string what, sign taken)
{
    m_what = std::move(what);
    m_taken = std::move(taken);
    m_at = clock_type::now();
    // -1 when no work reader was given; look() then judges by real time.
    m_work_at = m_work ? m_work() : -1;
    m_waiting = true;
    m_failure.clear();
}

bool click_watch_c::look(const shot &s, const std::string &seen)
{
    if (!m_waiting)
        return true;
    // The sign is checked before the time, so a click seen late still counts as taken.
    if (m_taken(s)) {
        m_waiting = false;
        return true;
    }
    const double waited = std::chrono::duration<double>(clock_type::now() - m_at).count();
    const double worked = m_work ? worked_since(m_work_at, m_work()) : -1;
    if (!click_had_its_time(waited, m_limit, worked))
        return true;
    m_failure = "clicked " + m_what + " once; " + std::to_string((int)waited) + " s later" + worked_text(worked) +
                " no sign of it taken, the window showing: " + seen;
    return false;
}

bool game_stalled(double waited, double worked, double work_limit)
{
    constexpr double HANG_FACTOR = 10.0;
    // E.g. limit 120: 120 processor seconds worked stalls; 10 worked stalls only at 1200 real
    // seconds.
    return worked < 0 ? waited >= work_limit : worked >= work_limit || waited >= HANG_FACTOR * work_limit;
}

progress_watch_c::progress_watch_c(double work_limit, std::function<double()> work)
    : m_limit(work_limit), m_work(std::move(work)), m_at(clock_type::now()), m_work_at(m_work ? m_work() : -1)
{
}

double progress_watch_c::waited() const { return std::chrono::duration<double>(clock_type::now() - m_at).count(); }

double progress_watch_c::worked() const { return m_work ? worked_since(m_work_at, m_work()) : -1; }

bool progress_watch_c::look(const std::string &state)
{
    const double work_now = m_work ? m_work() : -1;
    // A reading below the last, or the first known one after an unknown one, rebases the work
    // count. Real time restarts only on a new state, so the clock keeps running across a rebase.
    if (state != m_state || (work_now >= 0 && work_now < m_work_at) || (m_work_at < 0 && work_now >= 0)) {
        // Something new, or the work counted anew from here.
        if (state != m_state) {
            m_state = state;
            m_at = clock_type::now();
        }
        m_work_at = work_now;
        return true;
    }
    const double w = waited(), work = worked_since(m_work_at, work_now);
    // Recorded only on looks that see nothing new.
    m_longest_waited = std::max(m_longest_waited, w);
    m_longest_worked = std::max(m_longest_worked, work);
    return !game_stalled(w, work, m_limit);
}

std::string progress_watch_c::quiet_for() const
{
    const double work = worked();
    // Both figures run from the last change the watch saw.
    std::string text = std::to_string((int)waited()) + " s";
    if (work >= 0) {
        char worked[64];
        std::snprintf(worked, sizeof worked, ", the programs having worked %.1f s of them,", work);
        text += worked;
    }
    return text;
}

bool item_highlighted(const shot &s, const box &item) { return count_in(s, item, is_highlight) >= 20; }

bool is_highlight(uint32_t c)
{
    const int r = int(c >> 16 & 255), g = int(c >> 8 & 255), b = int(c & 255);
    // Orange: strong red, middling green, little blue.
    return r >= 220 && g >= 150 && g <= 235 && b <= 90;
}

bool is_text(uint32_t c)
{
    const int r = int(c >> 16 & 255), g = int(c >> 8 & 255), b = int(c & 255);
    // Near-white letters, or the highlight colour.
    return (r >= 200 && g >= 200 && b >= 200) || is_highlight(c);
}

bool near(uint32_t c, uint32_t want, int tolerance)
{
    // Red, green and blue are compared; the top byte is ignored.
    for (int shift : {16, 8, 0})
        if (std::abs(int(c >> shift & 255) - int(want >> shift & 255)) > tolerance)
            return false;
    return true;
}

int count_in(const shot &s, const box &b, const std::function<bool(uint32_t)> &what)
{
    int n = 0;
    // Rows and columns past the picture's right and bottom edges are skipped.
    for (int y = b.y; y < b.y + b.h && y < s.height; ++y)
        for (int x = b.x; x < b.x + b.w && x < s.width; ++x)
            n += what(s.at(x, y)) ? 1 : 0;
    return n;
}

bool mostly(const shot &s, const box &b, uint32_t colour)
{
    // The whole box area is the base: a 10 x 10 box needs 51 matching pixels, and pixels off the
    // picture count against it.
    return count_in(s, b, [colour](uint32_t c) { return near(c, colour, 24); }) * 2 > b.w * b.h;
}

int answers_shown(const shot &s, const box (&items)[7], int (&texts)[7])
{
    int shown = 0;
    // Index 0 is zeroed so the array holds no stale value.
    texts[0] = 0;
    for (int i = 1; i <= 6; ++i) {
        texts[i] = count_in(s, items[i], is_text);
        shown += texts[i] >= 40 ? 1 : 0;
    }
    return shown;
}

int answer_by_length(const int (&texts)[7], bool longest)
{
    // Only items 1 to 4 compete, and the strict comparison keeps the first on a tie. E.g. texts
    // 50, 120, 120, 60 with longest picks item 2.
    int pick = 1;
    for (int i = 2; i <= 4; ++i)
        if (longest ? texts[i] > texts[pick] : texts[i] < texts[pick])
            pick = i;
    return pick;
}

card_watch_c::card_watch_c(std::vector<box> cells, uint32_t colour) : m_cells(std::move(cells)), m_colour(colour) {}

bool card_watch_c::shown(const shot &s) const
{
    for (const box &b : m_cells)
        if (!mostly(s, b, m_colour))
            return false;
    return true;
}

bool card_watch_c::due(const shot &s)
{
    // Due only on the change from not shown to shown; m_shown starts false, so a card already up
    // at the first look is due.
    const bool now = shown(s);
    const bool appeared = now && !m_shown;
    m_shown = now;
    return appeared;
}

} // namespace program_driver
