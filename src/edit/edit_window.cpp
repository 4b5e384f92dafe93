#include "edit/edit_window.h"

#include <cstring>

#include "config/settings.h"
#include "edit/selection.h"
#include "heap/heap.h"
#include "input/mouse.h"
#include "platform/video.h"
#include "screen/screen.h"
#include "text/document_files.h"

namespace {

Cell* rowCells(EditWindow* window, int row) { return screenCell(window->x, window->y + row); }

bool insideSelectedColumns(int32_t textColumn) {
    return selFirstColumn <= textColumn && textColumn <= selLastColumn;
}

bool insideSelectedLines(int32_t lineIndex) { return selFirstLine <= lineIndex && lineIndex <= selLastLine; }

const char* textFrom(const LineNode* line, int32_t column) {
    return line && line->length > column ? line->text + column : "";
}

// The name of the file alone: after the first ":" and after the last "\".
const char* fileNameOf(const char* path) {
    const char* colon = std::strchr(path, ':');
    const char* name = colon ? colon + 1 : path;
    const char* backslash = std::strrchr(name, '\\');
    return backslash ? backslash + 1 : name;
}

}  // namespace

void createEditWindow(const char* fileName) {
    editWindow = static_cast<EditWindow*>(memAlloc(sizeof(EditWindow)));
    *editWindow = EditWindow{textArea.x, textArea.y, textArea.width, textArea.height, nullptr};
    if (!fileName) {
        newDocument(editWindow);
        return;
    }
    // The name is turned into capitals in place: work on a copy.
    size_t size = std::strlen(fileName) + 1;
    char* name = static_cast<char*>(memAlloc(static_cast<uint32_t>(size)));
    std::memcpy(name, fileName, size);
    openNamedDocument(editWindow, name);
    memFree(name);
}

void putLineText(EditWindow* window, int column, int row, uint8_t attr, const char* text) {
    if (row < 0 || row >= window->height || column < 0) return;
    Cell* cells = rowCells(window, row);
    int k = column;
    for (; k < window->width && *text; ++k, ++text) cells[k] = Cell{static_cast<uint8_t>(*text), attr};
    for (; k < window->width; ++k) cells[k] = Cell{' ', attr};
    videoNoteDrawing();
}

void putLineTextBlock(EditWindow* window, int column, int row, int32_t textColumn, uint8_t normalAttr,
                      uint8_t tagAttr, const char* text) {
    if (row < 0 || row >= window->height || column < 0) return;
    Cell* cells = rowCells(window, row);
    for (int k = column; k < window->width; ++k) {
        uint8_t attr = insideSelectedColumns(textColumn + k) ? tagAttr : normalAttr;
        uint8_t ch = *text ? static_cast<uint8_t>(*text++) : ' ';
        cells[k] = Cell{ch, attr};
    }
    videoNoteDrawing();
}

void paintSelection(EditWindow* window, uint8_t normalAttr, uint8_t tagAttr) {
    const Document* d = window->document;
    hideMouse();
    for (int r = 0; r < window->height; ++r) {
        Cell* cells = rowCells(window, r);
        bool marked = insideSelectedLines(d->topLine + r);
        for (int k = 0; k < window->width; ++k) {
            bool tagged = marked && (!selectionIsBox || insideSelectedColumns(d->leftColumn + k));
            cells[k].attribute = tagged ? tagAttr : normalAttr;
        }
    }
    videoNoteDrawing();
    showMouse();
}

void redrawWindow(EditWindow* window) { redrawRows(window, 0, window->height - 1); }

void redrawRows(EditWindow* window, int firstRow, int lastRow) {
    Document* d = window->document;
    if (firstRow < 0) firstRow = 0;
    if (lastRow >= window->height) lastRow = window->height - 1;
    int32_t first = d->topLine + firstRow;
    LineNode* line = lineAtClamped(d, &first);
    if (first != d->topLine + firstRow) line = nullptr;
    hideMouse();
    for (int r = firstRow; r <= lastRow; ++r, line = line ? line->next : nullptr) {
        const char* text = textFrom(line, d->leftColumn);
        if (selectionActive && insideSelectedLines(d->topLine + r)) {
            if (selectionIsBox) putLineTextBlock(window, 0, r, d->leftColumn, pageColor, pageColorTag, text);
            else putLineText(window, 0, r, pageColorTag, text);
        } else {
            putLineText(window, 0, r, pageColor, text);
        }
    }
    setCursorPos(window->x + d->cursorColumn, window->y + d->cursorRow);
    showPosition(d->leftColumn + d->cursorColumn, d->topLine + d->cursorRow);
    showMouse();
}

void drawTitle(EditWindow* window) {
    if (!borderON) return;
    const char* name = fileNameOf(window->document->path);
    // A name wider than the window is cut so that both brackets stay on the border.
    int len = static_cast<int>(std::strlen(name));
    int room = window->width - 2;
    if (len > room) len = room > 0 ? room : 0;
    char title[videoColumns + 1];
    std::memcpy(title, name, static_cast<size_t>(len));
    title[len] = 0;

    hideMouse();
    int row = window->y - 1;
    // The whole border above the window is drawn again: a longer title than
    // the new one would leave its ends on it.
    char border[videoColumns + 1];
    int borderWidth = window->width < videoColumns ? window->width : videoColumns;
    std::memset(border, topBorder, static_cast<size_t>(borderWidth));
    border[borderWidth] = 0;
    putText(window->x, row, pageColor, border);
    int s = window->x + (window->width - len) / 2;
    putText(s - 1, row, pageColor, "[");
    putText(s, row, pageColor, title);
    putText(s + len, row, pageColor, "]");
    showMouse();
}
