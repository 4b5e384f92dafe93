#pragma once
// What a US PC keyboard's BIOS (INT 16h 00h) reports for each key, by the
// name the terminal gives the key.
#include <cstdint>

#include "platform/input_parser.h"

enum class TerminalKeyKind : uint8_t { character, symbol, function };

// Codes are scan << 8 | character; 0 where the BIOS reports nothing for that
// combination. For character keys the low bytes of `normal` and `shift` are
// the two characters the key types.
struct BiosKeyRow {
    TerminalKeyKind kind;
    int name;  // symbol: a TerminalKeySym; function: the key's number
    uint16_t normal, shift, ctrl, alt;
};

const BiosKeyRow* biosKeyForSymbol(TerminalKeySym sym);
const BiosKeyRow* biosKeyForFunction(int number);
// *shifted tells that the character is the one the key types with Shift.
const BiosKeyRow* biosKeyForCharacter(uint8_t character, bool* shifted);

// The code for the shift state (INT 16h 02h bits): Alt's first, then Ctrl's,
// then Shift's, as the BIOS picks them.
uint16_t biosKeyCode(const BiosKeyRow& row, uint8_t shiftState);
