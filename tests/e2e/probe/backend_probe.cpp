// The terminal backend on its own, for the end-to-end tests: a test pattern
// of glyphs, colours and a cursor, then every BIOS key read and every mouse
// change shown on the screen.
//
// Keys with a job besides being shown: Ctrl+Q ends (exit status 0); Ctrl+X
// crashes when --crash=segv|abort|fpe is given; Ctrl+U, Ctrl+B and Ctrl+N set
// an underline, block or hidden cursor; Ctrl+O runs a shell command between
// consoleSuspend and consoleResume; '#' changes one cell (column 70, row 23) and nothing else.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/video.h"

namespace {

constexpr int keyRow = 12, historyRows = 8, mouseRow = 22;

struct Probe {
    const char* crash = nullptr;
    int keys = 0;
    int mouseChanges = 0;
    uint16_t buttons = 0xFFFF, x = 0xFFFF, y = 0xFFFF;
    uint8_t oneCell = '0';
};
Probe probe;

void put(int column, int row, uint8_t attribute, const char* text) {
    for (int i = 0; text[i] && column + i < videoColumns; ++i) {
        uint8_t* cell = &videoMemory[2 * (row * videoColumns + column + i)];
        cell[0] = static_cast<uint8_t>(text[i]);
        cell[1] = attribute;
    }
}

void putByte(int column, int row, uint8_t attribute, uint8_t character) {
    uint8_t* cell = &videoMemory[2 * (row * videoColumns + column)];
    cell[0] = character;
    cell[1] = attribute;
}

void drawPattern() {
    put(0, 0, 0x1F, " KOB backend probe ");
    for (int byte = 0; byte < 256; ++byte) putByte(byte % 64, 2 + byte / 64, 0x07, static_cast<uint8_t>(byte));
    for (int colour = 0; colour < 16; ++colour) putByte(2 * colour, 7, static_cast<uint8_t>(colour), 'A' + colour);
    for (int colour = 0; colour < 8; ++colour) putByte(2 * colour, 8, static_cast<uint8_t>(colour << 4 | 0x0F), '*');
    put(0, 9, 0x8E, "BLINK");
    put(0, keyRow, 0x07, "no key yet");
    putByte(70, 23, 0x07, probe.oneCell);
}

void showKey(uint16_t code, uint8_t shift) {
    // Older lines move down one row.
    std::memmove(&videoMemory[2 * (keyRow + 1) * videoColumns], &videoMemory[2 * keyRow * videoColumns],
                 2 * historyRows * videoColumns);
    char text[81];
    std::snprintf(text, sizeof text, "key %04d ch=%02X sc=%02X sh=%02X", ++probe.keys, code & 0xFF, code >> 8, shift);
    put(0, keyRow, 0x07, "                                        ");
    put(0, keyRow, 0x07, text);
    biosSetCursorPos(static_cast<uint8_t>(std::strlen(text)), keyRow);
}

void showMouse() {
    uint16_t buttons, x, y;
    mouseDriverStatus(&buttons, &x, &y);
    if (buttons == probe.buttons && x == probe.x && y == probe.y) return;
    probe.buttons = buttons;
    probe.x = x;
    probe.y = y;
    char text[81];
    std::snprintf(text, sizeof text, "mouse %04d b=%d col=%02d row=%02d   ", ++probe.mouseChanges, buttons, x / 8,
                  y / 8);
    put(0, mouseRow, 0x07, text);
}

[[noreturn]] void crash(const char* kind) {
    if (std::strcmp(kind, "abort") == 0) std::abort();
    if (std::strcmp(kind, "fpe") == 0) raise(SIGFPE);
    // A store to the unmapped first page, through an address the compiler
    // cannot see (and the sanitizers' null check does not catch).
    int* nowhere = reinterpret_cast<int*>(std::strtoul("16", nullptr, 10));
    *nowhere = 1;
    std::abort();
}

void runShellCommand() {
    consoleSuspend();
    int status = std::system("printf 'IN SHELL\\n'; read line");
    (void)status;
    consoleResume();
}

// Returns false when the probe is to end.
bool handleKey(uint16_t code, uint8_t shift) {
    uint8_t character = code & 0xFF;
    if (character == '#') {
        probe.oneCell = probe.oneCell == '9' ? '0' : probe.oneCell + 1;
        putByte(70, 23, 0x07, probe.oneCell);
        return true;
    }
    showKey(code, shift);
    switch (character) {
    case 0x11: return false;
    case 0x18:
        if (probe.crash) crash(probe.crash);
        break;
    case 0x15: biosSetCursorShape(12, 13); break;
    case 0x02: biosSetCursorShape(0, 13); break;
    case 0x0E: biosSetCursorShape(0x20, 13); break;
    case 0x0F: runShellCommand(); break;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--crash=", 8) == 0) probe.crash = argv[i] + 8;
    // As the editor starts: read the cursor, set the shape, then the mode.
    uint8_t column, row, first, last;
    biosReadCursor(&column, &row, &first, &last);
    biosSetCursorShape(0, 13);
    videoSetMode(videoTextMode);
    drawPattern();
    uint16_t buttonCount = 0;
    bool mouse = mouseDriverReset(&buttonCount) != 0;
    char text[40];
    std::snprintf(text, sizeof text, mouse ? "mouse: %d buttons" : "mouse: none", buttonCount);
    put(0, mouseRow, 0x07, text);
    mouseDriverShow();
    biosSetCursorPos(10, keyRow);
    consoleWriteStdout("probe stdout after exit\n");
    for (;;) {
        if (dosKeyWaiting()) {
            uint16_t code = biosReadKey();
            if (!handleKey(code, biosShiftState())) break;
        } else if (mouse) {
            showMouse();
        }
    }
    mouseDriverHide();
    videoSetMode(videoStartMode);
    return 0;
}
