#pragma once
// The headless backend: scripted keys and mouse reports, the in-memory screen,
// a clock that moves one tick whenever the editor waits for input.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/console.h"

// As at start: no script, the clock at 0, nothing kept for the standard
// output, no end action or request, the key buffer empty, the decoder stopped.
void headlessReset();
void headlessPushKey(uint8_t character, uint8_t scan, uint8_t shift = 0);
void headlessPushMouse(uint8_t buttons, int column, int row);
// The wheel turned by notches (down positive) with the pointer at the cell,
// the buttons held as given.
void headlessPushWheel(int notches, int column, int row, uint8_t buttons = 0);
// Bytes as an xterm sends them, through the terminal backend's key decoder;
// a sequence left unfinished is taken as it stands at the next wait.
void headlessPushBytes(const char* bytes, size_t length);

// Called when the editor waits for input and none is queued; it may queue
// more. It returns false when the script has nothing more to give.
void headlessSetIdleHook(std::function<bool()> hook);
bool headlessScriptDone();

void headlessSetTick(uint32_t tick);
// The display's size, which the fit mode takes (80x25 until set).
void headlessSetDisplaySize(int columns, int rows);
uint32_t headlessFlushCount();
// How the editor waits at this moment (from the idle hook), or waited last.
InputWait headlessWaitKind();
// What the backend kept for the standard output.
const std::string& headlessStdout();
// What the editor last put on the host's clipboard, as UTF-8; how often it did.
const std::string& headlessClipboard();
int headlessClipboardCount();
// As a hang-up or a termination request would: the next look at the keyboard,
// or a long operation between two steps, ends the run with status 128 + the
// signal's number.
void headlessRequestEnd(int signalNumber);
int headlessSuspendCount();
