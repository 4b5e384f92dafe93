#pragma once
// Undo and Redo in the edit window: a step of the shown document's history
// undone or redone, the cursor put back where the step began (or, redone,
// where it ended), the view scrolled to it only when it lies outside, and
// only the rows that changed repainted.
#include "edit/edit_window.h"

void undoCommand(EditWindow* window);
void redoCommand(EditWindow* window);
