#pragma once
// Cursor and viewport motion in the shown document.
#include <cstdint>

#include "edit/edit_window.h"

// Moves by the column and line deltas, scrolling just enough to keep the
// cursor in the window: 0 when the whole window was repainted, 0xFF when only
// the cursor (and the selection colours) moved.
uint8_t moveCursor(EditWindow* window, int32_t dx, int32_t dy);
void lineStart(EditWindow* window);
void lineEnd(EditWindow* window);
void fileStart(EditWindow* window);
void fileEnd(EditWindow* window);
// direction -1 up, +1 down: exactly one window height, or nothing at all.
void movePage(EditWindow* window, int direction);

// Column deltas for moveCursor.
int32_t tabForward(EditWindow* window);
int32_t tabBackward(EditWindow* window);
int32_t wordStartForward(EditWindow* window);
int32_t wordEndForward(EditWindow* window);
int32_t wordStartBackward(EditWindow* window);
int32_t wordEndBackward(EditWindow* window);
