// The input service of a UI test on the fake input backend (platform/input/dinput_fake.h), started
// as the game starts it: its devices take the main window's handle, here a window of the fake
// windowing backend that the main window's stand-in gives.
#pragma once

#include "platform/input/dinput_fake.h"
#include "platform/window/window_fake.h"
#include "services/srvc_input.h"
#include "tests/services/d3d/d3d_fixture.h"

// Made under `parent`, the newest of its children: it reads the input when a tick reaches it.
inline dinput_c *start_fake_input(abstract_c *parent, window_stub_c *window)
{
    window_fake_use();
    dinput_fake_use();
    WNDCLASSEX wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "fake_input";
    RegisterClassEx(&wc);
    window->hwnd = CreateWindowEx(0, "fake_input", "", WS_VISIBLE, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    dinput_c *input = new dinput_c(parent, nullptr);
    input->message(MSG_VAR(app_startup), 0, nullptr, MSG_ARGS_END);
    return input;
}
