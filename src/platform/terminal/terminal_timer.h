#pragma once
#include <cstdint>

// Milliseconds of the monotonic clock; the coarse clock is enough and cheap.
int64_t monotonicMilliseconds();
