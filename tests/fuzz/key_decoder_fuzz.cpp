// The terminal input decoder on arbitrary bytes: fed in pieces of random
// length (so that escape sequences are cut anywhere), with the partial-sequence
// timeout taken at random and the key buffer left to fill up. Every key read
// back must be a BIOS key and every mouse position a cell of the 80x25
// screen, whatever the reports said; once the wait is over the decoder must
// read a plain key again, whatever came before.
//
// An input of odd length is read with bracketed pastes taken as text: each
// pasted-text key read must have its text.
//
// One decoder runs through the input twice, the second time from wherever the
// first left it (mid-sequence, a full key buffer, bytes held back), so that
// what one burst of input leaves behind meets the next. It is reset before
// each input, so a finding replays on its own.
#include "fuzz/fuzz_support.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/paste.h"
#include "platform/session_table.h"
#include "platform/video.h"

namespace {

constexpr int passes = 2;
constexpr int queueSize = 1024;  // the mouse driver's

void drainKeys() {
    while (!biosKeyBufferEmpty()) {
        if (biosReadKey() != pastedTextKey) continue;
        size_t length = 0;
        fuzzCheck(pasteText(&length) != nullptr, "a pasted-text key without its text");
        pasteDrop();
    }
}

// Reads the mouse as the editor does, up to the given number of times or
// until the buttons are up (a held button would read on for ever).
void readMouse(int reads) {
    for (int i = 0; i < reads; ++i) {
        uint16_t buttons, x, y;
        mouseDriverStatus(&buttons, &x, &y);
        fuzzCheck(x < videoColumns * 8 && y < videoRows * 8, "mouse position off the screen");
        fuzzCheck((buttons & ~7u) == 0, "mouse button bits beyond three buttons");
        if (i > 0 && buttons == 0) break;
    }
}

// What the editor does while the user stops typing: it reads every key,
// asks for what the decoder held back and lets the wait run out.
void settle() {
    for (int i = 0; i < 64; ++i) {
        drainKeys();
        keyDecoderFeed(nullptr, 0);
        if (keyDecoderPending()) keyDecoderForce();
        if (biosKeyBufferEmpty() && !keyDecoderPending()) break;
    }
    drainKeys();
    readMouse(queueSize);
    fuzzCheck(!keyDecoderPending(), "a partial sequence survives the timeout");
}

void expectCursorUp() {
    keyDecoderFeed("\x1b[A", 3);
    fuzzCheck(!biosKeyBufferEmpty(), "the cursor key after the input gave no key");
    fuzzCheck(biosReadKey() == 0x4800, "the cursor key after the input is not Up");
    fuzzCheck(biosKeyBufferEmpty(), "the cursor key after the input gave more than one key");
    fuzzCheck(!keyDecoderPending(), "the decoder waits after a whole cursor key");
}

void feedPass(const uint8_t* data, size_t size) {
    size_t at = 0;
    while (at < size) {
        // A control byte: the piece's length, whether the wait times out after
        // it, whether the editor reads the keys in between.
        uint8_t control = data[at++];
        size_t length = control & 0x1F;
        if (length > size - at) length = size - at;
        keyDecoderFeed(reinterpret_cast<const char*>(data + at), length);
        at += length;
        if (control & 0x20) keyDecoderForce();
        if (control & 0x40) drainKeys();
        if (control & 0x80) readMouse(4);
    }
}

// Key strings of a terminal's own description, as the terminal backend adds
// them: one the common forms also read, one they read otherwise, one byte.
void addKeyStrings() {
    struct KeyString {
        const char* bytes;
        TerminalKeySym sym;
        uint8_t modifiers;
    };
    static constexpr KeyString keyStrings[] = {
        {"\x1b[1;2D", TerminalKeySym::left, terminalShift},
        {"\x1bOw", TerminalKeySym::home, 0},
        {"\x7f", TerminalKeySym::deleteKey, 0},
    };
    for (const KeyString& k : keyStrings)
        keyDecoderAddKeyString(k.bytes, TerminalEvent{TerminalEventKind::symbol, k.modifiers, static_cast<uint32_t>(k.sym),
                                                      TerminalMouseAction::press, 0, 0});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mouseDriverSetAvailable(true);
    uint16_t count;
    mouseDriverReset(&count);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    keyDecoderStop();
    pasteReset();
    keyDecoderTakePastes(size % 2 == 1);
    keyDecoderStart("xterm");
    sessionTableReset();  // typed characters beyond ASCII as the session's bytes (utf8)
    sessionTableUse(true);
    addKeyStrings();
    biosKeyBufferClear();
    for (int pass = 0; pass < passes; ++pass) feedPass(data, size);
    settle();
    expectCursorUp();
    return 0;
}
