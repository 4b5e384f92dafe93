#pragma once
// The colour text screen and the BIOS video services (INT 10h), as on a PC.
// The editor writes cells straight into videoMemory; the backend shows them.
#include <cstdint>

constexpr int videoTextMode = 2;     // 80x25 text
constexpr int videoStartMode = 3;    // the mode a DOS session starts in
// Text in the display's own size, as large as it shows, at least 80x25 and
// at most 255x255: what the BIOS cursor's one-byte column and row reach.
constexpr int videoFitMode = 0x100;
constexpr int videoStandardColumns = 80, videoStandardRows = 25;
constexpr int videoMostColumns = 255, videoMostRows = 255;

// The text buffer at 0xB8000: character byte, attribute byte, row by row,
// videoColumns cells to a row and videoRows rows, as the mode set made it.
extern uint8_t* videoMemory;
extern int videoColumns, videoRows;

struct VideoConfig {
    int16_t textColumns;
    int16_t textRows;
    int16_t currentMode;
};

// The video library: configuration, mode set (clears the buffer), clear screen.
void videoGetConfig(VideoConfig* config);
void videoSetMode(int mode);
void videoClearScreen();
// In the fit mode: the display's size has changed since the mode was set, and
// a mode set now would make the buffer another size.
bool videoDisplayResized();

// INT 10h functions 01h, 02h, 03h on page 0. A first scan line with bit 5 set
// hides the cursor.
void biosSetCursorShape(uint8_t first, uint8_t last);
void biosSetCursorPos(uint8_t column, uint8_t row);
void biosReadCursor(uint8_t* column, uint8_t* row, uint8_t* first, uint8_t* last);

// Refresh: writing cells costs nothing; the backend sends the changed cells when
// the editor is idle, and during long work every few hundred drawing calls it
// checks the clock and sends them about 30 times a second.
extern uint32_t videoDrawCalls;
constexpr uint32_t videoDrawCheckMask = 255;
void videoFlush();
void videoFlushIfDue();

// The start-up mode, a blank buffer, the cursor at the top left with its
// start-up shape and no drawing counted, as at start (for the tests).
void videoReset();
inline void videoNoteDrawing() {
    if ((++videoDrawCalls & videoDrawCheckMask) == 0) videoFlushIfDue();
}
// True when the next drawing call is one at which the clock is checked: what
// the screen may show then has to be drawn by that call.
inline bool videoCheckAtNextDrawing() { return ((videoDrawCalls + 1) & videoDrawCheckMask) == 0; }
