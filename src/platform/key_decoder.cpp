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

enum class Sequence : uint8_t { none, escape, control, mouseBytes };
constexpr char unknownFinal = 'x';  // a control sequence's final byte that no key uses
constexpr int forceLimit = 64;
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

// libtermkey 0.22 crashes on some malformed input, so the bytes are brought
// into the forms terminals send before it sees them:
// - it indexes its table of cursor and function keys (the finals A..Z) with
//   the whole command, private marker and intermediate bytes included
//   ("CSI ? 5 A", "CSI 1 ; + D"): such a final byte is replaced by one that
//   means nothing;
// - numbers longer than any key's overflow it: such a sequence's final byte
//   is replaced too;
// - it reads any byte inside a control sequence as a parameter: a byte that
//   has no place there (a control byte, Escape, one beyond ASCII) ends the
//   sequence with that meaningless final byte first;
// - it reads Escape P and Escape ] (Alt+P, Alt+]) as the start of strings
//   that end only at a string terminator: they go on as CSI u keys, and an
//   Escape is held until the byte after it shows which it is;
// - it takes C1 bytes (0x8F, 0x9B, ...) for control sequences and reads
//   broken UTF-8 its own way: only whole, valid UTF-8 characters pass, a
//   character being held until its last byte; other bytes beyond ASCII are
//   no text and are dropped.
// Writes the bytes to pass on (at most eight); returns how many.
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
            if (decoder.sequence == Sequence::escape) out[count++] = 0x1B;  // Alt with the character
            decoder.sequence = Sequence::none;
            std::memcpy(out + count, decoder.utf8Held, static_cast<size_t>(decoder.utf8HeldCount));
            count += static_cast<size_t>(decoder.utf8HeldCount);
            decoder.utf8HeldCount = 0;
            return count;
        }
        decoder.utf8HeldCount = 0;  // a broken character is dropped
    }
    if (byte >= 0x80) {
        if (!utf8Length(byte)) return 0;  // no text: a C1 byte, a stray continuation
        if (decoder.sequence == Sequence::control) {
            out[count++] = unknownFinal;
            decoder.sequence = Sequence::none;
        }
        decoder.utf8Held[0] = byte;
        decoder.utf8HeldCount = 1;
        return count;
    }
    if (decoder.sequence == Sequence::control) {
        if (byte < 0x20 || byte == 0x7F) {
            out[count++] = unknownFinal;
            decoder.sequence = Sequence::none;
        } else if (byte <= 0x2F) {
            decoder.intermediate = true;
        } else if (byte >= 0x3C && byte <= 0x3F) {
            decoder.sgrMouse = !decoder.marked && byte == '<';
            decoder.marked = true;
        } else if (byte >= 0x30 && byte <= 0x3B) {
            // Numbers beyond what any key sends overflow libtermkey's.
            bool digit = byte <= '9';
            if (digit && decoder.digits == 0) ++decoder.numbers;
            if (!digit && (decoder.digits == 0 || byte == ':')) decoder.irregular = true;
            decoder.digits = digit ? decoder.digits + 1 : 0;
            decoder.separators += !digit;
            if (decoder.digits > maxDigits || decoder.separators > maxSeparators) decoder.oversized = true;
        } else if (byte >= 0x40) {
            bool mouseFinal = byte == 'M' || byte == 'm';
            // Mouse reports come as "CSI M" and three bytes, "CSI < b ; x ; y M"
            // or "CSI b ; x ; y M"; libtermkey reads any other "CSI ... M" as
            // the first form.
            bool bareM = byte == 'M' && !decoder.marked && decoder.numbers == 0 && decoder.separators == 0;
            bool numberedM = byte == 'M' && !decoder.marked && decoder.numbers == 3 && decoder.separators == 2 &&
                             !decoder.irregular;
            if (decoder.intermediate || decoder.oversized || (decoder.marked && takenAsKeyFinal(byte)) ||
                (decoder.marked && mouseFinal && !decoder.sgrMouse) ||
                (byte == 'M' && !decoder.marked && !bareM && !numberedM))
                byte = unknownFinal;
            decoder.sequence = Sequence::none;
            if (bareM) {
                decoder.sequence = Sequence::mouseBytes;
                decoder.mouseBytesLeft = 3;
            }
        }
    } else if (decoder.sequence == Sequence::escape) {
        decoder.sequence = byte == '[' ? Sequence::control : Sequence::none;
        decoder.intermediate = decoder.marked = decoder.oversized = decoder.sgrMouse = false;
        decoder.digits = decoder.separators = decoder.numbers = 0;
        decoder.irregular = false;
        if (byte == 'P' || byte == ']') {
            // libtermkey would wait for a string to end: Alt with the key, as CSI u says it.
            int length = std::snprintf(out, 8, "\x1b[%d;3u", byte);
            return static_cast<size_t>(length);
        }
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
        if (count + 8 > sizeof safe) {
            feedDecoder(safe, count);
            count = 0;
        }
        count += filterByte(static_cast<uint8_t>(bytes[i]), safe + count);
    }
    feedDecoder(safe, count);
}

bool keyDecoderPending() { return decoder.termKey && (decoder.partial || decoder.sequence == Sequence::escape); }

int keyDecoderWaitTime() { return decoder.termKey ? termkey_get_waittime(decoder.termKey) : 0; }

void keyDecoderForce() {
    if (!decoder.termKey) return;
    if (decoder.sequence == Sequence::escape) {
        // The Escape held alone: libtermkey makes it the Escape key.
        decoder.sequence = Sequence::none;
        feedDecoder("\x1b", 1);
    }
    if (!decoder.partial) return;
    // libtermkey would take a sequence with an intermediate byte or a private
    // marker as it stands, and may crash: end it as filterByte does.
    bool endOpenSequence =
        decoder.sequence == Sequence::control && (decoder.intermediate || decoder.marked || decoder.oversized);
    decoder.sequence = Sequence::none;
    if (endOpenSequence && termkey_push_bytes(decoder.termKey, &unknownFinal, 1) == 1) {
        decodeBuffered();
        if (!decoder.partial) return;
    }
    // A forced key can leave the start of another sequence behind ("CSI M"
    // cut after "ESC ["), which bytes still to come would complete unseen by
    // the filter: force until nothing is left half read.
    for (int i = 0; i < forceLimit && decoder.partial; ++i) {
        TermKeyKey key;
        if (termkey_getkey_force(decoder.termKey, &key) == TERMKEY_RES_KEY) translate(key);
        decodeBuffered();
    }
    decoder.sequence = Sequence::none;
}
