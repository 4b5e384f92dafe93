#include "edit/selection.h"

#include "config/settings.h"
#include "edit/motion.h"

uint8_t selectionActive;
uint8_t selectionIsBox;
int32_t anchorColumn, anchorLine;
int32_t selFirstColumn, selLastColumn;
int32_t selFirstLine, selLastLine;
uint8_t editingPasteBuffer;

namespace {

bool startsBox(uint8_t item) { return item == 1 || item == 2 || item == 7 || item == 8; }

void deleteBoxColumns(Document* document) {
    int32_t index = selFirstLine;
    LineNode* line = lineAtClamped(document, &index);
    if (index != selFirstLine) return;
    for (int32_t i = selFirstLine; line && i <= selLastLine; ++i, line = line->next) {
        for (int32_t n = selLastColumn - selFirstColumn + 1; n > 0 && line->length > selFirstColumn; --n)
            deleteChar(line, selFirstColumn);
    }
}

// The cursor stands on the first line of the block (moved there before).
void deleteMarkedLines(Document* document) {
    int32_t count = selLastLine - selFirstLine + 1;
    if (document->pastEnd || count <= 0) return;
    LineNode* line = document->currentLine;
    for (; count > 0; --count) {
        bool last = line->next == nullptr;
        bool only = last && line->prev == nullptr;
        LineNode* above = line->prev;
        LineNode* after = deleteLine(line);
        if (only) {
            document->currentLine = after;
            return;
        }
        if (last) {
            document->currentLine = above;
            document->pastEnd = 0xFF;
            return;
        }
        line = after;
    }
    document->currentLine = line;
}

}  // namespace

void startSelection(Document* document, uint8_t item) {
    selectionActive = 0xFF;
    selectionIsBox = startsBox(item) ? 0xFF : 0;
    anchorColumn = document->leftColumn + document->cursorColumn;
    anchorLine = document->topLine + document->cursorRow;
    selFirstColumn = selLastColumn = anchorColumn;
    selFirstLine = selLastLine = anchorLine;
}

void extendSelection(Document* document) {
    int32_t column = document->leftColumn + document->cursorColumn;
    int32_t line = document->topLine + document->cursorRow;
    bool lineMode = !selectionIsBox;
    if (document->pastEnd && !(lineMode && column == 0)) --line;
    selFirstColumn = column < anchorColumn ? column : anchorColumn;
    selLastColumn = column < anchorColumn ? anchorColumn : column;
    bool cursorLineLeftOut = lineMode && column == 0;
    if (line >= anchorLine) {
        selFirstLine = anchorLine;
        selLastLine = cursorLineLeftOut ? line - 1 : line;
    } else {
        selLastLine = anchorLine;
        selFirstLine = cursorLineLeftOut ? line + 1 : line;
    }
}

void endSelection(EditWindow* window) {
    selectionActive = 0;
    paintSelection(window, pageColor, pageColor);
}

void deleteSelection(EditWindow* window) {
    if (!selectionActive) return;
    selectionActive = 0;
    Document* document = window->document;
    moveCursor(window, selFirstColumn - (document->leftColumn + document->cursorColumn),
               selFirstLine - (document->topLine + document->cursorRow));
    if (selectionIsBox) {
        deleteBoxColumns(document);
    } else {
        deleteMarkedLines(document);
        lineStart(window);
    }
    redrawWindow(window);
}
