#pragma once
// The selection and the paste buffer. The selection is one set of extents for
// the whole program, applied to whichever document is shown; the paste buffer
// is a document of its own, outside the document table.
#include <cstdint>

#include "edit/edit_window.h"

extern uint8_t selectionActive;
extern uint8_t selectionIsBox;
extern int32_t anchorColumn, anchorLine;
extern int32_t selFirstColumn, selLastColumn;
// First > last: nothing is marked.
extern int32_t selFirstLine, selLastLine;

// Created on first use; always at least one line.
extern Document* pasteBuffer;
// 0xFF: the contents are a box, pasted at the cursor column.
extern uint8_t pasteIsBox;
// The edit window shows the paste buffer; savedWindow holds what it showed.
extern uint8_t editingPasteBuffer;
extern EditWindow savedWindow;

// Item numbers 1, 2, 7 and 8 of the Sel commands mark a box, 3 to 6 lines.
void startSelection(Document* document, uint8_t item);
// Recomputes the extents from the anchor and the cursor; the caller repaints.
void extendSelection(Document* document);
void endSelection(EditWindow* window);
// Deletes the marked text; the cursor goes to its start. 0xFF when text was
// removed (a marking may hold nothing, or only the past-end row).
uint8_t deleteSelection(EditWindow* window);
// The marked text replaces the paste buffer's contents; 0 when nothing was
// marked (or the paste buffer itself is shown) and nothing was copied.
uint8_t copySelection(EditWindow* window);
// The paste buffer's text on the host's clipboard: a line copy's lines each
// with its line break, a box's rows with line breaks between them.
void putPasteBufferOnClipboard();
// The paste buffer's contents go in at the cursor: as a box at its column, or
// as whole lines before its line. 0 when there was nothing to paste.
uint8_t pasteFromBuffer(EditWindow* window);
Document* createPasteBuffer();
void editPasteBuffer(EditWindow* window);
void endPasteEdit(EditWindow* window);
// Reverses the order of the paste buffer's lines.
void flipPasteBuffer(EditWindow* window);
// Nothing marked, no paste buffer and none being edited, as at start (for the
// tests); the paste buffer is forgotten, not freed.
void resetSelection();
