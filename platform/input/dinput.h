// The DirectInput-shaped system keyboard and mouse: one input object makes devices; a device
// gets a data format and a cooperative level, is acquired, and is read whole with
// GetDeviceState. The keyboard's state is 256 bytes indexed by DIK_* code, 0x80 for a key that
// is down; the mouse's is DIMOUSESTATE2: movement and wheel (120 a notch) since the previous
// read, and button bytes with bit 7 set while down (three buttons are reported). The SDL
// backend's movement follows the system pointer, in a window and in full screen alike: the
// movements read since the mouse opened add up to the system pointer's place in the picture
// drawn in the window (its place in the client area, kept inside it, scaled from the window's
// size to the picture's: a full-screen device stretches its back buffer over the screen), from
// (0, 0), and nothing moves while the pointer is outside. Its button changes come in order, one
// a read, each with the pointer where it was made: the read that reports a press or a release
// has the movement up to it only, and whatever the pointer did after it comes with the next
// read, so that a frame slower than a click still sees the press and the release over the
// control they were made on. A click that has waited two reads while a newer press waits behind
// it is dropped whole, press and release, so that a starved game takes the newest click within a
// few reads however many came before it; no release of a press reported is ever dropped.
// Beside that state, of our own: dinput_mouse_change_age tells how many pictures the
// Direct3D-shaped device has presented since the button change that the latest mouse read reported
// was made, so that a press acts only on what was on the screen under the pointer then. A change
// counts as made when it reaches the program: the device takes in what has come just before it
// presents, so a change made while a picture was being drawn counts as made before that picture.
// And dinput_mouse_change_seconds tells how long before the latest mouse read that change was
// made (by the X server's own stamp of the event where it has one, else when it reached the
// program), and dinput_mouse_read_time when that read was made, in seconds of the input's
// clock: QueryPerformanceCounter's for the SDL backend (the test clock's factor included), so
// that a hold is timed by when its press and its release came, not by the frames that read them,
// and a caller whose clock runs on the same counter can place the change on its own.
// Reading an unacquired device fails with DIERR_NOTACQUIRED; a device whose input was lost
// (the test backend can say so) fails with DIERR_INPUTLOST until it is acquired again.
// Backends: "sdl" (the default, reads the state SDL keeps for our windows) and "fake" (see
// dinput_fake.h). Objects are released with Release(), which deletes them.
#pragma once

#include "platform/sys/wintypes.h"

constexpr DWORD DIRECTINPUT_VERSION = 0x0800;

extern const GUID IID_IDirectInput8A;
extern const GUID GUID_SysMouse;
extern const GUID GUID_SysKeyboard;

struct DIDATAFORMAT
{
    DWORD dwSize;
    DWORD dwDataSize; // bytes of the state GetDeviceState fills
};
extern const DIDATAFORMAT c_dfDIMouse2;
extern const DIDATAFORMAT c_dfDIKeyboard;

struct DIMOUSESTATE2
{
    LONG lX;
    LONG lY;
    LONG lZ;
    BYTE rgbButtons[8];
};
static_assert(sizeof(DIMOUSESTATE2) == 20, "the eight-button mouse state is 20 bytes");

constexpr DWORD DISCL_EXCLUSIVE = 0x1;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x2;
constexpr DWORD DISCL_FOREGROUND = 0x4;
constexpr DWORD DISCL_BACKGROUND = 0x8;

constexpr HRESULT DI_OK = S_OK;
constexpr HRESULT DI_NOEFFECT = S_FALSE;
constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DIERR_NOINTERFACE = E_NOINTERFACE;
constexpr HRESULT DIERR_OTHERAPPHASPRIO = (HRESULT)0x80070005u;
constexpr HRESULT DIERR_NOTACQUIRED = (HRESULT)0x8007000Cu;
constexpr HRESULT DIERR_NOTINITIALIZED = (HRESULT)0x80070015u;
constexpr HRESULT DIERR_INPUTLOST = (HRESULT)0x8007001Eu;
constexpr HRESULT DIERR_ACQUIRED = (HRESULT)0x800700AAu;
constexpr HRESULT DIERR_DEVICENOTREG = (HRESULT)0x80040154u;

class IDirectInputDevice8
{
public:
    virtual HRESULT SetDataFormat(const DIDATAFORMAT *format) = 0;
    virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) = 0;
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    virtual HRESULT GetDeviceState(DWORD size, void *data) = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IDirectInputDevice8() = default;
};

class IDirectInput8
{
public:
    virtual HRESULT CreateDevice(REFGUID device, IDirectInputDevice8 **out, void *outer) = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IDirectInput8() = default;
};

HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID iid, void **out, void *outer);

// Counted up to this call: 0 while the picture that showed when the change was made is the latest
// one, and when the latest mouse read reported no button change.
DWORD dinput_mouse_change_age();
// Seconds, measured at that read; 0 when it reported no button change.
double dinput_mouse_change_seconds();
// 0 before the first read.
double dinput_mouse_read_time();
