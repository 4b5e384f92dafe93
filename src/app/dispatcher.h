#pragma once
// Executes one command code against the edit window, and the keyboard macro.
#include <cstdint>

#include "edit/edit_window.h"
#include "vocabulary/commands.h"

struct MacroState {
    uint8_t recording;
    CommandCode* macroBuffer;
    int32_t macroLength;
};
extern MacroState macroState;
// Not recording and no macro, as at start (for the tests); the macro's block
// is forgotten, not freed.
void resetMacro();

void dispatchCommand(uint32_t code, EditWindow* window);
