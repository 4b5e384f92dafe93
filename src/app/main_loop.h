#pragma once
// Start-up, the main loop and shutdown.
#include <cstdint>

#include "edit/edit_window.h"
#include "platform/dos.h"

extern char startDirectory[dosPathSize];
// The one edit window, made at start-up.
extern EditWindow* editWindow;
// editWindow over the text area, showing the named file or a new document.
void createEditWindow(const char* fileName);

struct MainLoopState {
    uint8_t running;
    // An exit chosen in a menu that a key opened, for the loop to accept.
    uint16_t pendingExit;
};
extern MainLoopState mainLoopState;
// Not running, no edit window and no start directory, as at start (for the
// tests); the edit window is forgotten, not freed.
void resetMainLoop();

// The whole run: start-up, the main loop, shutdown; or only the text that
// --help or --version asks for.
void runEditor(int argc, char** argv);

void startUp(int argc, char** argv);
// The loop runs with the mouse pointer shown.
void beginMainLoop();
// A code from the keyboard or the menu bar: exits end the loop, everything
// else is dispatched.
void runLoopCode(uint16_t code);
// One pass of the main loop; false once an exit was accepted.
bool mainLoopPass();
uint8_t exitEditor(uint8_t saveAll);
void shutDown();
