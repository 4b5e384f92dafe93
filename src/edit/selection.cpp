/*
 * Marks blocks of text and deletes, copies and pastes them. startSelection sets the anchor,
 * extendSelection works out the extents from anchor and cursor, and deleting, copying and painting
 * read those extents. The paste buffer is a document of its own, made when first needed, with
 * pasteIsBox choosing how it goes in; between editPasteBuffer and endPasteEdit it is shown in the
 * window itself. The undo history is told of a change before the lines are touched, with the index
 * the line has or will get, and that order must be kept.
 */
#include "edit/selection.h"

#include <cstring>

#include "config/settings.h"
#include "edit/motion.h"
#include "heap/heap.h"
#include "platform/clipboard.h"
#include "screen/status_line.h"
#include "text/file_format.h"
#include "text/recovery.h"
#include "text/undo_history.h"

uint8_t selectionActive;
uint8_t selectionIsBox;
// In text coordinates, not window ones, so scrolling leaves the anchor where it is.
int32_t anchorColumn, anchorLine;
int32_t selFirstColumn, selLastColumn;
// Both ends belong to the selection. selLastLine is one less than selFirstLine when a line
// selection holds nothing, so a count taken from them can be 0.
int32_t selFirstLine, selLastLine;

Document* pasteBuffer;
uint8_t pasteIsBox;
uint8_t editingPasteBuffer;
// Holds the window to return to while editingPasteBuffer is set.
EditWindow savedWindow;

namespace {

bool startsBox(uint8_t item) { return item == 1 || item == 2 || item == 7 || item == 8; }

// The line with exactly that index, or null when the document has none.
LineNode* existingLine(Document* document, int32_t index) {
    int32_t reached = index;
    LineNode* line = lineAtClamped(document, &reached);
    return reached == index ? line : nullptr;
}

// Both return whether they removed anything.
bool deleteBoxColumns(Document* document) {
    bool removed = false;
    LineNode* line = existingLine(document, selFirstLine);
    for (int32_t i = selFirstLine; line && i <= selLastLine; ++i, line = line->next) {
        // The same test as the deletion below, so a line too short to reach the box is not noted
        // as changed.
        if (line->length > selFirstColumn) undoNoteChange(document, line, i);
        // Each deletion brings the next character to the same column, so the column stays fixed.
        // For columns 3 to 5 and a line of length 5, two characters go and the length test ends
        // the loop.
        for (int32_t n = selLastColumn - selFirstColumn + 1; n > 0 && line->length > selFirstColumn; --n) {
            deleteChar(line, selFirstColumn);
            removed = true;
        }
        endIfRequested();
    }
    return removed;
}

// The cursor stands on the first line of the block (moved there before).
bool deleteMarkedLines(Document* document) {
    int32_t count = selLastLine - selFirstLine + 1;
    if (document->pastEnd || count <= 0) return false;
    LineNode* line = document->currentLine;
    int32_t index = currentLineIndex(document);
    for (; count > 0; --count) {
        endIfRequested();
        // The neighbours are read first, because the node is taken out of the list below. The
        // index stays the same throughout: the next line moves up into it.
        bool last = line->next == nullptr;
        bool only = last && line->prev == nullptr;
        LineNode* above = line->prev;
        LineNode* after = undoRemoveLine(document, line, index);
        if (only) {
            document->currentLine = after;
            return true;
        }
        // With no line left below, the cursor's row is now the past-end row, for which currentLine
        // must be the last remaining line.
        if (last) {
            document->currentLine = above;
            document->pastEnd = 0xFF;
            return true;
        }
        line = after;
    }
    document->currentLine = line;
    return true;
}

void emptyLine(LineNode* line) {
    line->length = 0;
    line->text[0] = 0;
}

// The box's columns of the source line, a blank for every column at or past
// its end: always exactly as wide as the box.
void copyBoxPiece(const LineNode* from, LineNode* destination) {
    int32_t width = selLastColumn - selFirstColumn + 1;
    char* piece = static_cast<char*>(memAlloc(static_cast<uint32_t>(width) + 1));
    for (int32_t k = 0; k < width; ++k) {
        int32_t column = selFirstColumn + k;
        // Columns 3 to 5 of "ABCDE" give "DE" and one blank. The padding keeps text to the right
        // of a pasted box aligned from line to line.
        piece[k] = column < from->length ? from->text[column] : blank;
    }
    piece[width] = 0;
    appendText(destination, piece);
    memFree(piece);
}

void copyPiece(const LineNode* from, LineNode* destination) {
    emptyLine(destination);
    if (anyKeptLines()) setLineTabbed(destination, selectionIsBox ? 0 : lineIsTabbed(from));
    if (selectionIsBox) copyBoxPiece(from, destination);
    else appendText(destination, from->text);
}

// The cursor's row becomes a real line, as typing there does.
void leavePastEndRow(Document* document) {
    if (!document->pastEnd) return;
    // currentLine is still the last line here, so the new line's index is one higher.
    undoNoteInserted(document, currentLineIndex(document) + 1, 1);
    document->currentLine = createLine(document->currentLine, 0);
    document->pastEnd = 0;
}

// Lines the paste buffer already has are used again; copySelection deletes those left over.
LineNode* nextOrNewLine(LineNode* line) { return line->next ? line->next : createLine(line, 0); }

void pasteBox(EditWindow* window) {
    Document* document = window->document;
    leavePastEndRow(document);
    // Column, index and line are taken after leavePastEndRow, which may have made a new current
    // line.
    int32_t column = textColumn(document);
    int32_t index = currentLineIndex(document);
    LineNode* destination = document->currentLine;
    for (const LineNode* from = pasteBuffer->firstLine; from && destination; from = from->next, ++index) {
        undoNoteChange(document, destination, index);
        insertText(destination, column, from->text);  // pads a short line up to the column
        // The box goes on below the end of the text, so a line is added, though none after its
        // last row: three rows pasted on the last line add two.
        if (from->next && !destination->next) {
            undoNoteInserted(document, index + 1, 1);
            destination = createLine(destination, 0);
        } else if (from->next) {
            destination = destination->next;
        }
        endIfRequested();
    }
    redrawWindow(window);
}

// The line that receives the first pasted line: a new one before the current
// line, after the last line on the past-end row, or the first node itself,
// whose text then moves to a new line below it.
LineNode* firstPastedLine(Document* document) {
    if (document->pastEnd) {
        document->pastEnd = 0;
        return createLine(document->currentLine, 0);
    }
    if (document->currentLine->prev) return createLine(document->currentLine->prev, 0);
    LineNode* first = document->firstLine;
    // createLine puts a node after another, and nothing comes before the first. The new node
    // therefore goes below and takes over the text by exchange, which leaves the first node empty
    // and firstLine unchanged. An empty first line is used as it is.
    if (first->length > 0) exchangeTexts(first, createLine(first, 0));
    return first;
}

// The lines go in before the current line's index (after the last line on
// the past-end row); an empty first line takes the first of them itself.
void pasteLines(EditWindow* window) {
    Document* document = window->document;
    const LineNode* from = pasteBuffer->firstLine;
    int32_t count = 0;
    for (const LineNode* line = from; line; line = line->next) ++count;
    int32_t at = currentLineIndex(document) + (document->pastEnd ? 1 : 0);
    bool intoFirst = !document->pastEnd && document->currentLine == document->firstLine && document->firstLine->length == 0;
    if (intoFirst) {
        undoNoteInserted(document, 1, count - 1);
        undoNoteChange(document, document->firstLine, 0);
    } else {
        undoNoteInserted(document, at, count);
    }
    LineNode* first = firstPastedLine(document);
    appendText(first, from->text);
    if (anyKeptLines()) setLineTabbed(first, lineIsTabbed(from));
    LineNode* pasted = first;
    for (from = from->next; from; from = from->next) {
        endIfRequested();
        pasted = createLine(pasted, 0);
        appendText(pasted, from->text);
        if (anyKeptLines()) setLineTabbed(pasted, lineIsTabbed(from));
    }
    // The first pasted line has taken the index the cursor's row had, so topLine and cursorRow
    // still fit.
    document->currentLine = first;
    lineStart(window);
    redrawWindow(window);
}

char* copyOfText(const char* text) {
    size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(memAlloc(static_cast<uint32_t>(size)));
    std::memcpy(copy, text, size);
    return copy;
}

}  // namespace

void startSelection(Document* document, uint8_t item) {
    selectionActive = 0xFF;
    selectionIsBox = startsBox(item) ? 0xFF : 0;
    anchorColumn = textColumn(document);
    anchorLine = document->topLine + document->cursorRow;
    // Until extendSelection runs, the extents cover just the anchor's own line and column.
    selFirstColumn = selLastColumn = anchorColumn;
    selFirstLine = selLastLine = anchorLine;
}

void extendSelection(Document* document) {
    int32_t column = textColumn(document);
    int32_t line = document->topLine + document->cursorRow;
    bool lineMode = !selectionIsBox;
    // In a line selection the cursor's line is left out when it stands in column 0.
    bool cursorLineLeftOut = lineMode && column == 0;
    // The past-end row holds no text, so the line above it is the last one marked. When the
    // cursor's line is left out anyway, the steps below subtract it; doing both would lose the
    // last line.
    if (document->pastEnd && !cursorLineLeftOut) --line;
    selFirstColumn = column < anchorColumn ? column : anchorColumn;
    selLastColumn = column < anchorColumn ? anchorColumn : column;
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

uint8_t deleteSelection(EditWindow* window) {
    if (!selectionActive) return 0;
    // Cleared before the cursor moves: moveCursor extends an active selection and would change the
    // very extents that are to be deleted.
    selectionActive = 0;
    Document* document = window->document;
    ChangeUnderWay change(document);
    // To the first line and column of the extents; deleteMarkedLines starts from currentLine and
    // relies on this.
    moveCursor(window, selFirstColumn - textColumn(document),
               selFirstLine - (document->topLine + document->cursorRow));
    bool removed = false;
    if (selectionIsBox) {
        removed = deleteBoxColumns(document);
    } else {
        removed = deleteMarkedLines(document);
        lineStart(window);
    }
    redrawWindow(window);
    return removed ? 0xFF : 0;
}

uint8_t copySelection(EditWindow* window) {
    // The paste buffer is never copied onto itself.
    if (!selectionActive || window->document == pasteBuffer) return 0;
    pasteIsBox = selectionIsBox;
    if (!pasteBuffer) pasteBuffer = createPasteBuffer();
    undoForget(pasteBuffer);  // its lines are replaced
    const LineNode* from = existingLine(window->document, selFirstLine);
    LineNode* destination = pasteBuffer->firstLine;
    for (int32_t index = selFirstLine; from && index <= selLastLine; ++index) {
        endIfRequested();
        copyPiece(from, destination);
        from = from->next;
        // Goes on to another destination line when a further source line will fill it, so no empty
        // line is left at the end of the buffer.
        if (from && index < selLastLine) destination = nextOrNewLine(destination);
    }
    while (destination->next) deleteLine(destination->next);
    showSelectionMode(pasteIsBox);
    return 0xFF;
}

void putPasteBufferOnClipboard() {
    if (!pasteBuffer) return;
    clipboardBegin();
    for (const LineNode* line = pasteBuffer->firstLine; line; line = line->next) {
        clipboardAddText(line->text, static_cast<size_t>(line->length));
        // A box has breaks between its rows alone, whole lines have one after the last too: three
        // lines give two breaks or three.
        if (line->next || !pasteIsBox) clipboardAddLineBreak();
    }
    clipboardEnd();
}

uint8_t pasteFromBuffer(EditWindow* window) {
    // Pasting the buffer into itself would add lines to the very list the paste loops are reading.
    if (!pasteBuffer || window->document == pasteBuffer) return 0;
    ChangeUnderWay change(window->document);
    if (pasteIsBox) pasteBox(window);
    else pasteLines(window);
    return 0xFF;
}

Document* createPasteBuffer() {
    Document* document = static_cast<Document*>(memAlloc(sizeof(Document)));
    // One empty line from the start, because pasteLines and copySelection use firstLine without
    // testing for null.
    LineNode* line = createLine(nullptr, 0);
    *document = Document{line, copyOfText("paste"), line, 0, 0, 0, 0, 0, 0, 0};
    return document;
}

void editPasteBuffer(EditWindow* window) {
    // A second call would save the window with the paste buffer in it, and the document to go back
    // to would be lost.
    if (editingPasteBuffer) return;
    selectionActive = 0;  // the repaint below takes its colours away
    savedWindow = *window;
    if (!pasteBuffer) pasteBuffer = createPasteBuffer();
    Document* d = pasteBuffer;
    d->currentLine = d->firstLine;
    d->leftColumn = d->topLine = d->cursorColumn = d->cursorRow = 0;
    d->pastEnd = 0;
    window->document = d;
    redrawWindow(window);
    drawTitle(window);
    editingPasteBuffer = 0xFF;
}

void endPasteEdit(EditWindow* window) {
    if (!editingPasteBuffer) return;
    *window = savedWindow;
    editingPasteBuffer = 0;
    redrawWindow(window);
    drawTitle(window);
}

void flipPasteBuffer(EditWindow* window) {
    if (!pasteBuffer) return;
    // Noted in the shown document's history, whichever document that is, and before the lines are
    // reversed.
    undoNoteReversed(window->document, pasteBuffer);
    // Changed from outside, the paste buffer's own history no longer fits its lines.
    if (window->document != pasteBuffer) undoForget(pasteBuffer);
    reverseLines(pasteBuffer->firstLine);
    if (editingPasteBuffer) redrawWindow(window);
}

// Puts back the zero state these globals have at program start.
void resetSelection() {
    selectionActive = selectionIsBox = 0;
    anchorColumn = anchorLine = 0;
    selFirstColumn = selLastColumn = selFirstLine = selLastLine = 0;
    pasteBuffer = nullptr;
    pasteIsBox = editingPasteBuffer = 0;
    savedWindow = EditWindow{};
}
