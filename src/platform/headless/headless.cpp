/*
 * Stands in for a real console, display and clock so that tests can drive the editor in memory.
 * The push functions queue keys, mouse reports or raw bytes. When the editor waits,
 * consolePollInput advances the clock, and if the key buffer is empty it asks the idle hook for
 * more. What the editor writes or copies collects in one shared state object, which the query
 * functions read back and headlessReset replaces whole.
 */
#include "platform/headless/headless.h"

#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace {

// A script that has ended while the editor still waits inside a nested loop
// would spin for ever; stop the test instead.
constexpr uint32_t idleLimitAfterScript = 100000;

struct Headless {
    std::function<bool()> idleHook;
    bool scriptDone = false;
    uint32_t idleAfterScript = 0;
    uint32_t tick = 0;
    InputWait wait = InputWait::none;  // of the wait under way, or the last one
    // Raised by videoFlush and also by each real wait in consolePollInput, so it is not a count of
    // videoFlush calls alone.
    uint32_t flushes = 0;
    int suspends = 0;
    std::string stdoutText;
    std::string clipboard;
    int clipboardCount = 0;
    int displayColumns = videoStandardColumns, displayRows = videoStandardRows;
    void (*endAction)() = nullptr;
};
Headless headless;

}  // namespace

// Zero means no request; otherwise the signal's number. The type is one that a signal handler may
// write.
volatile std::sig_atomic_t consoleEndRequested = 0;

void headlessReset() {
    headless = Headless();
    consoleEndRequested = 0;
    biosKeyBufferClear();
    keyDecoderStop();
}

void headlessPushKey(uint8_t character, uint8_t scan, uint8_t shift) {
    biosKeyBufferPut(BiosKey{character, scan, shift});
}

void headlessPushMouse(uint8_t buttons, int column, int row) {
    mouseDriverQueueReport(buttons, column, row);
}

void headlessPushWheel(int notches, int column, int row, uint8_t buttons) {
    mouseDriverQueueReport(buttons, column, row, notches);
}

void headlessPushBytes(const char* bytes, size_t length) {
    keyDecoderStart("xterm-256color");
    keyDecoderFeed(bytes, length);
}

// Installing a hook rearms the script: the done flag and the idle count start over, so a second
// script gets the full limit.
void headlessSetIdleHook(std::function<bool()> hook) {
    headless.idleHook = std::move(hook);
    headless.scriptDone = false;
    headless.idleAfterScript = 0;
}

bool headlessScriptDone() { return headless.scriptDone; }
void headlessSetTick(uint32_t tick) { headless.tick = tick; }
void headlessSetDisplaySize(int columns, int rows) {
    headless.displayColumns = columns;
    headless.displayRows = rows;
}

void consoleDisplaySize(int* columns, int* rows) {
    *columns = headless.displayColumns;
    *rows = headless.displayRows;
}
uint32_t headlessFlushCount() { return headless.flushes; }
InputWait headlessWaitKind() { return headless.wait; }
const std::string& headlessStdout() { return headless.stdoutText; }
const std::string& headlessClipboard() { return headless.clipboard; }
int headlessClipboardCount() { return headless.clipboardCount; }
int headlessSuspendCount() { return headless.suspends; }

void consoleStart() {}

void consolePollInput(InputWait wait) {
    // Checked before the kind of wait, so even a poll with InputWait::none ends the run once a
    // request is set.
    if (consoleEndRequested) consoleEndAsRequested();
    if (wait == InputWait::none) return;
    // Stored before the hook runs, so the hook can read the current kind through headlessWaitKind.
    headless.wait = wait;
    ++headless.flushes;
    ++headless.tick;  // the wait for input lasts one tick, longer than an escape sequence may pause
    keyDecoderForce();
    if (!biosKeyBufferEmpty()) return;
    if (!headless.scriptDone) {
        // True returns to the caller even if nothing was queued; the hook is then asked again at
        // the next empty wait.
        if (headless.idleHook && headless.idleHook()) return;
        headless.scriptDone = true;
    }
    // The wait in which the hook gives up already counts as 1, so the abort comes at the 100001st
    // empty wait.
    if (++headless.idleAfterScript > idleLimitAfterScript) {
        std::fprintf(stderr, "headless: the script ended while the editor still waits for input\n");
        std::abort();
    }
}

void consoleSuspend() { ++headless.suspends; }
void consoleResume() {}
void consoleWriteStdout(const char* text) { headless.stdoutText += text; }

void consoleSetBracketedPaste(bool) {}

void consoleSetClipboard(const char* text, size_t length) {
    headless.clipboard.assign(text, length);
    ++headless.clipboardCount;
}

void consoleSetEndAction(void (*action)()) { headless.endAction = action; }

void consoleEndSession(const char* message, int status) {
    void (*action)() = headless.endAction;
    // Cleared before the call, so an action that itself ends the session is not run a second time.
    headless.endAction = nullptr;
    if (action) action();
    std::fwrite(headless.stdoutText.data(), 1, headless.stdoutText.size(), stdout);
    // _Exit runs no exit handlers and need not flush streams, so the kept text must be flushed
    // here.
    std::fflush(stdout);
    std::fputs(message, stderr);
    std::_Exit(status);
}

// Only records the number; the run ends at the next poll, for example with status 143 for 15.
void headlessRequestEnd(int signalNumber) { consoleEndRequested = signalNumber; }

// As a shell reports a process ended by a signal.
void consoleEndAsRequested() { consoleEndSession("", 128 + consoleEndRequested); }

uint32_t timerTickCount() { return headless.tick; }
void videoFlush() { ++headless.flushes; }
void videoFlushIfDue() {}
