#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/terminal_timer.h"
#include "platform/video.h"

namespace {

// At most what the key buffer takes when it is empty, so that the decoder
// never holds more than one read's worth.
constexpr int readSize = 256;
// What a wait without an end lasts when signals cannot end it (no wake pipe).
constexpr int longestBlindWait = 55;

struct TerminalInput {
    int64_t lastBytesAt = 0;     // when the last bytes arrived
    int64_t lookedEmptyAt = -1;  // when a look last found nothing; -1: bytes since
};
TerminalInput input;

// Takes what the terminal has sent, waiting up to timeout milliseconds for
// it (-1: until it comes, or a signal, which the wake pipe reports).
void readInput(int timeout) {
    keyDecoderFeed(nullptr, 0);  // what an earlier read left for a full key buffer
    if (!biosKeyBufferEmpty()) return;
    pollfd polled[2] = {{STDIN_FILENO, POLLIN, 0}, {terminalWakeDescriptor(), POLLIN, 0}};
    int ready = poll(polled, polled[1].fd >= 0 ? 2 : 1, timeout);
    if (ready > 0 && polled[1].revents) terminalTakeWakes();
    if (ready <= 0 || !polled[0].revents) {
        if (ready >= 0) input.lookedEmptyAt = monotonicMilliseconds();
        return;  // nothing, or a signal (a resize)
    }
    char bytes[readSize];
    ssize_t length = read(STDIN_FILENO, bytes, sizeof bytes);
    if (length > 0) {
        input.lastBytesAt = monotonicMilliseconds();
        input.lookedEmptyAt = -1;
        keyDecoderFeed(bytes, static_cast<size_t>(length));
    } else if (length == 0 || (errno != EINTR && errno != EAGAIN)) {
        terminalHangUp();
    }
}

int64_t sinceLastBytes() { return monotonicMilliseconds() - input.lastBytesAt; }

// The editor asks whether a key is waiting, then waits for one: the second
// look, within the same millisecond, would only repeat the first.
bool lookedEmptyJustNow() { return input.lookedEmptyAt == monotonicMilliseconds(); }

int waitTimeout(InputWait wait) {
    int timeout = wait == InputWait::tick ? millisecondsToNextTick()
                  : terminalWakeDescriptor() >= 0 ? -1
                                                  : longestBlindWait;
    // An unfinished sequence waits only for the rest of its own time.
    if (keyDecoderPending()) {
        int64_t left = keyDecoderWaitTime() - sinceLastBytes();
        if (left < 0) left = 0;
        if (timeout < 0 || left < timeout) timeout = static_cast<int>(left);
    }
    return timeout;
}

}  // namespace

void consolePollInput(InputWait wait) {
    consoleStart();
    terminalActOnSignals();
    if (!terminalActive()) return;
    bool mayWait = wait != InputWait::none;
    if (!mayWait || !lookedEmptyJustNow()) readInput(0);
    if (mayWait && biosKeyBufferEmpty()) {
        videoFlush();
        readInput(waitTimeout(wait));
    }
    if (keyDecoderPending() && sinceLastBytes() >= keyDecoderWaitTime()) keyDecoderForce();
    terminalActOnSignals();  // a signal may have ended the wait
    if (terminalTakeResize()) {
        terminalScreenResize();
        videoFlush();
    }
}
