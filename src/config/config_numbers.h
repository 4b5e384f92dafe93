#pragma once
// Numbers as the configuration file writes them: decimal with an optional
// sign, or hexadecimal after "0x".
#include <cstdint>

// False when there is no token; arithmetic wraps, as only the low bits of a
// number are ever used.
uint8_t parseNumber(const char* token, int32_t* result);
// The sign and the digits up to the first other character.
int32_t parseDecimal(const char* text);
