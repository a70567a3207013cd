// The input services: the current keyboard and mouse state for the rest of the engine.
// Two interchangeable script classes: "dinput" (dinput_c) reads the system keyboard and mouse on
// every tick through the DirectInput-shaped devices; "win32input" (win32input_c) builds the same
// state from the main window's messages, as a handler registered with the main window. Both
// answer get_input (PTR to an input_service_c*); get_input_service finds the one in the tree.
//
// State: m_keys, 256 bytes by DIK_* scan code, non-zero = down (0x80 from DirectInput, 1 from
// window messages), read directly by its users (key_down checks the range); mouse movement
// (mickeys or pixels) and wheel (notches) accumulated until reset_mouse_state; three buttons,
// left, right, middle, 1 = down. All zero after construction and after on_shutdown.
// pictures_since_button_change: how many pictures have been shown since the button change that
// the latest read brought was made, counted up to the call, so that a press acts only on what
// was on the screen then; 0 when that read brought none, and from the window messages, which
// cannot tell.
// mouse_time: the time on the ticks' clock (the seconds since the start that `tick` brings) that
// the mouse state of the latest read holds for, so that a hold is timed by when its press and its
// release were made: when that read brought a button change, the time the change reached the
// program (the state is as it was then, and what came after waits for a later read); else the
// read's time. The DirectInput service places the input's times on the ticks' clock by one offset
// for all, taken from the reads (the ticks and the input run on the same counter; with an input
// clock that stands still, as the fake backend's, the read is at its tick's time); from the
// window messages, which cannot tell, it is the latest tick's time. 0 before the first tick.
#pragma once

#include <cstdint>

#include "kernel/abstract.h"
#include "platform/window/winuser.h"

class IDirectInput8;
class IDirectInputDevice8;

class input_service_c : public abstract_c
{
public:
    input_service_c(abstract_c *parent, const attribute_list_c *attributes);

    void on_shutdown() override;
    int handle_message(const msg_c *message, abstract_c *sender) override;
    virtual void init() = 0; // on app_startup
    virtual void poll() = 0; // on every tick

    void get_mouse_state(int &dx, int &dy, float &wheel) const;
    // Copies left, right, middle; returns how many are down.
    int get_mouse_buttons(int out[3]) const;
    // Movement and wheel to 0; the buttons stay.
    void reset_mouse_state();
    virtual int pictures_since_button_change() const;
    float mouse_time() const { return m_mouse_time; }
    // Whether the key with that scan code is down; false for codes outside 0..255.
    bool key_down(int scan_code) const;

    uint8_t m_keys[256];

protected:
    void clear_state();

    int m_initialized;
    int m_mouse_dx;
    int m_mouse_dy;
    float m_wheel;
    int m_buttons[3];
    // The latest tick's time, and mouse_time.
    float m_tick_time;
    float m_mouse_time;
};

// The input service of the tree, asked by for_who: assertions "m_root" (no root), the send of
// get_input not answered, and "ptr" (answered with null).
input_service_c *get_input_service(abstract_c *for_who);

class dinput_c : public input_service_c
{
public:
    dinput_c(abstract_c *parent, const attribute_list_c *attributes);
    ~dinput_c() noexcept(false) override;

    void on_shutdown() override;
    // "Already initialized"; "Could not Initialize DirectInput: " + the error name; a device
    // step's text followed directly by the error name. What was made is released first.
    void init() override;
    void poll() override;
    int pictures_since_button_change() const override;

private:
    void release();
    void open_device(IDirectInputDevice8 *&device, int keyboard, HWND hWnd);

    IDirectInput8 *m_pDI = nullptr;
    IDirectInputDevice8 *m_pMouse = nullptr;
    IDirectInputDevice8 *m_pKeyboard = nullptr;
    // The ticks' clock less the input's, as closely as the reads have shown it.
    bool m_clock_known = false;
    double m_clock_offset = 0.0;
};

class win32input_c : public input_service_c
{
public:
    win32input_c(abstract_c *parent, const attribute_list_c *attributes);
    ~win32input_c() noexcept(false) override;

    void on_shutdown() override;
    int handle_message(const msg_c *message, abstract_c *sender) override;
    void init() override;
    void poll() override {}

    // The last mouse position is kept for the whole program; tests start afresh with this.
    static void forget_mouse_position();

private:
    void window_message(UINT message, WPARAM wparam, LPARAM lparam);
    void buttons_from(WPARAM wparam);
    void unregister();

    HWND m_hWnd = nullptr;
    bool m_registered = false;
};
