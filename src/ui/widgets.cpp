/*
 * Paints a dialog's widgets and carries out the clicks and keys of its lists and text fields.
 * Painters get the widget as an untyped pointer and reach a list or field through its ItemGrid,
 * which holds the scroll position. One FieldState serves whichever list or field has the focus, so
 * placeFieldFocus has to set it before fieldKey or showFieldFocus use it. A text key changes the
 * grid's buffer and that state, then showField repaints the field; a list arrow goes through
 * moveListSelection, which moves the marked cell or scrolls the grid under it.
 */
#include "ui/widgets.h"

#include <cstring>

#include "config/settings.h"
#include "edit/text_changes.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "screen/screen.h"

const char fieldBlank[textFieldWidth + 1] = "                                                ";
FieldState fieldState;
int32_t listSelection;
char selectionText[selectionTextSize];

namespace {

constexpr uint8_t arrowUp = 24, arrowDown = 25, arrowRight = 26, arrowLeft = 27, lightShade = widgetShade;
// The last byte of a text buffer stays reserved for the terminating zero.
constexpr int maxTextLength = fieldTextSize - 1;

const Widget& widgetOf(const void* subject) { return *static_cast<const Widget*>(subject); }

// Cells from x up to the current dialog's right edge, at most width of them.
int clippedWidth(int x, int width) {
    // The right edge is itself usable, hence the 1: from x = 70 with the edge at 75 there is room
    // for 6 cells.
    int room = dialogRightEdge() - x + 1;
    if (room < 0) room = 0;
    return width < room ? width : room;
}

// The text needs no terminator within length; the cut piece gets its own, as putText takes a
// terminated string.
void putClipped(int x, int y, uint8_t attr, const char* text, int length) {
    char piece[fieldTextSize];
    int n = clippedWidth(x, length < maxTextLength ? length : maxTextLength);
    std::memcpy(piece, text, static_cast<size_t>(n));
    piece[n] = 0;
    putText(x, y, attr, piece);
}

void putClipped(int x, int y, uint8_t attr, const char* text) {
    putClipped(x, y, attr, text, static_cast<int>(strnlen(text, maxTextLength)));
}

// A list entry in its cell: one longer than the cell shows » in its last place.
void putCell(int x, int y, const char* text, int width) {
    constexpr char continues = static_cast<char>(widgetContinues);
    char cell[fieldTextSize];
    int length = static_cast<int>(strnlen(text, maxTextLength));
    if (width > maxTextLength) width = maxTextLength;
    std::memcpy(cell, text, static_cast<size_t>(length < width ? length : width));
    if (length > width && width > 0) cell[width - 1] = continues;
    // The cell is not terminated, so its length is passed along. With width 12, a 15-character
    // entry shows 11 characters and the mark.
    putClipped(x, y, menuColorText, cell, length < width ? length : width);
}

void fillClipped(int x, int y, int width, uint8_t attr) {
    int n = clippedWidth(x, width);
    if (n > 0) fillAttr(x, y, n, 1, attr);
}

// Counts at most 79 characters, so the result plus a terminator fits a field's buffer.
int textLength(const char* text) { return static_cast<int>(strnlen(text, maxTextLength)); }
// The distance between cells on the screen; entryText has the distance between entries in memory.
int gridStep(const ItemGrid* g) { return g->itemWidth + g->gap; }
const char* entryText(const ItemGrid* g, int index) {
    return g->items + index * (g->entrySize ? g->entrySize : g->itemWidth + 1);
}
// Columns needed for a entries at b per column: 10 entries in 4 rows give 13 / 4 = 3. A grid
// without rows or columns gives 0 instead of dividing by zero.
int ceilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : 0; }

// Changes attributes only, at the position fieldState holds. Whoever moves the caret must
// therefore unmark the old cell before changing the state and mark the new one after.
void markCaretCell(const ItemGrid* g, uint8_t attr) {
    fillClipped(fieldState.caretColumn, fieldState.caretRow, g->itemWidth, attr);
}

// A text field shows the cells inside its box, within the dialog, from its
// view on: the text index shown in its first cell.
int fieldCells(const Widget& w, int x) {
    // A widget's width is the offset of its last column, so width 10 covers 11 cells.
    int cells = clippedWidth(x, w.width + 1);
    return cells < maxTextLength ? cells : maxTextLength;
}

int fieldFirstColumn(const Widget& w) { return dialogLoop.originColumn + w.x + gridOf(w)->xOffset; }

// The cells from x: the text from index start, blanks after it; the marked
// characters in menuColorSelect when marked.
void paintFieldCells(int x, int y, int cells, const char* text, int start, bool marked) {
    int length = textLength(text);
    char row[fieldTextSize];
    for (int k = 0; k < cells; ++k) row[k] = start + k < length ? text[start + k] : ' ';
    row[cells] = 0;
    putText(x, y, menuColorText, row);
    if (!marked) return;
    // Both mark ends are inclusive text indexes, cut here to the cells shown. With start 5, 10
    // cells and marks 0 to 7, indexes 5 to 7 are coloured: 3 cells from x.
    int from = fieldState.markFirst > start ? fieldState.markFirst : start;
    int to = fieldState.markLast < start + cells - 1 ? fieldState.markLast : start + cells - 1;
    if (to >= from) fillAttr(x + from - start, y, to - from + 1, 1, menuColorSelect);
}

// The text can change under the field (a list choice is copied into it):
// the caret, the marking and the view are kept within it, so no key writes
// past it.
void keepFieldStateInText(const ItemGrid* g) {
    int length = textLength(g->items);
    if (fieldState.caretIndex > length) fieldState.caretIndex = length;
    if (fieldState.caretIndex < 0) fieldState.caretIndex = 0;
    if (fieldState.markLast >= length) fieldState.markLast = length - 1;
    if (fieldState.markFirst < 0) fieldState.markFirst = 0;
    // The view is compared with the caret, so the caret has to be within the text by now.
    if (fieldState.viewStart > fieldState.caretIndex) fieldState.viewStart = fieldState.caretIndex;
    if (fieldState.viewStart < 0) fieldState.viewStart = 0;
}

// The focused field as its state says, its view moved just enough for the
// caret's cell to show; the cursor on the caret. The text may be longer than
// the field: what lies outside the view is not shown, and nothing is written
// past the box.
void showField(const Widget& w) {
    const ItemGrid* g = gridOf(w);
    keepFieldStateInText(g);
    int cells = fieldCells(w, fieldState.caretColumn);
    // With no cell visible, one is assumed, so that the view still ends up on the caret.
    int shown = cells > 0 ? cells : 1;
    // Scrolls just far enough to put the caret in the last cell: with 10 cells, view 0 and caret
    // 14 the view becomes 5, and 14 - 5 is cell 9.
    if (fieldState.caretIndex - fieldState.viewStart >= shown) fieldState.viewStart = fieldState.caretIndex - shown + 1;
    paintFieldCells(fieldState.caretColumn, fieldState.caretRow, cells, g->items, fieldState.viewStart,
                    fieldState.freshSelection != 0);
    setCursorPos(fieldState.caretColumn + fieldState.caretIndex - fieldState.viewStart, fieldState.caretRow);
}

void removeCharAtCaret(char* text) {
    int length = textLength(text);
    int i = fieldState.caretIndex;
    // The count length - i takes in the terminator. The callers make sure that a character stands
    // at the caret.
    std::memmove(text + i, text + i + 1, static_cast<size_t>(length - i));
}

void typeIntoField(ItemGrid* g, uint8_t character) {
    char* text = g->items;
    // Typing replaces the marked text. This comes before length and caret are read, because it
    // changes both.
    if (fieldState.freshSelection) deleteMarkedText(g);
    int length = textLength(text);
    int i = fieldState.caretIndex;
    // At the end of the text overwriting also inserts; otherwise the character would replace the
    // terminator.
    if (insertMode || i >= length) {
        if (length >= maxTextLength) return;  // the buffer holds 79 characters
        // One byte more than the characters behind the caret, so the terminator moves too: length
        // 3 and caret 1 move 3 bytes.
        std::memmove(text + i + 1, text + i, static_cast<size_t>(length - i + 1));
    }
    text[i] = static_cast<char>(character);
    ++fieldState.caretIndex;
}

// The caret stays from 0 to length, where length is the place behind the last character. Items
// without a case, such as up and down, change nothing.
void moveFieldCaret(ItemGrid* g, uint8_t item) {
    int length = textLength(g->items);
    int& i = fieldState.caretIndex;
    switch (item) {
    case commandItem(cmdCurLeft): i = i > 0 ? i - 1 : 0; break;
    case commandItem(cmdCurRight): i = i < length ? i + 1 : length; break;
    case commandItem(cmdLineStrt): i = 0; break;
    case commandItem(cmdLineEnd): i = length; break;
    case commandItem(cmdInsert): toggleInsert(); break;
    default: break;
    }
}

// A pasted text up to its first line break goes in as if typed, up to the
// field's limit: a TAB as a blank, other controls left out.
void pasteIntoField(ItemGrid* g) {
    // The first character typed replaces a marked text and ends the marking, so the rest follows
    // it. A paste that starts with a line break leaves the marked text alone.
    for (uint32_t i = 0; i < pastedText.length; ++i) {
        uint8_t ch = static_cast<uint8_t>(pastedText.text[i]);
        if (ch == '\r' || ch == '\n') break;
        if (ch == '\t') ch = ' ';
        if (ch >= 0x20) typeIntoField(g, ch);
    }
}

// Sorts a key by its group: 0x00 carries a character to type, 0x01 moves the caret or toggles
// insert mode. Other keys change no text, but the field is still repainted.
void textFieldKey(CommandCode key, const Widget& w) {
    ItemGrid* g = gridOf(w);
    keepFieldStateInText(g);
    if (key == cmdPasteText) {
        pasteIntoField(g);
    } else if (commandGroup(key) == 0x00) {
        typeIntoField(g, commandItem(key));
    } else if (commandGroup(key) == 0x01) {
        if (fieldState.freshSelection) dropTextMarking();
        moveFieldCaret(g, commandItem(key));
    } else if (key == cmdDelete) {
        if (fieldState.freshSelection) deleteMarkedText(g);
        // Once a fully marked text is deleted the caret is at the end, so nothing more is removed
        // here.
        if (fieldState.caretIndex < textLength(g->items)) removeCharAtCaret(g->items);
    } else if (key == cmdBackSpc) {
        // Unlike Delete, this only drops the marking and then removes the one character before the
        // caret.
        if (fieldState.freshSelection) dropTextMarking();
        if (fieldState.caretIndex > 0) {
            --fieldState.caretIndex;
            removeCharAtCaret(g->items);
        }
    }
    showField(w);
}

void listKey(CommandCode key, const Widget& w) {
    ItemGrid* g = gridOf(w);
    // The screen position of the grid's first cell, from which moveListSelection works out the
    // caret's column and row.
    int x0 = dialogLoop.originColumn + w.x + g->xOffset;
    int y0 = dialogLoop.originRow + w.y + g->yOffset;
    switch (key) {
    case cmdCurLeft: moveListSelection(g, x0, y0, -1, 0); break;
    case cmdCurRight: moveListSelection(g, x0, y0, 1, 0); break;
    case cmdCurUp: moveListSelection(g, x0, y0, 0, -1); break;
    case cmdCurDown: moveListSelection(g, x0, y0, 0, 1); break;
    default: break;
    }
}

// The thumb's start and length on a track of the given cells.
void thumbExtent(int visible, int total, int position, int track, int* start, int* length) {
    int extra = total - visible;
    // Everything fits, so the thumb fills the track; this also keeps the division by extra below
    // from meeting zero.
    if (extra <= 0) {
        *start = 0;
        *length = track;
        return;
    }
    *length = visible * track / (visible + extra);
    // Scaled by the visible share, with at least one cell. For 5 of 20 rows on 8 cells the length
    // is 40 / 20 = 2; at the last position, 15, the start is 6 * 15 / 15 = 6, so the thumb ends
    // with the track.
    if (*length < 1) *length = 1;
    *start = (track - *length) * position / extra;
}

void putChar(int x, int y, uint8_t character) {
    char text[2] = {static_cast<char>(character), 0};
    putText(x, y, menuColorText, text);
}

}  // namespace

void resetWidgets() {
    fieldState = FieldState{};
    listSelection = 0;
    std::memset(selectionText, 0, sizeof selectionText);
}

int drawLabel(const void* widget, int x, int y) {
    putClipped(x, y, menuColorText, static_cast<const char*>(widgetOf(widget).content));
    return 0;
}

// Starts one column left of the widget and ends one right of its last cell, so the joints fall on
// a frame drawn around it. Width 20 gives 21 line cells between the two joints.
int drawSeparator(const void* widget, int x, int y) {
    const Widget& w = widgetOf(widget);
    char row[fieldTextSize + 4];
    int fill = w.width + 1;
    // Keeps the line, two joints and the terminator within row.
    if (fill > fieldTextSize) fill = fieldTextSize;
    if (fill < 0) fill = 0;
    row[0] = static_cast<char>(menuSideLint);
    std::memset(row + 1, menuTop, static_cast<size_t>(fill));
    row[fill + 1] = static_cast<char>(menuSideRint);
    row[fill + 2] = 0;
    putText(x - 1, y, menuColorText, row);
    return 0;
}

int drawBox(const void* widget, int x, int y) {
    const Widget& w = widgetOf(widget);
    // The frame lies just outside the widget's cells, one column and one row away on each side.
    drawFrame(x - 1, y - 1, x + w.width + 1, y + w.height + 1);
    return 0;
}

int drawGrid(const void* widget, int x, int y) {
    const Widget& w = widgetOf(widget);
    const ItemGrid* g = gridOf(w);
    if (g->editable) {
        int x0 = x + g->xOffset;
        // Only the focused field has a view in fieldState; another one shows its text from the
        // start.
        int start = dialogLoop.focusedWidget == &w ? fieldState.viewStart : 0;
        if (start > textLength(g->items)) start = textLength(g->items);
        // Painted without marking or cursor; showFieldFocus brings those back for the focused
        // field.
        paintFieldCells(x0, y + g->yOffset, fieldCells(w, x0), g->items, start, false);
        return 0;
    }
    for (int c = 0; c < g->columns; ++c) {
        for (int r = 0; r < g->rows; ++r) {
            // Entries run down each column first: with 5 rows, firstColumn 2 and firstRow 0, the
            // cell at c = 1, r = 3 shows entry 3 * 5 + 3 = 18.
            int index = (g->firstColumn + c) * g->rows + g->firstRow + r;
            const char* text = index < g->count ? entryText(g, index) : g->blank;
            int cellX = x + g->xOffset + c * gridStep(g), cellY = y + g->yOffset + r;
            if (g->editable) putClipped(cellX, cellY, menuColorText, text);
            else if (index < g->count) putCell(cellX, cellY, text, g->itemWidth);
            else putClipped(cellX, cellY, menuColorText, text, textLength(text) < g->itemWidth ? textLength(text) : g->itemWidth);
        }
    }
    return 0;
}

int drawScrollBar(const void* widget, int x, int y) {
    const Widget& w = widgetOf(widget);
    const ItemGrid* g = gridOf(w);
    int start, length;
    // A width of 0 makes the bar vertical, any positive width horizontal.
    if (w.width <= 0) {
        putChar(x, y, arrowUp);
        for (int row = y + 1; row < y + w.height; ++row) putChar(x, row, lightShade);
        putChar(x, y + w.height, arrowDown);
        // The arrows take the first and last cell, at y and y + height, which leaves height - 1
        // cells of track. The thumb is only a colour over the shade.
        thumbExtent(g->rows, ceilDiv(g->count, g->columns), g->firstRow, w.height - 1, &start, &length);
        fillAttr(x, y + 1 + start, 1, length, menuColorSelect);
    } else {
        putChar(x, y, arrowLeft);
        for (int column = x + 1; column < x + w.width; ++column) putChar(column, y, lightShade);
        putChar(x + w.width, y, arrowRight);
        thumbExtent(g->columns, ceilDiv(g->count, g->rows), g->firstColumn, w.width - 1, &start, &length);
        fillAttr(x + 1 + start, y, length, 1, menuColorSelect);
    }
    return 0;
}

int drawCheckBoxLabel(const void* widget, int x, int y) {
    const Widget& w = widgetOf(widget);
    drawLabel(widget, x, y);
    // The space between the brackets, at the label's third character.
    putClipped(x + 2, y, menuColorText, *static_cast<const uint8_t*>(w.argument) ? "X" : " ");
    return 0;
}

int drawCheckMark(const void* widget, int x, int y) {
    const uint8_t* flag = static_cast<const uint8_t*>(widgetOf(widget).content);
    // This also runs as a hit action, when the mouse pointer may be on the cell being written.
    hideMouse();
    putText(x + 2, y, menuColorText, *flag ? "X" : " ");
    showMouse();
    return 0;
}

// Selects the entry clicked. The first click gives 0; clicking again on an entry whose text is
// already in selectionText gives the widget's code. A cell without an entry puts the blank text
// there and gives 0.
int listClick(const void* widget, int x, int y) {
    const Widget& w = widgetOf(widget);
    const ItemGrid* g = gridOf(w);
    int step = gridStep(g);
    int result = 0;
    hideMouse();
    markCaretCell(g, menuColorText);
    // The click is relative to the widget: with itemWidth 12 and gap 2 a step is 14, so column 15
    // with no offset is in cell 1. The gap counts to the cell on its left.
    int c = (dialogLoop.clickColumn - g->xOffset) / step;
    int entryColumn = g->firstColumn + c;
    int entryRow = dialogLoop.clickRow - g->yOffset + g->firstRow;
    listSelection = entryRow + entryColumn * g->rows;
    fieldState.caretColumn = x + g->xOffset + c * step;
    fieldState.caretRow = y + dialogLoop.clickRow;
    fieldState.caretIndex = 0;
    const char* chosen = g->blank;
    if (listSelection >= 0 && listSelection < g->count) {
        chosen = entryText(g, listSelection);
        // The comparison has to come before the copy below, which would make the texts equal on
        // every click.
        if (std::strcmp(selectionText, chosen) == 0) result = w.code;
    }
    std::strncpy(selectionText, chosen, selectionTextSize - 1);
    // strncpy leaves no terminator when it cuts a text.
    selectionText[selectionTextSize - 1] = 0;
    markCaretCell(g, menuColorSelect);
    showMouse();
    return result;
}

// Only the arrows at the two ends scroll, one row or column a click. The grid's position changes,
// but nothing is painted here.
int scrollBarClick(const void* widget, int, int) {
    const Widget& w = widgetOf(widget);
    ItemGrid* g = gridOf(w);
    if (w.width > 0) {
        if (dialogLoop.clickColumn == 0) scrollLeft(g);
        else if (dialogLoop.clickColumn == w.width) scrollRight(g);
    } else {
        if (dialogLoop.clickRow == 0) scrollUp(g);
        else if (dialogLoop.clickRow == w.height) scrollDown(g);
    }
    return 0;
}

// Any nonzero flag becomes 0, and 0 becomes 0xFF. The argument arrives as const but must point to
// a writable byte.
int toggleFlag(const void* flag, int, int) {
    uint8_t* byte = static_cast<uint8_t*>(const_cast<void*>(flag));
    *byte = *byte ? 0 : 0xFF;
    return 0;
}

// A click on a focused field puts the caret on the character shown in the
// cell clicked.
void placeFieldFocus(const Widget& w, bool changed, int column, int row) {
    ItemGrid* g = gridOf(w);
    if (g->editable) {
        int length = textLength(g->items);
        if (changed) {
            fieldState.caretColumn = fieldFirstColumn(w);
            fieldState.caretRow = dialogLoop.originRow + w.y + g->yOffset;
            // A newly focused field has its caret at the end and all its text marked, so the first
            // character typed replaces it.
            fieldState.caretIndex = length;
            fieldState.viewStart = 0;
            selectAllText(g);
        } else {
            keepFieldStateInText(g);
            // With the view at 5, a click on cell 3 gives index 8; a click behind the text gives
            // its end.
            int index = fieldState.viewStart + (column > 0 ? column : 0);
            fieldState.caretIndex = index < length ? index : length;
            dropTextMarking();
        }
        showField(w);
        showCursor();
        return;
    }
    int x0 = dialogLoop.originColumn + w.x + g->xOffset;
    int y0 = dialogLoop.originRow + w.y + g->yOffset;
    if (changed) {
        int c = (column - g->xOffset) / gridStep(g);
        if (c < 0) c = 0;
        // A click beside the cells counts for the nearest column, so the caret starts on a visible
        // cell.
        if (c >= g->columns) c = g->columns - 1;
        if (row >= g->rows) row = g->rows - 1;
        fieldState.caretColumn = x0 + c * gridStep(g);
        fieldState.caretRow = y0 + row;
        fieldState.caretIndex = 0;
    }
    // A move by nothing marks the caret's cell and works out listSelection from it.
    moveListSelection(g, x0, y0, 0, 0);
}

// A field that loses the focus shows its text from the start, unmarked.
void unmarkFieldCaret(const Widget& w) {
    const ItemGrid* g = gridOf(w);
    if (!g->editable) {
        markCaretCell(g, menuColorText);
        return;
    }
    int x = fieldFirstColumn(w);
    fieldState.viewStart = 0;
    paintFieldCells(x, dialogLoop.originRow + w.y + g->yOffset, fieldCells(w, x), g->items, 0, false);
}

void showFieldFocus(const Widget& w) {
    const ItemGrid* g = gridOf(w);
    if (g->editable) showField(w);
    else markCaretCell(g, menuColorSelect);
}

void fieldKey(CommandCode key, const Widget* w) {
    if (gridOf(*w)->editable) textFieldKey(key, *w);
    else listKey(key, *w);
}

// Moves the caret by dc columns and dr rows. At the grid's edge the caret stays in its cell and
// the grid scrolls instead, if it can: with 3 columns, a step right from column 2 raises
// firstColumn. x0 and y0 are the screen position of the first cell.
void moveListSelection(ItemGrid* g, int x0, int y0, int dc, int dr) {
    int step = gridStep(g);
    hideMouse();
    // Unmarked while the state still holds the old position.
    markCaretCell(g, menuColorText);
    int c = (fieldState.caretColumn - x0) / step;
    int r = fieldState.caretRow - y0;
    // Kept to see whether a scroll took place, since the scroll functions do nothing at the end of
    // the list or when the grid does not scroll that way.
    int firstRow = g->firstRow, firstColumn = g->firstColumn;
    if (c + dc >= g->columns) scrollRight(g);
    else if (c + dc < 0) scrollLeft(g);
    else c += dc;
    if (r + dr >= g->rows) scrollDown(g);
    else if (r + dr < 0) scrollUp(g);
    else r += dr;
    fieldState.caretColumn = x0 + c * step;
    fieldState.caretRow = y0 + r;
    fieldState.caretIndex = 0;
    listSelection = (g->firstColumn + c) * g->rows + g->firstRow + r;
    if (g->firstRow != firstRow || g->firstColumn != firstColumn) {
        // After a scroll every visible entry changes, so the widgets are drawn again before the
        // caret's cell is marked; the other order would paint over the marking.
        drawAllWidgets(-1);
        dialogLoop.focusShown = 0xFF;
    }
    markCaretCell(g, menuColorSelect);
    showMouse();
}

void scrollUp(ItemGrid* g) {
    if (g->scrollRows && g->firstRow > 0) --g->firstRow;
}

void scrollDown(ItemGrid* g) {
    if (!g->scrollRows) return;
    // The last first row that still fills the grid: 10 entries in 1 column with 4 rows give 6. A
    // position beyond it is pulled back to it.
    int last = ceilDiv(g->count, g->columns) - g->rows;
    if (last < 0) last = 0;
    g->firstRow = g->firstRow + 1 < last ? g->firstRow + 1 : last;
}

void scrollLeft(ItemGrid* g) {
    if (g->scrollColumns && g->firstColumn > 0) --g->firstColumn;
}

void scrollRight(ItemGrid* g) {
    if (!g->scrollColumns) return;
    // As in scrollDown, but in columns: 10 entries in 4 rows need 3 columns, so with 2 shown the
    // last first column is 1.
    int last = ceilDiv(g->count, g->rows) - g->columns;
    if (last < 0) last = 0;
    g->firstColumn = g->firstColumn + 1 < last ? g->firstColumn + 1 : last;
}

void selectAllText(const ItemGrid* g) {
    int length = textLength(g->items);
    fieldState.freshSelection = 0xFF;
    fieldState.markFirst = 0;
    // Inclusive; an empty text gives -1, which deleteMarkedText takes as nothing to delete.
    fieldState.markLast = length - 1;
}

void dropTextMarking() { fieldState.freshSelection = 0; }

void deleteMarkedText(ItemGrid* g) {
    char* text = g->items;
    int length = textLength(text);
    int first = fieldState.markFirst, last = fieldState.markLast;
    int marked = last - first + 1;
    // Cleared before the early return, so the marking also ends when it covers no character.
    fieldState.freshSelection = 0;
    if (marked <= 0) return;
    // Matches a caret behind the marked text: 5 marked characters take it from 5 to 0. A caret
    // within them would fall below 0 and is stopped there.
    fieldState.caretIndex -= marked;
    if (fieldState.caretIndex < 0) fieldState.caretIndex = 0;
    // Moves what follows the marking, terminator included: length - last - 1 characters and one
    // zero byte.
    std::memmove(text + first, text + last + 1, static_cast<size_t>(length - last));
}
