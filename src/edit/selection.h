#pragma once
// The selection: one set of extents for the whole program, applied to the
// document shown. The paste-buffer flag lives here too.
#include <cstdint>

#include "edit/edit_window.h"

extern uint8_t selectionActive;
extern uint8_t selectionIsBox;
extern int32_t anchorColumn, anchorLine;
extern int32_t selFirstColumn, selLastColumn;
extern int32_t selFirstLine, selLastLine;
extern uint8_t editingPasteBuffer;

// Item numbers 1, 2, 7 and 8 of the Sel commands mark a box, 3 to 6 lines.
void startSelection(Document* document, uint8_t item);
void extendSelection(Document* document);
void endSelection(EditWindow* window);
void deleteSelection(EditWindow* window);
