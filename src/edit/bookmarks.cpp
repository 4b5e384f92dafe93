/*
 * Keeps one ordered array of saved positions and moves a window back to them. Adding and removing
 * go through resizeBookmarks, which fits the block to bookmarkCount, so the count changes first.
 * Stepping wraps round the array and leaves the jump to visitBookmark, which shows the document
 * before restoring its position fields.
 */
#include "edit/bookmarks.h"

#include "edit/edit_window.h"
#include "edit/selection.h"
#include "heap/heap.h"

Bookmark* bookmarks;
int32_t bookmarkCount;
int32_t currentBookmark = -1;

namespace {

void resizeBookmarks() {
    if (bookmarkCount == 0) {
        if (bookmarks) memFree(bookmarks);
        bookmarks = nullptr;
        return;
    }
    bookmarks = static_cast<Bookmark*>(
        memRealloc(bookmarks, static_cast<uint32_t>(bookmarkCount) * static_cast<uint32_t>(sizeof(Bookmark))));
}

// Closes the gap so the order is kept; adjusting currentBookmark is left to the caller.
void removeRecord(int32_t index) {
    for (int32_t i = index; i + 1 < bookmarkCount; ++i) bookmarks[i] = bookmarks[i + 1];
    --bookmarkCount;
    resizeBookmarks();
}

// -1 when none remain.
void keepCurrentInRange() {
    if (currentBookmark >= bookmarkCount) currentBookmark = bookmarkCount - 1;
}

// The paste buffer is not in the document table: it is shown only while it
// is being edited, and then the window stays on it.
bool showBookmarkDocument(EditWindow* window, Document* document) {
    if (window->document == document) return true;
    if (editingPasteBuffer || documentIndex(document) < 0) return false;
    showDocument(window, document);
    // Checked again because the jump must not write a position into a different document.
    return window->document == document;
}

// A line that no longer exists (the document became shorter) gives the
// past-end row, in the remembered window row where the view allows it.
void restorePosition(Document* d, const Bookmark& mark) {
    int32_t target = mark.topLine + mark.cursorRow;
    int32_t reached = target;
    d->currentLine = lineAtClamped(d, &reached);
    d->leftColumn = mark.leftColumn;
    d->cursorColumn = mark.cursorColumn;
    d->topLine = mark.topLine;
    d->cursorRow = mark.cursorRow;
    d->pastEnd = 0;
    if (reached == target) return;
    int32_t pastEndRow = reached + 1;
    d->pastEnd = 0xFF;
    d->topLine = pastEndRow - mark.cursorRow;
    if (d->topLine < 0) {
        d->topLine = 0;
        d->cursorRow = pastEndRow;
    }
}

}  // namespace

void addBookmark(EditWindow* window) {
    const Document* d = window->document;
    currentBookmark = bookmarkCount;
    ++bookmarkCount;
    resizeBookmarks();
    bookmarks[currentBookmark] =
        Bookmark{window->document, d->leftColumn, d->topLine, d->cursorColumn, d->cursorRow};
}

void deleteBookmark() {
    if (bookmarkCount <= 0) return;
    // The following record slides into this index and becomes current.
    removeRecord(currentBookmark);
    keepCurrentInRange();
}

void nextBookmark(EditWindow* window) {
    if (bookmarkCount <= 0) return;
    if (++currentBookmark >= bookmarkCount) currentBookmark = 0;
    visitBookmark(window, currentBookmark);
}

void prevBookmark(EditWindow* window) {
    if (bookmarkCount <= 0) return;
    if (--currentBookmark < 0) currentBookmark = bookmarkCount - 1;
    visitBookmark(window, currentBookmark);
}

void visitBookmark(EditWindow* window, int32_t index) {
    if (index < 0 || index >= bookmarkCount) return;
    const Bookmark mark = bookmarks[index];
    if (!showBookmarkDocument(window, mark.document)) return;
    restorePosition(window->document, mark);
    redrawWindow(window);
}

// Must run before the document is freed, since records hold its pointer. An index is looked at
// again after a removal, because the next record has moved into it.
void removeBookmarksOf(const Document* document) {
    for (int32_t i = 0; i < bookmarkCount;) {
        if (bookmarks[i].document != document) {
            ++i;
            continue;
        }
        removeRecord(i);
        // Keeps the same record current when one before it goes.
        if (i < currentBookmark) --currentBookmark;
    }
    keepCurrentInRange();
}

void resetBookmarks() {
    bookmarks = nullptr;
    bookmarkCount = 0;
    currentBookmark = -1;
}
