/*
 * Lays out and paints the editor's text screen by writing cells straight into video memory.
 * setScreenMode keeps what was shown and sets the editor's mode; layOutScreen then cuts the menu
 * row, status row and border off the full screen, and what is left is textArea. A change of the
 * display's size goes through resizeScreen and layOutScreen again, with keptStatus carrying status
 * cells between the two. restoreStartScreen puts the first picture back. Painters report to
 * videoNoteDrawing, which may send the screen during long work.
 */
#include "screen/screen.h"

#include <cstring>

#include "config/settings.h"
#include "heap/heap.h"
#include "platform/video.h"

int32_t screenColumns, screenRows;
Rect textArea;
int32_t statusRow;

namespace {

constexpr uint8_t cursorOffBit = 0x20;

struct StartScreen {
    VideoConfig video;
    // A heap block; null when the allocation failed or the screen was given back, and then only
    // the mode is restored.
    uint8_t* cells;
};

struct StartCursor {
    uint8_t column, row, first, last;
};

// The shape to bring back; it means something only while hidden is not 0.
struct HiddenCursor {
    uint8_t hidden;
    uint8_t first, last;
};

// The status row's first cells, kept over a change of the screen's size:
// nothing redraws its fields from a model.
struct KeptStatus {
    int count;
    Cell* cells;  // a heap block of count cells
};

StartScreen startScreen;
StartCursor startCursor;
HiddenCursor hiddenCursor;
KeptStatus keptStatus;

// The buffer ends after the last cell: whatever a caller asks, nothing is
// written past it.
inline bool insideScreenBuffer(int cellIndex) {
    return cellIndex >= 0 && cellIndex < videoColumns * videoRows;
}

// A column past the right edge lands in the next row: on 80 columns x = 80, y = 0 is cell 80, the
// start of row 1. insideScreenBuffer guards the buffer's ends, not the row's.
inline int cellIndexOf(int x, int y) { return y * screenColumns + x; }

// A whole row of one character in one attribute.
void fillRow(int y, uint8_t character, uint8_t attr) {
    // No bounds check here: y must be a row of the screen.
    Cell* cells = screenCell(0, y);
    for (int x = 0; x < screenColumns; ++x) cells[x] = Cell{character, attr};
    videoNoteDrawing();
}

// Needs textArea already shrunk for the border, as the corners lie just outside it: on 80 columns
// x is 1 and width 78, so they go to columns 0 and 79.
void drawBorderRow() {
    fillRow(textArea.y - 1, ' ', pageColor);
    Cell* cells = screenCell(0, textArea.y - 1);
    cells[textArea.x - 1].character = topLeftCorner;
    for (int x = textArea.x; x < textArea.x + textArea.width; ++x) cells[x].character = topBorder;
    cells[textArea.x + textArea.width].character = topRightCorner;
}

void drawTextRow(int y) {
    fillRow(y, ' ', pageColor);
    if (!borderON) return;
    Cell* cells = screenCell(0, y);
    cells[textArea.x - 1].character = sideBorder;
    cells[textArea.x + textArea.width].character = sideBorder;
}

void layOutStatusRow() {
    textArea.height -= 1;
    statusRow = textArea.y + textArea.height;
    fillRow(statusRow, ' ', pageColorBot);
    // Cells kept by resizeScreen win over the title, which they may already contain.
    if (keptStatus.cells) {
        std::memcpy(screenCell(0, statusRow), keptStatus.cells, sizeof(Cell) * static_cast<size_t>(keptStatus.count));
    } else if (!keyCode) {
        putText(1, statusRow, pageColorBot, "KOB-Editor V1.01");
    }
}

void readScreenSize() {
    VideoConfig video;
    videoGetConfig(&video);
    screenColumns = video.textColumns;
    screenRows = video.textRows;
}

}  // namespace

// Unchecked, and good only until the next mode set, which may move the buffer.
Cell* screenCell(int x, int y) { return reinterpret_cast<Cell*>(videoMemory) + cellIndexOf(x, y); }

void putText(int x, int y, uint8_t attr, const char* text) {
    Cell* cells = reinterpret_cast<Cell*>(videoMemory);
    for (int i = cellIndexOf(x, y); *text && insideScreenBuffer(i); ++i, ++text) {
        cells[i].character = static_cast<uint8_t>(*text);
        cells[i].attribute = attr;
    }
    // Counted after the cells are written, since this call may send the screen at once.
    videoNoteDrawing();
}

void fillAttr(int x, int y, int width, int height, uint8_t attr) {
    Cell* cells = reinterpret_cast<Cell*>(videoMemory);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            int i = cellIndexOf(x + column, y + row);
            if (insideScreenBuffer(i)) cells[i].attribute = attr;
        }
    }
    videoNoteDrawing();
}

// Both corners belong to the rectangle: columns 0 to 9 and rows 0 to 2 take 3 * 20 bytes of cells
// and 2 of header, 62 in all.
int rectBufferSize(int x1, int y1, int x2, int y2) {
    return (y2 - y1 + 1) * (2 * (x2 - x1) + 2) + 2;
}

void saveRect(int x1, int y1, int x2, int y2, uint8_t* buffer) {
    int rowBytes = 2 * (x2 - x1 + 1);
    buffer[0] = static_cast<uint8_t>(rowBytes);
    buffer[1] = static_cast<uint8_t>(y2 - y1 + 1);
    uint8_t* out = buffer + 2;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) {
            int i = cellIndexOf(x, y);
            // A cell outside the buffer is stored as a blank rather than left out, so that the
            // rows keep their length for restoreRect.
            Cell cell = insideScreenBuffer(i) ? reinterpret_cast<Cell*>(videoMemory)[i] : Cell{' ', 0};
            *out++ = cell.character;
            *out++ = cell.attribute;
        }
    }
}

void restoreRect(int x, int y, const uint8_t* buffer) {
    int columns = buffer[0] / 2;
    int rows = buffer[1];
    const uint8_t* in = buffer + 2;
    Cell* cells = reinterpret_cast<Cell*>(videoMemory);
    for (int row = 0; row < rows; ++row) {
        // The input moves on even for a cell that is not written; otherwise the rest of the
        // picture would shift.
        for (int column = 0; column < columns; ++column, in += 2) {
            int i = cellIndexOf(x + column, y + row);
            if (insideScreenBuffer(i)) cells[i] = Cell{in[0], in[1]};
        }
    }
    videoNoteDrawing();
}

uint8_t* saveScreen() {
    int size = screenRows * screenColumns * 2;
    auto* block = static_cast<uint8_t*>(memAlloc(static_cast<uint32_t>(size)));
    if (block) std::memcpy(block, videoMemory, static_cast<size_t>(size));
    return block;
}

// Takes over the block and frees it. The length comes from the present screen size, so the size
// must be the same as at saveScreen.
void restoreScreen(uint8_t* block) {
    if (!block) return;
    std::memcpy(videoMemory, block, static_cast<size_t>(screenRows * screenColumns * 2));
    memFree(block);
    videoNoteDrawing();
}

void clearScreen() { videoClearScreen(); }

void setupScreen(const char* menuLine) {
    setScreenMode();
    layOutScreen(menuLine);
}

void setScreenMode() {
    // The picture is copied before the mode set, which blanks the buffer.
    videoGetConfig(&startScreen.video);
    int startBytes = startScreen.video.textColumns * startScreen.video.textRows * 2;
    startScreen.cells = static_cast<uint8_t*>(memAlloc(static_cast<uint32_t>(startBytes)));
    if (startScreen.cells) std::memcpy(startScreen.cells, videoMemory, static_cast<size_t>(startBytes));
    videoSetMode(screenFit ? videoFitMode : videoTextMode);
    readScreenSize();
}

// The order fixes the layout. On 80x25 with everything on, the menu leaves y 1 and height 24, the
// status row takes row 24 and leaves height 23, and the border leaves x 1, y 2, width 78, height
// 22: top border on row 1, text on rows 2 to 23.
void layOutScreen(const char* menuLine) {
    textArea = Rect{0, 0, screenColumns, screenRows};
    if (menuON) {
        putText(textArea.x, textArea.y, menuBarColor, menuLine);
        textArea.y += 1;
        textArea.height -= 1;
    }
    if (statusON) layOutStatusRow();
    // Kept cells serve one layout only and are dropped even when the status row is off.
    memFree(keptStatus.cells);
    keptStatus = KeptStatus{};
    if (borderON) {
        textArea.y += 1;
        textArea.height -= 1;
        textArea.x += 1;
        textArea.width -= 2;
        drawBorderRow();
    }
    for (int y = textArea.y; y < textArea.y + textArea.height; ++y) drawTextRow(y);
    setCursorPos(textArea.x, textArea.y);
}

void (*followDisplaySize)();

bool displaySizeChanged() { return screenFit && videoDisplayResized(); }

void resizeScreen(int keptStatusCells) {
    memFree(keptStatus.cells);
    keptStatus = KeptStatus{};
    if (statusON && keptStatusCells > 0 && keptStatusCells <= screenColumns) {
        size_t bytes = sizeof(Cell) * static_cast<size_t>(keptStatusCells);
        keptStatus.cells = static_cast<Cell*>(memAlloc(static_cast<uint32_t>(bytes)));
        // Copied while the old buffer and statusRow still stand. Without memory the pointer stays
        // null, and the row is laid out as if nothing had been kept.
        if (keptStatus.cells) std::memcpy(keptStatus.cells, screenCell(0, statusRow), bytes);
        keptStatus.count = keptStatusCells;
    }
    videoSetMode(videoFitMode);
    readScreenSize();
}

void restoreStartScreen() {
    // The mode comes first: setting it blanks the buffer and gives it the size the kept picture
    // needs.
    videoSetMode(startScreen.video.currentMode);
    if (!startScreen.cells) return;
    int startBytes = startScreen.video.textColumns * startScreen.video.textRows * 2;
    std::memcpy(videoMemory, startScreen.cells, static_cast<size_t>(startBytes));
    memFree(startScreen.cells);
    // A second call then sets the mode but copies and frees nothing.
    startScreen.cells = nullptr;
}

void resetScreen() {
    screenColumns = screenRows = statusRow = 0;
    textArea = Rect{};
    startScreen = StartScreen{};
    startCursor = StartCursor{};
    hiddenCursor = HiddenCursor{};
    keptStatus = KeptStatus{};
    followDisplaySize = nullptr;
}

void setCursorShape(uint8_t first, uint8_t last) { biosSetCursorShape(first, last); }

void setCursorPos(int column, int row) {
    // One byte each is enough, as a screen has at most 255 columns and rows.
    biosSetCursorPos(static_cast<uint8_t>(column), static_cast<uint8_t>(row));
}

void readCursorPos(int* column, int* row) {
    uint8_t c, r;
    biosReadCursor(&c, &r, nullptr, nullptr);
    *column = c;
    *row = r;
}

void hideCursor() {
    // A second hide must not read the shape again: it would keep the hidden one, and showCursor
    // could not bring the cursor back.
    if (hiddenCursor.hidden) return;
    biosReadCursor(nullptr, nullptr, &hiddenCursor.first, &hiddenCursor.last);
    biosSetCursorShape(cursorOffBit, hiddenCursor.last);
    hiddenCursor.hidden = 0xFF;
}

void showCursor() {
    if (!hiddenCursor.hidden) return;
    biosSetCursorShape(hiddenCursor.first, hiddenCursor.last);
    hiddenCursor.hidden = 0;
}

// To keep the user's cursor position this has to run before setScreenMode, as a mode set moves the
// cursor to the top left.
void saveStartCursor() {
    biosReadCursor(&startCursor.column, &startCursor.row, &startCursor.first, &startCursor.last);
    biosSetCursorShape(12, 13);
}

// Belongs after restoreStartScreen for the same reason: its mode set would move the cursor away
// again.
void restoreStartCursor() {
    biosSetCursorPos(startCursor.column, startCursor.row);
    biosSetCursorShape(startCursor.first, startCursor.last);
}
