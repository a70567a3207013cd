// Inside the platform layer only: the pictures the program has put on the screen, counted, so
// that the input can tell which picture was showing when a button changed. The Direct3D-shaped
// device counts each picture it presents, whatever its backend. The count only grows; it wraps
// past 2^32, and differences of two counts stay right across the wrap.
#pragma once

#include <cstdint>

void picture_shown();
uint32_t pictures_shown();
