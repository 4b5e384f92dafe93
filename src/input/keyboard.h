#pragma once
// Key presses become key bytes in a small queue; readCommand feeds them one at
// a time to the key binding lookup and returns the completed command.
#include <cstdint>

#include "vocabulary/commands.h"

constexpr int keyQueueSize = 32;

struct KeyboardState {
    uint8_t keyQueue[keyQueueSize];
    int32_t queueCount;
    int32_t keyByteCount;
};
extern KeyboardState keyboardState;
// The queue empty, as at start (for the tests).
void resetKeyboardState();

// The modifier byte of an extended key: bit 0 Shift, bit 1 Ctrl, bit 2 Alt.
uint8_t modifierByte(uint8_t shiftState);
uint8_t pollKeyboard();
uint8_t nextKeyByte();
CommandCode readCommand();
