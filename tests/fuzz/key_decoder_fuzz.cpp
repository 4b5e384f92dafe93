// The terminal input decoder on arbitrary bytes: fed in pieces of random
// length (so that escape sequences are cut anywhere), with the partial-sequence
// timeout taken at random. Every key read back must be a BIOS key and every
// mouse position a cell of the 80x25 screen, whatever the reports said.
#include "fuzz/fuzz_support.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/video.h"

namespace {

void drainKeys() {
    while (!biosKeyBufferEmpty()) biosReadKey();
}

void drainMouse() {
    for (int i = 0; i < 4096; ++i) {
        uint16_t buttons, x, y;
        mouseDriverStatus(&buttons, &x, &y);
        fuzzCheck(x < videoColumns * 8 && y < videoRows * 8, "mouse position off the screen");
        fuzzCheck((buttons & ~7u) == 0, "mouse button bits beyond three buttons");
        if (i > 0 && buttons == 0) break;
    }
}

void settle() {
    for (int i = 0; i < 64 && keyDecoderPending(); ++i) {
        keyDecoderForce();
        drainKeys();
    }
    drainKeys();
    drainMouse();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    keyDecoderStart("xterm");
    mouseDriverSetAvailable(true);
    uint16_t count;
    mouseDriverReset(&count);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A fresh decoder for every input, so that a finding replays on its own.
    keyDecoderStop();
    keyDecoderStart("xterm");
    biosKeyBufferClear();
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
        if (control & 0x80) drainMouse();
    }
    settle();
    fuzzCheck(!keyDecoderPending(), "a partial sequence survives the timeout");
    return 0;
}
