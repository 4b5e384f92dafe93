#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/headless/headless.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/paste.h"
#include "platform/session_table.h"

namespace {

struct Key {
    int character, scan, shift;
    bool operator==(const Key&) const = default;
};

void PrintTo(const Key& key, std::ostream* os) {
    char text[40];
    std::snprintf(text, sizeof text, "{0x%02X, 0x%02X, 0x%02X}", key.character, key.scan, key.shift);
    *os << text;
}

// The keys the BIOS reports for what the terminal sends, after the idle wait
// that settles a lone Escape.
std::vector<Key> decode(const std::string& bytes) {
    headlessPushBytes(bytes.data(), bytes.size());
    consolePollInput(InputWait::input);
    std::vector<Key> keys;
    while (!biosKeyBufferEmpty()) {
        uint16_t code = biosReadKey();
        keys.push_back({code & 0xFF, code >> 8, biosShiftState()});
    }
    return keys;
}

struct KeyCase {
    const char* bytes;
    Key key;
};

constexpr int none = 0x00, shift = 0x02, ctrl = 0x04, alt = 0x08;

// Characters, the control keys and the character keys with modifiers.
const KeyCase characterKeys[] = {
    {"a", {0x61, 0x1E, none}},
    {"A", {0x41, 0x1E, shift}},
    {"z", {0x7A, 0x2C, none}},
    {"1", {0x31, 0x02, none}},
    {"!", {0x21, 0x02, shift}},
    {" ", {0x20, 0x39, none}},
    {"~", {0x7E, 0x29, shift}},
    {"/", {0x2F, 0x35, none}},
    {"?", {0x3F, 0x35, shift}},
    {"\xC3\xA9", {0x82, 0x00, none}},      // é
    {"\xE2\x95\x90", {0xCD, 0x00, none}},  // ═
    {"\xC3\x9F", {0xE1, 0x00, none}},      // ß
    {"\r", {0x0D, 0x1C, none}},
    {"\x1b", {0x1B, 0x01, none}},
    {"\t", {0x09, 0x0F, none}},
    {"\x7f", {0x08, 0x0E, none}},
    {"\x08", {0x08, 0x0E, none}},
    {"\x1b\x7f", {0x00, 0x0E, alt}},
    {"\x01", {0x01, 0x1E, ctrl}},
    {"\x03", {0x03, 0x2E, ctrl}},
    {"\x11", {0x11, 0x10, ctrl}},
    {"\x13", {0x13, 0x1F, ctrl}},
    {"\x1a", {0x1A, 0x2C, ctrl}},
    {"\x1c", {0x1C, 0x2B, ctrl}},
    {"\x1d", {0x1D, 0x1B, ctrl}},
    {"\x1e", {0x1E, 0x07, ctrl | shift}},
    {"\x1f", {0x1F, 0x0C, ctrl | shift}},
    {"\x1b\x01", {0x00, 0x1E, ctrl | alt}},
    {"\x1b[Z", {0x00, 0x0F, shift}},
    {"\x1b[9;2u", {0x00, 0x0F, shift}},
    {"\x1b[9;5u", {0x00, 0x94, ctrl}},
    {"\x1b[13;5u", {0x0A, 0x1C, ctrl}},
    {"\x1b[97;5u", {0x01, 0x1E, ctrl}},
    {"\x1b[97;3u", {0x00, 0x1E, alt}},
    {"\x1bq", {0x00, 0x10, alt}},
    {"\x1bp", {0x00, 0x19, alt}},
    {"\x1b" "a", {0x00, 0x1E, alt}},
    {"\x1bl", {0x00, 0x26, alt}},
    {"\x1bz", {0x00, 0x2C, alt}},
    {"\x1bm", {0x00, 0x32, alt}},
    {"\x1bX", {0x00, 0x2D, alt | shift}},
    {"\x1b" "1", {0x00, 0x78, alt}},
    {"\x1b" "9", {0x00, 0x80, alt}},
    {"\x1b" "0", {0x00, 0x81, alt}},
    {"\x1b-", {0x00, 0x82, alt}},
    {"\x1b=", {0x00, 0x83, alt}},
};

// Cursor and editing keys in the forms xterm, rxvt and the Linux console send.
const KeyCase editingKeys[] = {
    {"\x1b[H", {0, 0x47, none}},      {"\x1bOH", {0, 0x47, none}},      {"\x1b[1~", {0, 0x47, none}},
    {"\x1b[7~", {0, 0x47, none}},     {"\x1b[A", {0, 0x48, none}},      {"\x1bOA", {0, 0x48, none}},
    {"\x1b[5~", {0, 0x49, none}},     {"\x1b[D", {0, 0x4B, none}},      {"\x1b[C", {0, 0x4D, none}},
    {"\x1b[F", {0, 0x4F, none}},      {"\x1bOF", {0, 0x4F, none}},      {"\x1b[4~", {0, 0x4F, none}},
    {"\x1b[8~", {0, 0x4F, none}},     {"\x1b[B", {0, 0x50, none}},      {"\x1b[6~", {0, 0x51, none}},
    {"\x1b[2~", {0, 0x52, none}},     {"\x1b[3~", {0, 0x53, none}},
    {"\x1b[1;2H", {0, 0x47, shift}},  {"\x1b[1;2A", {0, 0x48, shift}},  {"\x1b[5;2~", {0, 0x49, shift}},
    {"\x1b[1;2D", {0, 0x4B, shift}},  {"\x1b[1;2C", {0, 0x4D, shift}},  {"\x1b[1;2F", {0, 0x4F, shift}},
    {"\x1b[1;2B", {0, 0x50, shift}},  {"\x1b[6;2~", {0, 0x51, shift}},  {"\x1b[2;2~", {0, 0x52, shift}},
    {"\x1b[3;2~", {0, 0x53, shift}},
    {"\x1b[1;5D", {0, 0x73, ctrl}},   {"\x1b[1;5C", {0, 0x74, ctrl}},   {"\x1b[1;5F", {0, 0x75, ctrl}},
    {"\x1b[6;5~", {0, 0x76, ctrl}},   {"\x1b[1;5H", {0, 0x77, ctrl}},   {"\x1b[5;5~", {0, 0x84, ctrl}},
    {"\x1b[1;5A", {0, 0x8D, ctrl}},   {"\x1b[1;5B", {0, 0x91, ctrl}},   {"\x1b[2;5~", {0, 0x92, ctrl}},
    {"\x1b[3;5~", {0, 0x93, ctrl}},
    {"\x1b[1;3H", {0, 0x97, alt}},    {"\x1b[1;3A", {0, 0x98, alt}},    {"\x1b[5;3~", {0, 0x99, alt}},
    {"\x1b[1;3D", {0, 0x9B, alt}},    {"\x1b[1;3C", {0, 0x9D, alt}},    {"\x1b[1;3F", {0, 0x9F, alt}},
    {"\x1b[1;3B", {0, 0xA0, alt}},    {"\x1b[6;3~", {0, 0xA1, alt}},    {"\x1b[2;3~", {0, 0xA2, alt}},
    {"\x1b[3;3~", {0, 0xA3, alt}},
    {"\x1b\x1b[A", {0, 0x98, alt}},  // Alt as an Escape prefix
    // Several modifiers: Alt's code first, then Ctrl's, then Shift's.
    {"\x1b[1;7D", {0, 0x9B, ctrl | alt}},
    {"\x1b[1;6D", {0, 0x73, ctrl | shift}},
    {"\x1b[1;4D", {0, 0x9B, alt | shift}},
    {"\x1b[1;8D", {0, 0x9B, shift | ctrl | alt}},
};

TEST(KeyDecoder, CharacterKeys) {
    for (const KeyCase& c : characterKeys) {
        headlessReset();
        EXPECT_EQ(decode(c.bytes), std::vector<Key>{c.key}) << "bytes " << testing::PrintToString(std::string(c.bytes));
    }
}

TEST(KeyDecoder, EditingKeys) {
    for (const KeyCase& c : editingKeys) {
        headlessReset();
        EXPECT_EQ(decode(c.bytes), std::vector<Key>{c.key}) << "bytes " << testing::PrintToString(std::string(c.bytes));
    }
}

// F1..F12 alone and with each modifier, as xterm sends them (SS3 for plain
// F1..F4, CSI 1;m P..S with a modifier, CSI n;m ~ for F5..F12).
TEST(KeyDecoder, FunctionKeys) {
    static const char* const plainForm[12] = {"\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1b[15~", "\x1b[17~",
                                              "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~"};
    static const int tildeNumber[12] = {0, 0, 0, 0, 15, 17, 18, 19, 20, 21, 23, 24};
    struct Level {
        int xtermModifier, shiftState;
        int firstTen, f11, f12;
    };
    static const Level levels[] = {
        {1, none, 0x3B, 0x85, 0x86},
        {2, shift, 0x54, 0x87, 0x88},
        {5, ctrl, 0x5E, 0x89, 0x8A},
        {3, alt, 0x68, 0x8B, 0x8C},
    };
    for (const Level& level : levels) {
        for (int f = 0; f < 12; ++f) {
            std::string bytes;
            if (level.xtermModifier == 1)
                bytes = plainForm[f];
            else if (f < 4)
                bytes = "\x1b[1;" + std::to_string(level.xtermModifier) + static_cast<char>('P' + f);
            else
                bytes = "\x1b[" + std::to_string(tildeNumber[f]) + ";" + std::to_string(level.xtermModifier) + "~";
            int scan = f < 10 ? level.firstTen + f : f == 10 ? level.f11 : level.f12;
            headlessReset();
            EXPECT_EQ(decode(bytes), (std::vector<Key>{{0, scan, level.shiftState}}))
                << "F" << f + 1 << " bytes " << testing::PrintToString(bytes);
        }
    }
}

TEST(KeyDecoder, FunctionKeysWithSeveralModifiers) {
    const KeyCase cases[] = {
        {"\x1b[1;7P", {0, 0x68, ctrl | alt}},            // Ctrl+Alt+F1
        {"\x1b[1;6P", {0, 0x5E, ctrl | shift}},          // Ctrl+Shift+F1
        {"\x1b[24;8~", {0, 0x8C, shift | ctrl | alt}},   // all three with F12
        {"\x1b[25~", {0, 0x56, shift}},                  // rxvt's F13: Shift+F3
        {"\x1b[34~", {0, 0x5D, shift}},                  // rxvt's F20: Shift+F10
    };
    for (const KeyCase& c : cases) {
        headlessReset();
        EXPECT_EQ(decode(c.bytes), std::vector<Key>{c.key}) << "bytes " << testing::PrintToString(std::string(c.bytes));
    }
}

TEST(KeyDecoder, KeysWithoutABiosCodeAreDropped) {
    const char* const cases[] = {
        "\xE2\x82\xAC",  // € is not in code page 437
        "\xE2\x98\xBA",  // ☺ is, but its byte is Ctrl+A's
        "\x1b[49;5u",    // Ctrl+1
        "\x1b[E",        // the keypad's centre key
        "\x1b[?1;2c",    // a terminal's answer to a query
    };
    for (const char* bytes : cases) {
        headlessReset();
        EXPECT_TRUE(decode(bytes).empty()) << "bytes " << testing::PrintToString(std::string(bytes));
    }
}

// With the session's characters (utf8) a typed character beyond ASCII is its
// byte: code page 437's, or one the session gives it, the same each time.
TEST(KeyDecoder, TypedCharactersAreTheSessionsBytes) {
    sessionTableReset();
    sessionTableUse(true);
    headlessReset();
    std::vector<Key> keys = decode("\xC3\xA9\xE2\x82\xAC\xE2\x80\x94\xE2\x98\xBA\xE2\x82\xAC\x1b\xCE\xB1");
    sessionTableReset();
    ASSERT_EQ(keys.size(), 6u);
    EXPECT_EQ(keys[0], (Key{0x82, 0, none}));  // é
    EXPECT_EQ(keys[1], (Key{0x9E, 0, none}));  // € takes the first byte free
    EXPECT_EQ(keys[2], (Key{0xA9, 0, none}));  // —
    EXPECT_EQ(keys[3], (Key{0xF4, 0, none}));  // ☺: a character now, no Ctrl+A
    EXPECT_EQ(keys[4], keys[1]);
    EXPECT_EQ(keys[5], (Key{0xE0, 0, alt}));  // Alt with α
}

// A control sequence with an intermediate byte, or one that the Escape of the
// next key breaks off, gives nothing; that key comes through, in one read or
// split across two.
TEST(KeyDecoder, MalformedSequencesGiveNothing) {
    const char* const broken[] = {"\x1b[1;+D", "\x1b[ A", "\x1b[?5A", "\x1b[1\"", "\x1b[ ", "\x1b[1$",
                                  "\x1b[1 ~",  "\x1b[?",  "\x1b[=0;", "\x1b[99999999999999999948;5u",
                                  "\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1D"};
    const std::vector<Key> up = {{0, 0x48, none}};
    for (const char* start : broken) {
        headlessReset();
        EXPECT_EQ(decode(std::string(start) + "\x1b[A"), up) << "after " << testing::PrintToString(std::string(start));
        headlessReset();
        headlessPushBytes(start, std::strlen(start));
        EXPECT_EQ(decode("\x1b[A"), up) << "split after " << testing::PrintToString(std::string(start));
    }
}

// Alt+P and Alt+] are keys, not the start of strings that never end.
TEST(KeyDecoder, AltWithPAndBracketAreKeys) {
    for (const auto& [bytes, csiU] : {std::pair{"\x1bP", "\x1b[80;3u"}, std::pair{"\x1b]", "\x1b[93;3u"}}) {
        headlessReset();
        std::vector<Key> keys = decode(bytes);
        ASSERT_EQ(keys.size(), 1u) << bytes;
        EXPECT_EQ(keys[0].shift & alt, alt);
        headlessReset();
        EXPECT_EQ(decode(csiU), keys);
        EXPECT_EQ(decode("a"), (std::vector<Key>{{0x61, 0x1E, none}}));
    }
}

// A byte with no place in a control sequence ends it and is a key itself.
TEST(KeyDecoder, AByteThatCannotBeInASequenceEndsIt) {
    headlessReset();
    EXPECT_EQ(decode("\x1b[1\x01"), (std::vector<Key>{{0x01, 0x1E, ctrl}}));
    headlessReset();
    EXPECT_EQ(decode("\x1b[\xC3\xA9"), (std::vector<Key>{{0x82, 0, none}}));
}

// Nor does such a sequence give a key when the timeout cuts it off.
TEST(KeyDecoder, AMalformedSequenceCutByTheTimeoutGivesNothing) {
    for (const char* start : {"\x1b[1;+", "\x1b[?5"}) {
        headlessReset();
        EXPECT_TRUE(decode(start).empty()) << testing::PrintToString(std::string(start));
        EXPECT_EQ(decode("\x1b[A"), (std::vector<Key>{{0, 0x48, none}}));
    }
}

// C1 bytes outside a UTF-8 character are dropped; inside one (╛ ends in
// 0x9B) they are text.
TEST(KeyDecoder, C1BytesAreNoControlSequences) {
    headlessReset();
    EXPECT_EQ(decode("\x9b" "A\x9d" "a\xE2\x95\x9B a\x1b[A"),
              (std::vector<Key>{{0x41, 0x1E, shift}, {0x61, 0x1E, none}, {0xBE, 0, none}, {0x20, 0x39, none},
                                {0x61, 0x1E, none}, {0, 0x48, none}}));
}

TEST(KeyDecoder, SeveralKeysInOneReadKeepTheirOrder) {
    headlessReset();
    EXPECT_EQ(decode("ab\x1b[A\xC3\xA9\r"),
              (std::vector<Key>{{0x61, 0x1E, none}, {0x62, 0x30, none}, {0, 0x48, none}, {0x82, 0, none}, {0x0D, 0x1C, none}}));
}

TEST(KeyDecoder, SequenceSplitAcrossReadsIsOneKey) {
    headlessReset();
    headlessPushBytes("\x1b[1;5", 5);
    EXPECT_TRUE(keyDecoderPending());
    EXPECT_TRUE(biosKeyBufferEmpty());
    EXPECT_EQ(decode("D"), (std::vector<Key>{{0, 0x73, ctrl}}));
    EXPECT_FALSE(keyDecoderPending());
}

TEST(KeyDecoder, LoneEscapeWaitsForTheIdleWait) {
    headlessReset();
    headlessPushBytes("\x1b", 1);
    EXPECT_TRUE(keyDecoderPending());
    EXPECT_FALSE(dosKeyWaiting());  // the first ask does not wait
    EXPECT_TRUE(dosKeyWaiting());   // the second one does, and the Escape is settled
    EXPECT_EQ(biosReadKey(), 0x011B);
    EXPECT_GT(keyDecoderWaitTime(), 0);
}

TEST(KeyDecoder, AKeyBufferFullOfAPasteKeepsTheRestInOrder) {
    headlessReset();
    std::string paste;
    for (int i = 0; i < 300; ++i) paste += static_cast<char>('a' + i % 26);
    headlessPushBytes(paste.data(), paste.size());
    EXPECT_TRUE(biosKeyBufferFull());
    std::string typed;
    while (typed.size() < paste.size()) {
        if (biosKeyBufferEmpty()) keyDecoderFeed(nullptr, 0);
        if (biosKeyBufferEmpty()) break;
        typed += static_cast<char>(biosReadKey() & 0xFF);
    }
    EXPECT_EQ(typed, paste);
}

TEST(KeyDecoder, AnUnfinishedSequenceLargerThanTheBufferDoesNotStall) {
    headlessReset();
    std::string bytes = "\x1b]";  // a string that never ends
    bytes += std::string(10000, 'x');
    bytes += "q";
    headlessPushBytes(bytes.data(), bytes.size());
    consolePollInput(InputWait::input);
    // Whatever became of the string, it ends and the decoder takes keys again.
    for (int reads = 0; !biosKeyBufferEmpty() && reads < 20000; ++reads) {
        biosReadKey();
        if (biosKeyBufferEmpty()) keyDecoderFeed(nullptr, 0);
    }
    EXPECT_TRUE(biosKeyBufferEmpty());
    EXPECT_EQ(decode("\x1b[A"), (std::vector<Key>{{0, 0x48, none}}));
}

// Mouse reports go to the driver's queue: buttons as bits, cells from 0.
class MouseReports : public testing::Test {
protected:
    void SetUp() override {
        headlessReset();
        mouseDriverSetAvailable(true);
        uint16_t buttons;
        mouseDriverReset(&buttons);
    }
    struct Status {
        int buttons, column, row;
        bool operator==(const Status&) const = default;
    };
    Status status() {
        uint16_t buttons, x, y;
        mouseDriverStatus(&buttons, &x, &y);
        return {buttons, x / 8, y / 8};
    }
    void send(const char* bytes) { headlessPushBytes(bytes, std::strlen(bytes)); }
};

TEST_F(MouseReports, ClickIsAPressThenARelease) {
    send("\x1b[<0;11;6M\x1b[<0;11;6m");
    EXPECT_EQ(status(), (Status{mouseLeft, 10, 5}));
    EXPECT_EQ(status(), (Status{0, 10, 5}));
}

TEST_F(MouseReports, EachButtonHasItsBit) {
    send("\x1b[<2;1;1M");
    EXPECT_EQ(status(), (Status{mouseRight, 0, 0}));
    send("\x1b[<2;1;1m\x1b[<1;80;25M");
    EXPECT_EQ(status(), (Status{0, 0, 0}));
    EXPECT_EQ(status(), (Status{mouseMiddle, 79, 24}));
}

TEST_F(MouseReports, ButtonsHeldTogetherComeUpOneByOne) {
    send("\x1b[<0;5;5M\x1b[<2;5;5M\x1b[<2;5;5m\x1b[<0;5;5m");
    EXPECT_EQ(status().buttons, mouseLeft);
    EXPECT_EQ(status().buttons, mouseLeft | mouseRight);
    EXPECT_EQ(status().buttons, mouseLeft);
    EXPECT_EQ(status().buttons, 0);
}

TEST_F(MouseReports, DragMovesWithTheButtonDown) {
    send("\x1b[<0;5;5M\x1b[<32;6;5M\x1b[<32;9;7M");
    EXPECT_EQ(status(), (Status{mouseLeft, 4, 4}));
    EXPECT_EQ(status(), (Status{mouseLeft, 8, 6}));  // motion without a button change is read at once
}

// Buttons 64 and 65 are the wheel: each report is a notch up or down, with
// the buttons held as they were; a read takes one such report, at its cell.
// The sideways wheel (66, 67) and a release of a wheel button give nothing.
TEST_F(MouseReports, TheWheelTurnsByNotchesAndLeavesTheButtonsAsTheyAre) {
    send("\x1b[<64;40;20M\x1b[<64;40;20M\x1b[<65;41;20M\x1b[<66;9;9M\x1b[<67;9;9M\x1b[<64;9;9m");
    EXPECT_EQ(status(), (Status{0, 39, 19}));
    EXPECT_EQ(status(), (Status{0, 39, 19}));
    EXPECT_EQ(mouseDriverWheel(), -2);
    EXPECT_EQ(mouseDriverWheel(), 0) << "asked once";
    EXPECT_EQ(status(), (Status{0, 40, 19}));
    EXPECT_EQ(mouseDriverWheel(), 1);
    EXPECT_EQ(status(), (Status{0, 40, 19}));
    EXPECT_EQ(mouseDriverWheel(), 0);
    send("\x1b[<0;5;5M\x1b[<65;6;5M");
    EXPECT_EQ(status(), (Status{mouseLeft, 4, 4}));
    EXPECT_EQ(status(), (Status{mouseLeft, 5, 4}));
    EXPECT_EQ(mouseDriverWheel(), 1);
    EXPECT_TRUE(biosKeyBufferEmpty());
}

TEST_F(MouseReports, ReportsOutsideTheScreenAreClamped) {
    send("\x1b[<0;300;3000M");
    EXPECT_EQ(status(), (Status{mouseLeft, 79, 24}));
    send("\x1b[<0;300;3000m\x1b[<0;0;0M");
    EXPECT_EQ(status(), (Status{0, 79, 24}));
    EXPECT_EQ(status(), (Status{mouseLeft, 0, 0}));
}

TEST_F(MouseReports, OldReportFormReleasesAllButtons) {
    send("\x1b[M !!\x1b[M#!!");
    EXPECT_EQ(status(), (Status{mouseLeft, 0, 0}));
    EXPECT_EQ(status(), (Status{0, 0, 0}));
}

TEST_F(MouseReports, ReportsDoNotReachTheKeyboard) {
    send("\x1b[<0;11;6M\x1b[<64;1;1M");
    EXPECT_TRUE(biosKeyBufferEmpty());
    EXPECT_FALSE(keyDecoderPending());
}

}  // namespace

namespace {

// Forms of other terminals and of the keypad, and the CSI u forms of keys
// that have a control character of their own.
const KeyCase otherForms[] = {
    // rxvt: $ Shift, ^ Ctrl, @ Ctrl+Shift on the tilde keys; CSI a..d
    // Shift and SS3 a..d Ctrl on the cursor keys.
    {"\x1b[2$", {0, 0x52, shift}},          {"\x1b[3^", {0, 0x93, ctrl}},
    {"\x1b[7@", {0, 0x77, ctrl | shift}},   {"\x1b[8$", {0, 0x4F, shift}},
    {"\x1b[5^", {0, 0x84, ctrl}},           {"\x1b[11^", {0, 0x5E, ctrl}},
    {"\x1b[23$", {0, 0x87, shift}},         {"\x1b[24^", {0, 0x8A, ctrl}},
    {"\x1b[a", {0, 0x48, shift}},           {"\x1b[d", {0, 0x4B, shift}},
    {"\x1bOc", {0, 0x74, ctrl}},            {"\x1bOd", {0, 0x73, ctrl}},
    {"\x1b\x1b[3$", {0, 0xA3, alt | shift}},
    // The Linux console's F1..F5.
    {"\x1b[[A", {0, 0x3B, none}},           {"\x1b[[E", {0, 0x3F, none}},
    {"\x1b\x1b[[B", {0, 0x69, alt}},
    // SS3 with a modifier, as older xterms and some others send it.
    {"\x1bO5A", {0, 0x8D, ctrl}},           {"\x1bO2P", {0, 0x54, shift}},
    {"\x1bO1;3D", {0, 0x9B, alt}},
    // The application keypad.
    {"\x1bOM", {0x0D, 0x1C, none}},         {"\x1bOp", {0x30, 0x0B, none}},
    {"\x1bOy", {0x39, 0x0A, none}},         {"\x1bOk", {0x2B, 0x0D, shift}},
    {"\x1bOX", {0x3D, 0x0D, none}},         {"\x1bOo", {0x2F, 0x35, none}},
    // CSI u and xterm's modifyOtherKeys (CSI 27 ; m ; c ~).
    {"\x1b[27u", {0x1B, 0x01, none}},       {"\x1b[127;5u", {0x7F, 0x0E, ctrl}},
    {"\x1b[104;5u", {0x08, 0x23, ctrl}},    {"\x1b[233u", {0x82, 0x00, none}},
    {"\x1b[27;5;97~", {0x01, 0x1E, ctrl}},  {"\x1b[27;5;13~", {0x0A, 0x1C, ctrl}},
    {"\x1b[27;2;9~", {0x00, 0x0F, shift}},
    {"\x1b\xC3\xA9", {0x82, 0x00, alt}},  // Alt with text beyond ASCII
};

}  // namespace

TEST(KeyDecoder, OtherTerminalsAndTheKeypad) {
    for (const KeyCase& c : otherForms) {
        headlessReset();
        EXPECT_EQ(decode(c.bytes), std::vector<Key>{c.key}) << "bytes " << testing::PrintToString(std::string(c.bytes));
    }
    headlessReset();
    EXPECT_EQ(decode(std::string(1, '\0')), (std::vector<Key>{{0x20, 0x39, ctrl}}));  // Ctrl+Space
}

// What the Escape key, Escape as Alt and a cut-off sequence give once the
// wait is over.
TEST(KeyDecoder, EscapesSettledByTheWait) {
    const Key escape{0x1B, 0x01, none};
    const struct {
        const char* bytes;
        std::vector<Key> keys;
    } cases[] = {
        {"\x1b\x1b", {escape, escape}},
        {"\x1b\x1b\x1b", {escape, escape, escape}},
        {"\x1b\x1b" "a", {escape, {0x00, 0x1E, alt}}},
        {"\x1b[", {{0x00, 0x1A, alt}}},              // Alt+[
        {"\x1bO", {{0x00, 0x18, alt | shift}}},      // Alt+O
        {"\x1b\x1b[", {escape, {0x00, 0x1A, alt}}},
        {"\x1b\x1b[1;", {escape}},                    // the cut sequence is dropped
        {"\x1b[[", {}},
        {"\x1b[M!", {}},                              // an old mouse report cut off
        {"\xC3", {}},                                 // a character cut off
    };
    for (const auto& c : cases) {
        headlessReset();
        EXPECT_EQ(decode(c.bytes), c.keys) << "bytes " << testing::PrintToString(std::string(c.bytes));
        EXPECT_FALSE(keyDecoderPending());
        EXPECT_EQ(decode("\x1b[A"), (std::vector<Key>{{0, 0x48, none}}));
    }
}

// More sequences no key sends: each is dropped whole and the key after it
// comes through.
TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
    const char* const unknown[] = {
        "\x1b[97:65;5u",    // sub-parameters
        "\x1b[3;5;1~",      // too many parameters for a tilde key
        "\x1b[<0;5M",       // a mouse report short of a parameter
        "\x1b[<0;1;1;1M",   // ... and one with too many
        "\x1b[[Z",          // not one of the console's function keys
        "\x1b[1;2$",        // rxvt's suffix after two parameters
        "\x1b[9$",          // ... after a number that names no key
        "\x1b[1114112u",    // beyond Unicode
        "\x1b[55296u",      // a surrogate
        "\x1bO1;2;3A",      // SS3 with three parameters
        "\x1b[200~",        // the start of a bracketed paste, never asked for
        "\x1b[16~",         // a number between the function keys
        "\x1bOz",           // no keypad key
    };
    const std::vector<Key> up = {{0, 0x48, none}};
    for (const char* bytes : unknown) {
        headlessReset();
        EXPECT_EQ(decode(std::string(bytes) + "\x1b[A"), up) << "after " << testing::PrintToString(std::string(bytes));
    }
}

// The running terminal's own key strings (from its terminfo entry) come
// before the forms known to every terminal; strings of other shapes are not
// taken.
TEST(KeyDecoder, TheTerminalsOwnKeyStrings) {
    headlessReset();
    keyDecoderStart("xterm");
    const TerminalEvent deleteKey{TerminalEventKind::symbol, 0, static_cast<uint32_t>(TerminalKeySym::deleteKey),
                                  TerminalMouseAction::press, 0, 0};
    const TerminalEvent shiftHome{TerminalEventKind::symbol, terminalShift, static_cast<uint32_t>(TerminalKeySym::home),
                                  TerminalMouseAction::press, 0, 0};
    EXPECT_TRUE(keyDecoderAddKeyString("\x7f", deleteKey));
    EXPECT_TRUE(keyDecoderAddKeyString("\x1b[J", shiftHome));
    EXPECT_FALSE(keyDecoderAddKeyString("\x1bx", deleteKey));
    EXPECT_FALSE(keyDecoderAddKeyString("abc", deleteKey));
    EXPECT_FALSE(keyDecoderAddKeyString("\x1b[11111111111111111~", deleteKey));
    EXPECT_EQ(decode("\x7f"), (std::vector<Key>{{0, 0x53, none}}));
    EXPECT_EQ(decode("\x1b[J"), (std::vector<Key>{{0, 0x47, shift}}));
    EXPECT_EQ(decode("\x1b\x1b[J"), (std::vector<Key>{{0, 0x97, alt | shift}}));
    EXPECT_EQ(decode("\x1bx"), (std::vector<Key>{{0, 0x2D, alt}}));
    EXPECT_EQ(decode("\x08"), (std::vector<Key>{{0x08, 0x0E, none}}));
}

TEST_F(MouseReports, OldReportBytesOutOfRangeAreClamped) {
    // Below the offset of 32 and far beyond the screen, as some terminals
    // send them past column 223; an Escape as a coordinate byte.
    send("\x1b[M \x10\xff");
    EXPECT_EQ(status(), (Status{mouseLeft, 0, 24}));
    send("\x1b[M#\x1b!");
    EXPECT_EQ(status(), (Status{0, 0, 0}));
    EXPECT_EQ(decode("\x1b[A"), (std::vector<Key>{{0, 0x48, none}}));
}

TEST_F(MouseReports, OldReportSplitAcrossReads) {
    send("\x1b[M");
    send(" ");
    send("+&");
    EXPECT_EQ(status(), (Status{mouseLeft, 10, 5}));
}

TEST_F(MouseReports, RxvtReportsAndModifiedButtons) {
    send("\x1b[32;11;6M");  // rxvt's decimal form: the button code plus 32
    EXPECT_EQ(status(), (Status{mouseLeft, 10, 5}));
    send("\x1b[35;11;6M\x1b[<18;3;4M");  // released; then Ctrl with the right button
    EXPECT_EQ(status(), (Status{0, 10, 5}));
    EXPECT_EQ(status(), (Status{mouseRight, 2, 3}));
    send("\x1b[<35;3;4M");  // motion with no button down
    EXPECT_EQ(status(), (Status{0, 2, 3}));
    EXPECT_TRUE(biosKeyBufferEmpty());
}

namespace {

// The keys and pasted texts the terminal's bytes give, in their order: a key
// as "<character,scan>", a paste as its text in the editor's bytes.
std::vector<std::string> keysAndPastes(const std::string& bytes) {
    headlessPushBytes(bytes.data(), bytes.size());
    std::vector<std::string> got;
    for (int round = 0; round < 10000; ++round) {
        if (biosKeyBufferEmpty()) keyDecoderFeed(nullptr, 0);
        if (biosKeyBufferEmpty()) break;
        uint16_t code = biosReadKey();
        if (code == pastedTextKey) {
            size_t length = 0;
            const char* text = pasteText(&length);
            got.emplace_back(text ? text : "", length);
            pasteDrop();
        } else {
            got.push_back("<" + std::to_string(code & 0xFF) + "," + std::to_string(code >> 8) + ">");
        }
    }
    return got;
}

class Pastes : public testing::Test {
protected:
    void SetUp() override {
        headlessReset();
        pasteReset();
        pasteSetLiteral(true);
    }
    void TearDown() override { pasteReset(); }
};

}  // namespace

// A paste is one key between the keys around it, its text in the editor's
// bytes: ASCII and its controls as they came, other characters as when typed
// (their code page 437 byte; one it lacks is left out, as typed), NUL out.
TEST_F(Pastes, APasteIsOneKeyWithItsTextBetweenTheKeysAroundIt) {
    using namespace std::string_literals;
    std::vector<std::string> got =
        keysAndPastes("a\x1b[200~x\r\n\ty\xc3\xa9\xe2\x95\x94\xe2\x82\xac\x01\x00z\x1b[201~b"s);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "<97,30>");
    EXPECT_EQ(got[1], "x\r\n\ty\x82\xc9\x01z");
    EXPECT_EQ(got[2], "<98,48>");
}

// With the session's characters (utf8) a pasted character is its byte as a
// typed one is: the code page's, or the one the session gives it, the same
// for the paste and for the key after it.
TEST_F(Pastes, PastedCharactersAreTheSessionsBytesAsTyped) {
    sessionTableReset();
    sessionTableUse(true);
    std::vector<std::string> got = keysAndPastes("\x1b[200~\xc3\xa9 \xe2\x82\xac \xe2\x80\xa2\x1b[201~\xe2\x82\xac");
    sessionTableReset();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "\x82 \x9E \xA9");  // é, then € and • in the first bytes free
    EXPECT_EQ(got[1], "<158,0>");
}

TEST_F(Pastes, PastesInARowKeepTheirOrderAndTheirTexts) {
    EXPECT_EQ(keysAndPastes("\x1b[200~one\x1b[201~\x1b[200~\x1b[201~\x1b[200~two\x1b[201~"),
              (std::vector<std::string>{"one", "", "two"}));
}

// The text needs no room in the key buffer (256 keys) and no room in the
// decoder's backlog: a paste far larger than both arrives whole, and the
// keys after it that fill the buffer wait their turn.
TEST_F(Pastes, APasteLargerThanTheBuffersArrivesWholeBetweenTheKeys) {
    std::string before(200, 'k'), after(100, 'z'), text;
    for (int i = 0; i < 100000; ++i) text += static_cast<char>('a' + i % 26);
    std::vector<std::string> got = keysAndPastes(before + "\x1b[200~" + text + "\x1b[201~" + after);
    ASSERT_EQ(got.size(), 301u);
    EXPECT_EQ(got[199], "<107,37>");
    EXPECT_EQ(got[200], text);
    EXPECT_EQ(got[201], "<122,44>");
    EXPECT_EQ(got[300], "<122,44>");
}

// Off (pasteLiteral 0): the terminal is not asked to mark pastes; marks it
// sends all the same are dropped and the text is typed.
TEST_F(Pastes, WithoutLiteralPastesThePastedBytesAreKeys) {
    pasteSetLiteral(false);
    EXPECT_EQ(keysAndPastes("\x1b[200~a\r\x1b[201~"), (std::vector<std::string>{"<97,30>", "<13,28>"}));
}
