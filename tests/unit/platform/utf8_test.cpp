#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/utf8.h"

namespace {

int decode(const std::string& bytes, uint32_t* character) {
    auto* at = reinterpret_cast<const uint8_t*>(bytes.data());
    return decodeUtf8(at, at + bytes.size(), character);
}

}  // namespace

TEST(Utf8, DecodesTheShortestFormsAndRefusesEveryOther) {
    struct Case {
        const char* bytes;
        int length;  // 0: no character, -1: cut short
        uint32_t character;
    } cases[] = {
        {"A", 1, 'A'},
        {"\xC2\x80", 2, 0x80},
        {"\xC3\xA9", 2, 0xE9},              // é
        {"\xDF\xBF", 2, 0x7FF},
        {"\xE0\xA0\x80", 3, 0x800},
        {"\xE2\x82\xAC", 3, 0x20AC},        // €
        {"\xED\x9F\xBF", 3, 0xD7FF},        // just below the surrogates
        {"\xEE\x80\x80", 3, 0xE000},        // just above them
        {"\xEF\xBB\xBF", 3, 0xFEFF},        // the byte-order mark is a character like any
        {"\xF0\x90\x80\x80", 4, 0x10000},
        {"\xF0\x9F\x98\x80", 4, 0x1F600},   // 😀
        {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"\x80", 0, 0},                     // a continuation byte alone
        {"\xBF", 0, 0},
        {"\xC0\xAF", 0, 0},                 // overlong "/"
        {"\xC1\xBF", 0, 0},
        {"\xE0\x9F\xBF", 0, 0},             // overlong U+07FF
        {"\xF0\x8F\xBF\xBF", 0, 0},         // overlong U+FFFF
        {"\xED\xA0\x80", 0, 0},             // a high surrogate
        {"\xED\xBF\xBF", 0, 0},             // a low one
        {"\xF4\x90\x80\x80", 0, 0},         // past U+10FFFF
        {"\xF5\x80\x80\x80", 0, 0},
        {"\xF8\x88\x80\x80\x80", 0, 0},     // the old five-byte form
        {"\xFF", 0, 0},
        {"\xC3\x28", 0, 0},                 // a lead byte before ASCII
        {"\xE2\x82\x28", 0, 0},
        {"\xC3", -1, 0},                    // the bytes end inside the character
        {"\xE2\x82", -1, 0},
        {"\xF0\x9F\x98", -1, 0},
        {"\xED", -1, 0},                    // the surrogate is told only by the next byte
        {"\xE0", -1, 0},
    };
    for (const Case& c : cases) {
        uint32_t character = 0xDEAD;
        EXPECT_EQ(decode(c.bytes, &character), c.length) << testing::PrintToString(std::string(c.bytes));
        if (c.length > 0) {
            EXPECT_EQ(character, c.character) << c.bytes;
        }
    }
    // Cut short, a wrong second byte is told at once.
    uint32_t character;
    EXPECT_EQ(decode("\xED\xA0", &character), 0);
    EXPECT_EQ(decode("\xE0\x80", &character), 0);
    EXPECT_EQ(decode("\xF4\x90", &character), 0);
}

TEST(Utf8, EveryCharacterComesBackFromItsBytes) {
    char bytes[4];
    for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c == 0xD800) c = 0xE000;
        int length = encodeUtf8(c, bytes);
        auto* at = reinterpret_cast<const uint8_t*>(bytes);
        uint32_t back = 0;
        ASSERT_EQ(decodeUtf8(at, at + length, &back), length) << std::hex << c;
        ASSERT_EQ(back, c);
        ASSERT_EQ(length, c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4);
    }
}

TEST(Utf8, SmallLettersOfTheAlphabetsCapitals) {
    struct Case {
        uint32_t capital, small;
    } cases[] = {
        {'A', 'a'},       {'Z', 'z'},       {0xC9, 0xE9},     {0xD6, 0xF6},   {0xD8, 0xF8},   {0xDE, 0xFE},
        {0x100, 0x101},   {0x15E, 0x15F},   {0x178, 0xFF},    {0x17D, 0x17E}, {0x139, 0x13A}, {0x386, 0x3AC},
        {0x38F, 0x3CE},   {0x391, 0x3B1},   {0x3A3, 0x3C3},   {0x3A9, 0x3C9}, {0x401, 0x451}, {0x410, 0x430},
        {0x42F, 0x44F},   {0x1E9C, 0x1E9C}, {0x1EA0, 0x1EA1},
    };
    for (const Case& c : cases) EXPECT_EQ(unicodeLowerCase(c.capital), c.small) << std::hex << c.capital;
    // Small letters, other signs and letters without case stay as they are.
    for (uint32_t same : {uint32_t{'a'}, uint32_t{'1'}, uint32_t{0xD7}, uint32_t{0xDF}, uint32_t{0xE9}, uint32_t{0x101},
                          uint32_t{0x3A2}, uint32_t{0x3C3}, uint32_t{0x20AC}, uint32_t{0x4E2D}})
        EXPECT_EQ(unicodeLowerCase(same), same) << std::hex << same;
}
