#include "platform/input_parser.h"

#include "platform/key_strings.h"

namespace {

using State = InputParserMode;

constexpr int maxNumber = 9999999;     // the largest number a key sends is a code point, 1114111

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

int parameter(const InputParser& parser, int index) {
    return index < parser.parameterCount && parser.parameters[index] >= 0 ? parser.parameters[index] : -1;
}

void holdByte(InputParser& parser, uint8_t byte) {
    if (parser.heldCount < inputParserHeldSize) parser.held[parser.heldCount] = byte;
    if (parser.heldCount <= inputParserHeldSize) ++parser.heldCount;
}

// Ends the sequence: with the Alt prefix its key gets Alt; a dropped
// sequence leaves the Escape before it as the Escape key.
void finishSequence(InputParser& parser, Output& out, const TerminalEvent* key) {
    if (key) {
        TerminalEvent event = *key;
        if (parser.altPrefix && event.kind != TerminalEventKind::mouse) event.modifiers |= terminalAlt;
        out.put(event);
    } else if (parser.altPrefix) {
        out.put(escapeKey());
    }
    parser.altPrefix = false;
    parser.mode = State::ground;
}

void finishWithKey(InputParser& parser, Output& out, const TerminalEvent& key) { finishSequence(parser, out, &key); }
void dropSequence(InputParser& parser, Output& out) { finishSequence(parser, out, nullptr); }

// The key that the terminal's own key string held names, if one does.
bool finishWithKeyString(InputParser& parser, Output& out) {
    const TerminalEvent* key = keyStringFind(parser.held, parser.heldCount);
    if (!key) return false;
    finishWithKey(parser, out, *key);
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
bool rxvtTildeKey(const InputParser& parser, uint8_t suffix, TerminalEvent* key) {
    if (parser.parameterCount != 1 || parser.marker || parameter(parser, 0) < 2) return false;
    uint8_t modifiers = suffix == '$' ? terminalShift : suffix == '^' ? terminalCtrl : terminalCtrl | terminalShift;
    return tildeKey(parameter(parser, 0), modifiers, key);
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

TerminalEvent pasteEvent(TerminalEventKind kind, uint32_t codePoint) { return keyEvent(kind, codePoint, 0); }

// ESC [ 200 ~: what follows up to ESC [ 201 ~ is pasted text.
void startPaste(InputParser& parser, Output& out) {
    if (parser.altPrefix) out.put(escapeKey());
    parser.altPrefix = false;
    parser.mode = State::paste;
    parser.pasteEndHeld = 0;
    parser.utf8Count = 0;
    out.put(pasteEvent(TerminalEventKind::pasteStart, 0));
}

void finishControlSequence(InputParser& parser, uint8_t final, Output& out) {
    holdByte(parser, final);
    if (parser.malformed) return dropSequence(parser, out);
    if (parser.takesPaste && final == '~' && !parser.marker && parser.parameterCount == 1 && parameter(parser, 0) == 200)
        return startPaste(parser, out);
    if (finishWithKeyString(parser, out)) return;
    TerminalEvent key;
    int count = parser.parameterCount;
    int first = parameter(parser, 0), second = parameter(parser, 1), third = parameter(parser, 2);
    if (parser.marker) {
        // Only the SGR mouse report; the rest are answers to queries.
        if (parser.marker == '<' && (final == 'M' || final == 'm') && count == 3 && first >= 0 && second >= 0 &&
            third >= 0)
            return finishWithKey(parser, out, mouseEvent(first, second, third, final == 'm'));
        return dropSequence(parser, out);
    }
    if (final == 'M' && count == 0) {
        parser.mode = State::mouseBytes;  // the old report: three bytes follow
        parser.mouseCount = 0;
        return;
    }
    if (final == 'M' && count == 3 && first >= 32 && second >= 0 && third >= 0)
        return finishWithKey(parser, out, mouseEvent(first - 32, second, third, false));  // rxvt's
    if (final == '[' && count == 0) {
        parser.mode = State::linuxFunction;  // the Linux console's F1..F5: CSI [ A..E
        return;
    }
    bool known = false;
    if (final == 'u' && count >= 1 && count <= 2 && first >= 0 && first <= 0x10FFFF &&
        !(first >= 0xD800 && first <= 0xDFFF)) {
        key = codePointKey(static_cast<uint32_t>(first), modifiersOf(second));
        known = true;
    } else if (final == '~' && count == 3 && first == 27 && third >= 0 && third <= 0x10FFFF &&
               !(third >= 0xD800 && third <= 0xDFFF)) {
        key = codePointKey(static_cast<uint32_t>(third), modifiersOf(second));  // xterm's other keys
        known = true;
    } else if (final == '~' && count <= 2) {
        known = tildeKey(first, modifiersOf(second), &key);
    } else if (final == '^' || final == '@') {
        known = rxvtTildeKey(parser, final, &key);
    } else if (final == 'Z' && count <= 2) {
        key = symbolKey(TerminalKeySym::tab, modifiersOf(second) | terminalShift);
        known = true;
    } else if (count <= 2) {
        known = letterKey(final, modifiersOf(second), &key) || (count == 0 && rxvtArrowKey(final, terminalShift, &key));
    }
    if (known) return finishWithKey(parser, out, key);
    dropSequence(parser, out);
}

void startSequence(InputParser& parser, State state, uint8_t introducer) {
    parser.mode = state;
    parser.marker = 0;
    parser.intermediate = false;
    parser.malformed = false;
    parser.parameterCount = 0;
    parser.held[0] = 0x1B;
    parser.held[1] = introducer;
    parser.heldCount = 2;
}

// A parameter byte: a digit, ";" between parameters, ":" (not used by keys).
void addParameterByte(InputParser& parser, uint8_t byte) {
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
        if (parser.parameterCount == inputParserMaxParameters) {
            parser.malformed = true;
            return;
        }
        parser.parameters[parser.parameterCount++] = -1;
    } else {
        parser.malformed = true;  // sub-parameters
    }
}

// Returns false when the byte has no place in a control sequence and ends it.
bool feedControlSequence(InputParser& parser, uint8_t byte, Output& out) {
    if (byte >= 0x40 && byte <= 0x7E) {
        finishControlSequence(parser, byte, out);
        return true;
    }
    if (byte >= 0x3C && byte <= 0x3F) {
        holdByte(parser, byte);
        if (parser.heldCount == 3 && !parser.marker) parser.marker = byte;
        else parser.malformed = true;
        return true;
    }
    if (byte >= 0x30 && byte <= 0x3B) {
        holdByte(parser, byte);
        addParameterByte(parser, byte);
        return true;
    }
    if (byte >= 0x20 && byte <= 0x2F) {
        holdByte(parser, byte);
        TerminalEvent key;
        if (byte == '$' && !parser.intermediate && !parser.malformed && rxvtTildeKey(parser, byte, &key)) {
            if (!finishWithKeyString(parser, out)) finishWithKey(parser, out, key);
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
void finishSs3(InputParser& parser, uint8_t final, Output& out) {
    holdByte(parser, final);
    if (parser.malformed || parser.parameterCount > 2) return dropSequence(parser, out);
    if (finishWithKeyString(parser, out)) return;
    uint8_t modifiers = modifiersOf(parameter(parser, parser.parameterCount == 2 ? 1 : 0));
    static constexpr char keypad[] = "*+,-./0123456789";  // SS3 j..y
    TerminalEvent key;
    if (letterKey(final, modifiers, &key) || rxvtArrowKey(final, modifiers | terminalCtrl, &key))
        return finishWithKey(parser, out, key);
    if (final == 'M') return finishWithKey(parser, out, symbolKey(TerminalKeySym::kpEnter, modifiers));
    if (final == 'X') return finishWithKey(parser, out, codePointKey('=', modifiers));
    if (final >= 'j' && final <= 'y')
        return finishWithKey(parser, out, codePointKey(static_cast<uint8_t>(keypad[final - 'j']), modifiers));
    dropSequence(parser, out);
}

bool feedSs3(InputParser& parser, uint8_t byte, Output& out) {
    if (byte >= 0x40 && byte <= 0x7E) {
        finishSs3(parser, byte, out);
        return true;
    }
    if (byte >= '0' && byte <= ';') {
        holdByte(parser, byte);
        addParameterByte(parser, byte);
        return true;
    }
    return false;
}

void feedMouseByte(InputParser& parser, uint8_t byte, Output& out) {
    parser.mouse[parser.mouseCount++] = byte;
    if (parser.mouseCount < 3) return;
    // Each byte is its value plus 32; those below are out of range and clamped later.
    const uint8_t* bytes = parser.mouse;
    finishWithKey(parser, out, mouseEvent((bytes[0] - 32) & 0xFF, bytes[1] - 32, bytes[2] - 32, false));
}

int utf8Length(uint8_t lead) {
    return lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
}

// The next byte of the held character, overlong forms and surrogates excluded.
bool continuesCharacter(const InputParser& parser, uint8_t byte) {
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

uint32_t heldCodePoint(const InputParser& parser) {
    static constexpr uint8_t leadMask[5] = {0, 0, 0x1F, 0x0F, 0x07};
    uint32_t codePoint = parser.utf8[0] & leadMask[parser.utf8Count];
    for (int i = 1; i < parser.utf8Count; ++i) codePoint = codePoint << 6 | (parser.utf8[i] & 0x3Fu);
    return codePoint;
}

// A key typed on its own, or after an Escape as Alt with the key; an Escape
// before that one is the Escape key.
void putTypedKey(InputParser& parser, TerminalEvent key, Output& out) {
    if (parser.mode == State::escape) {
        if (parser.altPrefix) out.put(escapeKey());
        parser.altPrefix = false;
        parser.mode = State::ground;
        key.modifiers |= terminalAlt;
    }
    out.put(key);
}

// A single control byte, as the terminal's key strings may name it.
TerminalEvent controlByteKey(uint8_t byte) {
    const TerminalEvent* key = keyStringFind(&byte, 1);
    return key ? *key : controlKey(byte, 0);
}

void feedByte(InputParser& parser, uint8_t byte, Output& out);

// The bytes of the paste's end held so far were text after all.
void releasePasteEnd(InputParser& parser, Output& out) {
    for (int i = 0; i < parser.pasteEndHeld; ++i)
        out.put(pasteEvent(TerminalEventKind::pasteText, static_cast<uint8_t>(inputParserPasteEnd[i])));
    parser.pasteEndHeld = 0;
}

// A byte of pasted text: UTF-8 as typed text is (a broken character is
// dropped), every control as it came; the paste's end, ESC [ 201 ~, is
// held byte by byte until it is whole or broken off.
void feedPasteByte(InputParser& parser, uint8_t byte, Output& out) {
    if (parser.pasteEndHeld > 0 || byte == 0x1B) {
        if (byte == static_cast<uint8_t>(inputParserPasteEnd[parser.pasteEndHeld])) {
            parser.utf8Count = 0;
            if (++parser.pasteEndHeld < inputParserPasteEndLength) return;
            parser.pasteEndHeld = 0;
            parser.mode = State::ground;
            out.put(pasteEvent(TerminalEventKind::pasteEnd, 0));
            return;
        }
        releasePasteEnd(parser, out);
        if (byte == 0x1B) {
            parser.pasteEndHeld = 1;
            return;
        }
    }
    if (parser.utf8Count > 0) {
        if (continuesCharacter(parser, byte)) {
            parser.utf8[parser.utf8Count++] = byte;
            if (parser.utf8Count < utf8Length(parser.utf8[0])) return;
            out.put(pasteEvent(TerminalEventKind::pasteText, heldCodePoint(parser)));
            parser.utf8Count = 0;
            return;
        }
        parser.utf8Count = 0;
    }
    if (byte < 0x80) return out.put(pasteEvent(TerminalEventKind::pasteText, byte));
    if (utf8Length(byte)) {
        parser.utf8[0] = byte;
        parser.utf8Count = 1;
    }
}

// A byte while a character is held: it completes it, or breaks it off and
// is read afresh.
void feedCharacterByte(InputParser& parser, uint8_t byte, Output& out) {
    if (!continuesCharacter(parser, byte)) {
        parser.utf8Count = 0;  // a broken character is dropped
        return feedByte(parser, byte, out);
    }
    parser.utf8[parser.utf8Count++] = byte;
    if (parser.utf8Count < utf8Length(parser.utf8[0])) return;
    TerminalEvent key = keyEvent(TerminalEventKind::character, heldCodePoint(parser), 0);
    parser.utf8Count = 0;
    putTypedKey(parser, key, out);
}

void feedEscapeByte(InputParser& parser, uint8_t byte, Output& out) {
    if (byte == '[') return startSequence(parser, State::csi, byte);
    if (byte == 'O') return startSequence(parser, State::ss3, byte);
    if (byte == 0x1B) {
        // Escape Escape: Alt with the sequence that follows (rxvt), or the
        // Escape key. One Escape stays held; a third makes the first a key.
        if (parser.altPrefix) out.put(escapeKey());
        parser.altPrefix = true;
        return;
    }
    if (byte < 0x20 || byte == 0x7F) return putTypedKey(parser, controlByteKey(byte), out);
    putTypedKey(parser, keyEvent(TerminalEventKind::character, byte, 0), out);
}

void feedByte(InputParser& parser, uint8_t byte, Output& out) {
    if (parser.mode == State::paste) return feedPasteByte(parser, byte, out);
    if (parser.utf8Count > 0) return feedCharacterByte(parser, byte, out);
    switch (parser.mode) {
    case State::mouseBytes: return feedMouseByte(parser, byte, out);
    case State::csi:
        if (feedControlSequence(parser, byte, out)) return;
        dropSequence(parser, out);  // broken off; the byte is read afresh
        break;
    case State::ss3:
        if (feedSs3(parser, byte, out)) return;
        dropSequence(parser, out);
        break;
    case State::linuxFunction: {
        TerminalEvent key;
        if (byte >= 'A' && byte <= 'E') {
            key = keyEvent(TerminalEventKind::function, byte - 'A' + 1u, 0);
            return finishWithKey(parser, out, key);
        }
        dropSequence(parser, out);
        if (byte >= 0x40 && byte <= 0x7E) return;
        break;
    }
    case State::escape:
    case State::ground:
    case State::paste:  // taken above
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
    if (parser.mode == State::escape) return feedEscapeByte(parser, byte, out);
    if (byte == 0x1B) {
        parser.mode = State::escape;  // held until the next byte says what it begins
        parser.altPrefix = false;
        return;
    }
    if (byte < 0x20 || byte == 0x7F) return out.put(controlByteKey(byte));
    out.put(keyEvent(TerminalEventKind::character, byte, 0));
}

}  // namespace

int inputParserFeed(InputParser& parser, uint8_t byte, TerminalEvent* out) {
    Output output{out, 0};
    feedByte(parser, byte, output);
    return output.count;
}

bool inputParserPending(const InputParser& parser) { return parser.mode != State::ground || parser.utf8Count > 0; }

bool inputParserInPaste(const InputParser& parser) { return parser.mode == State::paste; }

int inputParserForce(InputParser& parser, TerminalEvent* out) {
    Output output{out, 0};
    parser.utf8Count = 0;  // a character cut off
    bool introducerOnly = parser.heldCount == 2;
    switch (parser.mode) {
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
    case State::paste:
        releasePasteEnd(parser, output);
        output.put(pasteEvent(TerminalEventKind::pasteEnd, 0));
        break;
    }
    parser.altPrefix = false;
    parser.mode = State::ground;
    return output.count;
}
