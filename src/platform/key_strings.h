#pragma once
// The key strings the terminal's own description gives (terminfo), which
// the input parser reads before the forms every terminal shares: a control
// sequence, or a single control byte, that means the key given.
#include <cstdint>

#include "platform/input_parser.h"

// The longest key string taken: as much as the parser holds of a sequence.
constexpr int keyStringMaxLength = inputParserHeldSize;

// Strings of other shapes are not taken, nor more than the table holds.
// Returns false when the string is not taken.
bool keyStringAdd(const char* bytes, const TerminalEvent& key);
void keyStringsClear();
// The key of the first string that is these bytes; null when none is.
const TerminalEvent* keyStringFind(const uint8_t* bytes, int length);
