#pragma once
#include <cstdint>

// The BIOS tick count at 0040:006C: 18.2065 ticks a second since midnight.
uint32_t biosTickCount();
// Whether the tick count was read since the last call: the program times
// something by it (a drag resting outside the window), so the next wait for
// input ends at the next tick. An idle program does not read it and waits
// for input alone.
bool biosTickWatched();

// As at start (for the tests): the count not read.
void biosTickReset();

// For the backends: the count itself.
uint32_t timerTickCount();
