#pragma once
// The command line: a one-line prompt on the status row ("CMD>") for goto,
// find, change, box, flip and shell. While it is open it takes every
// dispatched code.
#include <cstdint>

#include "edit/edit_window.h"
#include "platform/dos.h"
#include "vocabulary/commands.h"

constexpr int commandLineSize = 80;  // at most 79 characters and the terminator

// The drive and directory the editor started in (empty when unknown): the
// shell runs there, and the editor goes back there when it ends.
extern char startDirectory[dosPathSize];

extern char commandLineText[commandLineSize];
extern int32_t commandLineLength;
extern uint8_t commandLineActive;
// Closed and empty, and no start directory, as at start (for the tests).
void resetCommandLine();

// With a text the line opens with it already typed; null opens it empty.
void openCommandLine(const char* text);
// One code while the line is open; 0xFF when the command it ran changed the
// document.
uint8_t commandLineKey(CommandCode code, EditWindow* window);
// Runs the command in the text and closes the line; the same result.
uint8_t executeCommandLine(const char* text, EditWindow* window);
// Makes the line, counted from 1, current and shows it in the middle of the
// window; numbers outside the document go to its first or last line.
void gotoLine(EditWindow* window, int32_t number);
