#include "edit/text_changes.h"

#include <cstring>

#include "config/settings.h"
#include "heap/heap.h"
#include "edit/motion.h"
#include "edit/selection.h"
#include "screen/screen.h"
#include "text/file_format.h"
#include "text/recovery.h"
#include "text/undo_history.h"

uint8_t insertMode = 0xFF;

namespace {

void padTo(LineNode* line, int32_t column) {
    while (line->length < column) {
        endIfRequested();
        appendChar(line, blank);
    }
}

// Leading blanks; a line of blanks only counts all of them.
int32_t indentationOf(const LineNode* line) {
    int32_t n = 0;
    while (n < line->length && line->text[n] == blank) ++n;
    return n;
}

bool hasNonBlank(const LineNode* line) { return indentationOf(line) < line->length; }

// The cursor on the first non-blank character of an indented line.
bool outdentApplies(const LineNode* line, int32_t c) {
    return c > 0 && c < line->length && line->text[c] != blank && indentationOf(line) == c;
}

int32_t outdentTarget(const LineNode* line, int32_t c) {
    for (const LineNode* above = line->prev; above; above = above->prev) {
        if (above->length == 0) continue;
        int32_t indentation = indentationOf(above);
        if (indentation < c) return indentation;
    }
    return 0;
}

// From `line` upwards, the first line with text: what a new line's
// indentation follows; null when there is none.
const LineNode* indentationSource(const LineNode* line) {
    for (; line; line = line->prev) {
        if (hasNonBlank(line)) return line;
    }
    return nullptr;
}

// The indentation of a line made by Enter below `line`; TABs in the file
// when the line it follows is indented with them.
int32_t indentNewLine(LineNode* added, const LineNode* line) {
    const LineNode* above = indentationSource(line);
    if (!above) return 0;
    if (keepFormat && lineIsTabbed(above)) setLineTabbed(added, 0xFF);
    return indentationOf(above);
}

// The past-end row becomes a real, empty line at the end.
bool materializePastEndRow(Document* d) {
    undoNoteInserted(d, currentLineIndex(d) + 1, 1);
    LineNode* line = createLine(d->currentLine, 0);
    if (!line) return false;
    d->currentLine = line;
    d->pastEnd = 0;
    return true;
}

// The line at index, noted as changed, takes the next one's text.
void joinNextLine(Document* d, LineNode* line, int32_t index) {
    joinLines(line, line->next);
    undoRemoveLine(d, line->next, index + 1);
}

void repaintRowFrom(EditWindow* window, int column, const LineNode* line, int32_t textColumnAt) {
    const char* text = line->length > textColumnAt ? line->text + textColumnAt : "";
    putLineText(window, column, window->document->cursorRow, pageColor, text);
}

bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

// The next line break in [p, end), or end; past it in *next (CR LF is one).
const char* lineBreakFrom(const char* p, const char* end, const char** next) {
    while (p < end && !isLineBreak(*p)) ++p;
    *next = p < end && p[0] == '\r' && p + 1 < end && p[1] == '\n' ? p + 2 : p + 1;
    return p;
}

// Where a pasted TAB at the column ends: as reading a file expands one.
int32_t pastedTabEnd(int32_t column) { return keepFormat ? nextTabStop(column) : column + tabBlanks; }

// The bytes [from, to) of one pasted line as a new line below `after`, its
// TABs expanded as from the column; null when the heap has no room. Made at
// its length at once: a block grown and given back costs the heap a rebuild.
LineNode* pastedLine(LineNode* after, const char* from, const char* to, int32_t column) {
    int64_t end = column;
    for (const char* p = from; p < to; ++p) end = *p == '\t' ? pastedTabEnd(static_cast<int32_t>(end)) : end + 1;
    if (end >= INT32_MAX / 2) return nullptr;
    LineNode* line = createLine(after, static_cast<int32_t>(end - column));
    if (!line) return nullptr;
    char* out = line->text;
    for (const char* p = from; p < to; ++p) {
        int32_t next = *p == '\t' ? pastedTabEnd(column) : column + 1;
        if (*p == '\t') std::memset(out, blank, static_cast<size_t>(next - column));
        else *out = *p;
        out += next - column;
        column = next;
    }
    *out = 0;
    line->length = static_cast<int32_t>(out - line->text);
    return line;
}

}  // namespace

void resetInsertMode() { insertMode = 0xFF; }

void toggleInsert() {
    insertMode = insertMode ? 0 : 0xFF;
    if (insertMode) setCursorShape(12, 13);
    else setCursorShape(0, 13);
}

int32_t typeCharacter(char ch, Document* document) {
    int32_t c = textColumn(document);
    if (document->pastEnd && !materializePastEndRow(document)) return c;
    LineNode* line = document->currentLine;
    undoNoteChange(document, line, currentLineIndex(document));
    if (c >= line->length) {
        padTo(line, c);
        appendChar(line, ch);
    } else if (insertMode) {
        insertChar(line, c, ch);
    } else {
        line->text[c] = ch;
    }
    return c;
}

int32_t deleteForward(EditWindow* window, uint8_t* changed) {
    Document* d = window->document;
    int32_t c = textColumn(d);
    LineNode* line = d->currentLine;
    if (d->pastEnd || (c >= line->length && !line->next)) return c;
    int32_t index = currentLineIndex(d);
    undoNoteChange(d, line, index);
    if (c < line->length) {
        deleteChar(line, c);
    } else {
        padTo(line, c);
        joinNextLine(d, line, index);
        redrawWindow(window);
    }
    if (changed) *changed = 0xFF;
    return c;
}

int32_t backspaceTarget(EditWindow* window) {
    const Document* d = window->document;
    int32_t c = textColumn(d);
    if (!d->pastEnd && outdentApplies(d->currentLine, c)) return outdentTarget(d->currentLine, c);
    return c - 1;
}

int32_t backspace(EditWindow* window) {
    Document* d = window->document;
    int32_t c = textColumn(d);
    int32_t target = backspaceTarget(window);
    if (target < 0) {
        if (d->pastEnd) return target;
        if (!d->currentLine->prev) return 0;
        moveCursor(window, 0, -1);
        LineNode* line = d->currentLine;
        int32_t length = line->length;
        int32_t index = currentLineIndex(d);
        undoNoteChange(d, line, index);
        joinNextLine(d, line, index);
        d->modified = 0xFF;
        redrawWindow(window);
        return length;
    }
    if (d->pastEnd) return target;
    LineNode* line = d->currentLine;
    for (int32_t n = c - target; n > 0; --n) {
        if (target >= line->length) continue;
        undoNoteChange(d, line, currentLineIndex(d));
        deleteChar(line, target);
        d->modified = 0xFF;
    }
    return target;
}

int32_t splitLine(EditWindow* window) {
    Document* d = window->document;
    int32_t c = textColumn(d);
    if (d->pastEnd) {
        // Enter on the past-end row adds one empty line at the end; the cursor
        // goes on to the past-end row below it.
        if (materializePastEndRow(d) && moveCursor(window, 0, 1)) redrawWindow(window);
        const LineNode* above = indentationSource(d->currentLine);
        return above ? indentationOf(above) : 0;
    }
    LineNode* line = d->currentLine;
    int32_t index = currentLineIndex(d);
    undoNoteInserted(d, index + 1, 1);
    LineNode* added = createLine(line, 0);
    if (!added) return c;
    int32_t indentation = indentNewLine(added, line);
    if (c < line->length) {
        padTo(added, indentation);
        appendText(added, line->text + c);
        undoNoteChange(d, line, index);
        truncateLine(line, c);
    }
    if (moveCursor(window, 0, 1)) redrawWindow(window);
    return indentation;
}

int32_t insertTab(Document* document) {
    int32_t c = textColumn(document);
    if (document->pastEnd && !materializePastEndRow(document)) return c;
    LineNode* line = document->currentLine;
    int32_t stop = nextTabStop(c);
    bool inIndentation = indentationOf(line) >= (c < line->length ? c : line->length);
    char blanks[lineBufferSize + 8];
    std::memset(blanks, blank, static_cast<size_t>(stop - c));
    blanks[stop - c] = 0;
    undoNoteChange(document, line, currentLineIndex(document));
    insertText(line, c, blanks);
    if (keepFormat && inIndentation) setLineTabbed(line, 0xFF);
    return stop;
}

void typeCommand(EditWindow* window, char ch) {
    if (selectionActive) deleteSelection(window);
    int32_t c = typeCharacter(ch, window->document);
    if (moveCursor(window, 1, 0)) {
        const Document* d = window->document;
        repaintRowFrom(window, d->cursorColumn - 1, d->currentLine, c);
    }
}

uint8_t deleteCommand(EditWindow* window) {
    if (selectionActive) return deleteSelection(window);
    uint8_t changed = 0;
    int32_t c = deleteForward(window, &changed);
    const Document* d = window->document;
    if (!d->pastEnd) repaintRowFrom(window, d->cursorColumn, d->currentLine, c);
    return changed;
}

uint8_t backspaceCommand(EditWindow* window) {
    if (selectionActive) return deleteSelection(window);
    const Document* d = window->document;
    int32_t c = textColumn(d);
    int32_t target = backspace(window);
    uint8_t onlyCursorMoved = moveCursor(window, target - c, 0);
    if (d->pastEnd || !onlyCursorMoved) return 0;
    const LineNode* line = d->currentLine;
    if (target <= line->length) repaintRowFrom(window, d->cursorColumn, line, target);
    else repaintRowFrom(window, 0, line, d->leftColumn);
    return 0;
}

void tabCharCommand(EditWindow* window) {
    if (selectionActive) deleteSelection(window);
    Document* d = window->document;
    int32_t c = textColumn(d);
    int32_t stop = insertTab(d);
    if (moveCursor(window, stop - c, 0)) repaintRowFrom(window, d->cursorColumn - (stop - c), d->currentLine, c);
}

// The rest of the cursor's line waits on a line of its own below while the
// text goes in, so that every character is in the document at every step
// (a session ending meanwhile writes them all); it is joined to the text's
// last line at the end. The first piece of the text joins the cursor's line.
uint8_t insertPastedText(EditWindow* window, const char* text, uint32_t length) {
    uint8_t removed = deleteSelection(window);
    if (length == 0) return removed;
    Document* d = window->document;
    ChangeUnderWay change(d);
    int32_t c = textColumn(d);
    if (d->pastEnd && !materializePastEndRow(d)) return removed;
    LineNode* line = d->currentLine;
    int32_t index = currentLineIndex(d);
    undoNoteChange(d, line, index);
    padTo(line, c);
    LineNode* rest = createLine(line, line->length - c);
    if (!rest) return removed;
    appendText(rest, line->text + c);
    truncateLine(line, c);
    LineNode* last = line;
    int32_t breaks = 0;
    const char* end = text + length;
    for (const char* p = text;;) {
        const char* next = nullptr;
        const char* stop = lineBreakFrom(p, end, &next);
        bool first = breaks == 0;
        int32_t column = first ? c : 0;
        LineNode* piece = pastedLine(last, p, stop, column);
        if (!piece) break;
        if (first) {
            joinLines(line, piece);
            deleteLine(piece);
        } else {
            last = piece;
        }
        // A line that begins with a TAB is indented with TABs in its file, as when it is read.
        if (keepFormat && column == 0 && p < stop && *p == '\t') setLineTabbed(last, 0xFF);
        if (stop == end) break;
        endIfRequested();
        ++breaks;
        p = next;
        if (p == end) {  // the text ends with a line break: the rest begins a line of its own
            LineNode* added = createLine(last, 0);
            if (added) last = added;
            break;
        }
    }
    int32_t column = last->length;
    joinLines(last, rest);
    deleteLine(rest);
    // One line went on at the line noted and each break began a new one;
    // no line that was there before moved, so they are noted once they are in.
    undoNoteInserted(d, index + 1, breaks);
    if (moveCursor(window, column - c, breaks)) redrawWindow(window);  // else it has repainted
    return 0xFF;
}

void enterCommand(EditWindow* window) {
    int32_t c = textColumn(window->document);
    int32_t indentation = splitLine(window);
    moveCursor(window, indentation - c, 0);
}
