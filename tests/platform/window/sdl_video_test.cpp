// SDL's video as the platform starts it, each case in a process of its own (SDL's video is one
// per process): without a display SDL falls back to a driver that shows nothing, which counts
// as no display, with a reason for the user, unless SDL_VIDEODRIVER names that driver.
#include "platform/window/sdl_video.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

struct video_case_s
{
    const char *display;      // DISPLAY, null: not set
    const char *driver;       // SDL_VIDEODRIVER, null: not set
    const char *refused_why;  // the reason's beginning, null: the video is up
};

// The child's whole run: its outcome on the error stream, exit code 0 when it is the case's.
[[noreturn]] void start_video(const video_case_s &c)
{
    // Nothing else to find: no Wayland compositor, no runtime directory it would be in.
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_RUNTIME_DIR");
    c.display ? setenv("DISPLAY", c.display, 1) : unsetenv("DISPLAY");
    c.driver ? setenv("SDL_VIDEODRIVER", c.driver, 1) : unsetenv("SDL_VIDEODRIVER");
    const char *why = sdl_video_start();
    const std::string got = why ? std::string("refused: ") + why : "up";
    const bool as_expected = c.refused_why ? why && std::string(why).rfind(c.refused_why, 0) == 0 : !why;
    std::fprintf(stderr, "%s\n", got.c_str());
    std::fflush(stderr);
    // The video's libraries keep what they keep until the process ends: not this test's matter.
    _exit(as_expected ? 0 : 1);
}

TEST(sdl_video, no_display_is_refused_with_its_reason_unless_a_driver_that_shows_nothing_is_asked_for)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char *const unset = "there is no display: DISPLAY is not set; start the game in a desktop session (an X display)";
    const std::string unset_and_sdls_reason = std::string(unset) + " (";
    const video_case_s cases[] = {
        // A terminal without X: SDL would fall back to its off-screen driver.
        {nullptr, nullptr, unset},
        // A display named whose server is not there.
        {":65000", nullptr, "there is no display: the X server of DISPLAY ':65000' cannot be reached"},
        // X asked for by name, without a display: SDL's own reason follows.
        {nullptr, "x11", unset_and_sdls_reason.c_str()},
        // Off screen on purpose (tests): by name, in any case, or among other names.
        {nullptr, "offscreen", nullptr},
        {nullptr, "OffScreen", nullptr},
        {nullptr, "x11,offscreen", nullptr},
        {nullptr, "dummy", nullptr},
        {":65000", "offscreen", nullptr},
    };
    for (const video_case_s &c : cases) {
        SCOPED_TRACE(std::string("DISPLAY ") + (c.display ? c.display : "(not set)") + ", SDL_VIDEODRIVER " +
                     (c.driver ? c.driver : "(not set)"));
        EXPECT_EXIT(start_video(c), ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
