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

void dispatchCommand(uint32_t code, EditWindow* window);
