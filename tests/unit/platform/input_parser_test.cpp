#include "platform/input_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/key_strings.h"

namespace {

// The events of a parser, as the key decoder gets them before it maps them
// to the PC's keys (which cannot tell some of them apart).
struct Event {
    TerminalEventKind kind;
    uint32_t value;
    uint8_t modifiers;
    TerminalMouseAction action = TerminalMouseAction::press;
    int column = 0, row = 0;
    bool operator==(const Event&) const = default;
};

void PrintTo(const Event& e, std::ostream* os) {
    char text[80];
    std::snprintf(text, sizeof text, "{kind %d, value %u, modifiers %d, action %d, %d,%d}", static_cast<int>(e.kind),
                  e.value, e.modifiers, static_cast<int>(e.action), e.column, e.row);
    *os << text;
}

Event symbol(TerminalKeySym sym, uint8_t modifiers = 0) {
    return {TerminalEventKind::symbol, static_cast<uint32_t>(sym), modifiers};
}
Event character(uint32_t codePoint, uint8_t modifiers = 0) { return {TerminalEventKind::character, codePoint, modifiers}; }
Event function(uint32_t number, uint8_t modifiers = 0) { return {TerminalEventKind::function, number, modifiers}; }
Event mouse(uint32_t button, TerminalMouseAction action, int column, int row) {
    return {TerminalEventKind::mouse, button, 0, action, column, row};
}

Event eventOf(const TerminalEvent& e) {
    bool isMouse = e.kind == TerminalEventKind::mouse;
    return {e.kind, e.value, e.modifiers, isMouse ? e.action : TerminalMouseAction::press, isMouse ? e.column : 0,
            isMouse ? e.row : 0};
}

std::vector<Event> feed(InputParser& parser, const std::string& bytes) {
    std::vector<Event> events;
    for (char byte : bytes) {
        TerminalEvent out[inputParserMaxEvents];
        int count = inputParserFeed(parser, static_cast<uint8_t>(byte), out);
        for (int i = 0; i < count; ++i) events.push_back(eventOf(out[i]));
    }
    return events;
}

std::vector<Event> force(InputParser& parser) {
    TerminalEvent out[inputParserMaxEvents];
    int count = inputParserForce(parser, out);
    std::vector<Event> events;
    for (int i = 0; i < count; ++i) events.push_back(eventOf(out[i]));
    return events;
}

// The key strings are one table for every parser: each test starts and
// ends without any.
class TerminalInputParser : public testing::Test {
protected:
    void SetUp() override { keyStringsClear(); }
    void TearDown() override { keyStringsClear(); }
};

}  // namespace

// What the parser tells apart that the PC's keys do not: Find and Select
// beside Home and End, the keypad's Enter, function keys past F12, the
// fields of each mouse report.
TEST_F(TerminalInputParser, EventsOfTheCommonSequences) {
    using enum TerminalMouseAction;
    const struct {
        const char* bytes;
        std::vector<Event> events;
    } cases[] = {
        {"\x1b[1~", {symbol(TerminalKeySym::find)}},
        {"\x1b[4~", {symbol(TerminalKeySym::select)}},
        {"\x1b[H", {symbol(TerminalKeySym::home)}},
        {"\x1bOM", {symbol(TerminalKeySym::kpEnter)}},
        {"\r", {symbol(TerminalKeySym::enter)}},
        {"\x7f", {symbol(TerminalKeySym::del)}},
        {"\x1b[3~", {symbol(TerminalKeySym::deleteKey)}},
        {"\x1b[25~", {function(13)}},
        {"\x1b[24;5~", {function(12, terminalCtrl)}},
        {"\x1b[1;6D", {symbol(TerminalKeySym::left, terminalCtrl | terminalShift)}},
        {"\x1b\x1b[A", {symbol(TerminalKeySym::up, terminalAlt)}},
        {"\x1b" "a", {character('a', terminalAlt)}},
        {"\x1b[97;3u", {character('a', terminalAlt)}},
        {"\x01", {character('a', terminalCtrl)}},
        {"\xc3\xa9", {character(0xE9)}},
        {"\xf0\x9f\x98\x80", {character(0x1F600)}},
        {"\x1b[<0;5;7M", {mouse(1, press, 5, 7)}},
        {"\x1b[<2;5;7m", {mouse(3, release, 5, 7)}},
        {"\x1b[<32;6;7M", {mouse(1, drag, 6, 7)}},
        {"\x1b[<64;1;1M", {mouse(4, press, 1, 1)}},
        {"\x1b[<16;300;200M", {mouse(1, press, 300, 200)}},  // Ctrl with the button; far beyond the screen
        {"\x1b[M !\"", {mouse(1, press, 1, 2)}},
        {"\x1b[M#!!", {mouse(0, release, 1, 1)}},
        {"\x1b\x1b[<0;1;1M", {mouse(1, press, 1, 1)}},  // no Alt on a mouse report
        {"\x1b\x1b\x1b" "a", {symbol(TerminalKeySym::escape), symbol(TerminalKeySym::escape), character('a', terminalAlt)}},
        {"\x1b[99Z", {symbol(TerminalKeySym::tab, terminalShift)}},
        {"\x1b[?1;2c", {}},  // an answer to a query
        {"\x1b[1:2A", {}},   // sub-parameters
        {"\x80\xbf", {}},    // bytes that begin no character
    };
    for (const auto& c : cases) {
        InputParser parser;
        EXPECT_EQ(feed(parser, c.bytes), c.events) << testing::PrintToString(std::string(c.bytes));
        EXPECT_FALSE(inputParserPending(parser)) << testing::PrintToString(std::string(c.bytes));
    }
}

// The beginning of a sequence waits; once the wait is over it is taken as
// it stands, and the parser is back on the ground.
TEST_F(TerminalInputParser, WhatIsHeldWhenTheWaitIsOver) {
    const struct {
        const char* bytes;
        std::vector<Event> events;
    } cases[] = {
        {"\x1b", {symbol(TerminalKeySym::escape)}},
        {"\x1b\x1b", {symbol(TerminalKeySym::escape), symbol(TerminalKeySym::escape)}},
        {"\x1b[", {character('[', terminalAlt)}},
        {"\x1bO", {character('O', terminalAlt)}},
        {"\x1b\x1b[", {symbol(TerminalKeySym::escape), character('[', terminalAlt)}},
        {"\x1b[1;", {}},
        {"\x1b[M!", {}},
        {"\xe2\x95", {}},
    };
    for (const auto& c : cases) {
        InputParser parser;
        EXPECT_EQ(feed(parser, c.bytes), std::vector<Event>{}) << testing::PrintToString(std::string(c.bytes));
        EXPECT_TRUE(inputParserPending(parser)) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(force(parser), c.events) << testing::PrintToString(std::string(c.bytes));
        EXPECT_FALSE(inputParserPending(parser)) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(feed(parser, "x"), std::vector<Event>{character('x')}) << testing::PrintToString(std::string(c.bytes));
    }
}

// Each parser is its own: a sequence half read by one does not change what
// another reads, and a parser set back to {} reads afresh.
TEST_F(TerminalInputParser, ParsersKeepTheirOwnState) {
    InputParser first, second;
    EXPECT_EQ(feed(first, "\x1b[1;5"), std::vector<Event>{});
    EXPECT_EQ(feed(second, "\x1b"), std::vector<Event>{});
    EXPECT_EQ(feed(second, "x"), std::vector<Event>{character('x', terminalAlt)});
    EXPECT_EQ(feed(first, "A"), std::vector<Event>{symbol(TerminalKeySym::up, terminalCtrl)});

    EXPECT_EQ(feed(first, "\x1b[<0;3"), std::vector<Event>{});
    first = InputParser{};
    EXPECT_FALSE(inputParserPending(first));
    EXPECT_EQ(feed(first, ";4M"), (std::vector<Event>{character(';'), character('4'), character('M')}));
}

// The running terminal's own strings come before the common forms, for
// every parser; strings of other shapes, longer ones or more than the table
// holds are not taken.
TEST_F(TerminalInputParser, TheTerminalsKeyStrings) {
    const TerminalEvent shiftHome{TerminalEventKind::symbol, terminalShift, static_cast<uint32_t>(TerminalKeySym::home),
                                  TerminalMouseAction::press, 0, 0};
    const TerminalEvent deleteKey{TerminalEventKind::symbol, 0, static_cast<uint32_t>(TerminalKeySym::deleteKey),
                                  TerminalMouseAction::press, 0, 0};
    EXPECT_TRUE(keyStringAdd("\x1b[J", shiftHome));
    EXPECT_TRUE(keyStringAdd("\x7f", deleteKey));
    EXPECT_TRUE(keyStringAdd("\x1b[1;2A", deleteKey));  // the common form reads it otherwise
    EXPECT_FALSE(keyStringAdd("\x1b", deleteKey));
    EXPECT_FALSE(keyStringAdd("\x1bx", deleteKey));
    EXPECT_FALSE(keyStringAdd("x", deleteKey));
    const std::string longest = "\x1b[11111;222;333~";  // no common form reads it
    ASSERT_EQ(static_cast<int>(longest.size()), keyStringMaxLength);
    EXPECT_TRUE(keyStringAdd(longest.c_str(), shiftHome));
    EXPECT_FALSE(keyStringAdd("\x1b[111111;222;333~", shiftHome));

    InputParser parser;
    EXPECT_EQ(feed(parser, "\x1b[J"), std::vector<Event>{symbol(TerminalKeySym::home, terminalShift)});
    EXPECT_EQ(feed(parser, "\x1b\x1b[J"), std::vector<Event>{symbol(TerminalKeySym::home, terminalShift | terminalAlt)});
    EXPECT_EQ(feed(parser, "\x7f"), std::vector<Event>{symbol(TerminalKeySym::deleteKey)});
    EXPECT_EQ(feed(parser, "\x1b\x7f"), std::vector<Event>{symbol(TerminalKeySym::deleteKey, terminalAlt)});
    EXPECT_EQ(feed(parser, "\x1b[1;2A"), std::vector<Event>{symbol(TerminalKeySym::deleteKey)});
    EXPECT_EQ(feed(parser, longest), std::vector<Event>{symbol(TerminalKeySym::home, terminalShift)});
    EXPECT_EQ(feed(parser, "\x1b[1;2B"), std::vector<Event>{symbol(TerminalKeySym::down, terminalShift)});

    keyStringsClear();
    EXPECT_EQ(feed(parser, "\x1b[J"), std::vector<Event>{});
    EXPECT_EQ(feed(parser, "\x7f"), std::vector<Event>{symbol(TerminalKeySym::del)});

    int taken = 0;
    while (keyStringAdd("\x1b[J", shiftHome) && taken < 1000) ++taken;
    EXPECT_GT(taken, 0);
    EXPECT_LT(taken, 1000);
    EXPECT_EQ(feed(parser, "\x1b[J"), std::vector<Event>{symbol(TerminalKeySym::home, terminalShift)});
}

namespace {

Event pasteStart() { return {TerminalEventKind::pasteStart, 0, 0}; }
Event pasteEnd() { return {TerminalEventKind::pasteEnd, 0, 0}; }

// The pasted text of a paste as its events: start, each byte's code point, end.
std::vector<Event> pasted(const std::vector<uint32_t>& codePoints) {
    std::vector<Event> events{pasteStart()};
    for (uint32_t c : codePoints) events.push_back({TerminalEventKind::pasteText, c, 0});
    events.push_back(pasteEnd());
    return events;
}

std::vector<uint32_t> bytesOf(const std::string& text) {
    std::vector<uint32_t> codePoints;
    for (char c : text) codePoints.push_back(static_cast<uint8_t>(c));
    return codePoints;
}

}  // namespace

// A parser told to take pastes: between ESC [ 200 ~ and ESC [ 201 ~ every
// byte is text, controls and Escapes included, UTF-8 as code points; what
// only begins the end is text after all.
TEST_F(TerminalInputParser, ABracketedPasteIsTextUpToItsEnd) {
    const struct {
        const char* what;
        std::string bytes;
        std::vector<Event> events;
    } cases[] = {
        {"lines, TABs and controls as they came", "\x1b[200~a\r\n\tb\x01\x7f\x1b[201~", pasted(bytesOf("a\r\n\tb\x01\x7f"))},
        {"UTF-8", "\x1b[200~\xc3\xa9\xe2\x95\x94\xf0\x9f\x98\x80\x1b[201~", pasted({0xE9, 0x2554, 0x1F600})},
        {"a broken character is dropped", "\x1b[200~\xc3x\x80y\x1b[201~", pasted(bytesOf("xy"))},
        {"keys' sequences are text", "\x1b[200~\x1b[A\x1bOP\x1b[<0;1;1M\x1b[201~", pasted(bytesOf("\x1b[A\x1bOP\x1b[<0;1;1M"))},
        {"an end broken off at each place", "\x1b[200~\x1b\x1b[\x1b[2\x1b[20\x1b[201x\x1b[201~",
         pasted(bytesOf("\x1b\x1b[\x1b[2\x1b[20\x1b[201x"))},
        {"an empty paste", "\x1b[200~\x1b[201~", pasted({})},
        {"a character cut by the end", "\x1b[200~\xe2\x95\x1b[201~", pasted({})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InputParser parser;
        parser.takesPaste = true;
        EXPECT_EQ(feed(parser, c.bytes), c.events);
        EXPECT_FALSE(inputParserPending(parser));
        EXPECT_EQ(feed(parser, "k"), (std::vector<Event>{character('k')})) << "keys again after the end";
    }
}

TEST_F(TerminalInputParser, APasteWithoutItsEndEndsWhenTheWaitIsOver) {
    InputParser parser;
    parser.takesPaste = true;
    EXPECT_EQ(feed(parser, "\x1b[200~ab\x1b[20"), (std::vector<Event>{pasteStart(), {TerminalEventKind::pasteText, 'a', 0},
                                                                       {TerminalEventKind::pasteText, 'b', 0}}));
    EXPECT_TRUE(inputParserPending(parser));
    EXPECT_TRUE(inputParserInPaste(parser));
    std::vector<Event> rest = pasted(bytesOf("\x1b[20"));
    rest.erase(rest.begin());
    EXPECT_EQ(force(parser), rest);
    EXPECT_FALSE(inputParserInPaste(parser));
    EXPECT_EQ(feed(parser, "\r"), (std::vector<Event>{symbol(TerminalKeySym::enter)}));
}

// Not told to: the marks are unknown sequences, dropped, and the text keys,
// as before bracketed paste.
TEST_F(TerminalInputParser, WithoutPastesTheMarksAreDroppedAndTheTextIsKeys) {
    InputParser parser;
    EXPECT_EQ(feed(parser, "\x1b[200~a\r\x1b[201~"),
              (std::vector<Event>{character('a'), symbol(TerminalKeySym::enter)}));
    EXPECT_FALSE(inputParserInPaste(parser));
}
