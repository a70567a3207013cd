// For the platform layer only (never included above platform/): the SDL window behind a window
// handle, so that other platform areas (the OpenGL device, input) can work on it. Windows are
// created with SDL_WINDOW_OPENGL. Null for a handle that is not a live window of the SDL backend.
#pragma once

#include "platform/sys/wintypes.h"

struct SDL_Window;

SDL_Window *window_sdl_handle(HWND hwnd);

// The picture shown in an SDL window is drawn in pixels of its own (a Direct3D device's back
// buffer) and stretched over the whole window, so a place in the window is a place in the
// picture only once scaled from the window's size to the picture's. Whoever draws into the window
// says the picture's size (0 x 0: unknown); input asks for it. A window whose picture's size was
// never said shows it at the window's own size, as a windowed device does.
void window_sdl_set_picture_size(SDL_Window *window, int width, int height);
void window_sdl_picture_size(SDL_Window *window, int *width, int *height);
