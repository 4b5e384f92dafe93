#include "platform/video.h"

#include <cstring>

#include "platform/console.h"

uint8_t videoMemory[videoColumns * videoRows * 2];
uint32_t videoDrawCalls;

namespace {

struct BiosVideoState {
    int mode = videoStartMode;
    uint8_t cursorColumn = 0;
    uint8_t cursorRow = 0;
    uint8_t cursorFirst = 6;   // the start-up underline of a colour card
    uint8_t cursorLast = 7;
};
BiosVideoState bios;

void blankScreen() {
    for (int i = 0; i < videoColumns * videoRows; ++i) {
        videoMemory[2 * i] = ' ';
        videoMemory[2 * i + 1] = 0x07;
    }
}

struct BlankAtStart {
    BlankAtStart() { blankScreen(); }
} blankAtStart;

}  // namespace

void videoGetConfig(VideoConfig* config) {
    config->textColumns = videoColumns;
    config->textRows = videoRows;
    config->currentMode = static_cast<int16_t>(bios.mode);
}

void videoSetMode(int mode) {
    consoleStart();
    bios.mode = mode;
    blankScreen();
    bios.cursorColumn = 0;
    bios.cursorRow = 0;
}

void videoClearScreen() { blankScreen(); }

void videoReset() {
    bios = BiosVideoState();
    blankScreen();
    videoDrawCalls = 0;
}

void biosSetCursorShape(uint8_t first, uint8_t last) {
    bios.cursorFirst = first;
    bios.cursorLast = last;
}

void biosSetCursorPos(uint8_t column, uint8_t row) {
    bios.cursorColumn = column;
    bios.cursorRow = row;
}

void biosReadCursor(uint8_t* column, uint8_t* row, uint8_t* first, uint8_t* last) {
    if (column) *column = bios.cursorColumn;
    if (row) *row = bios.cursorRow;
    if (first) *first = bios.cursorFirst;
    if (last) *last = bios.cursorLast;
}
