#pragma once
// UTF-8 as the standard has it: the shortest form of each character, no
// surrogates, nothing beyond U+10FFFF; and the little of Unicode the editor
// needs beside it.
#include <cstddef>
#include <cstdint>

constexpr uint32_t utf8ByteOrderMark = 0xFEFF;

// The sequence at [at, end): its length (1 to 4) with the character in
// *character; 0 when it is no character (a stray or wrong byte, an overlong
// form, a surrogate, past U+10FFFF); -1 when the bytes end inside it.
int decodeUtf8(const uint8_t* at, const uint8_t* end, uint32_t* character);
// The character's bytes into out (room for 4); their count.
int encodeUtf8(uint32_t character, char* out);

// The small letter of a capital of the Latin, Greek and Cyrillic alphabets;
// any other character as it is.
uint32_t unicodeLowerCase(uint32_t character);
