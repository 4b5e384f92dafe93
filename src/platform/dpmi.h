#pragma once
// DPMI memory services (INT 31h) over one reservation of 4 GiB of address space.
#include <cstdint>

// 0500h: the 48-byte free memory information; info[0] is the largest block
// that could still be had. False when the service fails.
bool dpmiGetFreeMemoryInfo(uint32_t info[12]);
