#include "platform/utf8.h"

int decodeUtf8(const uint8_t* at, const uint8_t* end, uint32_t* character) {
    uint8_t lead = at[0];
    if (lead < 0x80) {
        *character = lead;
        return 1;
    }
    int length;
    uint32_t value, least;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return 0;  // a continuation byte, C0 and C1 (overlong only), F5 and up
    }
    for (int i = 1; i < length; ++i) {
        if (at + i >= end) return -1;
        uint8_t next = at[i];
        if ((next & 0xC0) != 0x80) return 0;
        value = value << 6 | (next & 0x3F);
        // Wrong as soon as the second byte shows it: an overlong form, a
        // surrogate, past U+10FFFF. The bytes may end before the last one.
        if (i == 1 && length > 2) {
            uint32_t top = value << 6 * (length - 2);
            if (top < least || (top >= 0xD800 && top <= 0xDFFF) || top > 0x10FFFF) return 0;
        }
    }
    *character = value;
    return length;
}

int encodeUtf8(uint32_t character, char* out) {
    auto byte = [](uint32_t value) { return static_cast<char>(static_cast<uint8_t>(value)); };
    if (character < 0x80) {
        out[0] = byte(character);
        return 1;
    }
    if (character < 0x800) {
        out[0] = byte(0xC0 | character >> 6);
        out[1] = byte(0x80 | (character & 0x3F));
        return 2;
    }
    if (character < 0x10000) {
        out[0] = byte(0xE0 | character >> 12);
        out[1] = byte(0x80 | (character >> 6 & 0x3F));
        out[2] = byte(0x80 | (character & 0x3F));
        return 3;
    }
    out[0] = byte(0xF0 | character >> 18);
    out[1] = byte(0x80 | (character >> 12 & 0x3F));
    out[2] = byte(0x80 | (character >> 6 & 0x3F));
    out[3] = byte(0x80 | (character & 0x3F));
    return 4;
}

namespace {

// Runs of capitals whose small letters lie a fixed distance on; with
// `alternate` every other character of the run is a capital whose small
// letter follows it.
struct CaseRun {
    uint32_t first, last;
    int32_t offset;
    bool alternate;
};

constexpr CaseRun caseRuns[] = {
    {'A', 'Z', 32, false},
    {0x00C0, 0x00D6, 32, false},  // À..Ö
    {0x00D8, 0x00DE, 32, false},  // Ø..Þ
    {0x0100, 0x012F, 1, true},    // Ā..į
    {0x0132, 0x0137, 1, true},    // Ĳ..ķ
    {0x0139, 0x0148, 1, true},    // Ĺ..ň
    {0x014A, 0x0177, 1, true},    // Ŋ..ŷ
    {0x0178, 0x0178, -121, false},  // Ÿ
    {0x0179, 0x017E, 1, true},    // Ź..ž
    {0x0386, 0x0386, 38, false},  // Ά
    {0x0388, 0x038A, 37, false},  // Έ..Ί
    {0x038C, 0x038C, 64, false},  // Ό
    {0x038E, 0x038F, 63, false},  // Ύ, Ώ
    {0x0391, 0x03A1, 32, false},  // Α..Ρ
    {0x03A3, 0x03AB, 32, false},  // Σ..Ϋ
    {0x0400, 0x040F, 80, false},  // Ѐ..Џ
    {0x0410, 0x042F, 32, false},  // А..Я
    {0x0460, 0x0481, 1, true},    // Ѡ..ҁ
    {0x048A, 0x04BF, 1, true},    // Ҋ..ҿ
    {0x04D0, 0x052F, 1, true},    // Ӑ..ԯ
    {0x1E00, 0x1E95, 1, true},    // Ḁ..ẕ
    {0x1EA0, 0x1EFF, 1, true},    // Ạ..ỿ
};

}  // namespace

uint32_t unicodeLowerCase(uint32_t character) {
    for (const CaseRun& run : caseRuns) {
        if (character < run.first || character > run.last) continue;
        if (run.alternate && (character - run.first) % 2) return character;
        return static_cast<uint32_t>(static_cast<int32_t>(character) + run.offset);
    }
    return character;
}
