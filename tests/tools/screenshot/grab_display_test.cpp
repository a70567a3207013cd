// Reading a window's pixels from the X server of the test run: a window that is not shown yet,
// or is gone, is a failure that says why, never the end of the test's process (Xlib's default
// answer to the X error that such a request gets). Finding a program's window and sending it
// input meet the same windows.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <X11/Xatom.h>
#include <X11/keysym.h>

// Last: Xlib's macros (None, Bool, Status) would meet other headers' names.
#include "tools/screenshot/program_shot.h"

namespace {

class grab_display_test : public ::testing::Test
{
protected:
    // One connection for all the tests: an X server that resets when its last client leaves
    // refuses the next one for a moment.
    static void SetUpTestSuite() { display = XOpenDisplay(nullptr); }
    static void TearDownTestSuite()
    {
        if (display)
            XCloseDisplay(display);
        display = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(display, nullptr) << "no X server ($DISPLAY); run under xvfb-run";
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 40, 30, 0, 0, 0x336699);
        XSync(display, False);
    }
    void TearDown() override
    {
        if (display && window) {
            program_shot::x_errors_c gone_already; // the second test destroys it itself
            XDestroyWindow(display, window);
            XSync(display, False);
        }
    }
    // Maps the window and waits until the server says it is viewable.
    bool show()
    {
        XMapWindow(display, window);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        XWindowAttributes wa{};
        while (std::chrono::steady_clock::now() < end) {
            if (XGetWindowAttributes(display, window, &wa) && wa.map_state == IsViewable)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    static Display *display;
    Window window = 0;
};

Display *grab_display_test::display = nullptr;

TEST_F(grab_display_test, a_window_not_yet_shown_is_not_read)
{
    program_shot::shot s;
    EXPECT_FALSE(program_shot::grab(display, window, s));
    EXPECT_EQ(s.error, "the window is not viewable yet");
    ASSERT_TRUE(show());
    EXPECT_TRUE(program_shot::grab(display, window, s)) << s.error;
    EXPECT_EQ(s.width, 40);
    EXPECT_EQ(s.height, 30);
    EXPECT_EQ(s.error, "");
}

TEST_F(grab_display_test, a_window_gone_is_an_x_error_reported_not_an_exit)
{
    ASSERT_TRUE(show());
    XDestroyWindow(display, window);
    XSync(display, False);
    program_shot::shot s;
    EXPECT_FALSE(program_shot::grab(display, window, s));
    EXPECT_NE(s.error.find("X error: BadWindow"), std::string::npos) << s.error;
    // Errors outside grab are kept by a catcher of the test's own.
    program_shot::x_errors_c errors;
    XMapWindow(display, window);
    XSync(display, False);
    EXPECT_NE(errors.text().find("BadWindow"), std::string::npos) << errors.text();
}

// A program makes hidden windows for a moment (its driver's probe) and destroys them: the window
// found for it is the one it shows, and input sent to a window gone meanwhile is lost, not the
// end of the process that sent it.
TEST_F(grab_display_test, a_programs_window_is_its_shown_one_and_input_to_a_gone_window_is_lost_quietly)
{
    const pid_t owner = 0x7ffffff0; // no process of the test run
    const unsigned long pid_value = (unsigned long)owner;
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&pid_value), 1);
    XSync(display, False);
    EXPECT_EQ(program_shot::find_window_of(display, owner), 0u) << "a hidden window was taken for the program's";
    ASSERT_TRUE(show());
    EXPECT_EQ(program_shot::find_window_of(display, owner), window);

    XDestroyWindow(display, window);
    XSync(display, False);
    program_shot::send_close(display, window);
    program_shot::send_key(display, window, XK_space, true);
    program_shot::send_pointer(display, window, 5, 5, 1);
    program_shot::send_crossing(display, window, 5, 5, true);
    EXPECT_EQ(program_shot::find_window_of(display, owner), 0u);
}

} // namespace
