#pragma once
// The command table, the dispatcher that runs a code against the edit window
// by it, and the keyboard macro.
#include <cstdint>

#include "edit/edit_window.h"
#include "vocabulary/commands.h"

struct MacroState {
    uint8_t recording;
    CommandCode* macroBuffer;
    int32_t macroLength;
};
extern MacroState macroState;

struct DispatchState {
    // An exit chosen in a menu that a key opened, for the main loop to accept
    // once the command is done.
    CommandCode pendingExit;
};
extern DispatchState dispatchState;
// Not recording, no macro and no exit pending, as at start (for the tests);
// the macro's block is forgotten, not freed.
void resetDispatcher();

// Every code the editor acts on or a configuration may bind, ascending: a
// row for each code, and a row for each group whose items carry a value
// (typed characters, the mouse) or share a rule (the plain and the selecting
// motions, whose every code ends or extends the marking).
constexpr int commandCount = 83;
extern const Command commandTable[commandCount];
// The row that runs the code: its own, else its group's; null when neither.
const Command* findCommand(CommandCode code);

void dispatchCommand(CommandCode code, EditWindow* window);
