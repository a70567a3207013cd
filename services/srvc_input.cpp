/*
 * Gathers keyboard state, mouse motion, wheel and three mouse buttons for the engine, either by
 * reading DirectInput devices on each tick (dinput_c) or by following the main window's messages
 * (win32input_c). The shared base answers tick by taking the tick time and polling, app_startup by
 * calling init, and get_input by writing itself into the caller's pointer, which get_input_service
 * uses. Mouse deltas and wheel add up until reset_mouse_state clears them. init must succeed
 * before DirectInput polling does anything, and release undoes it from shutdown or the destructor.
 */
#include "services/srvc_input.h"

#include "basics/console_log.h"
#include "basics/helpers.h"
#include "kernel/exception.h"
#include "platform/input/dinput.h"

#include <climits>
#include <cstring>
#include <string>

namespace {

// The window-message service's last mouse position, for the whole program.
bool mouse_seen = false;
// Shared by every window-message service; with mouse_seen false the next move only records a
// position and adds no delta.
int mouse_last_x = 0;
int mouse_last_y = 0;

} // namespace

input_service_c::input_service_c(abstract_c *parent, const attribute_list_c *attributes)
    : abstract_c(parent, attributes)
{
    clear_state();
    m_initialized = 0;
    // The mouse time starts out equal to the tick time until a DirectInput read refines it.
    m_tick_time = m_mouse_time = 0.0f;
}

void input_service_c::clear_state()
{
    std::memset(m_keys, 0, sizeof m_keys);
    m_mouse_dx = m_mouse_dy = 0;
    m_wheel = 0.0f;
    m_buttons[0] = m_buttons[1] = m_buttons[2] = 0;
}

void input_service_c::on_shutdown()
{
    clear_state();
}

int input_service_c::handle_message(const msg_c *message, abstract_c *)
{
    if (*message == MSG_VAR(tick)) {
        // Without a float argument the previous tick time is kept.
        if (msg_arg_is(0, value_c::FLOAT))
            m_tick_time = msg_arg(0)->get_float();
        // Reset before polling so that a failed mouse read leaves the mouse time at the tick's own
        // time.
        m_mouse_time = m_tick_time;
        poll();
        return 0;
    }
    if (*message == MSG_VAR(app_startup)) {
        init();
        return 0;
    }
    if (*message == MSG_VAR(get_input)) {
        *static_cast<input_service_c **>(msg_arg(0)->get_ptr()) = this;
        // Returning 1 tells the sender the query was answered, which get_input_service asserts on.
        return 1;
    }
    return 0;
}

void input_service_c::get_mouse_state(int &dx, int &dy, float &wheel) const
{
    dx = m_mouse_dx;
    dy = m_mouse_dy;
    wheel = m_wheel;
}

// Returns how many buttons are held; for example, left and middle down gives out = {1, 0, 1} and
// returns 2.
int input_service_c::get_mouse_buttons(int out[3]) const
{
    int down = 0;
    for (int i = 0; i < 3; ++i) {
        out[i] = m_buttons[i];
        if (m_buttons[i])
            ++down;
    }
    return down;
}

// Keys and buttons are left as they are; only the accumulated motion and wheel are cleared.
void input_service_c::reset_mouse_state()
{
    m_mouse_dx = m_mouse_dy = 0;
    m_wheel = 0.0f;
}

int input_service_c::pictures_since_button_change() const
{
    return 0;
}

bool input_service_c::key_down(int scan_code) const
{
    // Scan codes outside 0..255 answer false instead of indexing past m_keys.
    return scan_code >= 0 && scan_code < 256 && m_keys[scan_code] != 0;
}

input_service_c *get_input_service(abstract_c *for_who)
{
    input_service_c *ptr = nullptr;
    // Asserts when nothing answers get_input and again when the answer is a null pointer.
    ENGINE_ASSERT(for_who->root()->message(MSG_VAR(get_input), 0, for_who, MSG_ARG((void *)&ptr), MSG_ARGS_END));
    ENGINE_ASSERT(ptr);
    return ptr;
}

// ---- DirectInput ----

dinput_c::dinput_c(abstract_c *parent, const attribute_list_c *attributes) : input_service_c(parent, attributes) {}

dinput_c::~dinput_c() noexcept(false)
{
    // Nulling each pointer makes repeated release calls harmless, so the destructor can follow
    // on_shutdown.
    release();
}

void dinput_c::on_shutdown()
{
    input_service_c::on_shutdown();
    release();
}

void dinput_c::release()
{
    // Each device is unacquired before it is released.
    for (IDirectInputDevice8 **device : {&m_pMouse, &m_pKeyboard}) {
        if (*device) {
            (*device)->Unacquire();
            (*device)->Release();
            *device = nullptr;
        }
    }
    if (m_pDI) {
        m_pDI->Release();
        m_pDI = nullptr;
    }
    m_initialized = 0;
    // Forgetting the clock makes a later init learn the tick offset afresh.
    m_clock_known = false;
}

void dinput_c::open_device(IDirectInputDevice8 *&device, int keyboard, HWND hWnd)
{
    // The step name comes first, so a failed keyboard Acquire reads "Acquire(SysKeyboard) failed"
    // followed by the error name.
    const char *name = keyboard ? "(SysKeyboard) failed" : "(SysMouse) failed";
    auto fail = [name](const char *step, HRESULT hr) {
        ENGINE_THROW(dinput_exception_c, std::string(step) + name + dx_error_name(hr));
    };
    // The device is stored in the member as soon as it exists, so if a later step throws, init's
    // catch still releases it.
    HRESULT hr = m_pDI->CreateDevice(keyboard ? GUID_SysKeyboard : GUID_SysMouse, &device, nullptr);
    if (FAILED(hr))
        fail("CreateDevice", hr);
    hr = device->SetDataFormat(keyboard ? &c_dfDIKeyboard : &c_dfDIMouse2);
    if (FAILED(hr))
        fail("SetDataFormat", hr);
    // A foreground device loses acquisition when the window loses focus, which poll handles by
    // acquiring again.
    hr = device->SetCooperativeLevel(hWnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    if (FAILED(hr))
        fail("SetCooperativeLevel", hr);
    hr = device->Acquire();
    if (FAILED(hr))
        fail("Acquire", hr);
}

void dinput_c::init()
{
    // A second init without a release throws instead of leaking the first devices.
    if (m_initialized)
        ENGINE_THROW(dinput_exception_c, "Already initialized");
    print_message("Initializing DirectInput...\n");
    HWND hWnd = nullptr;
    HINSTANCE hInst = nullptr;
    // Asserts when the main window does not answer with its handles.
    ENGINE_ASSERT(root()->message(msg_c("mainwnd_get_handles"), 0, this, MSG_ARG((void *)&hWnd), MSG_ARG((void *)&hInst), MSG_ARGS_END));
    // Any failure here releases whatever was made and rethrows, leaving m_initialized at 0.
    try {
        HRESULT hr = DirectInput8Create(hInst, DIRECTINPUT_VERSION, IID_IDirectInput8A, (void **)&m_pDI, nullptr);
        if (FAILED(hr))
            ENGINE_THROW(dinput_exception_c, std::string("Could not Initialize DirectInput: ") + dx_error_name(hr));
        open_device(m_pMouse, 0, hWnd);
        open_device(m_pKeyboard, 1, hWnd);
    } catch (...) {
        release();
        throw;
    }
    print_message("DirectInput succesfully initialized.\n");
    m_initialized = 1;
}

void dinput_c::poll()
{
    if (!m_initialized)
        return;
    ENGINE_ASSERT(m_pMouse);
    ENGINE_ASSERT(m_pKeyboard);

    DIMOUSESTATE2 mouse;
    HRESULT hr = m_pMouse->GetDeviceState(sizeof mouse, &mouse);
    // A failed read, often caused by lost acquisition, gets one reacquire and one retry.
    if (FAILED(hr) && SUCCEEDED(m_pMouse->Acquire()))
        hr = m_pMouse->GetDeviceState(sizeof mouse, &mouse);
    if (SUCCEEDED(hr)) {
        m_mouse_dx += mouse.lX;
        m_mouse_dy += mouse.lY;
        // The wheel is counted in notches of 120 units, so lZ = -240 adds -2.0.
        m_wheel += (float)mouse.lZ / 120.0f;
        for (int i = 0; i < 3; ++i)
            m_buttons[i] = (mouse.rgbButtons[i] & 0x80) ? 1 : 0;
        // The input's clock and the ticks' run on the same counter, a fixed offset apart. A read
        // comes after its tick's time was taken (the root's pause and the handlers before this
        // one, far longer on a starved machine), so each read shows the offset less that delay:
        // the largest seen is the closest. One offset for every read, so that a press and its
        // release read in frames of their own stay as far apart as they were made.
        const double read = dinput_mouse_read_time();
        // Example: tick 10.0 read at 4.0 gives an offset of 6.0; a later tick 11.0 read at 5.05
        // gives 5.95, which is smaller, so 6.0 is kept.
        if (!m_clock_known || double(m_tick_time) - read > m_clock_offset) {
            m_clock_offset = double(m_tick_time) - read;
            m_clock_known = true;
        }
        // With offset 6.0 and a read at 5.05, the mouse time is 11.05 less
        // dinput_mouse_change_seconds.
        m_mouse_time = float(read + m_clock_offset - dinput_mouse_change_seconds());
    }

    // Clearing before every read means a failed read leaves no stale presses and reports all keys
    // up.
    std::memset(m_keys, 0, sizeof m_keys);
    hr = m_pKeyboard->GetDeviceState(sizeof m_keys, m_keys);
    if (FAILED(hr) && SUCCEEDED(m_pKeyboard->Acquire())) {
        std::memset(m_keys, 0, sizeof m_keys);
        hr = m_pKeyboard->GetDeviceState(sizeof m_keys, m_keys);
    }
    if (FAILED(hr))
        std::memset(m_keys, 0, sizeof m_keys);
}

int dinput_c::pictures_since_button_change() const
{
    if (!m_initialized)
        return 0;
    const DWORD pictures = dinput_mouse_change_age();
    // An age above INT_MAX is clamped to INT_MAX rather than wrapping negative.
    return pictures > DWORD(INT_MAX) ? INT_MAX : int(pictures);
}

// ---- window messages ----

win32input_c::win32input_c(abstract_c *parent, const attribute_list_c *attributes)
    : input_service_c(parent, attributes)
{
}

// The main window holds its handlers by weak pointers, so a deleted service leaves its slot
// by itself; the root is not asked while the tree is being deleted.
win32input_c::~win32input_c() noexcept(false) = default;

void win32input_c::forget_mouse_position()
{
    mouse_seen = false;
    mouse_last_x = mouse_last_y = 0;
}

void win32input_c::unregister()
{
    // The flag makes the handler leave the main window only once, even when unregister runs again.
    if (m_registered) {
        m_registered = false;
        root()->message(MSG_VAR(mainwnd_del_win32_handler), 0, this, MSG_ARG((void *)this), MSG_ARGS_END);
    }
    m_hWnd = nullptr;
    clear_state();
}

void win32input_c::on_shutdown()
{
    input_service_c::on_shutdown();
    unregister();
}

void win32input_c::init()
{
    print_message("Initializing Win32 Input...\n");
    // Only the window handle is wanted, so the instance slot is passed as null.
    ENGINE_ASSERT(root()->message(msg_c("mainwnd_get_handles"), 0, this, MSG_ARG((void *)&m_hWnd), MSG_ARG((void *)NULL), MSG_ARGS_END));
    ENGINE_ASSERT(root()->message(MSG_MK(mainwnd_add_win32_handler), 0, this, MSG_ARG((void *)this), MSG_ARGS_END));
    m_registered = true;
    print_message("Win32 Input succesfully initialized.\n");
    m_initialized = 1;
}

int win32input_c::handle_message(const msg_c *message, abstract_c *sender)
{
    if (input_service_c::handle_message(message, sender))
        return 1;
    if (*message == MSG_VAR(mainwnd_win32_msg))
        window_message((UINT)(int)msg_arg(0), (WPARAM)(unsigned)(int)msg_arg(1), (LPARAM)(unsigned)(int)msg_arg(2));
    return 0;
}

void win32input_c::buttons_from(WPARAM wparam)
{
    m_buttons[0] = (wparam & MK_LBUTTON) ? 1 : 0;
    m_buttons[1] = (wparam & MK_RBUTTON) ? 1 : 0;
    m_buttons[2] = (wparam & MK_MBUTTON) ? 1 : 0;
}

void win32input_c::window_message(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    // Bits 16 to 23 of lParam hold the scan code, so the index always falls within 0..255.
    case WM_KEYDOWN: m_keys[(lparam >> 16) & 0xFF] = 1; break;
    case WM_KEYUP:
    // A key let go while Alt is held comes as a system key; without this it would stay down.
    case WM_SYSKEYUP: m_keys[(lparam >> 16) & 0xFF] = 0; break;
    case WM_MOUSEMOVE: {
        buttons_from(wparam);
        int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
        // Only moves after a known position add to the deltas; for example, 100 then 130 adds 30
        // to dx.
        if (mouse_seen) {
            m_mouse_dx += x - mouse_last_x;
            m_mouse_dy += y - mouse_last_y;
        }
        mouse_seen = true;
        mouse_last_x = x;
        mouse_last_y = y;
        // While the app is active, the cursor is put back at the window centre after every move,
        // so the next delta is measured from the centre and the cursor never reaches a screen
        // edge.
        if (root()->attribute("app_active")->get_int()) {
            RECT r;
            GetWindowRect(m_hWnd, &r);
            // The centre is in screen coordinates; for example, left 100 and right 900 give x =
            // 500, which is converted to client coordinates below.
            POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            SetCursorPos(centre.x, centre.y);
            ScreenToClient(m_hWnd, &centre);
            mouse_last_x = centre.x;
            mouse_last_y = centre.y;
        }
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: buttons_from(wparam); break;
    // The wheel delta is signed, so one notch toward the user (-120) adds -1.0.
    case WM_MOUSEWHEEL: m_wheel += (float)GET_WHEEL_DELTA_WPARAM(wparam) / 120.0f; break;
    default: break;
    }
}
