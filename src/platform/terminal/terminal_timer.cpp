#include "platform/terminal/terminal_timer.h"

#include <ctime>

#include "platform/timer.h"

namespace {

struct BiosTimer {
    bool started = false;
    int64_t startMilliseconds = 0;   // monotonic clock at the first read
    int64_t millisecondsAtStart = 0;  // local time of day then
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

// Counted from midnight as the BIOS counts, but carried on by the monotonic
// clock and never wrapped: a wrap would stall the editor's tick differences.
uint32_t biosTickCount() {
    if (!timer.started) {
        timer.started = true;
        timer.startMilliseconds = monotonicMilliseconds();
        timer.millisecondsAtStart = localTimeOfDayMilliseconds();
    }
    int64_t milliseconds = timer.millisecondsAtStart + monotonicMilliseconds() - timer.startMilliseconds;
    return static_cast<uint32_t>(milliseconds * 182065 / 10000000);
}
