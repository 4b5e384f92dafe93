#pragma once
// The terminal session: taking the terminal for the screen, giving it back
// around the command interpreter and at exit, whatever way the process ends.
#include <cstddef>
#include <cstdint>

// The editor's screen is up: the session has started, is not suspended and
// has not ended.
bool terminalActive();
// A terminfo string of the terminal; null when it has none.
const char* terminalCapability(const char* name);
// Writes a terminfo string (without its padding) straight to the terminal,
// after ncurses has sent what it holds.
void terminalWriteControl(const char* text);
// Bytes as they stand, in one write where the terminal takes them.
void terminalWriteBytes(const char* bytes, size_t length);
// What the input poll waits on beside the terminal: readable once a signal
// came that it must act on (-1 when there is none); and emptying it.
int terminalWakeDescriptor();
void terminalTakeWakes();
// A resize was signalled since the last call.
bool terminalTakeResize();
// The terminal has gone (its input ended): end as on a hang-up.
[[noreturn]] void terminalHangUp();
// Called by the input poll: ends the session on a hang-up or termination
// request, stops on a suspend request, repaints after a continue.
void terminalActOnSignals();
