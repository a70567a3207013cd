/*
 * Stands in for a real input backend, with one static state that the dinput_fake_* functions set
 * and the backend table's functions read. dinput_fake_use clears that state, queued failures
 * included, and selects this backend in the input core. Keys and buttons stay as set until they
 * are set again. Movement, wheel, button age and seconds go to the next mouse read and then start
 * over. Failures queued with dinput_fake_fail come back from the check before the call they name
 * does anything else.
 */
#include "platform/input/input_core.h"
#include "platform/window/pictures_shown.h"

#include <cstring>
#include <vector>

namespace {

// One queued failure: `times` is how many more checks still return `hr`. `device` is not compared
// for the create call, which is checked with -1.
struct failure_s
{
    dinput_call_e call;
    int device;
    HRESULT hr;
    int times;
};

struct fake_s
{
    BYTE keys[256] = {};
    DIMOUSESTATE2 mouse = {};
    bool lost[2] = {false, false};
    // The age the next mouse read reports, and the one it reported with the pictures shown then.
    int next_age = 0;
    int read_age = 0;
    uint32_t read_picture = 0;
    // The seconds the next mouse read reports, and the ones the latest read reported.
    double next_seconds = 0.0;
    double read_seconds = 0.0;
    double clock = 0.0;
    double read_clock = 0.0; // the clock at the latest mouse read
    std::vector<failure_s> failures;
};

fake_s &fake()
{
    static fake_s f;
    return f;
}

// The first queued entry for the call that still has times left loses one. For example,
// fail(acquire, 0, hr, 2) gives hr to two mouse acquires, then S_OK.
HRESULT fake_check(dinput_call_e call, int device)
{
    for (failure_s &f : fake().failures) {
        if (f.call == call && f.times > 0 && (call == dinput_call_e::create || f.device == device)) {
            --f.times;
            return f.hr;
        }
    }
    return S_OK;
}

bool fake_open()
{
    return true;
}

void fake_close() {}

bool fake_read_keyboard(BYTE keys[256])
{
    std::memcpy(keys, fake().keys, 256);
    return true;
}

bool fake_read_mouse(DIMOUSESTATE2 *state)
{
    DIMOUSESTATE2 &m = fake().mouse;
    *state = m;
    // Movement and wheel are sums since the previous read, so each read takes them and they start
    // again at zero; buttons stay.
    m.lX = m.lY = m.lZ = 0;
    fake().read_age = fake().next_age;
    fake().read_picture = pictures_shown();
    fake().next_age = 0;
    fake().read_seconds = fake().next_seconds;
    fake().read_clock = fake().clock;
    fake().next_seconds = 0.0;
    return true;
}

bool fake_lost(int device)
{
    // A loss is reported once per device, then cleared.
    if (device < 0 || device > 1 || !fake().lost[device])
        return false;
    fake().lost[device] = false;
    return true;
}

DWORD fake_change_age()
{
    // The age keeps growing with the pictures shown since the read: age 3, read at picture 10, is
    // 5 at picture 12.
    return DWORD(fake().read_age) + (pictures_shown() - fake().read_picture);
}

double fake_change_seconds()
{
    return fake().read_seconds;
}

double fake_read_time()
{
    return fake().read_clock;
}

} // namespace

const input_backend_s input_backend_fake = {
    "fake", fake_check, fake_open, fake_close, fake_read_keyboard, fake_read_mouse, fake_lost, fake_change_age,
    fake_change_seconds, fake_read_time,
};

void dinput_fake_use()
{
    fake() = fake_s{};
    input_core_select(&input_backend_fake);
}

void dinput_fake_fail(dinput_call_e call, int device, HRESULT hr, int times)
{
    fake().failures.push_back(failure_s{call, device, hr, times});
}

void dinput_fake_key(int dik, bool down)
{
    if (dik >= 0 && dik < 256)
        fake().keys[dik] = down ? 0x80 : 0;
}

void dinput_fake_mouse(int dx, int dy, int wheel_units)
{
    fake().mouse.lX += dx;
    fake().mouse.lY += dy;
    fake().mouse.lZ += wheel_units;
}

void dinput_fake_button(int button, bool down)
{
    if (button >= 0 && button < 8)
        fake().mouse.rgbButtons[button] = down ? 0x80 : 0;
}

void dinput_fake_button_age(int pictures)
{
    fake().next_age = pictures;
}

void dinput_fake_button_seconds(double seconds)
{
    fake().next_seconds = seconds;
}

void dinput_fake_clock(double seconds)
{
    fake().clock = seconds;
}

void dinput_fake_lose()
{
    fake().lost[0] = fake().lost[1] = true;
}

int dinput_fake_live_devices()
{
    return input_core_live_devices();
}
