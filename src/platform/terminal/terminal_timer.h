#pragma once
#include <cstdint>

// Milliseconds of the monotonic clock; the coarse clock is enough and cheap.
int64_t monotonicMilliseconds();
// How long until the tick count has surely changed: at most a tick and the
// clock's resolution.
int millisecondsToNextTick();
