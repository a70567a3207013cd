// The reference of the startup benchmark: a minimal SDL2 + OpenGL program that opens a window
// of the game's size and, as the game does for its music, SDL's audio with an output of the
// game's format (44,100 Hz, 16 bits, stereo) on a thread of its own, started first; it clears
// the window to the game's clear colour, presents it, prints the time (CLOCK_MONOTONIC,
// seconds), and quits once the output has started, closing it as a plain program does.
// Given "-picture", it also draws what the game's first frame shows, the intro video's first
// picture: a 512 x 512 texture uploaded and drawn as one quad in the middle of the window,
// textured and coloured by the fixed-function pipeline as the game's device draws a screen
// quad. A software rasterizer builds its code for the first draw of a context, which a
// cleared frame never asks for; this variant tells that cost apart from the game's own.
// Given "-plain", it draws the same quad untextured, in its vertices' colour alone: the least a
// first frame that draws anything at all costs.
#include <SDL.h>
#include <SDL_opengl.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace {

void silence(void *, Uint8 *stream, int len)
{
    std::memset(stream, 0, size_t(len));
}

void draw_picture(bool textured)
{
    constexpr int side = 512;
    if (textured) {
        std::vector<Uint32> pixels(size_t(side) * side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                pixels[size_t(y) * side + size_t(x)] = 0xff000000u | Uint32(x / 2) << 16 | Uint32(y / 2) << 8 | 0x40u;
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1024, 768, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GLfloat left = 256, top = 128, right = left + side, bottom = top + side;
    const GLfloat position[] = {left, top, right, top, left, bottom, right, bottom};
    const GLfloat uv[] = {0, 0, 1, 0, 0, 1, 1, 1};
    const GLubyte colour[] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    glEnableClientState(GL_VERTEX_ARRAY);
    if (textured) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, uv);
    }
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, position);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colour);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

} // namespace

int main(int argc, char **argv)
{
    bool picture = false, plain = false;
    for (int i = 1; i < argc; ++i) {
        picture = picture || std::strcmp(argv[i], "-picture") == 0;
        plain = plain || std::strcmp(argv[i], "-plain") == 0;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_AudioDeviceID audio = 0;
    std::thread opener([&audio] {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return;
        SDL_AudioSpec want{}, have{};
        want.freq = 44100;
        want.format = AUDIO_S16LSB;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &silence;
        audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (audio)
            SDL_PauseAudioDevice(audio, 0);
    });
    SDL_Window *window = SDL_CreateWindow("reference", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1024, 768,
                                          SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        opener.join();
        return 1;
    }
    glViewport(0, 0, 800, 600);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (picture || plain) {
        glViewport(0, 0, 1024, 768);
        draw_picture(picture);
    }
    SDL_GL_SwapWindow(window);
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("first frame %.6f\n", double(now.tv_sec) + double(now.tv_nsec) * 1e-9);
    std::fflush(stdout);
    opener.join();
    if (audio)
        SDL_CloseAudioDevice(audio);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
