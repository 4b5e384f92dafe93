#pragma once
// The text screen on the terminal: videoMemory shown with a shadow copy, so
// that a flush sends only the cells that changed (cell_diff.h), with the
// backend's own control strings (terminal_output.h) or, where the terminal
// lacks them, through ncurses (terminal_curses.h).

// After the terminal has been set up: colours, glyphs, a full paint next.
void terminalScreenOpen();
// Everything (cells, cursor) is sent again at the next flush.
void terminalScreenRepaint();
// Reads the terminal's size and repaints.
void terminalScreenResize();
// The bytes that put the cursor style back to the terminal's own ("" if none).
const char* terminalCursorStyleReset();
// The terminal's own rendition back, before something else writes to it:
// the backend keeps its colours in force from one update to the next.
void terminalScreenNormalRendition();
// The wait for input has ended: the flushes during long work count their
// interval from now, so that the work of a key that comes after a pause is
// not sent in two parts.
void terminalScreenWaitEnded();
