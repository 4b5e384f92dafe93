#include "edit/undo.h"

#include "edit/selection.h"
#include "text/undo_history.h"

namespace {

// The cursor at the place in the view it had before, when it shows there;
// otherwise in the view the place had, fitted to the window. True when the
// view stayed.
bool fitView(EditWindow* window, const UndoPlace& place, int32_t oldTop, int32_t oldLeft) {
    Document* d = window->document;
    bool shown = place.row >= oldTop && place.row < oldTop + window->height && place.column >= oldLeft &&
                 place.column < oldLeft + window->width;
    if (shown) {
        d->topLine = oldTop;
        d->leftColumn = oldLeft;
    }
    if (place.row - d->topLine >= window->height) d->topLine = place.row - window->height + 1;
    if (place.column - d->leftColumn >= window->width) d->leftColumn = place.column - window->width + 1;
    d->cursorRow = place.row - d->topLine;
    d->cursorColumn = place.column - d->leftColumn;
    return d->topLine == oldTop && d->leftColumn == oldLeft;
}

void repaintChanged(EditWindow* window, const UndoOutcome& outcome) {
    const Document* d = window->document;
    if (outcome.firstIndex < 0) {
        redrawRows(window, 0, -1);  // the cursor and the position field only
        return;
    }
    int32_t last = outcome.linesMoved ? d->topLine + window->height - 1 : outcome.lastIndex;
    int32_t firstRow = outcome.firstIndex - d->topLine, lastRow = last - d->topLine;
    if (firstRow >= window->height || lastRow < 0) firstRow = 0, lastRow = -1;
    redrawRows(window, firstRow, lastRow);
}

void applyStep(EditWindow* window, int direction) {
    Document* d = window->document;
    if (selectionActive) endSelection(window);
    int32_t oldTop = d->topLine, oldLeft = d->leftColumn;
    UndoOutcome outcome;
    if (undoApply(d, direction, &outcome) != undoDone) return;
    if (fitView(window, outcome.place, oldTop, oldLeft)) repaintChanged(window, outcome);
    else redrawWindow(window);
    // While the paste buffer is edited no file's flag changes.
    if (editingPasteBuffer) return;
    if (outcome.firstIndex >= 0) touchCurrentDocument();
    d->modified = outcome.modified;
}

}  // namespace

void undoCommand(EditWindow* window) { applyStep(window, -1); }
void redoCommand(EditWindow* window) { applyStep(window, 1); }
