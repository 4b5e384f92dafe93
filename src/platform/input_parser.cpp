#include "platform/input_parser.h"

#include <cstring>

namespace {

enum class State : uint8_t { ground, escape, csi, ss3, linuxFunction, mouseBytes };

constexpr int maxParameters = 4;       // CSI 27 ; m ; c ~ and the mouse reports use three
constexpr int maxNumber = 9999999;     // the largest number a key sends is a code point, 1114111
constexpr int heldSize = 16;           // the longest key string matched against the terminal's own
constexpr int maxKeyStrings = 64;

struct KeyString {
    uint8_t bytes[heldSize];
    int length;
    TerminalEvent key;
};

struct InputParser {
    State state = State::ground;
    bool altPrefix = false;  // an Escape came before the Escape that began the sequence
    uint8_t utf8[4] = {};    // a character until its last byte
    int utf8Count = 0;
    // The control sequence being read.
    uint8_t marker = 0;       // its private marker (< = > ?), only right after "ESC ["
    bool intermediate = false;
    bool malformed = false;   // a byte out of place, a number or a list too long, a colon
    int parameters[maxParameters] = {};  // -1 where a parameter was left empty
    int parameterCount = 0;
    uint8_t held[heldSize] = {};  // the sequence from its Escape, for the terminal's key strings
    int heldCount = 0;            // may run past heldSize: then no key string matches
    uint8_t mouse[3] = {};
    int mouseCount = 0;
    KeyString keyStrings[maxKeyStrings];
    int keyStringCount = 0;
};
InputParser parser;

// Where the events of one byte go.
struct Output {
    TerminalEvent* events;
    int count;
    void put(const TerminalEvent& event) {
        if (count < inputParserMaxEvents) events[count++] = event;
    }
};

TerminalEvent keyEvent(TerminalEventKind kind, uint32_t value, uint8_t modifiers) {
    return TerminalEvent{kind, modifiers, value, TerminalMouseAction::press, 0, 0};
}

TerminalEvent symbolKey(TerminalKeySym sym, uint8_t modifiers) {
    return keyEvent(TerminalEventKind::symbol, static_cast<uint32_t>(sym), modifiers);
}

TerminalEvent escapeKey() { return symbolKey(TerminalKeySym::escape, 0); }

// A control character as the key that types it: Tab, Enter, Escape,
// Backspace, or Ctrl with the character 0x40 above it (a letter in lower case).
TerminalEvent controlKey(uint8_t byte, uint8_t modifiers) {
    switch (byte) {
    case 0x00: return symbolKey(TerminalKeySym::space, modifiers | terminalCtrl);
    case 0x08: return symbolKey(TerminalKeySym::backspace, modifiers);
    case 0x09: return symbolKey(TerminalKeySym::tab, modifiers);
    case 0x0D: return symbolKey(TerminalKeySym::enter, modifiers);
    case 0x1B: return symbolKey(TerminalKeySym::escape, modifiers);
    case 0x7F: return symbolKey(TerminalKeySym::del, modifiers);
    default: break;
    }
    uint32_t character = byte + 0x40u;
    if (character >= 'A' && character <= 'Z') character += 0x20;
    return keyEvent(TerminalEventKind::character, character, modifiers | terminalCtrl);
}

TerminalEvent codePointKey(uint32_t codePoint, uint8_t modifiers) {
    if (codePoint < 0x20 || codePoint == 0x7F) return controlKey(static_cast<uint8_t>(codePoint), modifiers);
    return keyEvent(TerminalEventKind::character, codePoint, modifiers);
}

uint8_t modifiersOf(int parameter) {
    return parameter > 1 ? static_cast<uint8_t>((parameter - 1) & (terminalShift | terminalAlt | terminalCtrl)) : 0;
}

int parameter(int index) {
    return index < parser.parameterCount && parser.parameters[index] >= 0 ? parser.parameters[index] : -1;
}

// The key of a terminal key string that is the sequence held, if any.
const KeyString* heldKeyString() {
    if (parser.heldCount > heldSize) return nullptr;
    for (int i = 0; i < parser.keyStringCount; ++i) {
        const KeyString& entry = parser.keyStrings[i];
        if (entry.length == parser.heldCount && std::memcmp(entry.bytes, parser.held, static_cast<size_t>(entry.length)) == 0)
            return &entry;
    }
    return nullptr;
}

void holdByte(uint8_t byte) {
    if (parser.heldCount < heldSize) parser.held[parser.heldCount] = byte;
    if (parser.heldCount <= heldSize) ++parser.heldCount;
}

// Ends the sequence: with the Alt prefix its key gets Alt; a dropped
// sequence leaves the Escape before it as the Escape key.
void finishSequence(Output& out, const TerminalEvent* key) {
    if (key) {
        TerminalEvent event = *key;
        if (parser.altPrefix && event.kind != TerminalEventKind::mouse) event.modifiers |= terminalAlt;
        out.put(event);
    } else if (parser.altPrefix) {
        out.put(escapeKey());
    }
    parser.altPrefix = false;
    parser.state = State::ground;
}

void finishWithKey(Output& out, const TerminalEvent& key) { finishSequence(out, &key); }
void dropSequence(Output& out) { finishSequence(out, nullptr); }

// The key that the terminal's own key string held names, if one does.
bool finishWithKeyString(Output& out) {
    const KeyString* entry = heldKeyString();
    if (!entry) return false;
    finishWithKey(out, entry->key);
    return true;
}

// CSI n ~ and the rxvt forms with $ ^ @: editing keys 1..8, function keys 11..34.
bool tildeKey(int number, uint8_t modifiers, TerminalEvent* key) {
    static constexpr TerminalKeySym editing[9] = {
        TerminalKeySym::none,   TerminalKeySym::find,     TerminalKeySym::insert, TerminalKeySym::deleteKey,
        TerminalKeySym::select, TerminalKeySym::pageUp,   TerminalKeySym::pageDown, TerminalKeySym::home,
        TerminalKeySym::end};
    // F1..F20 by their numbers; 0 where no key has the number.
    static constexpr uint8_t functions[35] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 0, 6,
                                              7, 8, 9, 10, 0, 11, 12, 13, 14, 0, 15, 16, 0, 17, 18, 19, 20};
    if (number >= 1 && number <= 8) {
        *key = symbolKey(editing[number], modifiers);
        return true;
    }
    if (number > 0 && number < 35 && functions[number]) {
        *key = keyEvent(TerminalEventKind::function, functions[number], modifiers);
        return true;
    }
    return false;
}

// rxvt's suffixes for its tilde keys: $ Shift, ^ Ctrl, @ Ctrl+Shift.
bool rxvtTildeKey(uint8_t suffix, TerminalEvent* key) {
    if (parser.parameterCount != 1 || parser.marker || parameter(0) < 2) return false;
    uint8_t modifiers = suffix == '$' ? terminalShift : suffix == '^' ? terminalCtrl : terminalCtrl | terminalShift;
    return tildeKey(parameter(0), modifiers, key);
}

// The keys whose sequences end in a letter, in CSI and SS3 alike.
bool letterKey(uint8_t final, uint8_t modifiers, TerminalEvent* key) {
    switch (final) {
    case 'A': *key = symbolKey(TerminalKeySym::up, modifiers); return true;
    case 'B': *key = symbolKey(TerminalKeySym::down, modifiers); return true;
    case 'C': *key = symbolKey(TerminalKeySym::right, modifiers); return true;
    case 'D': *key = symbolKey(TerminalKeySym::left, modifiers); return true;
    case 'E': *key = symbolKey(TerminalKeySym::begin, modifiers); return true;
    case 'F': *key = symbolKey(TerminalKeySym::end, modifiers); return true;
    case 'H': *key = symbolKey(TerminalKeySym::home, modifiers); return true;
    case 'P': case 'Q': case 'R': case 'S':
        *key = keyEvent(TerminalEventKind::function, final - 'P' + 1u, modifiers);
        return true;
    default: return false;
    }
}

// rxvt's modified cursor keys: CSI a..d with Shift, SS3 a..d with Ctrl.
bool rxvtArrowKey(uint8_t final, uint8_t modifiers, TerminalEvent* key) {
    if (final < 'a' || final > 'd') return false;
    return letterKey(static_cast<uint8_t>(final - 'a' + 'A'), modifiers, key);
}

// The mouse button and action of a report's button code (xterm's: the low
// two bits the button, 3 none; 32 motion; 64 the wheel; 128 further buttons).
TerminalEvent mouseEvent(int code, int column, int row, bool released) {
    int button = code & 0x03;
    bool motion = code & 0x20;
    TerminalEvent event{TerminalEventKind::mouse, 0, 0, TerminalMouseAction::press, column, row};
    int kind = code & ~0x3C;  // without the modifier and motion bits
    if (kind >= 0 && kind <= 2) {
        event.value = static_cast<uint32_t>(button + 1);
        event.action = motion ? TerminalMouseAction::drag : TerminalMouseAction::press;
    } else if (kind == 3) {
        event.action = TerminalMouseAction::release;  // the old form does not say which button
    } else {
        event.value = 4u + static_cast<uint32_t>(kind >= 64 && kind < 128 ? kind - 64 : kind);
        event.action = motion ? TerminalMouseAction::drag : TerminalMouseAction::press;
    }
    if (released) event.action = TerminalMouseAction::release;
    return event;
}

void finishControlSequence(uint8_t final, Output& out) {
    holdByte(final);
    if (parser.malformed) return dropSequence(out);
    if (finishWithKeyString(out)) return;
    TerminalEvent key;
    int count = parser.parameterCount;
    if (parser.marker) {
        // Only the SGR mouse report; the rest are answers to queries.
        if (parser.marker == '<' && (final == 'M' || final == 'm') && count == 3 && parameter(0) >= 0 &&
            parameter(1) >= 0 && parameter(2) >= 0)
            return finishWithKey(out, mouseEvent(parameter(0), parameter(1), parameter(2), final == 'm'));
        return dropSequence(out);
    }
    if (final == 'M' && count == 0) {
        parser.state = State::mouseBytes;  // the old report: three bytes follow
        parser.mouseCount = 0;
        return;
    }
    if (final == 'M' && count == 3 && parameter(0) >= 32 && parameter(1) >= 0 && parameter(2) >= 0)
        return finishWithKey(out, mouseEvent(parameter(0) - 32, parameter(1), parameter(2), false));  // rxvt's
    if (final == '[' && count == 0) {
        parser.state = State::linuxFunction;  // the Linux console's F1..F5: CSI [ A..E
        return;
    }
    bool known = false;
    if (final == 'u' && count >= 1 && count <= 2 && parameter(0) >= 0 && parameter(0) <= 0x10FFFF &&
        !(parameter(0) >= 0xD800 && parameter(0) <= 0xDFFF)) {
        key = codePointKey(static_cast<uint32_t>(parameter(0)), modifiersOf(parameter(1)));
        known = true;
    } else if (final == '~' && count == 3 && parameter(0) == 27 && parameter(2) >= 0 && parameter(2) <= 0x10FFFF &&
               !(parameter(2) >= 0xD800 && parameter(2) <= 0xDFFF)) {
        key = codePointKey(static_cast<uint32_t>(parameter(2)), modifiersOf(parameter(1)));  // xterm's other keys
        known = true;
    } else if (final == '~' && count <= 2) {
        known = tildeKey(parameter(0), modifiersOf(parameter(1)), &key);
    } else if (final == '^' || final == '@') {
        known = rxvtTildeKey(final, &key);
    } else if (final == 'Z' && count <= 2) {
        key = symbolKey(TerminalKeySym::tab, modifiersOf(parameter(1)) | terminalShift);
        known = true;
    } else if (count <= 2) {
        known = letterKey(final, modifiersOf(parameter(1)), &key) || (count == 0 && rxvtArrowKey(final, terminalShift, &key));
    }
    if (known) return finishWithKey(out, key);
    dropSequence(out);
}

void startSequence(State state, uint8_t introducer) {
    parser.state = state;
    parser.marker = 0;
    parser.intermediate = false;
    parser.malformed = false;
    parser.parameterCount = 0;
    parser.held[0] = 0x1B;
    parser.held[1] = introducer;
    parser.heldCount = 2;
}

// A parameter byte: a digit, ";" between parameters, ":" (not used by keys).
void addParameterByte(uint8_t byte) {
    if (parser.intermediate) parser.malformed = true;  // parameters come before intermediates
    if (parser.parameterCount == 0) {
        parser.parameterCount = 1;
        parser.parameters[0] = -1;
    }
    int& number = parser.parameters[parser.parameterCount - 1];
    if (byte >= '0' && byte <= '9') {
        int value = (number < 0 ? 0 : number) * 10 + (byte - '0');
        if (value > maxNumber) {
            parser.malformed = true;
            value = maxNumber;
        }
        number = value;
    } else if (byte == ';') {
        if (parser.parameterCount == maxParameters) {
            parser.malformed = true;
            return;
        }
        parser.parameters[parser.parameterCount++] = -1;
    } else {
        parser.malformed = true;  // sub-parameters
    }
}

// Returns false when the byte has no place in a control sequence and ends it.
bool feedControlSequence(uint8_t byte, Output& out) {
    if (byte >= 0x40 && byte <= 0x7E) {
        finishControlSequence(byte, out);
        return true;
    }
    if (byte >= 0x3C && byte <= 0x3F) {
        holdByte(byte);
        if (parser.heldCount == 3 && !parser.marker) parser.marker = byte;
        else parser.malformed = true;
        return true;
    }
    if (byte >= 0x30 && byte <= 0x3B) {
        holdByte(byte);
        addParameterByte(byte);
        return true;
    }
    if (byte >= 0x20 && byte <= 0x2F) {
        holdByte(byte);
        TerminalEvent key;
        if (byte == '$' && !parser.intermediate && !parser.malformed && rxvtTildeKey(byte, &key)) {
            if (!finishWithKeyString(out)) finishWithKey(out, key);
            return true;
        }
        parser.intermediate = true;  // no key has one
        parser.malformed = true;
        return true;
    }
    return false;
}

// SS3: the application keypad and cursor keys, with a modifier as a number
// before the final ("ESC O 5 A") or after a 1 ("ESC O 1 ; 5 A").
void finishSs3(uint8_t final, Output& out) {
    holdByte(final);
    if (parser.malformed || parser.parameterCount > 2) return dropSequence(out);
    if (finishWithKeyString(out)) return;
    uint8_t modifiers = modifiersOf(parameter(parser.parameterCount == 2 ? 1 : 0));
    static constexpr char keypad[] = "*+,-./0123456789";  // SS3 j..y
    TerminalEvent key;
    if (letterKey(final, modifiers, &key) || rxvtArrowKey(final, modifiers | terminalCtrl, &key))
        return finishWithKey(out, key);
    if (final == 'M') return finishWithKey(out, symbolKey(TerminalKeySym::kpEnter, modifiers));
    if (final == 'X') return finishWithKey(out, codePointKey('=', modifiers));
    if (final >= 'j' && final <= 'y') return finishWithKey(out, codePointKey(static_cast<uint8_t>(keypad[final - 'j']), modifiers));
    dropSequence(out);
}

bool feedSs3(uint8_t byte, Output& out) {
    if (byte >= 0x40 && byte <= 0x7E) {
        finishSs3(byte, out);
        return true;
    }
    if (byte >= '0' && byte <= ';') {
        holdByte(byte);
        addParameterByte(byte);
        return true;
    }
    return false;
}

void feedMouseByte(uint8_t byte, Output& out) {
    parser.mouse[parser.mouseCount++] = byte;
    if (parser.mouseCount < 3) return;
    // Each byte is its value plus 32; those below are out of range and clamped later.
    finishWithKey(out, mouseEvent((parser.mouse[0] - 32) & 0xFF, parser.mouse[1] - 32, parser.mouse[2] - 32, false));
}

int utf8Length(uint8_t lead) {
    return lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
}

// The next byte of the held character, overlong forms and surrogates excluded.
bool continuesCharacter(uint8_t byte) {
    uint8_t low = 0x80, high = 0xBF;
    if (parser.utf8Count == 1) {
        uint8_t lead = parser.utf8[0];
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    return byte >= low && byte <= high;
}

uint32_t heldCodePoint() {
    static constexpr uint8_t leadMask[5] = {0, 0, 0x1F, 0x0F, 0x07};
    uint32_t codePoint = parser.utf8[0] & leadMask[parser.utf8Count];
    for (int i = 1; i < parser.utf8Count; ++i) codePoint = codePoint << 6 | (parser.utf8[i] & 0x3Fu);
    return codePoint;
}

// A key typed on its own, or after an Escape as Alt with the key; an Escape
// before that one is the Escape key.
void putTypedKey(TerminalEvent key, Output& out) {
    if (parser.state == State::escape) {
        if (parser.altPrefix) out.put(escapeKey());
        parser.altPrefix = false;
        parser.state = State::ground;
        key.modifiers |= terminalAlt;
    }
    out.put(key);
}

// A single control byte, as the terminal's key strings may name it.
TerminalEvent controlByteKey(uint8_t byte) {
    for (int i = 0; i < parser.keyStringCount; ++i) {
        const KeyString& entry = parser.keyStrings[i];
        if (entry.length == 1 && entry.bytes[0] == byte) return entry.key;
    }
    return controlKey(byte, 0);
}

void feedByte(uint8_t byte, Output& out);

// A byte while a character is held: it completes it, or breaks it off and
// is read afresh.
void feedCharacterByte(uint8_t byte, Output& out) {
    if (!continuesCharacter(byte)) {
        parser.utf8Count = 0;  // a broken character is dropped
        return feedByte(byte, out);
    }
    parser.utf8[parser.utf8Count++] = byte;
    if (parser.utf8Count < utf8Length(parser.utf8[0])) return;
    TerminalEvent key = keyEvent(TerminalEventKind::character, heldCodePoint(), 0);
    parser.utf8Count = 0;
    putTypedKey(key, out);
}

void feedEscapeByte(uint8_t byte, Output& out) {
    if (byte == '[') return startSequence(State::csi, byte);
    if (byte == 'O') return startSequence(State::ss3, byte);
    if (byte == 0x1B) {
        // Escape Escape: Alt with the sequence that follows (rxvt), or the
        // Escape key. One Escape stays held; a third makes the first a key.
        if (parser.altPrefix) out.put(escapeKey());
        parser.altPrefix = true;
        return;
    }
    if (byte < 0x20 || byte == 0x7F) return putTypedKey(controlByteKey(byte), out);
    putTypedKey(keyEvent(TerminalEventKind::character, byte, 0), out);
}

void feedByte(uint8_t byte, Output& out) {
    if (parser.utf8Count > 0) return feedCharacterByte(byte, out);
    switch (parser.state) {
    case State::mouseBytes: return feedMouseByte(byte, out);
    case State::csi:
        if (feedControlSequence(byte, out)) return;
        dropSequence(out);  // broken off; the byte is read afresh
        break;
    case State::ss3:
        if (feedSs3(byte, out)) return;
        dropSequence(out);
        break;
    case State::linuxFunction: {
        TerminalEvent key;
        if (byte >= 'A' && byte <= 'E') {
            key = keyEvent(TerminalEventKind::function, byte - 'A' + 1u, 0);
            return finishWithKey(out, key);
        }
        dropSequence(out);
        if (byte >= 0x40 && byte <= 0x7E) return;
        break;
    }
    case State::escape:
    case State::ground:
        break;
    }
    if (byte >= 0x80) {
        // Text beyond ASCII; a byte that cannot begin a character (a C1
        // control, a stray continuation) is dropped and changes nothing.
        if (utf8Length(byte)) {
            parser.utf8[0] = byte;
            parser.utf8Count = 1;
        }
        return;
    }
    if (parser.state == State::escape) return feedEscapeByte(byte, out);
    if (byte == 0x1B) {
        parser.state = State::escape;  // held until the next byte says what it begins
        parser.altPrefix = false;
        return;
    }
    if (byte < 0x20 || byte == 0x7F) return out.put(controlByteKey(byte));
    out.put(keyEvent(TerminalEventKind::character, byte, 0));
}

}  // namespace

void inputParserReset() {
    parser.state = State::ground;
    parser.altPrefix = false;
    parser.utf8Count = 0;
    parser.mouseCount = 0;
}

int inputParserFeed(uint8_t byte, TerminalEvent* out) {
    Output output{out, 0};
    feedByte(byte, output);
    return output.count;
}

bool inputParserPending() { return parser.state != State::ground || parser.utf8Count > 0; }

int inputParserForce(TerminalEvent* out) {
    Output output{out, 0};
    parser.utf8Count = 0;  // a character cut off
    bool introducerOnly = parser.heldCount == 2;
    switch (parser.state) {
    case State::ground: break;
    case State::escape:
        // The Escape key, once or twice.
        if (parser.altPrefix) output.put(escapeKey());
        output.put(escapeKey());
        break;
    case State::csi:
    case State::ss3:
        // "ESC [" or "ESC O" alone is Alt with the character; more is a
        // sequence cut off, and dropped.
        if (parser.altPrefix) output.put(escapeKey());
        if (introducerOnly) output.put(codePointKey(parser.held[1], terminalAlt));
        break;
    case State::linuxFunction:
    case State::mouseBytes:
        if (parser.altPrefix) output.put(escapeKey());
        break;
    }
    parser.altPrefix = false;
    parser.state = State::ground;
    return output.count;
}

bool inputParserAddKeyString(const char* bytes, const TerminalEvent& key) {
    size_t length = std::strlen(bytes);
    bool controlByte = length == 1 && (static_cast<uint8_t>(bytes[0]) < 0x20 || bytes[0] == 0x7F) && bytes[0] != 0x1B;
    bool sequence = length >= 3 && length <= heldSize && bytes[0] == 0x1B && (bytes[1] == '[' || bytes[1] == 'O');
    if ((!controlByte && !sequence) || parser.keyStringCount == maxKeyStrings) return false;
    KeyString& entry = parser.keyStrings[parser.keyStringCount++];
    std::memcpy(entry.bytes, bytes, length);
    entry.length = static_cast<int>(length);
    entry.key = key;
    return true;
}

void inputParserClearKeyStrings() { parser.keyStringCount = 0; }
