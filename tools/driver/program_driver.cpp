/*
 * Drives a program under an X server the way a user would, and reads screen scripts to find where
 * their controls stand on the screen. A small tokenizer and layout_reader turn a script into its
 * created controls, with template attributes merged in and each parent's corner added up, so that
 * control_box and control_attribute_box can turn a control's name into a screen box. driver_c
 * starts the program and waits for its window; its calls share the child's pid, status and window.
 * running() reaps the child and latches its end, and exit_status, wait_log, wait_shot and kill all
 * rely on that. Input goes out as pointer and key events separated by settle pauses, and save_png
 * writes grabbed shots to disk.
 */
#include "tools/driver/program_driver.h"

#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <utility>

#include <X11/Xutil.h>

namespace program_driver {

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

void pause_seconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

std::string read_file(const fs::path &p)
{
    // A missing or unreadable file gives an empty string; find_control treats that as no script,
    // and cpu_seconds as no process.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The screen scripts' syntax as far as layout needs it: words, quoted strings, punctuation;
// comments skipped.
std::vector<std::string> tokens_of(const std::string &text)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (std::isspace((unsigned char)c)) {
            ++i;
        } else if (text.compare(i, 2, "//") == 0) {
            // An unterminated comment or string sets i to npos, which ends the loop; a quoted
            // string keeps its quotes, so names are later compared with the quotes included.
            i = text.find('\n', i);
        } else if (text.compare(i, 2, "/*") == 0) {
            i = text.find("*/", i);
            i = i == std::string::npos ? i : i + 2;
        } else if (c == '"') {
            const size_t end = text.find('"', i + 1);
            out.push_back(text.substr(i, end == std::string::npos ? std::string::npos : end + 1 - i));
            i = end == std::string::npos ? end : end + 1;
        } else if (std::string("{}[];:,=").find(c) != std::string::npos) {
            out.emplace_back(1, c);
            ++i;
        } else {
            const size_t start = i;
            // A word also stops at a quote, so `a"b"` gives a and then the string "b".
            while (i < text.size() && !std::isspace((unsigned char)text[i]) &&
                   std::string("{}[];:,=\"").find(text[i]) == std::string::npos)
                ++i;
            out.push_back(text.substr(start, i - start));
        }
    }
    return out;
}

using attributes = std::map<std::string, std::vector<std::string>>;

struct control_s
{
    attributes attrs;
    int origin_x = 0, origin_y = 0; // the parent's top-left corner on the screen
};

class layout_reader
{
public:
    explicit layout_reader(const std::string &text) : m_tokens(tokens_of(text)) {}

    // Every created object with its attributes and its parent's corner.
    std::vector<control_s> read()
    {
        statements(0, 0);
        return m_controls;
    }

private:
    bool at(const char *t) const { return m_at < m_tokens.size() && m_tokens[m_at] == t; }
    std::string next() { return m_at < m_tokens.size() ? m_tokens[m_at++] : std::string(); }

    // `{ type name = value; ... }` into `into`; the values are kept as their tokens.
    void attribute_block(attributes &into)
    {
        // Each entry is read as type, name, '=', then value tokens up to ';' or '}' with the
        // brackets dropped: `rect screen_rect = [1 2 3 4];` stores screen_rect as {1,2,3,4}. An
        // entry without '=' is dropped after its two words, and a later entry with the same name
        // replaces an earlier one.
        if (!at("{"))
            return;
        ++m_at;
        while (m_at < m_tokens.size() && !at("}")) {
            next(); // the type
            const std::string name = next();
            if (!at("="))
                continue;
            ++m_at;
            std::vector<std::string> value;
            while (m_at < m_tokens.size() && !at(";") && !at("}")) {
                const std::string t = next();
                if (t != "[" && t != "]")
                    value.push_back(t);
            }
            if (at(";"))
                ++m_at;
            into[name] = value;
        }
        if (at("}"))
            ++m_at;
    }

    static bool corner_of(const attributes &a, int &x, int &y)
    {
        // screen_rect is tried before pos, and only its first two values count.
        for (const char *key : {"screen_rect", "pos"}) {
            auto it = a.find(key);
            if (it != a.end() && it->second.size() >= 2) {
                x = std::atoi(it->second[0].c_str());
                y = std::atoi(it->second[1].c_str());
                return true;
            }
        }
        return false;
    }

    void statements(int origin_x, int origin_y)
    {
        // Unknown words are consumed one at a time and ignored; a '}' ends this level, so a nested
        // call returns to the block that opened it.
        while (m_at < m_tokens.size() && !at("}")) {
            const std::string word = next();
            if (word == "template") {
                attributes a;
                const std::string name = next();
                attribute_block(a);
                m_templates[name] = a;
            } else if (word == "create") {
                next(); // the class
                control_s c;
                c.origin_x = origin_x;
                c.origin_y = origin_y;
                std::vector<std::string> bases;
                if (at(":")) {
                    ++m_at;
                    while (m_at < m_tokens.size() && !at("{")) {
                        const std::string t = next();
                        if (t != ",")
                            bases.push_back(t);
                    }
                }
                // Bases are merged in the order they are listed, so a later template overrides an
                // earlier one, and the control's own block, read next, overrides both; a name with
                // no template adds nothing.
                for (const std::string &b : bases)
                    for (const auto &kv : m_templates[b])
                        c.attrs[kv.first] = kv.second;
                attribute_block(c.attrs);
                // The control is stored before its children are read, so read() lists each parent
                // ahead of its children.
                m_controls.push_back(c);
                if (at("children")) {
                    ++m_at;
                    if (at(":"))
                        ++m_at;
                    if (at("{")) {
                        ++m_at;
                        // Children get this control's corner added to its own origin: a parent at
                        // origin 100,50 whose screen_rect starts 10 20 gives its children the
                        // origin 110,70. With neither screen_rect nor pos, the corner stays 0,0.
                        int x = 0, y = 0;
                        corner_of(c.attrs, x, y);
                        statements(origin_x + x, origin_y + y);
                        if (at("}"))
                            ++m_at;
                    }
                }
            }
        }
    }

    std::vector<std::string> m_tokens;
    size_t m_at = 0;
    std::map<std::string, attributes> m_templates;
    std::vector<control_s> m_controls;
};

bool find_control(const std::string &path, const std::string &name, control_s &out, std::string *error)
{
    const std::string text = read_file(path);
    if (text.empty()) {
        if (error)
            *error = "no screen script " + path;
        return false;
    }
    for (const control_s &c : layout_reader(text).read()) {
        auto it = c.attrs.find("name");
        // The first control in script order whose name matches wins.
        if (it != c.attrs.end() && !it->second.empty() && it->second[0] == "\"" + name + "\"") {
            out = c;
            return true;
        }
    }
    if (error)
        *error = "no control \"" + name + "\" in " + path;
    return false;
}

bool numbers(const attributes &a, const char *key, size_t count, std::vector<int> &out)
{
    auto it = a.find(key);
    // Fewer values than asked for is a failure; atoi turns a token that is not a number into 0.
    if (it == a.end() || it->second.size() < count)
        return false;
    out.clear();
    for (size_t i = 0; i < count; ++i)
        out.push_back(std::atoi(it->second[i].c_str()));
    return true;
}

bool box_of(const control_s &c, box &out)
{
    std::vector<int> v;
    // The third and fourth values become the width and height: origin 100,50 with screen_rect 10
    // 20 0 0 gives 110,70,16,16.
    if (numbers(c.attrs, "screen_rect", 4, v)) {
        // An edit field gives no size (0 0): it grows to its texture, at least 16 x 16.
        out = {c.origin_x + v[0], c.origin_y + v[1], v[2] > 0 ? v[2] : 16, v[3] > 0 ? v[3] : 16};
        return true;
    }
    if (!numbers(c.attrs, "pos", 2, v))
        return false;
    out = {c.origin_x + v[0], c.origin_y + v[1], 16, 16};
    std::vector<int> tex;
    // With pos only, the size comes from tex when its width is at least 4: tex 0 0 128 32 gives a
    // 32x32 box; otherwise the box stays 16x16.
    if (numbers(c.attrs, "tex", 4, tex) && tex[2] >= 4 && tex[3] > 0) {
        out.w = tex[2] / 4;
        out.h = tex[3];
    }
    return true;
}

} // namespace

bool control_box(const std::string &path, const std::string &name, box &out, std::string *error)
{
    control_s c;
    if (!find_control(path, name, c, error))
        return false;
    if (box_of(c, out))
        return true;
    if (error)
        *error = "control \"" + name + "\" has neither screen_rect nor pos";
    return false;
}

bool control_attribute_box(const std::string &path, const std::string &name, const std::string &attribute,
                           box &out, std::string *error)
{
    control_s c;
    box own;
    std::vector<int> v;
    if (!find_control(path, name, c, error))
        return false;
    // Without a rectangle of its own a control stands at its parent's corner.
    if (!box_of(c, own))
        own = {c.origin_x, c.origin_y, 0, 0};
    if (!numbers(c.attrs, attribute.c_str(), 4, v)) {
        if (error)
            *error = "control \"" + name + "\" has no rect " + attribute;
        return false;
    }
    // The attribute rect is placed from the control's own corner: an own box at 110,70 with the
    // attribute 5 5 40 12 gives 115,75,40,12.
    out = {own.x + v[0], own.y + v[1], v[2], v[3]};
    return true;
}

bool save_png(const std::string &path, const shot &s)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports its errors by a longjmp back to this setjmp, which then takes the cleanup
    // branch.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, (png_uint_32)s.width, (png_uint_32)s.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row((size_t)s.width * 3);
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            // Bits 16-23 of a pixel become its first byte, 8-15 the second and 0-7 the third; the
            // top byte is not written.
            const uint32_t c = s.at(x, y);
            row[(size_t)x * 3] = (png_byte)(c >> 16);
            row[(size_t)x * 3 + 1] = (png_byte)(c >> 8);
            row[(size_t)x * 3 + 2] = (png_byte)c;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The result of fclose is returned, so a failure while flushing the last bytes also counts as
    // failure.
    return std::fclose(f) == 0;
}

driver_c::driver_c(std::string directory) : m_directory(std::move(directory)) {}

driver_c::~driver_c()
{
    // kill comes first, so a child still running is reaped before the display is closed.
    kill();
    if (m_display)
        XCloseDisplay(m_display);
}

bool driver_c::start(const std::string &program, const std::vector<std::string> &args, double clock_rate,
                     const std::vector<std::string> &environment)
{
    // The display is opened on the first start and kept for later ones; the error handler is
    // installed only then.
    if (!m_display) {
        m_display = XOpenDisplay(nullptr);
        if (!m_display) {
            m_error = "no X server ($DISPLAY); run under xvfb-run";
            return false;
        }
        // Events to a window that has gone fail quietly: the program's end says why.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    }
    std::vector<std::string> env = environment;
    // The clock rate reaches the program only through the environment, and only when it differs
    // from 1.
    if (clock_rate != 1.0) {
        char text[64];
        std::snprintf(text, sizeof text, "ENGINE_CLOCK_RATE=%g", clock_rate);
        env.emplace_back(text);
    }
    m_pid = program_shot::start(fs::absolute(program).string(), args, m_directory, env);
    // State from an earlier run is cleared before the pid check, so a failed start leaves no stale
    // window or end flag behind.
    m_ended = false;
    m_window = 0;
    if (m_pid < 0) {
        m_error = "could not start " + program;
        return false;
    }
    // Polls every 0.1 s for up to 60 s; the loop stops early if the child exits, and m_ended then
    // picks the error to report.
    const auto end = clock_type::now() + std::chrono::seconds(60);
    while (!m_window && running() && clock_type::now() < end) {
        m_window = program_shot::find_window_of(m_display, m_pid);
        if (!m_window)
            pause_seconds(0.1);
    }
    if (!m_window)
        m_error = m_ended ? "the program ended before its window appeared" : "no window appeared";
    return m_window != 0;
}

bool driver_c::running()
{
    // waitpid with WNOHANG returns the pid only once the child has ended; the status is kept in
    // m_status, and m_ended latches so the child is never waited for again.
    if (m_pid > 0 && !m_ended && waitpid(m_pid, &m_status, WNOHANG) == m_pid)
        m_ended = true;
    return m_pid > 0 && !m_ended;
}

int driver_c::exit_status()
{
    // -1 while the program runs, when nothing was started, or when the child ended by a signal, as
    // it does after kill().
    return !running() && m_pid > 0 && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

double cpu_seconds(pid_t pid)
{
    // /proc/<pid>/stat: "pid (name) state ..." with utime and stime the 12th and 13th fields after
    // the name, which may itself hold spaces and parentheses.
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // Searching from the end for ')' skips whatever the name holds; a process that has gone reads
    // as an empty string and returns -1.
    const size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(name_end + 1));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Counting starts at the state field as 1; 150 user plus 50 system ticks at 100 ticks a second
    // gives 2.0 seconds.
    for (int k = 1; k <= 13 && fields >> field; ++k) {
        if (k == 12)
            utime = std::stoull(field);
        else if (k == 13)
            stime = std::stoull(field);
    }
    // A line with fewer than 13 fields leaves the stream failed, and the result is -1.
    if (!fields)
        return -1;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

double driver_c::cpu_seconds()
{
    // Once the program has ended, the answer is -1 and /proc is not read.
    return running() ? program_driver::cpu_seconds(m_pid) : -1;
}

// The log is read from disk again on every call, so it shows the file as it stands now.
std::string driver_c::log() const { return read_file(fs::path(m_directory) / "console.log"); }

std::string driver_c::location() const
{
    static const std::string mark = "Location '";
    const std::string text = log();
    // The last "Location '" mark in the log wins; a mark with no closing quote gives an empty
    // string.
    const size_t at = text.rfind(mark);
    if (at == std::string::npos)
        return std::string();
    const size_t from = at + mark.size(), end = text.find('\'', from);
    return end == std::string::npos ? std::string() : text.substr(from, end - from);
}

size_t driver_c::wait_log(const std::string &text, double seconds, size_t from)
{
    const auto end = clock_type::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // Liveness is sampled before the log is read, so text written just before the program
        // exits is still found in the last read.
        const bool alive = running();
        const std::string now = log();
        // from lets a caller search only past an earlier match; the result is npos on timeout or
        // once the program has ended.
        const size_t at = from <= now.size() ? now.find(text, from) : std::string::npos;
        if (at != std::string::npos || !alive || clock_type::now() >= end)
            return at;
        pause_seconds(0.1);
    }
}

// The window the program draws into: the first one it announced may have been replaced when
// its device set up its drawing.
void driver_c::refind_window()
{
    // When no window is found, the window found earlier is kept.
    if (const Window w = program_shot::find_window_of(m_display, m_pid))
        m_window = w;
}

bool driver_c::grab(shot &out)
{
    if (!running())
        return false;
    refind_window();
    // out is reset first, so a failed grab keeps no pixels from an earlier shot.
    out = shot();
    out.ok = program_shot::grab(m_display, m_window, out);
    return out.ok;
}

bool driver_c::wait_shot(const std::function<bool(const shot &)> &ready, double seconds, shot &out)
{
    const auto end = clock_type::now() + std::chrono::duration<double>(seconds);
    // At least one grab is tried even with zero seconds, then one every 0.2 s while the program
    // runs.
    do {
        if (grab(out) && ready(out))
            return true;
        pause_seconds(0.2);
    } while (running() && clock_type::now() < end);
    return false;
}

// The program reads input once a frame: events a frame apart reach it one by one.
void driver_c::settle() const { pause_seconds(0.25); }

void driver_c::move(int x, int y)
{
    refind_window();
    // Each move goes first to 0,0 and then to the target, a frame apart, so the program sees a
    // motion even when the pointer already stood at x,y; a last argument of 0 is a plain move,
    // while press sends 1 and a release sends -1.
    program_shot::send_pointer(m_display, m_window, 0, 0, 0);
    settle();
    program_shot::send_pointer(m_display, m_window, x, y, 0);
    settle();
}

void driver_c::press(int x, int y)
{
    move(x, y);
    program_shot::send_pointer(m_display, m_window, x, y, 1);
    settle();
}

void driver_c::click(int x, int y)
{
    press(x, y);
    program_shot::send_pointer(m_display, m_window, x, y, -1);
    settle();
}

void driver_c::click_and_leave(const box &b, int to_x, int to_y)
{
    // The release and the move away go out with no settle between them, so both can reach the
    // program within one frame.
    press(b.cx(), b.cy());
    program_shot::send_pointer(m_display, m_window, b.cx(), b.cy(), -1);
    program_shot::send_pointer(m_display, m_window, to_x, to_y, 0);
    settle();
}

bool driver_c::click_control(const std::string &script, const std::string &name)
{
    box b;
    // On failure, the script's error is kept in m_error.
    if (!control_box(script, name, b, &m_error))
        return false;
    click(b);
    return true;
}

void driver_c::key(unsigned long keysym)
{
    refind_window();
    // The key goes down and then up, each followed by a settle.
    program_shot::send_key(m_display, m_window, (KeySym)keysym, true);
    settle();
    program_shot::send_key(m_display, m_window, (KeySym)keysym, false);
    settle();
}

void driver_c::type_text(const std::string &ascii)
{
    for (const char c : ascii)
        key((unsigned long)(unsigned char)c); // Latin-1 key symbols are the characters' codes
}

void driver_c::close()
{
    // The window is looked up again, so the close request reaches the window the program is
    // drawing into now.
    refind_window();
    program_shot::send_close(m_display, m_window);
}

bool driver_c::wait_exit(double seconds)
{
    const auto end = clock_type::now() + std::chrono::duration<double>(seconds);
    // Polls every 0.05 s; returns whether the program has ended, which is also checked when the
    // time runs out.
    while (running() && clock_type::now() < end)
        pause_seconds(0.05);
    return !running();
}

void driver_c::kill()
{
    if (running()) {
        ::kill(m_pid, SIGKILL);
        waitpid(m_pid, &m_status, 0);
        m_ended = true;
    }
}

} // namespace program_driver
