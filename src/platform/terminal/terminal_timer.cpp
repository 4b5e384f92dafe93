#include "platform/terminal/terminal_timer.h"

#include <ctime>

#include "platform/timer.h"

namespace {

struct BiosTimer {
    bool started = false;
    int64_t startMilliseconds = 0;   // monotonic clock at the first read
    int64_t millisecondsAtStart = 0;  // local time of day then
    int coarseResolution = 0;         // of the monotonic clock read, in milliseconds; 0: not asked yet
};
BiosTimer timer;

int64_t localTimeOfDayMilliseconds() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local;
    localtime_r(&now.tv_sec, &local);
    return (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * int64_t{1000} + now.tv_nsec / 1000000;
}

}  // namespace

int64_t monotonicMilliseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return now.tv_sec * int64_t{1000} + now.tv_nsec / 1000000;
}

namespace {

// Since midnight as the BIOS counts, but carried on by the monotonic clock.
int64_t timeOfDayMilliseconds() {
    if (!timer.started) {
        timer.started = true;
        timer.startMilliseconds = monotonicMilliseconds();
        timer.millisecondsAtStart = localTimeOfDayMilliseconds();
    }
    return timer.millisecondsAtStart + monotonicMilliseconds() - timer.startMilliseconds;
}

int64_t ticksAt(int64_t milliseconds) { return milliseconds * 182065 / 10000000; }

}  // namespace

// Never wrapped: a wrap would stall the editor's tick differences.
uint32_t timerTickCount() { return static_cast<uint32_t>(ticksAt(timeOfDayMilliseconds())); }

// Until the coarse clock, which lags the precise one that ends a wait by up
// to its resolution, surely shows the next tick: a wait that ended sooner
// would find the tick unchanged and wait again.
int millisecondsToNextTick() {
    if (!timer.coarseResolution) {
        timespec resolution{};
        clock_getres(CLOCK_MONOTONIC_COARSE, &resolution);
        timer.coarseResolution = static_cast<int>(resolution.tv_sec * 1000 + (resolution.tv_nsec + 999999) / 1000000);
        if (timer.coarseResolution < 1) timer.coarseResolution = 1;
    }
    int64_t now = timeOfDayMilliseconds();
    int64_t next = (ticksAt(now) + 1) * 10000000;
    int64_t at = next / 182065 + (next % 182065 != 0);  // the first millisecond of the next tick
    return static_cast<int>(at - now) + timer.coarseResolution;
}
