#pragma once
// The text screen: layout, drawing primitives, saved rectangles and the
// hardware cursor. The primitives neither clip nor check, and never touch the
// mouse pointer: callers keep within the screen and hide the pointer.
#include <cstdint>

struct Cell {
    uint8_t character;
    uint8_t attribute;
};

struct Rect {
    int32_t x, y, width, height;
};

extern int32_t screenColumns, screenRows;
extern Rect textArea;
extern int32_t statusRow;

// The menu line is the menu bar's text, shown on the top row when menuON is
// set (the menu bar builds it: the screen knows nothing of menus).
void setupScreen(const char* menuLine);
void restoreStartScreen();
// No layout and no start screen or cursor kept, as at start (for the tests);
// the kept screen's block is forgotten, not freed.
void resetScreen();

void putText(int x, int y, uint8_t attr, const char* text);
void fillAttr(int x, int y, int width, int height, uint8_t attr);
int rectBufferSize(int x1, int y1, int x2, int y2);
void saveRect(int x1, int y1, int x2, int y2, uint8_t* buffer);
void restoreRect(int x, int y, const uint8_t* buffer);
uint8_t* saveScreen();
void restoreScreen(uint8_t* block);
void clearScreen();

void setCursorShape(uint8_t first, uint8_t last);
void setCursorPos(int column, int row);
void readCursorPos(int* column, int* row);
void hideCursor();
void showCursor();
void saveStartCursor();
void restoreStartCursor();

// Direct cell access for the painters that write the text screen themselves.
Cell* screenCell(int x, int y);
