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
// The view by that many lines (down the text positive), as far as the text
// goes: up to its first line at the top, down to the past-end row at the
// bottom. The cursor stays on its line while the line stays in the window;
// otherwise it goes to the row nearest to it, as a motion keeps it inside.
void scrollView(EditWindow* window, int32_t lines);

// Column deltas for moveCursor.
int32_t tabForward(EditWindow* window);
int32_t tabBackward(EditWindow* window);
int32_t wordStartForward(EditWindow* window);
int32_t wordEndForward(EditWindow* window);
int32_t wordStartBackward(EditWindow* window);
int32_t wordEndBackward(EditWindow* window);
