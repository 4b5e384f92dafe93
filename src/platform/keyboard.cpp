#include "platform/keyboard.h"

#include "platform/console.h"
#include "platform/mouse.h"
#include "platform/paste.h"
#include "platform/timer.h"

namespace {

// Larger than the PC's 15 keys so that a paste from the terminal fits; when it
// is full the rest waits in the terminal's own input.
constexpr int bufferSize = 256;

struct BiosKeyboard {
    BiosKey keys[bufferSize];
    int head = 0;
    int count = 0;
    uint8_t shiftOfLastKey = 0;
    // The key bytes the program still holds in its own queue, as the asks
    // tell: a key read gives it one byte, an extended key two (the modifier
    // byte and the scan code), a paste none, and it takes one before each
    // ask that follows.
    int heldBytes = 0;
    bool lastAskFoundNothing = false;
};
BiosKeyboard keyboard;

// Up to the next tick while the program reads the tick count; otherwise
// until something happens.
InputWait waitForInput() { return biosTickWatched() ? InputWait::tick : InputWait::input; }

// No wait while the program may still have work: it has had no pass of its
// own since an ask found a key, or it holds key bytes in its own queue, or
// mouse reports wait that it reads one by one.
InputWait idleWait() {
    if (!keyboard.lastAskFoundNothing || keyboard.heldBytes > 0 || mouseDriverReadAgain()) return InputWait::none;
    return waitForInput();
}

}  // namespace

bool biosKeyBufferFull() { return keyboard.count == bufferSize; }
bool biosKeyBufferEmpty() { return keyboard.count == 0; }
void biosKeyBufferClear() { keyboard.count = 0; }
void biosKeyboardReset() { keyboard = BiosKeyboard(); }

void biosKeyBufferPut(BiosKey key) {
    if (biosKeyBufferFull()) return;
    keyboard.keys[(keyboard.head + keyboard.count) % bufferSize] = key;
    ++keyboard.count;
}

// The waiting poll looks first too: one look is enough.
bool dosKeyWaiting() {
    if (keyboard.heldBytes > 0) --keyboard.heldBytes;
    if (keyboard.count == 0) consolePollInput(idleWait());
    keyboard.lastAskFoundNothing = keyboard.count == 0;
    return keyboard.count != 0;
}

uint16_t biosReadKey() {
    while (keyboard.count == 0) consolePollInput(waitForInput());
    BiosKey key = keyboard.keys[keyboard.head];
    keyboard.head = (keyboard.head + 1) % bufferSize;
    --keyboard.count;
    keyboard.shiftOfLastKey = key.shift;
    uint16_t code = static_cast<uint16_t>(key.scan << 8 | key.character);
    if (code == pastedTextKey) pasteTakeNext();  // taken whole, no byte queued
    else keyboard.heldBytes += key.character ? 1 : 2;
    return code;
}

bool biosPeekKey(uint16_t* key) {
    if (keyboard.count == 0) return false;
    const BiosKey& next = keyboard.keys[keyboard.head];
    *key = static_cast<uint16_t>(next.scan << 8 | next.character);
    return true;
}

uint8_t biosShiftState() { return keyboard.shiftOfLastKey; }
