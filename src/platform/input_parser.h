#pragma once
// Splits the bytes a terminal sends into keys and mouse reports: UTF-8 text,
// control characters, Escape as an Alt prefix, and the control sequences of
// xterm, rxvt, the Linux console and CSI u terminals (CSI, SS3, mouse
// reports). A byte at a time, with a state of fixed size that the caller
// keeps: a sequence that is malformed or unknown is dropped whole. The
// terminal's own key strings come first (key_strings.h).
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

// A bracketed paste (ESC [ 200 ~ ... ESC [ 201 ~), where the parser is told
// to take one, is pasteStart, a pasteText for each character (controls too,
// as they came) and pasteEnd.
enum class TerminalEventKind : uint8_t { character, symbol, function, mouse, pasteStart, pasteText, pasteEnd };
enum class TerminalMouseAction : uint8_t { press, drag, release };

struct TerminalEvent {
    TerminalEventKind kind;
    uint8_t modifiers;
    // character and pasteText: the code point; symbol: a TerminalKeySym;
    // function: the key's number (F1 is 1); mouse: the button, 1 left, 2
    // middle, 3 right, 4 and up the wheel and further buttons, 0 when the
    // report names none.
    uint32_t value;
    TerminalMouseAction action;  // mouse only
    int column, row;             // mouse only: cells from 1, as the terminal counts them
};

// The most events one byte, or the end of the wait, can complete: a byte
// that turns out not to end a paste gives back the end's bytes held before it.
constexpr int inputParserMaxEvents = 8;

// What the bytes held so far began.
enum class InputParserMode : uint8_t { ground, escape, csi, ss3, linuxFunction, mouseBytes, paste };

// The bytes that end a bracketed paste.
constexpr char inputParserPasteEnd[] = "\033[201~";
constexpr int inputParserPasteEndLength = sizeof inputParserPasteEnd - 1;

constexpr int inputParserMaxParameters = 4;  // CSI 27 ; m ; c ~ and the mouse reports use three
// The sequence from its Escape is held for the terminal's key strings (key_strings.h).
constexpr int inputParserHeldSize = 16;

// Where the parser is in the bytes: whoever reads the terminal keeps one and
// hands it to every call. A state of {} is the ground state.
struct InputParser {
    InputParserMode mode = InputParserMode::ground;
    // Set by the owner: ESC [ 200 ~ begins a paste; otherwise it is an
    // unknown sequence, dropped, and the pasted bytes are read as keys.
    bool takesPaste = false;
    int pasteEndHeld = 0;    // in a paste: the bytes of its end seen so far
    bool altPrefix = false;  // an Escape came before the Escape that began the sequence
    uint8_t utf8[4] = {};    // a character until its last byte
    int utf8Count = 0;
    // The control sequence being read.
    uint8_t marker = 0;       // its private marker (< = > ?), only right after "ESC ["
    bool intermediate = false;
    bool malformed = false;   // a byte out of place, a number or a list too long, a colon
    int parameters[inputParserMaxParameters] = {};  // -1 where a parameter was left empty
    int parameterCount = 0;
    uint8_t held[inputParserHeldSize] = {};
    int heldCount = 0;        // may run past inputParserHeldSize: then no key string matches
    uint8_t mouse[3] = {};
    int mouseCount = 0;
};

// Takes one byte; writes the events it completes to out and returns how many.
int inputParserFeed(InputParser& parser, uint8_t byte, TerminalEvent* out);
// A sequence, a lone Escape, a character or a paste has begun and is not
// complete.
bool inputParserPending(const InputParser& parser);
bool inputParserInPaste(const InputParser& parser);
// The wait for the rest is over: what is held is taken as it stands (a
// paste whose end never came ends there).
int inputParserForce(InputParser& parser, TerminalEvent* out);
