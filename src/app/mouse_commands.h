#pragma once
// The mouse as the main loop reads it: a button coming up on the menu bar
// runs the title under the pointer; a click or a drag in the edit window
// becomes the mouse codes that the dispatcher runs.
#include "edit/edit_window.h"
#include "vocabulary/commands.h"

// The code chosen in a menu opened from the menu bar, or 0.
CommandCode pollMouse(EditWindow* window);
// Clicks and drags in the window; 0, as no code comes back from them.
CommandCode mouseInWindow(EditWindow* window);
