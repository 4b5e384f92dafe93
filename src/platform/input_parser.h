#pragma once
// Splits the bytes a terminal sends into keys and mouse reports: UTF-8 text,
// control characters, Escape as an Alt prefix, and the control sequences of
// xterm, rxvt, the Linux console and CSI u terminals (CSI, SS3, mouse
// reports). A byte at a time, with a state of fixed size: a sequence that is
// malformed or unknown is dropped whole.
#include <cstdint>

// Named keys, whatever sequence the terminal sends for them.
enum class TerminalKeySym : uint8_t {
    none,
    escape,
    backspace,
    del,  // the byte 0x7F, which most terminals send for Backspace
    tab,
    enter,
    kpEnter,
    space,
    home,
    find,  // CSI 1 ~: Home on rxvt and the Linux console
    up,
    pageUp,
    left,
    right,
    end,
    select,  // CSI 4 ~: End on rxvt and the Linux console
    down,
    pageDown,
    insert,
    deleteKey,
    begin,  // the keypad's centre key
    count,
};

// Modifier bits as xterm numbers them (its modifier parameter minus one).
enum : uint8_t { terminalShift = 1, terminalAlt = 2, terminalCtrl = 4 };

enum class TerminalEventKind : uint8_t { character, symbol, function, mouse };
enum class TerminalMouseAction : uint8_t { press, drag, release };

struct TerminalEvent {
    TerminalEventKind kind;
    uint8_t modifiers;
    // character: the code point; symbol: a TerminalKeySym; function: the
    // key's number (F1 is 1); mouse: the button, 1 left, 2 middle, 3 right,
    // 4 and up the wheel and further buttons, 0 when the report names none.
    uint32_t value;
    TerminalMouseAction action;  // mouse only
    int column, row;             // mouse only: cells from 1, as the terminal counts them
};

// The most events one byte, or the end of the wait, can complete.
constexpr int inputParserMaxEvents = 2;

void inputParserReset();
// Takes one byte; writes the events it completes to out and returns how many.
int inputParserFeed(uint8_t byte, TerminalEvent* out);
// A sequence, a lone Escape or a character has begun and is not complete.
bool inputParserPending();
// The wait for the rest is over: what is held is taken as it stands.
int inputParserForce(TerminalEvent* out);

// A key string the terminal's own description gives (terminfo): a control
// sequence, or a single control byte, that means the key given. Strings of
// other shapes are not taken. Returns false when the string is not taken.
bool inputParserAddKeyString(const char* bytes, const TerminalEvent& key);
void inputParserClearKeyStrings();
