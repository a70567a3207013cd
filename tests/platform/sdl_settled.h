// For display tests that give an SDL window events through the X server: the events reach SDL
// only as it pumps them, some time after the server was asked.
#pragma once

#include <SDL2/SDL.h>

#include <chrono>
#include <functional>
#include <thread>

// Waits, pumping SDL's events, until the X server's events have made `done` true (10 s).
inline bool sdl_settled(const std::function<bool()> &done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        SDL_PumpEvents();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}
