#pragma once
// What each backend provides beside the screen: input, the shell escape's
// hand-over of the real terminal, and the standard output.
#include <csignal>
#include <cstddef>
#include <cstdint>

// Takes the terminal for the editor's screen on first use: called by the mode
// set and the mouse reset; the backend's own services call it too.
void consoleStart();

// How long the input poll waits when no input has arrived: not at all; up
// to the timer's next tick, while the program times something by the tick
// count; or until input, a signal or a resize comes. An unfinished escape
// sequence waits only for the rest of its own time.
enum class InputWait : uint8_t { none, tick, input };
// Takes whatever input has arrived into the keyboard buffer and the mouse
// queue; before a wait it sends the screen.
void consolePollInput(InputWait wait);
// Around the command interpreter: give the terminal back in its own modes,
// then take it again and repaint.
void consoleSuspend();
void consoleResume();
// The display's size in text cells (the terminal's columns and rows).
void consoleDisplaySize(int* columns, int* rows);
// The terminal marks pasted text (bracketed paste), or stops (platform/paste.h).
void consoleSetBracketedPaste(bool on);
// UTF-8 text for the host's clipboard (platform/clipboard.h).
void consoleSetClipboard(const char* text, size_t length);
// Text for the standard output; while the editor's screen is up it is kept
// and written once the terminal is restored.
void consoleWriteStdout(const char* text);

// What the editor does when the session has to end against its will (the
// terminal hung up, the system asked it to end, memory ran out): write what
// would be lost. Called at most once, from the input poll or from
// consoleEndSession, never from a signal handler.
void consoleSetEndAction(void (*action)());
// Ends the run now: the end action, the terminal given back, the message on
// the standard error, the exit status.
[[noreturn]] void consoleEndSession(const char* message, int status);
// Non-zero (the signal's number) once the session has been asked to end (a
// hang-up, a termination request). The input poll acts on it; a long
// operation looks at it between two steps and then ends the session there.
extern volatile std::sig_atomic_t consoleEndRequested;
// The end as requested: the end action, the terminal given back, the process
// ended by the request's signal.
[[noreturn]] void consoleEndAsRequested();
