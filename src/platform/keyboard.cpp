#include "platform/keyboard.h"

#include "platform/console.h"

namespace {

// Larger than the PC's 15 keys so that a paste from the terminal fits; when it
// is full the rest waits in the terminal's own input.
constexpr int bufferSize = 256;

struct BiosKeyboard {
    BiosKey keys[bufferSize];
    int head = 0;
    int count = 0;
    uint8_t shiftOfLastKey = 0;
    bool lastAskFoundNothing = false;
};
BiosKeyboard keyboard;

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

bool dosKeyWaiting() {
    // The waiting poll looks first too: one look is enough.
    if (keyboard.count == 0) consolePollInput(keyboard.lastAskFoundNothing != 0);
    keyboard.lastAskFoundNothing = keyboard.count == 0;
    return keyboard.count != 0;
}

uint16_t biosReadKey() {
    while (keyboard.count == 0) consolePollInput(true);
    BiosKey key = keyboard.keys[keyboard.head];
    keyboard.head = (keyboard.head + 1) % bufferSize;
    --keyboard.count;
    keyboard.shiftOfLastKey = key.shift;
    return static_cast<uint16_t>(key.scan << 8 | key.character);
}

uint8_t biosShiftState() { return keyboard.shiftOfLastKey; }
