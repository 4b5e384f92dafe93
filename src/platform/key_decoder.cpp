#include "platform/key_decoder.h"

#include <termkey.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/bios_keys.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/video.h"

namespace {

enum class Sequence : uint8_t { none, escape, control, ss3, mouseBytes };
constexpr int forceLimit = 64;
constexpr int heldSize = 40;
constexpr size_t maxFilterOutput = heldSize + 16;  // what one byte can let go at once
constexpr int maxDigits = 7;      // the largest number a key sends: a code point, 1114111
constexpr int maxSeparators = 7;

struct KeyDecoder {
    TermKey* termKey = nullptr;
    Sequence sequence = Sequence::none;  // where the bytes fed last stand in an escape sequence
    bool intermediate = false;           // the control sequence has an intermediate byte
    bool marked = false;                 // ... or a private marker (< = > ?)
    bool oversized = false;              // ... or a number or a list too long for a key
    bool sgrMouse = false;               // its one marker is the mouse report's "<"
    int digits = 0, separators = 0, numbers = 0;
    bool irregular = false;              // an empty number or a colon among the parameters
    int mouseBytesLeft = 0;
    char held[heldSize];                 // the control sequence until its final byte
    bool altPrefix = false;              // an Escape before the one held
    int heldCount = 0;
    uint8_t utf8Held[4] = {};            // a UTF-8 character until its last byte
    int utf8HeldCount = 0;
    bool partial = false;     // the last decode stopped in the middle of a sequence
    uint8_t mouseButtons = 0;  // the buttons the terminal has reported down
};
KeyDecoder decoder;

// Newer terminfo entries give "\E[<" as the mouse key, which makes libtermkey
// read SGR reports as the old three-byte form; its own CSI parser reads them
// right. Function keys past F12 are xterm's names for modified F1..F12, which
// the CSI parser reports with their modifiers instead.
const char* filterTerminfo(const char* name, const char* value, void*) {
    if (std::strcmp(name, "key_mouse") == 0) return nullptr;
    if (std::strncmp(name, "key_f", 5) == 0 && std::atoi(name + 5) > 12) return nullptr;
    return value;
}

uint8_t shiftStateOf(int modifiers) {
    uint8_t shift = 0;
    if (modifiers & TERMKEY_KEYMOD_SHIFT) shift |= shiftLeft;
    if (modifiers & TERMKEY_KEYMOD_CTRL) shift |= shiftCtrl;
    if (modifiers & TERMKEY_KEYMOD_ALT) shift |= shiftAlt;
    return shift;
}

void putCharacter(long codePoint, uint8_t shift) {
    const BiosKeyRow* row = nullptr;
    if (codePoint == 'h' && (shift & shiftCtrl)) {
        // The byte 0x08 arrives as Ctrl+H: terminals send it for Backspace.
        row = biosKeyForSymbol(TERMKEY_SYM_BACKSPACE);
        shift &= static_cast<uint8_t>(~shiftCtrl);
    } else if (codePoint >= 0 && codePoint < 0x80) {
        bool shifted = false;
        row = biosKeyForCharacter(static_cast<uint8_t>(codePoint), &shifted);
        if (shifted) shift |= shiftLeft;
    } else {
        // Typed text beyond ASCII: its code page 437 byte, if it has one
        // outside the control range (whose bytes mean control keys).
        int byte = cp437FromUnicode(static_cast<uint32_t>(codePoint));
        if (byte >= 0x80) biosKeyBufferPut(BiosKey{static_cast<uint8_t>(byte), 0, shift});
        return;
    }
    if (!row) return;
    uint16_t code = biosKeyCode(*row, shift);
    if (code) biosKeyBufferPut(BiosKey{static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>(code >> 8), shift});
}

void putNamedKey(const BiosKeyRow* row, uint8_t shift) {
    if (!row) return;
    uint16_t code = biosKeyCode(*row, shift);
    if (code) biosKeyBufferPut(BiosKey{static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>(code >> 8), shift});
}

int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

void queueMouseReport(const TermKeyKey& key) {
    TermKeyMouseEvent event;
    int button = 0, line = 0, column = 0;
    termkey_interpret_mouse(decoder.termKey, &key, &event, &button, &line, &column);
    if (button > 3) return;  // the wheel
    static constexpr uint8_t buttonBits[4] = {0, mouseLeft, mouseMiddle, mouseRight};
    uint8_t bit = buttonBits[button];
    switch (event) {
    case TERMKEY_MOUSE_PRESS:
    case TERMKEY_MOUSE_DRAG:
        decoder.mouseButtons |= bit;
        break;
    case TERMKEY_MOUSE_RELEASE:
        // The old report form does not say which button came up.
        decoder.mouseButtons = bit ? static_cast<uint8_t>(decoder.mouseButtons & ~bit) : 0;
        break;
    default:
        return;
    }
    mouseDriverQueueReport(decoder.mouseButtons, clamp(column - 1, 0, videoColumns - 1),
                           clamp(line - 1, 0, videoRows - 1));
}

// libtermkey hands back a key with fields it never set for some malformed
// sequences ("CSI = 0 ; C", say): read them as numbers, keep what it knows.
int numberIn(const void* field) {
    int number;
    std::memcpy(&number, field, sizeof number);
    return number;
}

int symbolOf(const TermKeyKey& key) {
    static_assert(sizeof key.code.sym == sizeof(int));
    int symbol = numberIn(&key.code.sym);
    return symbol >= 0 && symbol < TERMKEY_N_SYMS ? symbol : TERMKEY_SYM_UNKNOWN;
}

int typeOf(const TermKeyKey& key) {
    static_assert(sizeof key.type == sizeof(int));
    int type = numberIn(&key.type);
    return type >= TERMKEY_TYPE_UNKNOWN_CSI && type <= TERMKEY_TYPE_OSC ? type : TERMKEY_TYPE_UNKNOWN_CSI;
}

void translate(const TermKeyKey& key) {
    uint8_t shift = shiftStateOf(key.modifiers);
    switch (typeOf(key)) {
    case TERMKEY_TYPE_UNICODE:
        putCharacter(key.code.codepoint, shift);
        break;
    case TERMKEY_TYPE_KEYSYM:
        putNamedKey(biosKeyForSymbol(symbolOf(key)), shift);
        break;
    case TERMKEY_TYPE_FUNCTION:
        // rxvt and the Linux console send Shift+F3..F10 as F13..F20.
        if (key.code.number >= 13 && key.code.number <= 20)
            putNamedKey(biosKeyForFunction(key.code.number - 10), shift | shiftLeft);
        else
            putNamedKey(biosKeyForFunction(key.code.number), shift);
        break;
    case TERMKEY_TYPE_MOUSE:
        queueMouseReport(key);
        break;
    default:
        break;  // answers to queries and unknown sequences
    }
}

void decodeBuffered() {
    TermKeyKey key;
    decoder.partial = false;
    while (!biosKeyBufferFull()) {
        TermKeyResult result = termkey_getkey(decoder.termKey, &key);
        if (result == TERMKEY_RES_KEY) {
            translate(key);
            continue;
        }
        decoder.partial = result == TERMKEY_RES_AGAIN;
        break;
    }
}

// libtermkey 0.22 crashes on some malformed input, so it sees only forms
// terminals send. Escape sequences are held here until they are complete:
// - a control sequence ("ESC [" ... final) goes on whole, or not at all when
//   libtermkey would misread it: it indexes its table of cursor and function
//   keys (the finals A..Z) with the whole command, private marker and
//   intermediate bytes included ("CSI ? 5 A", "CSI 1 ; + D"), overflows on
//   numbers longer than any key's, and reads "CSI ... M" in any but the three
//   mouse forms as the old report; a byte with no place in a sequence (a
//   control byte, one beyond ASCII) drops the sequence;
// - "ESC O" and its final byte go on together;
// - Escape P and Escape ] (Alt+P, Alt+]) would start strings that end only at
//   a string terminator, and two Escapes would leave one that a later byte
//   joins: they go on as CSI u keys;
// - only whole, valid UTF-8 characters pass; C1 bytes (which libtermkey takes
//   for control sequences) and other bytes beyond ASCII are dropped.
// Writes the bytes to pass on; returns how many.
bool takenAsKeyFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x5A && byte != 'M'; }

int utf8Length(uint8_t lead) { return lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                                      : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0; }

// The next byte of the held character, overlong forms and surrogates excluded.
bool continuesCharacter(uint8_t byte) {
    uint8_t low = 0x80, high = 0xBF;
    if (decoder.utf8HeldCount == 1) {
        uint8_t lead = decoder.utf8Held[0];
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    return byte >= low && byte <= high;
}

// The Escape key as CSI u says it: nothing that follows can join it.
size_t putEscapeKey(char* out) {
    std::memcpy(out, "\x1b[27u", 6);
    return 6;
}

// Appends a byte of the control sequence being held; one too long for any key
// is dropped at its end.
void holdSequenceByte(uint8_t byte) {
    if (decoder.heldCount < heldSize) decoder.held[decoder.heldCount++] = static_cast<char>(byte);
    else decoder.oversized = true;
}

// The final byte of the held control sequence: whether it goes on.
bool sequenceGoesOn(uint8_t final) {
    bool mouseFinal = final == 'M' || final == 'm';
    // Mouse reports come as "CSI M" and three bytes, "CSI < b ; x ; y M" or
    // "CSI b ; x ; y M"; libtermkey reads any other "CSI ... M" as the first.
    bool bareM = final == 'M' && decoder.heldCount == 2;
    bool numberedM = final == 'M' && !decoder.marked && decoder.numbers == 3 && decoder.separators == 2 &&
                     !decoder.irregular;
    if (decoder.intermediate || decoder.oversized || (decoder.marked && takenAsKeyFinal(final))) return false;
    if (decoder.marked && mouseFinal) return decoder.sgrMouse;
    return final != 'M' || decoder.marked || bareM || numberedM;
}

// A byte dropped changes nothing: what comes after it must meet the same state.
size_t filterByte(uint8_t byte, char* out) {
    size_t count = 0;
    if (decoder.sequence == Sequence::mouseBytes) {
        // The old mouse report "CSI M" and three bytes of any value: as they are.
        if (--decoder.mouseBytesLeft == 0) decoder.sequence = Sequence::none;
        out[count++] = static_cast<char>(byte);
        return count;
    }
    if (decoder.utf8HeldCount > 0) {
        if (continuesCharacter(byte)) {
            decoder.utf8Held[decoder.utf8HeldCount++] = byte;
            if (decoder.utf8HeldCount < utf8Length(decoder.utf8Held[0])) return 0;
            if (decoder.sequence == Sequence::escape) {
                if (decoder.altPrefix) count = putEscapeKey(out);
                out[count++] = 0x1B;  // Alt with the character
            }
            decoder.altPrefix = false;
            decoder.sequence = Sequence::none;
            std::memcpy(out + count, decoder.utf8Held, static_cast<size_t>(decoder.utf8HeldCount));
            count += static_cast<size_t>(decoder.utf8HeldCount);
            decoder.utf8HeldCount = 0;
            return count;
        }
        decoder.utf8HeldCount = 0;  // a broken character is dropped
    }
    if (decoder.sequence == Sequence::control) {
        if (byte >= 0x40 && byte <= 0x7E) {
            decoder.sequence = Sequence::none;
            bool alt = decoder.altPrefix;
            decoder.altPrefix = false;
            if (!sequenceGoesOn(byte)) return alt ? putEscapeKey(out) : 0;
            if (alt) out[count++] = 0x1B;
            std::memcpy(out + count, decoder.held, static_cast<size_t>(decoder.heldCount));
            count += static_cast<size_t>(decoder.heldCount);
            out[count++] = static_cast<char>(byte);
            if (byte == 'M' && decoder.heldCount == 2) {
                decoder.sequence = Sequence::mouseBytes;
                decoder.mouseBytesLeft = 3;
            }
            return count;
        }
        if (byte >= 0x20 && byte < 0x40) {
            if (byte <= 0x2F) {
                decoder.intermediate = true;
            } else if (byte >= 0x3C) {
                decoder.sgrMouse = decoder.heldCount == 2 && byte == '<';
                decoder.marked = true;
            } else {
                // Numbers beyond what any key sends overflow libtermkey's.
                bool digit = byte <= '9';
                if (digit && decoder.digits == 0) ++decoder.numbers;
                if (!digit && (decoder.digits == 0 || byte == ':')) decoder.irregular = true;
                decoder.digits = digit ? decoder.digits + 1 : 0;
                decoder.separators += !digit;
                if (decoder.digits > maxDigits || decoder.separators > maxSeparators) decoder.oversized = true;
            }
            holdSequenceByte(byte);
            return 0;
        }
        decoder.sequence = Sequence::none;  // broken off: the held sequence is dropped
        if (decoder.altPrefix) count = putEscapeKey(out);
        decoder.altPrefix = false;
    } else if (decoder.sequence == Sequence::ss3) {
        decoder.sequence = Sequence::none;
        if (decoder.altPrefix && !(byte >= 0x40 && byte <= 0x7E)) count = putEscapeKey(out);
        if (decoder.altPrefix && byte >= 0x40 && byte <= 0x7E) out[count++] = 0x1B;
        decoder.altPrefix = false;
        if (byte >= 0x40 && byte <= 0x7E) {
            out[count++] = 0x1B;
            out[count++] = 'O';
            out[count++] = static_cast<char>(byte);
            return count;
        }
    }
    if (byte >= 0x80) {
        if (!utf8Length(byte)) return 0;  // no text: a C1 byte, a stray continuation
        decoder.utf8Held[0] = byte;
        decoder.utf8HeldCount = 1;
        return 0;
    }
    if (decoder.sequence == Sequence::escape) {
        decoder.sequence = Sequence::none;
        if (byte == '[') {
            decoder.sequence = Sequence::control;
            decoder.intermediate = decoder.marked = decoder.oversized = decoder.sgrMouse = false;
            decoder.irregular = false;
            decoder.digits = decoder.separators = decoder.numbers = 0;
            decoder.held[0] = 0x1B;
            decoder.held[1] = '[';
            decoder.heldCount = 2;
            return 0;
        }
        if (byte == 'O') {
            decoder.sequence = Sequence::ss3;
            return 0;
        }
        if (byte == 'P' || byte == ']') {
            // libtermkey would wait for a string to end: Alt with the key, as CSI u says it.
            if (decoder.altPrefix) count = putEscapeKey(out);
            decoder.altPrefix = false;
            int length = std::snprintf(out + count, 12, "\x1b[%d;3u", byte);
            return count + static_cast<size_t>(length);
        }
        if (byte == 0x1B) {
            // Escape Escape: Alt with the sequence that follows (rxvt), or the
            // Escape key. One Escape stays held; a third makes the first a key.
            if (decoder.altPrefix) count = putEscapeKey(out);
            decoder.altPrefix = true;
            decoder.sequence = Sequence::escape;
            return count;
        }
        if (decoder.altPrefix) count = putEscapeKey(out);
        decoder.altPrefix = false;
        out[count++] = 0x1B;
    }
    if (byte == 0x1B) {
        decoder.sequence = Sequence::escape;  // held until the next byte says what it starts
        return count;
    }
    out[count++] = static_cast<char>(byte);
    return count;
}

void feedDecoder(const char* bytes, size_t length) {
    for (;;) {
        size_t taken = 0;
        if (length > 0) {
            taken = termkey_push_bytes(decoder.termKey, bytes, length);
            if (taken == static_cast<size_t>(-1)) taken = 0;
            bytes += taken;
            length -= taken;
        }
        decodeBuffered();
        // With the key buffer full the decoder keeps what it holds for the
        // next call; the backend reads no more than the key buffer can take,
        // so what fits in neither buffer is dropped.
        if (length == 0 || biosKeyBufferFull()) return;
        // Nothing fitted: one unfinished sequence fills the decoder's buffer.
        if (taken == 0) keyDecoderForce();
    }
}

}  // namespace

void keyDecoderStart(const char* termType) {
    if (decoder.termKey) return;
    decoder.termKey = termkey_new_abstract(termType && *termType ? termType : "xterm",
                                           TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_CONVERTKP | TERMKEY_FLAG_NOSTART);
    if (!decoder.termKey) return;
    termkey_hook_terminfo_getstr(decoder.termKey, filterTerminfo, nullptr);
    termkey_start(decoder.termKey);
    // Room for what the backend reads at once on top of a key buffer's backlog.
    termkey_set_buffer_size(decoder.termKey, 4096);
    decoder.partial = false;
    decoder.sequence = Sequence::none;
    decoder.altPrefix = false;
    decoder.utf8HeldCount = 0;
    decoder.mouseButtons = 0;
}

void keyDecoderStop() {
    if (!decoder.termKey) return;
    termkey_destroy(decoder.termKey);
    decoder.termKey = nullptr;
    decoder.partial = false;
}

void keyDecoderFeed(const char* bytes, size_t length) {
    if (!decoder.termKey) return;
    char safe[512];
    size_t count = 0;
    for (size_t i = 0; i < length; ++i) {
        if (count + maxFilterOutput > sizeof safe) {
            feedDecoder(safe, count);
            count = 0;
        }
        count += filterByte(static_cast<uint8_t>(bytes[i]), safe + count);
    }
    feedDecoder(safe, count);
}

bool keyDecoderPending() {
    return decoder.termKey &&
           (decoder.partial || decoder.sequence == Sequence::escape || decoder.sequence == Sequence::control ||
            decoder.sequence == Sequence::ss3);
}

int keyDecoderWaitTime() { return decoder.termKey ? termkey_get_waittime(decoder.termKey) : 0; }

void keyDecoderForce() {
    // With the key buffer full nothing can be taken now: what is held stays
    // held, so that no lone Escape waits in libtermkey for a later byte.
    if (!decoder.termKey || biosKeyBufferFull()) return;
    if (decoder.altPrefix && decoder.sequence != Sequence::none) feedDecoder("\x1b[27u", 6);
    decoder.altPrefix = false;
    if (decoder.sequence == Sequence::escape) {
        // The Escape held alone: libtermkey makes it the Escape key.
        decoder.sequence = Sequence::none;
        feedDecoder("\x1b", 1);
    } else if (decoder.sequence == Sequence::control) {
        // A sequence cut off by the wait: "ESC [" alone is Alt+[, the rest is dropped.
        decoder.sequence = Sequence::none;
        if (decoder.heldCount == 2) feedDecoder(decoder.held, 2);
    } else if (decoder.sequence == Sequence::ss3) {
        decoder.sequence = Sequence::none;
        feedDecoder("\x1bO", 2);  // Alt+O
    }
    decoder.sequence = Sequence::none;
    // A forced key can leave the start of another sequence behind, which
    // bytes still to come would complete unseen by the filter: force until
    // nothing is left half read.
    for (int i = 0; i < forceLimit && decoder.partial; ++i) {
        TermKeyKey key;
        if (termkey_getkey_force(decoder.termKey, &key) == TERMKEY_RES_KEY) translate(key);
        decodeBuffered();
    }
}
