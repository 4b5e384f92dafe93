#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/cp437.h"
#include "platform/session_table.h"
#include "platform/utf8.h"

namespace {

class SessionTable : public testing::Test {
protected:
    void SetUp() override {
        sessionTableReset();
        sessionTableUse(true);
    }
    void TearDown() override { sessionTableReset(); }
};

std::string utf8Of(uint32_t character) {
    char bytes[4];
    return std::string(bytes, static_cast<size_t>(encodeUtf8(character, bytes)));
}

// The session's bytes of a UTF-8 text, as far as it decodes.
std::string decoded(const std::string& text, Utf8Stop* stop = nullptr) {
    std::string out(text.size(), '\0');
    Utf8Decoded d = decodeToSessionBytes(text.data(), text.size(), out.data());
    if (stop) *stop = d.stop;
    return out.substr(0, d.written);
}

std::string encoded(const std::string& bytes) {
    std::string out(4 * bytes.size(), '\0');
    out.resize(encodeSessionBytes(bytes.data(), bytes.size(), out.data()));
    return out;
}

}  // namespace

// ASCII is ASCII, the code page's characters from 0x80 up are their bytes;
// the pictures the code page shows for the control bytes are no controls.
TEST_F(SessionTable, StartsAsCodePage437AboveAsciiBelow) {
    for (int byte = 0; byte < 256; ++byte) {
        uint32_t character = sessionCharOf(static_cast<uint8_t>(byte));
        EXPECT_EQ(character, byte < 0x80 ? static_cast<uint32_t>(byte) : cp437Unicode[byte]) << byte;
        EXPECT_EQ(sessionByteOf(character), byte);
        EXPECT_EQ(sessionGlyphOf(static_cast<uint8_t>(byte)), cp437Unicode[byte]);
        EXPECT_FALSE(sessionByteGiven(static_cast<uint8_t>(byte)));
    }
    EXPECT_EQ(sessionByteOf(0x263A), -1);  // ☺, the glyph of 0x01
    EXPECT_EQ(sessionByteOf(0x2022), -1);  // •, the glyph of 0x07
    EXPECT_EQ(sessionByteOf(0x20AC), -1);  // €
}

TEST_F(SessionTable, GivesTheFirstFreeByteAndKeepsIt) {
    int euro = sessionGiveByte(0x20AC);
    EXPECT_EQ(euro, 0x9E);  // the peseta sign's: the glyph today's text needs least
    EXPECT_EQ(sessionGiveByte(0x20AC), euro);
    EXPECT_EQ(sessionCharOf(0x9E), 0x20AC);
    EXPECT_EQ(sessionGlyphOf(0x9E), 0x20AC);
    EXPECT_TRUE(sessionByteGiven(0x9E));
    // A byte in use is passed over; the peseta sign, whose byte went to the
    // euro, gets one of its own when it comes.
    sessionUseByte(0xA9);
    int bullet = sessionGiveByte(0x2022);
    EXPECT_EQ(bullet, 0xF4);
    int peseta = sessionGiveByte(0x20A7);
    EXPECT_EQ(peseta, 0xF5);
    EXPECT_EQ(sessionCharOf(0xA9), 0x2310);  // ⌐ kept its byte
    EXPECT_EQ(sessionGivenCount(), 3);
    // Every character keeps one byte and every byte one character.
    for (uint32_t character : {0x20ACu, 0x2022u, 0x20A7u, 0x2310u, 0xE9u})
        EXPECT_EQ(sessionCharOf(static_cast<uint8_t>(sessionByteOf(character))), character);
}

// At most one character a byte from 0x80 up: when every byte is used or
// given, a new character gets none.
TEST_F(SessionTable, RunsOutOfBytes) {
    std::set<int> bytes;
    uint32_t character = 0x0400;  // Cyrillic: none of it in code page 437
    for (int byte; (byte = sessionGiveByte(character)) >= 0; ++character) {
        EXPECT_GE(byte, 0x80);
        EXPECT_TRUE(bytes.insert(byte).second) << byte;
    }
    EXPECT_EQ(bytes.size(), 128u);
    EXPECT_EQ(sessionGiveByte(character + 1), -1);
    EXPECT_EQ(sessionByteOf(0x0400), 0x9E);
    // The code page's own characters lost their bytes to them.
    EXPECT_EQ(sessionByteOf(0xE9), -1);
}

TEST_F(SessionTable, GivesNothingWhenNotInUse) {
    sessionTableUse(false);
    EXPECT_EQ(sessionGiveByte(0x20AC), -1);
    EXPECT_EQ(sessionGiveByte(0xE9), 0x82);  // the code page's still have their bytes
    EXPECT_EQ(sessionGivenCount(), 0);
}

TEST_F(SessionTable, AMarkTakenBackUndoesWhatWasGivenAndUsedSince) {
    int euro = sessionGiveByte(0x20AC);
    SessionMark mark = sessionTableMark();
    uint32_t version = sessionTableVersion();
    sessionGiveByte(0x20A7);  // ₧: its own byte went to the euro
    sessionGiveByte(0x2014);  // —
    sessionUseByte(0xB1);
    sessionTableUndo(mark);
    EXPECT_NE(sessionTableVersion(), version);
    EXPECT_EQ(sessionGivenCount(), 1);
    EXPECT_EQ(sessionByteOf(0x20AC), euro);
    EXPECT_EQ(sessionByteOf(0x20A7), -1);
    EXPECT_EQ(sessionByteOf(0x2014), -1);
    EXPECT_EQ(sessionByteOf(0x2310), 0xA9);  // its byte back
    EXPECT_EQ(sessionCharOf(0xA9), 0x2310);
    EXPECT_EQ(sessionGiveByte(0x2014), 0xA9);  // free again: 0xB1 was used only after the mark
}

TEST_F(SessionTable, DecodesUtf8IntoSessionBytesAndBack) {
    const std::string text = "caf\xC3\xA9 \xE2\x80\x94 na\xC3\xAFve \xE2\x82\xAC \xCE\xB1\xCE\xB2 \xE2\x95\x90 \xF0\x9F\x98\x80";
    Utf8Stop stop;
    std::string bytes = decoded(text, &stop);
    EXPECT_EQ(stop, Utf8Stop::done);
    ASSERT_EQ(bytes.size(), 21u);  // one byte a character
    EXPECT_EQ(static_cast<uint8_t>(bytes[3]), 0x82);   // é: the code page's
    EXPECT_EQ(static_cast<uint8_t>(bytes[15]), 0xE0);  // α
    EXPECT_EQ(static_cast<uint8_t>(bytes[18]), 0xCD);  // ═
    EXPECT_EQ(sessionCharOf(static_cast<uint8_t>(bytes[5])), 0x2014u);
    EXPECT_EQ(sessionCharOf(static_cast<uint8_t>(bytes[16])), 0x3B2u);  // β: given
    EXPECT_EQ(sessionCharOf(static_cast<uint8_t>(bytes[20])), 0x1F600u);
    EXPECT_EQ(encoded(bytes), text);
    // Bytes below 0x80 are ASCII both ways, the controls included.
    EXPECT_EQ(encoded(std::string("\x01\x07\x1B\x7F", 4)), std::string("\x01\x07\x1B\x7F", 4));
}

TEST_F(SessionTable, DecodingStopsWhereTheTextIsNoUtf8OrNoByteIsFree) {
    Utf8Stop stop;
    EXPECT_EQ(decoded("ab\xC3", &stop), "ab");
    EXPECT_EQ(stop, Utf8Stop::incomplete);
    EXPECT_EQ(decoded("ab\xE9 c", &stop), "ab");  // Latin-1 é
    EXPECT_EQ(stop, Utf8Stop::invalid);
    EXPECT_EQ(decoded("a\xED\xA0\x80", &stop), "a");
    EXPECT_EQ(stop, Utf8Stop::invalid);
    for (uint32_t c = 0x0400; sessionGiveByte(c) >= 0; ++c) {
    }
    EXPECT_EQ(decoded("x" + utf8Of(0x4E2D), &stop), "x");
    EXPECT_EQ(stop, Utf8Stop::noByte);
}

TEST_F(SessionTable, BytesDecodedAreUsed) {
    decoded("\xC3\xA9");  // é: 0x82
    for (uint32_t c = 0x0400; sessionGiveByte(c) >= 0; ++c) {
    }
    EXPECT_EQ(sessionByteOf(0xE9), 0x82);  // never given away
    EXPECT_EQ(sessionCharOf(0x82), 0xE9u);
}

TEST_F(SessionTable, FindsTheHighBytesOfAText) {
    std::string text(100, 'x');
    text[3] = '\x82';
    text[40] = '\xCD';
    text[99] = '\xFF';
    ByteSet bytes{};
    addHighBytes(text.data(), text.size(), &bytes);
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(bytes.has(static_cast<uint8_t>(byte)), byte == 0x82 || byte == 0xCD || byte == 0xFF) << byte;
    EXPECT_FALSE(sessionAnyGiven(bytes));
    sessionGiveByte(0x20AC);
    ByteSet given{};
    given.add(0x9E);
    EXPECT_TRUE(sessionAnyGiven(given));
}

// The decoding's fast ways (16 and 32 bytes a step, the usual two- and
// three-byte forms) against a loop of decodeUtf8: random texts of ASCII,
// characters of every length, and wrong bytes (overlong forms, surrogates,
// stray continuation bytes, cut characters).
TEST_F(SessionTable, DecodingAgreesWithTheOneCharacterDecoder) {
    const std::string pieces[] = {"a", "plain text ", "\xC3\xA9", "\xCE\xB1", "\xE2\x82\xAC", "\xE2\x95\x90",
                                  "\xF0\x9F\x98\x80", "\xEF\xBB\xBF", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80",
                                  "\x80", "\xC3", "\xE2\x82", "\xF4\x90\x80\x80", "\xDF\xBF", "\xE0\xA0\x80",
                                  "\xE0\x83\xA9", "\xED\x9F\xBF", "\xC1\xA9"};
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245 + 12345, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        int count = static_cast<int>(next() % 40);
        for (int i = 0; i < count; ++i) {
            size_t pick = next() % std::size(pieces);
            text += pick < 2 || next() % 4 ? pieces[pick % 8] : pieces[pick];
        }
        // The reference: one character at a time.
        std::string expected;
        Utf8Stop expectedStop = Utf8Stop::done;
        size_t at = 0;
        while (at < text.size()) {
            auto* p = reinterpret_cast<const uint8_t*>(text.data() + at);
            uint32_t character = 0;
            int length = decodeUtf8(p, reinterpret_cast<const uint8_t*>(text.data() + text.size()), &character);
            if (length <= 0) {
                expectedStop = length < 0 ? Utf8Stop::incomplete : Utf8Stop::invalid;
                break;
            }
            int byte = character < 0x80 ? static_cast<int>(character) : sessionGiveByte(character);
            ASSERT_GE(byte, 0);
            expected += static_cast<char>(byte);
            at += static_cast<size_t>(length);
        }
        std::string out(text.size(), '\0');
        Utf8Decoded d = decodeToSessionBytes(text.data(), text.size(), out.data());
        ASSERT_EQ(d.stop, expectedStop) << testing::PrintToString(text);
        ASSERT_EQ(d.read, at) << testing::PrintToString(text);
        ASSERT_EQ(out.substr(0, d.written), expected) << testing::PrintToString(text);
    }
}
