/*
 * Starts SDL's video and counts a fallback to a driver that shows nothing as a failure.
 * sdl_video_start inits the subsystem, then checks the driver SDL chose; asked_for decides whether
 * the user named it in SDL_VIDEODRIVER, and no_display words the failure from DISPLAY and SDL's
 * error.
 */
#include "platform/window/sdl_video.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Whether SDL_VIDEODRIVER (a name, or names separated by commas, in any case as SDL reads
// them) names this driver.
bool asked_for(const char *driver)
{
    const char *hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    const size_t length = std::strlen(driver);
    // Walks the comma-separated hint; e.g. hint "x11,dummy" and driver "dummy": "x11" has n 3, not
    // 5; "dummy" matches, case ignored. A null or empty hint matches nothing.
    for (const char *name = hint; name && *name;) {
        const char *comma = std::strchr(name, ',');
        const size_t n = comma ? (size_t)(comma - name) : std::strlen(name);
        if (n == length && SDL_strncasecmp(name, driver, n) == 0)
            return true;
        name = comma ? comma + 1 : nullptr;
    }
    return false;
}

std::string no_display(const char *detail)
{
    const char *display = std::getenv("DISPLAY");
    std::string why = "there is no display: ";
    if (!display || !*display)
        why += "DISPLAY is not set; start the game in a desktop session (an X display)";
    else
        why += std::string("the X server of DISPLAY '") + display + "' cannot be reached";
    if (detail && *detail)
        why += std::string(" (") + detail + ")";
    return why;
}

} // namespace

const char *sdl_video_start()
{
    // Static so the returned text outlives the call; the next failure overwrites it.
    static std::string why;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = no_display(SDL_GetError());
        return why.c_str();
    }
    const char *driver = SDL_GetCurrentVideoDriver();
    const bool shows_nothing = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    // shows_nothing needs a non-null driver, so asked_for is never handed null.
    if (!shows_nothing || asked_for(driver))
        return nullptr;
    // Undoes the one init counted above, so the failure leaves the video not started.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    why = no_display(nullptr);
    return why.c_str();
}
