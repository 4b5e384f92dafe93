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
    uint8_t pasteWaiting;  // the pasted-text key was read: readCommand gives it before any further key
};
extern KeyboardState keyboardState;
// The queue empty, as at start (for the tests).
void resetKeyboardState();

// The modifier byte of an extended key: bit 0 Shift, bit 1 Ctrl, bit 2 Alt.
uint8_t modifierByte(uint8_t shiftState);
uint8_t pollKeyboard();
uint8_t nextKeyByte();
// A command, cmdPasteText for a pasted text, or 0.
CommandCode readCommand();

// The text of the last cmdPasteText in the editor's heap, its bytes as the
// terminal sent them (line breaks CR, LF or CR LF, TABs); until the next one
// or releasePastedText.
struct PastedText {
    char* text;
    uint32_t length;
};
extern PastedText pastedText;
void releasePastedText();
// Nothing pasted, as at start (for the tests); the block is forgotten.
void resetPastedText();
