#include "search/find_change.h"

#include <algorithm>
#include <cstring>

#include "config/settings.h"
#include "edit/motion.h"
#include "edit/selection.h"
#include "platform/letter_case.h"
#include "platform/session_table.h"
#include "platform/utf8.h"
#include "screen/status_line.h"
#include "text/document.h"
#include "text/recovery.h"
#include "text/undo_history.h"
#include "vocabulary/commands.h"
#include "vocabulary/questions.h"

char findText[fieldTextSize];
char changeFindText[fieldTextSize];
char changeToText[fieldTextSize];
uint8_t matchCase;

namespace {

constexpr int maxCopied = fieldTextSize - 1;

struct Match {
    int32_t column, line;
};

// The letters a case-blind search takes as one: A to Z as a to z; with the
// session table in use also every capital whose small letter has a byte
// (code page 437's É and é, Ñ and ñ, Σ and σ; the session's Ş and ş).
struct CaseFolding {
    uint8_t folded[256];
    uint32_t version;
    bool built, forTable;
};
CaseFolding caseFolding;

const uint8_t* foldingTable() {
    CaseFolding& f = caseFolding;
    if (f.built && f.version == sessionTableVersion() && f.forTable == sessionTableInUse()) return f.folded;
    for (int byte = 0; byte < 256; ++byte)
        f.folded[byte] = static_cast<uint8_t>(lowerLetter(static_cast<char>(byte)));
    for (int byte = 0x80; byte < 256 && sessionTableInUse(); ++byte) {
        int small = sessionByteOf(unicodeLowerCase(sessionCharOf(static_cast<uint8_t>(byte))));
        if (small >= 0x80) f.folded[byte] = static_cast<uint8_t>(small);
    }
    f.version = sessionTableVersion();
    f.forTable = sessionTableInUse();
    f.built = true;
    return f.folded;
}

// As strstr on copies of both texts in lower case, without the copies: a
// search runs over every line of a document.
int32_t firstFoldedOccurrence(const char* text, const char* pattern) {
    if (!*pattern) return 0;
    const uint8_t* folded = foldingTable();
    auto foldedChar = [folded](char c) { return folded[static_cast<uint8_t>(c)]; };
    uint8_t first = foldedChar(*pattern);
    for (const char* start = text; *start; ++start) {
        if (foldedChar(*start) != first) continue;
        const char* t = start + 1;
        const char* p = pattern + 1;
        while (*p && foldedChar(*t) == foldedChar(*p)) ++t, ++p;
        if (!*p) return static_cast<int32_t>(start - text);
        if (!*t) break;  // the text ran out: no later start can hold the pattern
    }
    return -1;
}

int32_t firstOccurrence(const char* text, const char* pattern) {
    const char* found = std::strstr(text, pattern);
    return found ? static_cast<int32_t>(found - text) : -1;
}

void recordMatch(int32_t line, int32_t column, const char* pattern) {
    selFirstLine = selLastLine = line;
    selFirstColumn = column;
    selLastColumn = column + static_cast<int32_t>(std::strlen(pattern)) - 1;
}

Match recordedMatch() { return Match{selFirstColumn, selFirstLine}; }

// On the past-end row a search starts at the last line.
int32_t cursorLine(const Document* d) { return currentLineIndex(d); }
int32_t cursorRowIndex(const Document* d) { return d->topLine + d->cursorRow; }

void moveCursorTo(EditWindow* window, int32_t column, int32_t line) {
    const Document* d = window->document;
    moveCursor(window, column - textColumn(d), line - cursorRowIndex(d));
}

// A previous match (or any selection) is unmarked and the cursor put on its start.
void dropSelection(EditWindow* window) {
    if (!selectionActive) return;
    selectionActive = 0;
    moveCursorTo(window, selFirstColumn, selFirstLine);
    paintSelection(window, pageColor, pageColor);
}

void showMatch(EditWindow* window) {
    selectionActive = selectionIsBox = 0xFF;
    paintSelection(window, pageColor, pageColorTag);
}

LineNode* nextLineWrapping(Document* d, LineNode* node, int32_t* line) {
    if (node->next) {
        ++*line;
        return node->next;
    }
    *line = 0;
    return d->firstLine;
}

bool isBefore(Match m, int32_t column, int32_t line) {
    return m.line < line || (m.line == line && m.column <= column);
}

// Asks about one match; the answer of the "Change ?" box, which is put where
// it does not hide the match.
int confirmChange(EditWindow* window, Match m) {
    moveCursorTo(window, m.column, m.line);
    showMatch(window);
    int box = window->document->cursorRow > window->height / 2 ? boxChangeTop : boxChangeBottom;
    int answer = askUser(box);
    selectionActive = 0;
    return answer;
}

// The recorded match of the current line, whose index is line, replaced by
// changeToText, as the undo history has it.
void noteAndReplace(Document* d, int32_t line) {
    int32_t column = selFirstColumn;
    int32_t removed = std::min(selLastColumn - selFirstColumn + 1, d->currentLine->length - column);
    undoNoteReplace(d, d->currentLine, line, column, removed, static_cast<int32_t>(std::strlen(changeToText)));
    replaceMatch(d->currentLine, changeToText);
}

void replaceWithoutAsking(EditWindow* window, Match m) {
    Document* d = window->document;
    d->currentLine = lineAt(d, m.line);
    d->cursorRow = 0;
    d->topLine = m.line;
    d->pastEnd = 0;  // the position fields must describe currentLine for the next lookup
    noteAndReplace(d, m.line);
}

}  // namespace

void resetFindChange() {
    std::memset(findText, 0, sizeof findText);
    std::memset(changeFindText, 0, sizeof changeFindText);
    std::memset(changeToText, 0, sizeof changeToText);
    matchCase = 0;
    caseFolding = CaseFolding{};
}

int32_t searchText(const char* text, const char* pattern) {
    return matchCase ? firstOccurrence(text, pattern) : firstFoldedOccurrence(text, pattern);
}

uint8_t findFrom(EditWindow* window, const char* pattern, int32_t c0, int32_t l0, int32_t c, int32_t l) {
    Document* d = window->document;
    LineNode* node = lineAt(d, l);
    if (c < node->length) {
        int32_t from = c + 1 > 0 ? c + 1 : 0;
        int32_t p = searchText(node->text + from, pattern);
        if (p >= 0) {
            recordMatch(l, from + p, pattern);
            return 0xFF;
        }
    }
    node = nextLineWrapping(d, node, &l);
    showPosition(0, l);
    while (true) {
        endIfRequested();
        int32_t p = searchText(node->text, pattern);
        if (p >= 0) {
            recordMatch(l, p, pattern);
            if (l != l0 || p <= c0) return 0xFF;
        }
        if (l == l0) return 0;
        node = nextLineWrapping(d, node, &l);
        showPosition(0, l);
    }
}

void findNext(EditWindow* window) {
    dropSelection(window);
    Document* d = window->document;
    int32_t c = textColumn(d), l = cursorLine(d);
    if (findFrom(window, findText, c, l, c, l)) {
        Match m = recordedMatch();
        moveCursorTo(window, m.column, m.line);
        showMatch(window);
        return;
    }
    showPosition(c, cursorRowIndex(d));
    askUser(boxMatchNotFound);
}

uint8_t changeText(EditWindow* window, uint8_t verify) {
    dropSelection(window);
    Document* d = window->document;
    int32_t c0 = textColumn(d), l0 = cursorLine(d);
    int32_t c = c0, l = l0;
    Document kept = *d;
    bool changed = false, nothingFound = true, report = false, wrapped = false;
    int32_t findLength = static_cast<int32_t>(std::strlen(changeFindText));
    int32_t toLength = static_cast<int32_t>(std::strlen(changeToText));
    ChangeUnderWay change(nullptr);
    // An empty text would be found at the search position itself for ever.
    while (findLength > 0 && findFrom(window, changeFindText, c0, l0, c, l)) {
        Match m = recordedMatch();
        // A search that passed the end of the document comes back before the
        // start; after that, matches beyond the start were done already, and
        // a second pass past the end would find the replacements again.
        if (isBefore(m, c, l)) {
            if (wrapped) break;
            wrapped = true;
        } else if (wrapped && !isBefore(m, c0, l0)) {
            break;
        }
        nothingFound = false;
        report = true;
        bool replace = true;
        if (verify) {
            int answer = confirmChange(window, m);
            if (answer == answerCancel) {
                report = false;
                break;
            }
            replace = answer == answerYes;
        }
        if (!replace) {
            c = m.column + findLength - 1;
            l = m.line;
            continue;
        }
        if (verify) {
            noteAndReplace(d, m.line);
            redrawWindow(window);
            undoStepBoundary();  // each confirmed replacement is a step of its own
        } else {
            replaceWithoutAsking(window, m);
        }
        // The start keeps its place in the text when a replacement before it
        // on its line moves it.
        if (m.line == l0 && m.column <= c0) c0 += toLength - findLength;
        c = m.column + toLength - 1;
        l = m.line;
        if (!changed) change.begin(d);
        changed = true;
        endIfRequested();
    }
    *d = kept;
    selectionActive = 0;
    moveCursor(window, 0, 0);
    redrawWindow(window);
    if (report) askUser(boxChangeComplete);
    else if (nothingFound) askUser(boxMatchNotFound);
    return changed ? 0xFF : 0;
}

void replaceMatch(LineNode* line, const char* text) {
    int32_t column = selFirstColumn;
    for (int32_t n = selLastColumn - selFirstColumn + 1; n > 0 && column < line->length; --n) deleteChar(line, column);
    insertText(line, column, text);
}

void copySelectionText(EditWindow* window, char* buffer) {
    if (!selectionActive || !window || !window->document) return;
    const LineNode* node = lineAt(window->document, selFirstLine);
    int n = 0;
    for (int32_t column = selFirstColumn; column <= selLastColumn && n < maxCopied; ++column, ++n) {
        buffer[n] = column < node->length ? node->text[column] : ' ';
    }
    buffer[n] = 0;
}
