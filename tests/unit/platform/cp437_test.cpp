/*
 * Checks the table from code page 437 bytes to Unicode and the lookup that goes back: sample
 * glyphs first, then a round trip over the bytes, then code points that must give -1.
 */
#include <gtest/gtest.h>

#include "platform/cp437.h"

TEST(Cp437, GlyphsAsThePcShowsThem) {
    const struct {
        int byte;
        char16_t glyph;
    } cases[] = {
        {0x00, u' '},    {0x01, u'\u263A'}, {0x0D, u'\u266A'}, {0x1B, u'\u2190'}, {0x7F, u'\u2302'},
        {0x41, u'A'},    {0x80, u'\u00C7'}, {0xB3, u'\u2502'}, {0xC9, u'\u2554'}, {0xCD, u'\u2550'},
        {0xC4, u'\u2500'}, {0xDB, u'\u2588'}, {0xE1, u'\u00DF'}, {0xFE, u'\u25A0'}, {0xFF, u'\u00A0'},
    };
    for (const auto& c : cases) EXPECT_EQ(cp437Unicode[c.byte], c.glyph) << "byte " << c.byte;
}

TEST(Cp437, EveryGlyphLeadsBackToItsByte) {
    // Byte 0 is left out: it shows a blank just as 0x20 does, and a blank must lead back to 0x20.
    for (int byte = 1; byte < 256; ++byte)
        EXPECT_EQ(cp437FromUnicode(cp437Unicode[byte]), byte) << "byte " << byte;
    EXPECT_EQ(cp437FromUnicode(' '), 0x20);
}

TEST(Cp437, CodePointsOutsideTheCodePageHaveNoByte) {
    EXPECT_EQ(cp437FromUnicode(0x20AC), -1);  // €
    EXPECT_EQ(cp437FromUnicode(0x1F600), -1);
    EXPECT_EQ(cp437FromUnicode(0), -1);
}
