/*
 * Moves the cursor and the view of the shown document. The cursor's line is held twice, as the
 * node currentLine and as the index topLine + cursorRow, and both must change together; on the row
 * below the last line pastEnd is set, currentLine stays on the last line and the index is one
 * higher. Vertical motions change all of these, extend an active selection and then paint, in that
 * order, because painting reads the selection extents. The tab and word functions change nothing
 * and return a column delta for moveCursor, 0 when there is nowhere to go.
 */
#include "edit/motion.h"

#include "config/settings.h"
#include "edit/selection.h"
#include "screen/screen.h"
#include "screen/status_line.h"
#include "text/line_index.h"

namespace {

// Steps along the lines; returns the steps made, counting the step onto or
// off the past-end row.
int32_t walkLines(Document* d, int32_t dy) {
    int32_t i = 0;
    while (i < dy) {
        if (d->pastEnd) break;
        ++i;
        // The past-end row has no node, so stepping onto it sets the flag and counts as a step.
        // From the last line but one, dy 5 makes two steps and returns 2.
        if (!d->currentLine->next) {
            d->pastEnd = 0xFF;
            break;
        }
        d->currentLine = d->currentLine->next;
    }
    while (i > dy) {
        // Leaving the past-end row follows no link, as currentLine is the last line already.
        if (d->pastEnd) {
            d->pastEnd = 0;
            --i;
            continue;
        }
        if (!d->currentLine->prev) break;
        d->currentLine = d->currentLine->prev;
        --i;
    }
    lineLinkSteps += static_cast<uint64_t>(i < 0 ? -int64_t{i} : i);
    return i;
}

// Keeps value (cursorColumn or cursorRow) inside 0 … size - 1 by moving the
// view origin; true when the view moved.
bool scrollIntoView(int32_t* value, int32_t* origin, int32_t size) {
    // Value plus origin is kept: value -3 with origin 10 gives 0 and 7; value 82 with origin 0 and
    // size 80 gives 79 and 3.
    if (*value < 0) {
        *origin += *value;
        *value = 0;
        return true;
    }
    if (*value >= size) {
        *origin += *value - size + 1;
        *value = size - 1;
        return true;
    }
    return false;
}

int32_t deltaTo(EditWindow* window, int32_t column) { return column - textColumn(window->document); }

void finishJump(EditWindow* window) {
    if (selectionActive) extendSelection(window->document);
    redrawWindow(window);
}

bool isBlank(const LineNode* line, int32_t k) { return line->text[k] == blank; }

// The first part of both backward word motions: over the word the cursor is
// in, then over the blanks before it; false when column 0 is reached.
bool backOverWordAndBlanks(const LineNode* line, int32_t* k) {
    while (*k > 0 && !isBlank(line, *k)) --*k;
    if (*k == 0) return false;
    while (*k > 0 && isBlank(line, *k)) --*k;
    return *k != 0;
}

// As the walk below the lines moves the view: a cursor on the top row goes to
// the second, then the window scrolls.
void moveDownBy(Document* d, int32_t lines) {
    // Changes the coordinates alone; the caller must set currentLine to match. From row 0, 10
    // lines make row 1 and add 9 to topLine; from row 5 all 10 go to topLine.
    if (lines <= 0) return;
    if (d->cursorRow == 0) {
        d->cursorRow = 1;
        --lines;
    }
    d->topLine += lines;
}

}  // namespace

uint8_t moveCursor(EditWindow* window, int32_t dx, int32_t dy) {
    Document* d = window->document;
    if (textColumn(d) + dx < 0) dx = -textColumn(d);
    if (d->topLine + d->cursorRow + dy < 0) dy = -(d->topLine + d->cursorRow);

    d->cursorColumn += dx;
    bool repaint = scrollIntoView(&d->cursorColumn, &d->leftColumn, window->width);
    // The steps really made are added, not dy, so the row stops with the line at the end of the
    // text.
    d->cursorRow += walkLines(d, dy);
    // The call stands before the || so that it runs even when the columns have scrolled; otherwise
    // cursorRow could stay outside the window.
    repaint = scrollIntoView(&d->cursorRow, &d->topLine, window->height) || repaint;

    if (selectionActive) extendSelection(d);
    if (repaint) {
        redrawWindow(window);
        return 0;
    }
    setCursorPos(window->x + d->cursorColumn, window->y + d->cursorRow);
    showPosition(textColumn(d), d->topLine + d->cursorRow);
    if (selectionActive) paintSelection(window, pageColor, pageColorTag);
    return 0xFF;
}

void lineStart(EditWindow* window) {
    Document* d = window->document;
    // Column 0 stays the target for the past-end row and for a line that is empty or all blanks.
    int32_t target = 0;
    if (!d->pastEnd) {
        const LineNode* line = d->currentLine;
        int32_t blanks = 0;
        while (blanks < line->length && isBlank(line, blanks)) ++blanks;
        if (blanks < line->length) target = blanks;
    }
    moveCursor(window, deltaTo(window, target), 0);
}

void lineEnd(EditWindow* window) {
    Document* d = window->document;
    moveCursor(window, deltaTo(window, d->pastEnd ? 0 : d->currentLine->length), 0);
}

void fileStart(EditWindow* window) {
    Document* d = window->document;
    d->currentLine = d->firstLine;
    d->leftColumn = d->topLine = d->cursorColumn = d->cursorRow = 0;
    d->pastEnd = 0;
    finishJump(window);
}

void fileEnd(EditWindow* window) {
    Document* d = window->document;
    if (!d->pastEnd) {
        int32_t lineCount = 0, here = currentLineIndex(d);
        LineNode* last = nullptr;
        // The line index saves following the links one by one; when it gives no usable end, the
        // loop below walks there.
        if (indexedListEnd(d->firstLine, &last, &lineCount) && lineCount - 1 >= here) {
            moveDownBy(d, lineCount - 1 - here);
            d->currentLine = last;
        }
        for (; d->currentLine->next; d->currentLine = d->currentLine->next) {
            ++lineLinkSteps;
            if (d->cursorRow == 0) d->cursorRow = 1;
            else ++d->topLine;
        }
        d->pastEnd = 0xFF;
        // The step onto the past-end row. With ten lines and the cursor at the very top, the lines
        // give row 1 and topLine 8, and this makes 9: index 10, one past the last line.
        ++d->topLine;
    }
    d->leftColumn = d->cursorColumn = 0;
    finishJump(window);
}

void movePage(EditWindow* window, int direction) {
    Document* d = window->document;
    int32_t n = direction * window->height;
    int32_t links = n < 0 ? -n : n;
    bool leavesPastEnd = d->pastEnd && direction < 0;
    if (leavesPastEnd) --links;
    // A local pointer walks ahead, so the document is untouched if the text ends before a full
    // page.
    LineNode* line = d->currentLine;
    for (; links > 0; --links) {
        ++lineLinkSteps;
        line = direction < 0 ? line->prev : line->next;
        if (!line) {
            // Nothing moves; a marking this key began still shows what it holds.
            if (selectionActive) {
                extendSelection(d);
                paintSelection(window, pageColor, pageColorTag);
            }
            return;
        }
    }
    if (leavesPastEnd) d->pastEnd = 0;
    d->currentLine = line;
    d->topLine += n;
    if (d->topLine < 0) {
        d->cursorRow += d->topLine;
        d->topLine = 0;
    }
    finishJump(window);
}

void scrollView(EditWindow* window, int32_t lines) {
    Document* d = window->document;
    int32_t top = d->topLine, row = d->cursorRow, bottom = window->height - 1;
    if (lines < 0) {
        top = top + lines < 0 ? 0 : top + lines;
    } else if (lines > 0) {
        // How far the text goes below the cursor: the bottom row may come
        // down to the past-end row, and the view never goes back up.
        Document probe = *d;
        int32_t furthest = top + row + walkLines(&probe, bottom - row + lines) - bottom;
        top = furthest > top ? furthest : top;
    }
    if (top == d->topLine) return;
    row -= top - d->topLine;
    row = row < 0 ? 0 : row > bottom ? bottom : row;
    // Must run before topLine and cursorRow are stored, as it takes the old index from them; the
    // distance is 0 while the cursor's line stays in view.
    walkLines(d, top + row - (d->topLine + d->cursorRow));
    d->topLine = top;
    d->cursorRow = row;
    finishJump(window);
}

int32_t tabForward(EditWindow* window) {
    if (!tabStops) return 0;
    int32_t column = textColumn(window->document);
    // The list ends with a 0 and must ascend, since the first stop beyond the cursor is taken.
    for (const int32_t* stop = tabStops; *stop; ++stop) {
        if (*stop > column) return deltaTo(window, *stop);
    }
    return 0;
}

int32_t tabBackward(EditWindow* window) {
    if (!tabStops) return 0;
    int32_t column = textColumn(window->document);
    const int32_t* stop = tabStops;
    while (*stop && *stop < column) ++stop;
    // The entry before the first stop at or right of the cursor: with stops 8 and 16, column 20
    // goes to 16, 16 to 8, and 8 to 0.
    return deltaTo(window, stop == tabStops ? 0 : stop[-1]);
}

int32_t wordStartForward(EditWindow* window) {
    const Document* d = window->document;
    const LineNode* line = d->currentLine;
    int32_t k = textColumn(d);
    if (d->pastEnd || k >= line->length) return 0;
    while (k < line->length && !isBlank(line, k)) ++k;
    while (k < line->length && isBlank(line, k)) ++k;
    return k < line->length ? deltaTo(window, k) : 0;
}

int32_t wordEndForward(EditWindow* window) {
    const Document* d = window->document;
    const LineNode* line = d->currentLine;
    int32_t k = textColumn(d);
    if (d->pastEnd || k >= line->length) return 0;
    while (k < line->length && isBlank(line, k)) ++k;
    if (k == line->length) return 0;
    while (k < line->length && !isBlank(line, k)) ++k;
    // The column just after the word: in "ab cd", column 0 goes to 2 and column 2 to 5.
    return deltaTo(window, k);
}

int32_t wordStartBackward(EditWindow* window) {
    const Document* d = window->document;
    const LineNode* line = d->currentLine;
    int32_t k = textColumn(d);
    if (d->pastEnd || k >= line->length) return 0;
    if (!backOverWordAndBlanks(line, &k)) return 0;
    while (k > 0 && !isBlank(line, k)) --k;
    // The loop stopped either on the blank before the word or on column 0, which is the word's own
    // first character.
    if (isBlank(line, k)) ++k;
    return deltaTo(window, k);
}

int32_t wordEndBackward(EditWindow* window) {
    const Document* d = window->document;
    const LineNode* line = d->currentLine;
    int32_t k = textColumn(d);
    if (d->pastEnd || k >= line->length) return 0;
    if (!backOverWordAndBlanks(line, &k)) return 0;
    return deltaTo(window, k + 1);
}
