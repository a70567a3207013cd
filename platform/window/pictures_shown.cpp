#include "platform/window/pictures_shown.h"

#include <atomic>

namespace {

// One for the process: the device presents and the input reads on the same screen.
std::atomic<uint32_t> shown{0};

} // namespace

void picture_shown()
{
    shown.fetch_add(1, std::memory_order_relaxed);
}

uint32_t pictures_shown()
{
    return shown.load(std::memory_order_relaxed);
}
