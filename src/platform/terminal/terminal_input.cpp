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

constexpr int tickMilliseconds = 55;
// At most what the key buffer takes when it is empty, so that the decoder
// never holds more than one read's worth.
constexpr int readSize = 256;

struct TerminalInput {
    int64_t lastBytesAt = 0;     // when the last bytes arrived
    int64_t lookedEmptyAt = -1;  // when a look last found nothing; -1: bytes since
};
TerminalInput input;

// Takes what the terminal has sent, waiting up to timeout milliseconds for it.
void readInput(int timeout) {
    keyDecoderFeed(nullptr, 0);  // what an earlier read left for a full key buffer
    if (!biosKeyBufferEmpty()) return;
    pollfd terminal{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&terminal, 1, timeout);
    if (ready == 0) input.lookedEmptyAt = monotonicMilliseconds();
    if (ready <= 0) return;  // nothing, or a signal (a resize)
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

}  // namespace

void consolePollInput(bool mayWait) {
    consoleStart();
    terminalActOnSignals();
    if (!terminalActive()) return;
    if (!mayWait || !lookedEmptyJustNow()) readInput(0);
    if (mayWait && biosKeyBufferEmpty()) {
        videoFlush();
        int timeout = tickMilliseconds;
        // An unfinished sequence waits only for the rest of its own time.
        if (keyDecoderPending()) {
            int64_t left = keyDecoderWaitTime() - sinceLastBytes();
            timeout = left < 0 ? 0 : left < timeout ? static_cast<int>(left) : timeout;
        }
        readInput(timeout);
    }
    if (keyDecoderPending() && sinceLastBytes() >= keyDecoderWaitTime()) keyDecoderForce();
    terminalActOnSignals();  // a signal may have ended the wait
    if (terminalTakeResize()) {
        terminalScreenResize();
        videoFlush();
    }
}
