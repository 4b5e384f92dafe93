#pragma once
// A screen, a document built from lines and a window over it, for the tests
// of the edit window, the motions and the text changes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "config/settings.h"
#include "edit/edit_window.h"
#include "edit/selection.h"
#include "heap/heap.h"
#include "platform/dos.h"
#include "screen/screen.h"
#include "screen/status_line.h"
#include "support/editor_harness.h"
#include "text/document.h"
#include "text/line_index.h"

namespace editfix {

using Lines = std::vector<std::string>;
using Codes = std::vector<CommandCode>;

// Dispatches the codes one after the other, as the main loop would.
inline void send(EditWindow* w, const Codes& codes) {
    for (CommandCode code : codes) dispatchCommand(code, w);
}

// An empty document table (what a test left there is dropped, not freed).
inline void resetDocuments() { documentTable = DocumentTable{}; }

// The status row on, no menu bar; with a border when asked; no documents,
// no selection, no tab stops.
inline void layOutScreen(bool border = false) {
    resetDocuments();
    selectionActive = selectionIsBox = 0;
    tabStops = nullptr;
    menuON = 0;
    statusON = 0xFF;
    borderON = border ? 0xFF : 0;
    keyCode = 0;
    topBorder = '=';
    setupScreen(nullptr);  // menuON is off
}

inline char* heapText(const char* text) {
    size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(memAlloc(static_cast<uint32_t>(size)));
    std::memcpy(copy, text, size);
    return copy;
}

// A document of these lines (at least one), entered at table index 0, with
// the cursor at the start.
inline Document* makeDocument(const std::vector<std::string>& lines, const char* path = "C:\\T\\DOC.TXT") {
    Document* d = addDocument("DOC.TXT");
    d->path = heapText(path);
    LineNode* last = nullptr;
    for (const std::string& text : lines) {
        last = createLine(last, 0);
        appendText(last, text.c_str());
        if (!d->firstLine) d->firstLine = last;
    }
    if (!d->firstLine) d->firstLine = createLine(nullptr, 0);
    d->currentLine = d->firstLine;
    return d;
}

// While it lives the line index knows nothing and keeps nothing: lookups
// walk from the current line, as once the heap has had no room for it.
struct WithoutLineIndex {
    LineIndex saved = lineIndexState;
    WithoutLineIndex() {
        lineIndexState = LineIndex();
        lineIndexState.givenUp = 0xFF;
    }
    ~WithoutLineIndex() { lineIndexState = saved; }
};

inline EditWindow makeWindow(Document* d, int width = 80, int height = 24) {
    return EditWindow{textArea.x, textArea.y, width, height, d};
}

inline LineNode* nthLine(const Document* d, int index) {
    LineNode* line = d->firstLine;
    while (index-- > 0 && line) line = line->next;
    return line;
}

inline int lineCount(const Document* d) {
    int n = 0;
    for (const LineNode* line = d->firstLine; line; line = line->next) ++n;
    return n;
}

inline std::vector<std::string> linesOf(const Document* d) {
    std::vector<std::string> lines;
    for (const LineNode* line = d->firstLine; line; line = line->next) lines.emplace_back(line->text, line->length);
    return lines;
}

// The cursor on text line `line` (or the past-end row: the line count) and
// text column `column`, the view scrolled as little as needed.
inline void placeCursor(EditWindow* w, int line, int column) {
    Document* d = w->document;
    int count = lineCount(d);
    d->pastEnd = line >= count ? 0xFF : 0;
    d->currentLine = nthLine(d, d->pastEnd ? count - 1 : line);
    d->topLine = line < w->height ? 0 : line - w->height + 1;
    d->cursorRow = line - d->topLine;
    d->leftColumn = column < w->width ? 0 : column - w->width + 1;
    d->cursorColumn = column - d->leftColumn;
}

inline int rowIndex(const Document* d) { return d->topLine + d->cursorRow; }

// The position fields agree with each other and with the window.
inline void expectPositionInvariant(const EditWindow& w) {
    const Document* d = w.document;
    int index = 0;
    for (const LineNode* line = d->firstLine; line != d->currentLine; line = line->next) {
        ASSERT_NE(line, nullptr) << "currentLine is not in the list";
        ++index;
    }
    EXPECT_EQ(index, d->topLine + d->cursorRow - (d->pastEnd ? 1 : 0));
    if (d->pastEnd) {
        EXPECT_EQ(d->currentLine->next, nullptr);
    }
    EXPECT_GE(d->leftColumn, 0);
    EXPECT_GE(d->topLine, 0);
    EXPECT_GE(d->cursorColumn, 0);
    EXPECT_LT(d->cursorColumn, w.width);
    EXPECT_GE(d->cursorRow, 0);
    EXPECT_LT(d->cursorRow, w.height);
}

// Every window row shows its line from leftColumn on, the rest blank, and
// the hardware cursor stands on the cursor cell.
inline void expectScreenShowsDocument(const EditWindow& w) {
    const Document* d = w.document;
    const LineNode* line = nthLine(d, d->topLine);
    for (int r = 0; r < w.height; ++r, line = line ? line->next : nullptr) {
        std::string text;
        if (line && line->length > d->leftColumn) text.assign(line->text + d->leftColumn);
        text.resize(static_cast<size_t>(w.width), ' ');
        EXPECT_EQ(harness::screenText(w.x, w.y + r, w.width), text) << "window row " << r;
    }
    int column, row;
    harness::cursorPosition(&column, &row);
    EXPECT_EQ(column, w.x + d->cursorColumn);
    EXPECT_EQ(row, w.y + d->cursorRow);
}

// The DOS path of a host path: drive C: is the host's root.
inline std::string dosPathOf(const std::string& hostPath) {
    std::string path = "C:";
    for (char c : hostPath) path += c == '/' ? '\\' : c;
    return path;
}

// Makes a host directory the editor's current directory.
inline void enterHostDirectory(const std::string& hostPath) {
    ASSERT_TRUE(dosChangeDirectory(dosPathOf(hostPath).c_str())) << hostPath;
}

inline std::string positionField() { return harness::screenText(statusPositionColumn(), statusRow, 9); }

}  // namespace editfix
