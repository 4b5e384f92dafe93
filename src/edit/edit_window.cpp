/*
 * Paints a document into the window's screen cells, a text line to a row, with the file name on
 * the border row above. Painters write straight into the cells and then call videoNoteDrawing;
 * those that cover several rows or the border hide the mouse meanwhile. redrawRows walks the line
 * list from topLine and colours rows by the selection extents, which are globals shared with the
 * selection code. titleState holds what drawTitle last put on the border, so refreshModifiedMark
 * can leave a title alone that is still right.
 */
#include "edit/edit_window.h"

#include <cstring>

#include "config/settings.h"
#include "edit/selection.h"
#include "input/mouse.h"
#include "platform/video.h"
#include "screen/screen.h"
#include "screen/status_line.h"
#include "text/document_paths.h"

TitleState titleState;

namespace {

Cell* rowCells(EditWindow* window, int row) { return screenCell(window->x, window->y + row); }

bool insideSelectedColumns(int32_t textColumn) {
    return selFirstColumn <= textColumn && textColumn <= selLastColumn;
}

bool insideSelectedLines(int32_t lineIndex) { return selFirstLine <= lineIndex && lineIndex <= selLastLine; }

// A row below the text (null line) and a line that ends left of the view both give an empty
// string, which the painters turn into a blank row.
const char* textFrom(const LineNode* line, int32_t column) {
    return line && line->length > column ? line->text + column : "";
}

// The name of the file alone: after the first ":" and after the last "\".
const char* fileNameOf(const char* path) {
    // "C:\DOCS\A.TXT" is cut to "\DOCS\A.TXT" and then to "A.TXT"; "C:A.TXT" has no backslash, so
    // the colon alone must be enough to find the name.
    const char* colon = std::strchr(path, ':');
    const char* name = colon ? colon + 1 : path;
    const char* backslash = std::strrchr(name, '\\');
    return backslash ? backslash + 1 : name;
}

// utf8: how a file of the table was read ("UTF-8" or "CP437"); none for the
// paste buffer and the help text.
const char* textFormMark(const Document* document) {
    if (!utf8 || documentIndex(document) < 0) return nullptr;
    return document->textForm == textUtf8 ? "[UTF-8]" : "[CP437]";
}
// Both marks have this length, and the copies below take it on trust without looking for the
// terminator: a mark of another length needs them changed.
constexpr int textFormMarkWidth = 7;

// Without the border the mark takes the title's field of the status row.
void showTextFormInStatus(const char* mark) {
    if (!mark || keyCode) return;
    char field[] = "                ";  // as wide as the title
    // Leaves out the brackets: "[UTF-8]" puts "UTF-8" into the field, and the blanks after it wipe
    // a longer text.
    std::memcpy(field, mark + 1, textFormMarkWidth - 2);
    putStatus(statusTitleColumn, pageColorBot, field);
}

}  // namespace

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
        // The column decides, not the text, so the box is coloured past the end of short lines
        // too. With textColumn 10 and a box over columns 12 to 14, window columns 2 to 4 get
        // tagAttr.
        uint8_t attr = insideSelectedColumns(textColumn + k) ? tagAttr : normalAttr;
        uint8_t ch = *text ? static_cast<uint8_t>(*text++) : ' ';
        cells[k] = Cell{ch, attr};
    }
    videoNoteDrawing();
}

// Characters stay as they are, so the cells must already show the current view. selectionActive is
// not consulted: endSelection passes the normal colour twice to take the marking away.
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
    // lineAtClamped writes back the index it reached. Another index than the one asked for means
    // the first row lies below the text, and the rows must be blank instead of repeating that
    // line.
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
    showPosition(textColumn(d), d->topLine + d->cursorRow);
    showMouse();
}

void drawTitle(EditWindow* window) {
    const Document* d = window->document;
    const char* form = textFormMark(d);
    if (!borderON) return showTextFormInStatus(form);
    uint8_t marked = modifiedMark && d->modified ? 0xFF : 0;
    titleState = TitleState{d, marked};
    const char* name = fileNameOf(d->path);
    // A name wider than the window is cut so that both brackets, and the
    // mark after them, stay on the border, clear of the text form's mark
    // at its right end.
    int len = static_cast<int>(std::strlen(name));
    // The form's mark counts twice because the name is centred and loses room on both sides. Width
    // 80 with both marks leaves 61: the name starts at 9, "]" falls on 70, "*" on 71, and the
    // form's mark begins at 72.
    int room = window->width - 2 - (marked ? 1 : 0) - (form ? 2 * (textFormMarkWidth + 1) : 0);
    if (len > room) len = room > 0 ? room : 0;

    hideMouse();
    // The whole border above the window is drawn again: a longer title than
    // the new one would leave its ends on it.
    Cell* border = screenCell(window->x, window->y - 1);
    for (int k = 0; k < window->width; ++k) border[k] = Cell{topBorder, pageColor};
    int s = (window->width - len) / 2;
    border[s - 1] = Cell{'[', pageColor};
    for (int k = 0; k < len; ++k) border[s + k] = Cell{static_cast<uint8_t>(name[k]), pageColor};
    border[s + len] = Cell{']', pageColor};
    if (marked) border[s + len + 1] = Cell{'*', pageColor};
    if (form && window->width > textFormMarkWidth + 1) {
        for (int k = 0; k < textFormMarkWidth; ++k)
            border[window->width - textFormMarkWidth - 1 + k] = Cell{static_cast<uint8_t>(form[k]), pageColor};
    }
    videoNoteDrawing();
    showMouse();
}

namespace {

// Cursor plus origin stays the same, so the text position does too: cursor 30, origin 100 and size
// 25 become 24 and 106.
void keepCursorInside(int32_t* cursor, int32_t* origin, int32_t size) {
    if (*cursor < size) return;
    *origin += *cursor - (size - 1);
    *cursor = size - 1;
}

void fitView(Document* d, const EditWindow& window) {
    keepCursorInside(&d->cursorRow, &d->topLine, window.height);
    keepCursorInside(&d->cursorColumn, &d->leftColumn, window.width);
}

}  // namespace

void fitWindowToTextArea(EditWindow* window) {
    window->x = textArea.x;
    window->y = textArea.y;
    window->width = textArea.width;
    window->height = textArea.height;
    // endPasteEdit copies savedWindow back whole, so it needs the new rectangle; its document is
    // the one to return to and is kept.
    if (editingPasteBuffer) savedWindow = EditWindow{window->x, window->y, window->width, window->height, savedWindow.document};
    // Hidden documents are fitted as well, since showInWindow paints a view as it finds it.
    for (int32_t i = 0; i < documentTable.documentCount; ++i) fitView(documentTable.documents[i], *window);
    if (pasteBuffer) fitView(pasteBuffer, *window);
}

void resetTitleState() { titleState = TitleState{}; }

void refreshModifiedMark(EditWindow* window) {
    const Document* d = window->document;
    uint8_t marked = modifiedMark && d->modified ? 0xFF : 0;
    if (modifiedMark && (titleState.document != d || titleState.marked != marked)) drawTitle(window);
}

void showInWindow(EditWindow* window, Document* document, bool enterDirectory) {
    // Set before any painting: redrawWindow and drawTitle take the document from the window.
    window->document = document;
    if (enterDirectory) enterFileDirectory(document->path);
    redrawWindow(window);
    drawTitle(window);
    showMemory();
}

void showDocumentAt(EditWindow* window, int32_t index) {
    documentTable.currentIndex = index;
    showInWindow(window, documentTable.documents[index], true);
}

void showDocument(EditWindow* window, Document* document) {
    int32_t index = documentIndex(document);
    if (index >= 0) showDocumentAt(window, index);
}
