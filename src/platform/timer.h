#pragma once
#include <cstdint>

// The BIOS tick count at 0040:006C: 18.2065 ticks a second since midnight.
uint32_t biosTickCount();
