#pragma once
// Start-up, the main loop and shutdown.
#include <cstdint>

#include "edit/edit_window.h"
#include "vocabulary/commands.h"

// The one edit window, made at start-up.
extern EditWindow* editWindow;
// editWindow over the text area, showing the named file or a new document.
void createEditWindow(const char* fileName);

struct MainLoopState {
    uint8_t running;
};
extern MainLoopState mainLoopState;
// Not running and no edit window, as at start (for the tests); the edit
// window is forgotten, not freed.
void resetMainLoop();

// The whole run: start-up, the main loop, shutdown; or only the text that
// --help or --version asks for.
void runEditor(int argc, char** argv);

// Hands the layers below what they reach the application through: the
// command table for the names a configuration binds, the message boxes for
// the questions they ask. Start-up does it first; a
// program that runs parts of the editor without start-up does it once.
void connectLowerLayers();
void startUp(int argc, char** argv);
// The loop runs with the mouse pointer shown.
void beginMainLoop();
// A code from the keyboard or the menu bar: exits end the loop, everything
// else is dispatched.
void runLoopCode(CommandCode code);
// One pass of the main loop; false once an exit was accepted.
bool mainLoopPass();
uint8_t exitEditor(uint8_t saveAll);
void shutDown();
