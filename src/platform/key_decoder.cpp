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

struct KeyDecoder {
    TermKey* termKey = nullptr;
    Sequence sequence = Sequence::none;  // where the bytes fed last stand in an escape sequence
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

// Follows the bytes through the escape-sequence syntax; true when an Escape
// arrives inside a control sequence.
bool escapeCutsSequence(uint8_t byte) {
    bool cuts = false;
    switch (decoder.sequence) {
    case Sequence::none:
        break;
    case Sequence::escape:
        decoder.sequence = byte == '[' ? Sequence::control : Sequence::none;
        break;
    case Sequence::control:
        if (byte >= 0x40 && byte <= 0x7E) decoder.sequence = Sequence::none;
        cuts = byte == 0x1B;
        break;
    }
    if (byte == 0x1B) decoder.sequence = Sequence::escape;
    return cuts;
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
    // An Escape inside a control sequence starts a new one, as terminals
    // read it; libtermkey 0.22 crashes on some such inputs ("CSI 1 \" ESC S"),
    // so the open sequence is ended first with a final byte that means nothing.
    size_t start = 0;
    for (size_t i = 0; i < length; ++i) {
        if (!escapeCutsSequence(static_cast<uint8_t>(bytes[i]))) continue;
        feedDecoder(bytes + start, i - start);
        feedDecoder("x", 1);
        start = i;
    }
    feedDecoder(bytes + start, length - start);
}

bool keyDecoderPending() { return decoder.termKey && decoder.partial; }

int keyDecoderWaitTime() { return decoder.termKey ? termkey_get_waittime(decoder.termKey) : 0; }

void keyDecoderForce() {
    if (!decoder.termKey || !decoder.partial) return;
    decoder.sequence = Sequence::none;
    TermKeyKey key;
    if (termkey_getkey_force(decoder.termKey, &key) == TERMKEY_RES_KEY) translate(key);
    decodeBuffered();
}
