// Inside the platform layer only: SDL's video, started by every area that needs it (windows,
// input, the GL device, dialogs) through here.
//
// Where SDL finds no display (no X server, no Wayland compositor, no console it may draw on) it
// falls back to a driver that shows nothing (offscreen, dummy): the program would run on
// unseen, its log telling of a window made. That fallback counts as no display, unless
// SDL_VIDEODRIVER names the driver (tests that draw off screen on purpose).
#pragma once

// SDL_InitSubSystem(SDL_INIT_VIDEO), counted as SDL counts it (SDL_QuitSubSystem undoes one):
// null when the video is up on a driver that shows something or was asked for by name, else
// why not, in words for the user ("there is no display: DISPLAY is not set; ..."), the video
// then not started. The text stays valid until the next call.
const char *sdl_video_start();
