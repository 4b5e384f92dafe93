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
// set (the menu bar builds it: the screen knows nothing of menus). Start-up:
// setScreenMode, then layOutScreen.
void setupScreen(const char* menuLine);
// The user's screen kept, the editor's text mode set: 80x25, or with
// screenFit the display's size; screenColumns and screenRows are then known.
void setScreenMode();
// The menu bar, the status row, the border and the text rows on the screen,
// textArea and statusRow from them.
void layOutScreen(const char* menuLine);

// screenFit: the display has changed its size since the screen last followed it.
bool displaySizeChanged();
// The mode set again at the display's size; the status row's first cells
// (its fields that keep their columns, which nothing redraws) are kept for
// the layOutScreen that must follow.
void resizeScreen(int keptStatusCells);
// What lays everything out again after resizeScreen: the application's,
// handed in at start-up; readCommand runs it when displaySizeChanged. Until
// it is set, nothing follows.
extern void (*followDisplaySize)();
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
