/*
 * Notes that the program read the tick count, until biosTickWatched reports and clears it.
 */
#include "platform/timer.h"

namespace {

bool tickRead = false;

}  // namespace

uint32_t biosTickCount() {
    tickRead = true;
    return timerTickCount();
}

void biosTickReset() { tickRead = false; }

bool biosTickWatched() {
    bool watched = tickRead;
    tickRead = false;
    return watched;
}
