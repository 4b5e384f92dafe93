#pragma once
// The key strings of the running terminal's terminfo entry, handed to the
// key decoder on top of the forms every terminal shares.

// Needs the terminal set up (ncurses' current terminal) and the decoder started.
void terminalLoadKeyStrings();
