/*
 * Keeps the text screen as a cell buffer in memory, with the BIOS mode and cursor beside it. A
 * mode set works out the size, makes a blank buffer of it and points videoMemory there; the mode
 * it stores later decides whether a change of the display's size matters. Cursor calls only change
 * or read the stored state.
 */
#include "platform/video.h"

#include <cstring>
#include <vector>

#include "platform/console.h"

uint8_t* videoMemory;
int videoColumns, videoRows;
uint32_t videoDrawCalls;

namespace {

// The buffer's cells, sized by the mode set.
std::vector<uint8_t> videoCells;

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

int clampTo(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// The size a mode has: the fit mode the display's, within its bounds.
void sizeOfMode(int mode, int* columns, int* rows) {
    *columns = videoStandardColumns;
    *rows = videoStandardRows;
    if (mode != videoFitMode) return;
    consoleDisplaySize(columns, rows);
    *columns = clampTo(*columns, videoStandardColumns, videoMostColumns);
    *rows = clampTo(*rows, videoStandardRows, videoMostRows);
}

void makeBuffer(int columns, int rows) {
    videoColumns = columns;
    videoRows = rows;
    videoCells.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows) * 2, 0);
    // The vector may move its cells when it grows, so the pointer is taken anew; a cell pointer
    // held over a mode set is stale.
    videoMemory = videoCells.data();
    blankScreen();
}

// Gives videoMemory a buffer before any mode set. It must stand below videoCells: objects in one
// file are built in order, and the vector has to exist first.
struct BlankAtStart {
    BlankAtStart() { makeBuffer(videoStandardColumns, videoStandardRows); }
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
    int columns, rows;
    sizeOfMode(mode, &columns, &rows);
    makeBuffer(columns, rows);
    bios.cursorColumn = 0;
    bios.cursorRow = 0;
}

bool videoDisplayResized() {
    if (bios.mode != videoFitMode) return false;
    int columns, rows;
    // Compares sizes after clamping: a display going from 300 to 280 columns gives 255 both times
    // and counts as unchanged.
    sizeOfMode(bios.mode, &columns, &rows);
    return columns != videoColumns || rows != videoRows;
}

void videoClearScreen() { blankScreen(); }

void videoReset() {
    bios = BiosVideoState();
    makeBuffer(videoStandardColumns, videoStandardRows);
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
