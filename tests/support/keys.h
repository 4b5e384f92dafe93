#pragma once
// Keys by name, as a US PC keyboard's BIOS reports them (the terminal backend
// gives the same codes for the same keys): what the tests type, in place of
// character and scan codes.
#include <cstdint>

#include "platform/keyboard.h"

namespace keys {

enum class Key : uint8_t {
    Escape, Backspace, Tab, Enter, Space,
    Home, End, PageUp, PageDown, Up, Down, Left, Right, Insert, Delete,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

// Held with the key; combined with |.
enum : uint8_t { Shift = shiftLeft, Ctrl = shiftCtrl, Alt = shiftAlt };

BiosKey key(Key k, uint8_t held = 0);
// The key that types c (Shift added for the characters typed with it):
// key('x', Alt) is Alt+X.
BiosKey key(char c, uint8_t held = 0);

}  // namespace keys
