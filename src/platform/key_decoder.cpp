#include "platform/key_decoder.h"

#include <termkey.h>

#include <cstdlib>
#include <cstring>

#include "platform/bios_keys.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/video.h"

namespace {

enum class Sequence : uint8_t { none, escape, control };
constexpr char unknownFinal = 'x';  // a control sequence's final byte that no key uses

struct KeyDecoder {
    TermKey* termKey = nullptr;
    Sequence sequence = Sequence::none;  // where the bytes fed last stand in an escape sequence
    bool intermediate = false;           // the control sequence has an intermediate byte
    int utf8Continuations = 0;           // bytes still to come of a UTF-8 character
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

// libtermkey 0.22 crashes on control sequences with intermediate bytes
// ("CSI 1 ; + D") and on some that an Escape breaks off ("CSI 1 \" ESC S").
// No key is sent that way, so such a sequence is ended with a final byte that
// means nothing: it replaces the final byte after an intermediate one, and
// goes in before an Escape or a CSI byte (0x9B, which libtermkey also takes as
// a sequence's start) that begins a new sequence. Writes the one or two bytes
// to pass on; returns how many.
size_t filterByte(uint8_t byte, char* out) {
    constexpr uint8_t escape = 0x1B, csi = 0x9B;
    size_t count = 0;
    // Within a UTF-8 character 0x9B is a continuation byte ("\u255B" ends in it).
    if (decoder.utf8Continuations > 0 && byte >= 0x80 && byte <= 0xBF) {
        --decoder.utf8Continuations;
        out[count++] = static_cast<char>(byte);
        return count;
    }
    decoder.utf8Continuations = byte >= 0xC2 && byte <= 0xDF ? 1 : byte >= 0xE0 && byte <= 0xEF ? 2
                                : byte >= 0xF0 && byte <= 0xF4 ? 3 : 0;
    if (decoder.sequence == Sequence::control) {
        if (byte == escape || byte == csi) {
            out[count++] = unknownFinal;
            decoder.sequence = Sequence::none;
        } else if (byte >= 0x20 && byte <= 0x2F) {
            decoder.intermediate = true;
        } else if (byte >= 0x40 && byte <= 0x7E) {
            if (decoder.intermediate) byte = unknownFinal;
            decoder.sequence = Sequence::none;
        }
    } else if (decoder.sequence == Sequence::escape) {
        decoder.sequence = byte == '[' ? Sequence::control : Sequence::none;
        decoder.intermediate = false;
    }
    if (byte == escape) decoder.sequence = Sequence::escape;
    if (byte == csi) {
        decoder.sequence = Sequence::control;
        decoder.intermediate = false;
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
    decoder.utf8Continuations = 0;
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
        if (count + 2 > sizeof safe) {
            feedDecoder(safe, count);
            count = 0;
        }
        count += filterByte(static_cast<uint8_t>(bytes[i]), safe + count);
    }
    feedDecoder(safe, count);
}

bool keyDecoderPending() { return decoder.termKey && decoder.partial; }

int keyDecoderWaitTime() { return decoder.termKey ? termkey_get_waittime(decoder.termKey) : 0; }

void keyDecoderForce() {
    if (!decoder.termKey || !decoder.partial) return;
    // libtermkey would take a sequence with an intermediate byte as it
    // stands, and crash: end it as filterByte does.
    bool endOpenSequence = decoder.sequence == Sequence::control && decoder.intermediate;
    decoder.sequence = Sequence::none;
    if (endOpenSequence && termkey_push_bytes(decoder.termKey, &unknownFinal, 1) == 1) {
        decodeBuffered();
        if (!decoder.partial) return;
    }
    TermKeyKey key;
    if (termkey_getkey_force(decoder.termKey, &key) == TERMKEY_RES_KEY) translate(key);
    decodeBuffered();
}
