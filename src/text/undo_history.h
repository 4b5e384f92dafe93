#pragma once
// Undo and redo. Each document has a history of steps in the editor's heap;
// a step is what one command changed (a run of typing, a macro's replay ...),
// as records of lines: lines changed in place (the bytes that differ from
// what they are now), runs of lines taken out or put in (the nodes
// themselves, set aside with their texts and what the file had of them), the
// paste buffer reversed, a flag inverted. Undoing a record and redoing it are
// the same exchange of what it holds with what the document has, so neither
// takes memory unless a line has to grow. undoLimit caps each history; the
// oldest steps go first, and a history the heap cannot hold is dropped while
// the change itself goes on.
#include <cstdint>

#include "text/document.h"

// Where the cursor and the view stood.
struct UndoPlace {
    int32_t row;     // topLine + cursorRow
    int32_t column;  // leftColumn + cursorColumn
    int32_t topLine;
    int32_t leftColumn;
    uint8_t pastEnd;
};

// What a command is to the grouping of steps: a run of typed characters, of
// BackSpc or of Delete is one step, which any other command ends.
enum : uint8_t { undoOther, undoTyping, undoBackSpc, undoDelete };

// A command from its start to its end: what it changes goes into one step,
// with the commands it runs (a menu's choice). The shown document's place at
// the start is where an undo puts the cursor back.
void undoBeginCommand(const Document* shown, uint8_t kind);
void undoEndCommand();
// Several commands as one step (a macro's replay, the command line's change),
// whatever boundaries they mark.
struct UndoGroup {
    UndoGroup();
    ~UndoGroup();
    UndoGroup(const UndoGroup&) = delete;
    UndoGroup& operator=(const UndoGroup&) = delete;
};
// The step ends here (each confirmed replacement of Find & Verify is one),
// unless a group holds it together.
void undoStepBoundary();
// The step being recorded ends, whatever holds it: before an undo or a save.
void undoCloseStep();

// Each change is noted just before it is made, and a line noted is changed
// to its end before the next note. Indexes count the document's lines from 0.
//
// The line at index changes in place. Noting the line noted last again costs
// a comparison: typing, and a change of every line, go through here.
inline void undoNoteChange(Document* document, LineNode* line, int32_t index);
// The line at index has removed bytes from column on replaced by inserted
// ones (a change of the search): recorded as that, without a copy of the
// line, where the line's other bytes stay as they are.
void undoNoteReplace(Document* document, LineNode* line, int32_t index, int32_t column, int32_t removed,
                     int32_t inserted);
// count lines go in at index, which the first of them will have: noted just
// before, or just after where no line that was there moved meanwhile.
void undoNoteInserted(Document* document, int32_t index, int32_t count);
// As deleteLine for the document's line at index: the line now in its place,
// or null after the last. The line goes into the history.
LineNode* undoRemoveLine(Document* document, LineNode* line, int32_t index);
// The lines of another document (the paste buffer) were reversed, or a flag
// inverted (the paste buffer's kind), by a command on this one.
void undoNoteReversed(Document* document, Document* reversed);
void undoNoteToggled(Document* document, uint8_t* flag);

// The document was written: undone or redone back to here, it is not modified.
void undoNoteSaved(Document* document);
// The document goes, or its lines were replaced outside the history: its
// history goes with them.
void undoForget(const Document* document);
// Gives back every history, for the heap when memory runs out; 0xFF when
// there was any. Not while a step is being undone.
uint8_t undoReclaim();

// One step undone (direction -1) or redone (+1). The document's cursor goes
// to where it was before (after) the step, with the view it had then.
enum : uint8_t { undoNothing, undoDone, undoNoMemory };
struct UndoOutcome {
    UndoPlace place;
    int32_t firstIndex;  // the first line changed
    int32_t lastIndex;   // the last, when no line came or went
    uint8_t linesMoved;  // lines came or went: everything below firstIndex moved
    uint8_t modified;    // the document differs from what was last saved
};
uint8_t undoApply(Document* document, int direction, UndoOutcome* outcome);

// What the status row is to say of the histories since it was last asked:
// "undo history dropped" when one went, "no memory to undo"; null when
// nothing (the field is the command line's, 24 wide).
const char* undoTakeMessage();

// The bytes a document's history holds: its steps and the lines they keep.
uint64_t undoHistoryBytes(const Document* document);
// Every line that a history holds, for checks of the line store.
void undoVisitHeldLines(void (*visit)(const LineNode* line, void* context), void* context);
// No history and no command under way, as at start (for the tests); the
// histories are forgotten, not freed.
void resetUndoHistory();

// The line changed last, whose record is open.
struct UndoPending {
    const Document* document;
    int32_t index;
};
extern UndoPending undoPending;
void undoNoteChangeSlowly(Document* document, LineNode* line, int32_t index);

inline void undoNoteChange(Document* document, LineNode* line, int32_t index) {
    if (undoPending.document == document && undoPending.index == index) return;
    undoNoteChangeSlowly(document, line, index);
}
