#include "platform/terminal/terminal_screen.h"

#include <ncursesw/curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/console.h"
#include "platform/terminal/cell_diff.h"
#include "platform/terminal/terminal_curses.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/terminal_timer.h"
#include "platform/video.h"

namespace {

constexpr int flushInterval = 33;  // milliseconds: about 30 frames a second during long work

// DECSCUSR styles; the PC's cursor blinks.
constexpr int styleBlinkingBlock = 1;
constexpr int styleBlinkingUnderline = 3;

// Updates are written by the backend itself, row by row from the cells that
// changed, in one write: ncurses flushes at every cursor motion, and its
// second diff of the whole screen costs more than the change. A full paint
// (start, resize, return from the shell) is sent the same way once ncurses
// has cleared the terminal. ncurses draws the cells itself only where the
// terminal lacks the controls the backend needs, or is too small.
// The copy of the cells is the screen's size, made again when a mode set
// changes it; the marks of rows and of a row's cells have room for the
// largest screen. Each byte's glyph is encoded once, when the glyphs are set.
struct GlyphBytes {
    char bytes[7];
    uint8_t length;
};
struct TerminalScreen {
    bool open = false;
    int columns = 0, rows = 0;    // the size the copy was made for
    std::vector<uint8_t> shown;   // the cells as last sent
    bool shownValid = false;
    bool staleRow[videoMostRows] = {};  // rows the terminal no longer shows as `shown` says
    bool changedRow[videoMostRows] = {};  // rows the update sends: stale, or changed since sent
    // The row being sent: cells brought up to date, cells the terminal shows otherwise than `shown` says.
    bool sentInRow[videoMostColumns] = {}, staleInRow[videoMostColumns] = {};
    int sentVisibility = -1;       // curs_set value last sent
    int sentStyle = -1;
    int sentColumn = -1, sentRow = -1;
    int64_t lastFlush = 0;
    GlyphBytes glyphs[256] = {};
};
TerminalScreen display;

void encodeGlyphs() {
    for (int byte = 0; byte < 256; ++byte) {
        char bytes[MB_LEN_MAX];
        size_t length = terminalEncodeGlyph(cursesSetup.glyphs[byte], bytes);
        if (length > sizeof display.glyphs[byte].bytes) length = terminalEncodeGlyph(L'?', bytes);
        std::memcpy(display.glyphs[byte].bytes, bytes, length);
        display.glyphs[byte].length = static_cast<uint8_t>(length);
    }
}

const GlyphBytes& glyphAt(int index) { return display.glyphs[videoMemory[2 * index]]; }

bool tooSmall() { return LINES < videoRows || COLS < videoColumns; }

// Rows of the PC screen shown; on a small terminal the last line says so.
int shownRows() {
    if (!tooSmall()) return videoRows;
    return LINES > 1 ? LINES - 1 : 0;
}

void drawTooSmallNote() {
    char note[96];
    std::snprintf(note, sizeof note, "Terminal too small: %dx%d needed, %dx%d here", videoColumns, videoRows,
                  COLS, LINES);
    attr_set(A_REVERSE, 0, nullptr);
    mvaddnstr(LINES - 1, 0, note, COLS);
    attr_set(A_NORMAL, 0, nullptr);
    clrtoeol();
}

void drawCell(int index) {
    int column = index % videoColumns, row = index / videoColumns;
    if (column >= COLS || row >= shownRows()) return;
    cursesDrawCell(row, column, videoMemory[2 * index], videoMemory[2 * index + 1]);
}

// Cursor shape by scan lines as the PC's: bit 5 of the first line hides it; a
// thin shape at the bottom is an underline, anything thicker a block. Returns
// whether anything is to be sent; a new style goes in *style.
bool updateCursor(int* style) {
    uint8_t column, row, first, last;
    biosReadCursor(&column, &row, &first, &last);
    bool shown = !(first & 0x20) && column < COLS && column < videoColumns && row < shownRows();
    bool underline = first <= last && last - first < 3;
    int visibility = !shown ? 0 : cursesSetup.cursorStyle || underline ? 1 : 2;
    bool changed = false;
    *style = -1;
    if (visibility != display.sentVisibility) {
        curs_set(visibility);
        display.sentVisibility = visibility;
        changed = true;
    }
    int wanted = underline ? styleBlinkingUnderline : styleBlinkingBlock;
    if (shown && cursesSetup.cursorStyle && wanted != display.sentStyle) {
        *style = display.sentStyle = wanted;
        changed = true;
    }
    if (shown && (column != display.sentColumn || row != display.sentRow)) {
        display.sentColumn = column;
        display.sentRow = row;
        changed = true;
    }
    if (shown) move(row, column);
    return changed;
}

// The terminal shows the cell as videoMemory has it: sent in this update, or
// unchanged since the last one.
[[gnu::always_inline]] inline bool cellUpToDate(int row, int column) {
    if (display.sentInRow[column]) return true;
    int index = row * videoColumns + column;
    return !display.staleRow[row] && !display.staleInRow[column] && sameCell(display.shown.data(), index, videoMemory, index);
}

bool isBlank(int index) { return cursesSetup.glyphs[videoMemory[2 * index]] == L' '; }

// Insert and delete character, erasing to the end of a row and a row that
// scrolls in blank in a colour reach the terminal's columns beyond the
// screen's, which must stay blank in the terminal's colours: they are used
// only when there are none.
bool rowsEndWithTheScreen() { return COLS == videoColumns; }

void emitCell(int index) {
    int column = index % videoColumns;
    const GlyphBytes& glyph = glyphAt(index);
    terminalOutputCell(index / videoColumns, column, glyph.bytes, glyph.length, videoMemory[2 * index + 1]);
    display.sentInRow[column] = true;
}

// Moves to the cell, or writes the cells on the way again when that is
// shorter: they are up to date and in the rendition already in force.
void goToCell(int row, int column) {
    int atRow = terminalOutputRow(), atColumn = terminalOutputColumn();
    if (atRow == row && atColumn == column) return;
    char motion[motionRoom];
    size_t motionLength = terminalFormatMotion(row, column, motion);
    if (atRow == row && atColumn >= 0 && atColumn < column) {
        size_t resendLength = 0;
        bool resend = true;
        for (int c = atColumn; c < column && resend; ++c) {
            int index = row * videoColumns + c;
            resend = cellUpToDate(row, c) && videoMemory[2 * index + 1] == terminalOutputAttribute();
            resendLength += glyphAt(index).length;
            resend = resend && resendLength < motionLength;
        }
        if (resend) {
            for (int c = atColumn; c < column; ++c) emitCell(row * videoColumns + c);
            return;
        }
    }
    terminalOutputMotion(row, column, motion, motionLength);
}

// A run of changed blanks in one rendition, from the cell on, erased instead
// of written when that is shorter. Returns the column after the run, or the
// cell's own column when it is written as usual.
int eraseBlankRun(int row, int column) {
    int first = row * videoColumns + column;
    uint8_t attribute = videoMemory[2 * first + 1];
    if (!isBlank(first) || !terminalErasesTo(attribute)) return column;
    int end = column, changed = 0;
    for (; end < videoColumns; ++end) {
        int index = row * videoColumns + end;
        if (!isBlank(index) || videoMemory[2 * index + 1] != attribute) break;
        if (!cellUpToDate(row, end)) ++changed;
    }
    // Erasing leaves the cursor where it was: a motion after it is likely.
    size_t motionAfter = end == videoColumns ? 0 : 5;
    if (static_cast<size_t>(changed) <= 1 + motionAfter) return column;  // no control is shorter than a byte
    char control[motionRoom];
    size_t length = terminalFormatErase(end - column, end == videoColumns && rowsEndWithTheScreen(), control);
    if (length == 0 || static_cast<size_t>(changed) <= length + motionAfter) return column;
    goToCell(row, column);
    terminalOutputSetAttribute(attribute);
    terminalOutputBytes(control, length);
    for (int c = column; c < end; ++c) display.sentInRow[c] = true;
    return end;
}

// A character inserted or deleted in a line moves the rest of the row by one
// cell: the terminal moves it (insert or delete character), and only what
// differs after that is sent.
void shiftRowIfShorter(int row) {
    if (display.staleRow[row] || !rowsEndWithTheScreen()) return;
    char insert[motionRoom], remove[motionRoom];
    size_t insertLength = terminalFormatShift(true, insert), removeLength = terminalFormatShift(false, remove);
    constexpr int gainNeeded = 6;  // about the control and a motion more
    RowShift move = findRowShift(display.shown.data(), videoMemory, videoColumns, row, insertLength > 0, removeLength > 0,
                                 gainNeeded);
    if (!move.shift) return;
    goToCell(row, move.column);
    if (move.shift > 0) terminalOutputBytes(insert, insertLength);
    else terminalOutputBytes(remove, removeLength);
    shiftRowCells(display.shown.data(), videoColumns, row, move);
    display.staleInRow[move.shift > 0 ? move.column : videoColumns - 1] = true;
}

void sendRow(int row) {
    std::memset(display.sentInRow, 0, static_cast<size_t>(videoColumns));
    std::memset(display.staleInRow, 0, static_cast<size_t>(videoColumns));
    shiftRowIfShorter(row);
    int last = videoColumns - 1;
    while (last > 0 && cellUpToDate(row, last)) --last;
    for (int column = 0; column <= last; ++column) {
        if (cellUpToDate(row, column)) continue;
        int end = eraseBlankRun(row, column);
        if (end > column) {
            column = end - 1;
            continue;
        }
        goToCell(row, column);
        emitCell(row * videoColumns + column);
    }
}

// The rendition of the longest run of blanks in the row, when the terminal
// can fill the row with it by erasing; -1 otherwise.
int blankFill(int row) {
    int best = -1, bestLength = 3, run = 0;
    for (int c = 0; c < videoColumns; ++c) {
        int index = row * videoColumns + c;
        bool continues = c > 0 && isBlank(index) && videoMemory[2 * index + 1] == videoMemory[2 * index - 1];
        run = isBlank(index) ? (continues ? run + 1 : 1) : 0;
        if (run > bestLength && terminalErasesTo(videoMemory[2 * index + 1])) {
            bestLength = run;
            best = videoMemory[2 * index + 1];
        }
    }
    return best;
}

// Rows outside the region to be scrolled whose first change is in the
// rendition in force are sent before the scroll puts the entering row's in
// force: a status row, say, that the update before ended in.
void sendRowsInRenditionOutside(int top, int bottom) {
    if (terminalOutputAttribute() < 0) return;
    for (int row = 0; row < videoRows; ++row) {
        if ((row >= top && row <= bottom) || display.staleRow[row]) continue;
        int first = firstChangedColumn(display.shown.data(), videoMemory, videoColumns, row);
        if (first == videoColumns || videoMemory[2 * (row * videoColumns + first) + 1] != terminalOutputAttribute())
            continue;
        sendRow(row);
        size_t rowBytes = 2 * videoColumns;
        std::memcpy(display.shown.data() + row * rowBytes, videoMemory + row * rowBytes, rowBytes);
    }
}

// A window scrolled by one line: the terminal moves the rows itself inside a
// scroll region, and only the row that came in is sent. The row comes in
// erased in the rendition in force where the terminal erases so (bce): the
// one of its longest blank run is put in force first.
bool scrollIfMoved() {
    if (LINES != videoRows) return false;
    for (int pass = 0; pass < 2; ++pass) {
        bool up = pass == 0;
        if (!terminalCanScroll(up)) continue;
        ScrollRegion region = findScrollRegion(display.shown.data(), videoMemory, videoColumns, videoRows, up);
        if (!region.found()) continue;
        int entering = region.enteringRow();
        int fill = rowsEndWithTheScreen() ? blankFill(entering) : -1;
        sendRowsInRenditionOutside(region.top, region.bottom);
        if (fill >= 0) terminalOutputSetAttribute(static_cast<uint8_t>(fill));
        else terminalOutputNormalRendition();  // the row comes in blank in the terminal's colours
        terminalOutputScroll(region.top, region.bottom, up);
        scrollCellRows(display.shown.data(), videoColumns, region);
        if (fill < 0) display.staleRow[entering] = true;
        else fillCellRow(display.shown.data(), videoColumns, entering, ' ', static_cast<uint8_t>(fill));
        return true;
    }
    return false;
}

// Marks the rows the update sends, one compare a row; returns how many.
int markChangedRows() {
    int count = 0;
    for (int row = 0; row < videoRows; ++row) {
        display.changedRow[row] =
            display.staleRow[row] || !sameCellRow(videoMemory, row, display.shown.data(), row, videoColumns);
        count += display.changedRow[row];
    }
    return count;
}

// Every row of a band that moved shows another text now: with fewer rows
// changed there is no scroll to look for. Rows that did not change are
// already shown as they are.
void sendChangedCellsDirectly(int changedRows) {
    terminalOutputBegin();
    if (changedRows >= minScrolledRows && scrollIfMoved()) markChangedRows();
    size_t rowBytes = 2 * static_cast<size_t>(videoColumns);
    for (int row = 0; row < videoRows; ++row) {
        if (!display.changedRow[row]) continue;
        sendRow(row);
        std::memcpy(display.shown.data() + row * rowBytes, videoMemory + row * rowBytes, rowBytes);
    }
    std::memset(display.staleRow, 0, sizeof display.staleRow);
}

// The cursor where updateCursor left ncurses' one. The rendition stays for
// the next update.
void finishDirectOutput() {
    uint8_t column, row;
    biosReadCursor(&column, &row, nullptr, nullptr);
    if (display.sentVisibility > 0) terminalOutputMoveTo(row, column);
    terminalOutputFlush();
}

// A repaint sent as any update is: ncurses clears the terminal (and on the
// first one sets it up), then every row goes out in the one write. The rows
// shown so far are all alike, so that nothing counts as scrolled.
void clearForDirectPaint() {
    wnoutrefresh(stdscr);
    doupdate();
    std::fill(display.shown.begin(), display.shown.end(), 0);
    std::memset(display.staleRow, 1, sizeof display.staleRow);
    terminalOutputForgetCursor();
    terminalOutputForgetRendition();
    display.shownValid = true;
}

bool drawChangedCells() {
    if (display.shownValid && std::memcmp(display.shown.data(), videoMemory, display.shown.size()) == 0) return false;
    for (int i = 0, cells = videoColumns * videoRows; i < cells; ++i) {
        if (display.shownValid && display.shown[2 * i] == videoMemory[2 * i] &&
            display.shown[2 * i + 1] == videoMemory[2 * i + 1])
            continue;
        drawCell(i);
    }
    std::memcpy(display.shown.data(), videoMemory, display.shown.size());
    if (!display.shownValid && tooSmall() && LINES > 0) drawTooSmallNote();
    display.shownValid = true;
    return true;
}

// The copies made for the screen's size when a mode set has changed it:
// everything is sent again.
void followScreenSize() {
    if (display.columns == videoColumns && display.rows == videoRows) return;
    display.columns = videoColumns;
    display.rows = videoRows;
    display.shown.assign(static_cast<size_t>(videoColumns) * static_cast<size_t>(videoRows) * 2, 0);
    terminalOutputSizeFor(videoColumns, videoRows);
    terminalScreenRepaint();
}

// A terminal made smaller than the screen that the editor has not followed
// yet (screenFit): nothing is sent until it has, so that the note of a
// terminal too small does not flash at each step of a window being dragged.
bool awaitingTheEditor() { return videoDisplayResized() && (LINES < videoRows || COLS < videoColumns); }

// A byte the session gave a character shows another glyph now: the cells
// that hold it are sent again.
void forgetCellsOfNewGlyphs() {
    bool changed[256];
    if (!cursesUpdateGlyphs(changed)) return;
    encodeGlyphs();
    if (!display.shownValid) return;
    for (int i = 0, cells = videoColumns * videoRows; i < cells; ++i)
        if (changed[display.shown[2 * i]]) display.shown[2 * i + 1] = static_cast<uint8_t>(~videoMemory[2 * i + 1]);
}

}  // namespace

void consoleDisplaySize(int* columns, int* rows) {
    *columns = COLS;
    *rows = LINES;
}

void terminalScreenOpen() {
    cursesSetUp();
    encodeGlyphs();
    terminalOutputSetUp(cursesSetup.colours);
    display.open = true;
    terminalScreenRepaint();
}

void terminalScreenRepaint() {
    display.shownValid = false;
    terminalOutputForgetCursor();
    terminalOutputForgetRendition();  // whatever ran meanwhile may have left any
    display.sentVisibility = -1;
    display.sentStyle = -1;
    display.sentColumn = display.sentRow = -1;
    attr_set(A_NORMAL, 0, nullptr);
    erase();
    clearok(curscr, TRUE);
}

void terminalScreenResize() {
    winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resize_term(size.ws_row, size.ws_col);
    terminalScreenRepaint();
}

const char* terminalCursorStyleReset() { return cursesSetup.cursorStyleReset; }

void terminalScreenNormalRendition() {
    if (display.open) terminalWriteNormalRendition();
}

void videoFlush() {
    consoleStart();
    if (!display.open || !terminalActive()) return;
    if (terminalTakeResize()) terminalScreenResize();
    followScreenSize();
    forgetCellsOfNewGlyphs();
    if (awaitingTheEditor()) return;
    int style;
    if (terminalOutputUsable() && !tooSmall()) {
        if (!display.shownValid) clearForDirectPaint();
        int changedRows = markChangedRows();
        if (changedRows) sendChangedCellsDirectly(changedRows);
        bool cursorChanged = updateCursor(&style);
        if (changedRows || cursorChanged) finishDirectOutput();
        if (style >= 0) cursesWriteCursorStyle(style);
        display.lastFlush = monotonicMilliseconds();
        return;
    }
    bool changed = drawChangedCells();
    changed |= updateCursor(&style);
    terminalOutputForgetCursor();
    if (changed) {
        terminalScreenNormalRendition();
        wnoutrefresh(stdscr);
        doupdate();
        if (style >= 0) cursesWriteCursorStyle(style);
    }
    display.lastFlush = monotonicMilliseconds();
}

void terminalScreenWaitEnded() { display.lastFlush = monotonicMilliseconds(); }

void videoFlushIfDue() {
    if (monotonicMilliseconds() - display.lastFlush >= flushInterval) videoFlush();
}
