#pragma once
// Code page 437, the PC's character set, as the screen shows it: every byte
// has a glyph, the control range included.
#include <cstdint>

// The glyph of each byte; 0x00 shows as a blank.
extern const char16_t cp437Unicode[256];

// The byte whose glyph is the code point, or -1 when code page 437 has none.
int cp437FromUnicode(uint32_t codePoint);
