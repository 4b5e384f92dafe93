#pragma once
// The control strings of the backend's own updates: which controls the
// terminal has (terminfo; the forms nearly every terminal spells alike are
// written without its interpreter), the shortest cursor motion, a rendition
// change that sends only what differs, and the bytes of an update put
// together for one write. Where the terminal's cursor is and which rendition
// is in force are kept from one update to the next.
#include <cstddef>
#include <cstdint>

// One control is put together in controlRoom bytes, a motion (two controls)
// in motionRoom.
constexpr size_t controlRoom = 32, motionRoom = 2 * controlRoom;

// The rendition in force besides a PC attribute.
constexpr int attributeNormal = -1;   // the terminal's own, as after sgr0
constexpr int attributeUnknown = -2;  // something else may have written to the terminal

// After ncurses has set the terminal up, with the PC colours it shows.
void terminalOutputSetUp(int colours);
// Room for an update of a whole screen of that size.
void terminalOutputSizeFor(int columns, int rows);
// The terminal has the controls the backend's own updates need.
bool terminalOutputUsable();

// The bytes of one update: begun, added to, written in one go.
void terminalOutputBegin();
void terminalOutputBytes(const char* bytes, size_t length);
void terminalOutputText(const char* text);  // nothing when null
void terminalOutputFlush();

// The terminal's cursor; -1 when not known.
int terminalOutputRow();
int terminalOutputColumn();
// Something else moved it, or wrote to the terminal.
void terminalOutputForgetCursor();
void terminalOutputForgetRendition();
// The shortest way from the cursor to the cell; 0 when none fits.
size_t terminalFormatMotion(int row, int column, char* out);
// The motion formatted for the cell (length 0: none fits) sent.
void terminalOutputMotion(int row, int column, const char* motion, size_t length);
void terminalOutputMoveTo(int row, int column);

// The PC attribute in force, or attributeNormal or attributeUnknown.
int terminalOutputAttribute();
void terminalOutputSetAttribute(uint8_t attribute);
// Back to the terminal's own rendition: in the update, or written at once
// for whatever else writes to the terminal next.
void terminalOutputNormalRendition();
void terminalWriteNormalRendition();

// The bytes of a glyph in the locale's encoding, as ncurses would send it.
size_t terminalEncodeGlyph(wchar_t glyph, char* bytes);
// A glyph's bytes (terminalEncodeGlyph's) in the attribute at the cell; the
// cursor moves on with it.
void terminalOutputCell(int row, int column, const char* glyph, size_t length, uint8_t attribute);

// Blank cells of the attribute that the terminal fills by erasing.
bool terminalErasesTo(uint8_t attribute);
// Controls formatted into `out` (motionRoom bytes); 0 when the terminal has none.
// Erasing `count` cells from the cursor, or to the end of the row.
size_t terminalFormatErase(int count, bool toRowEnd, char* out);
// Moving the rest of the row one cell right (inserting) or left (deleting).
size_t terminalFormatShift(bool right, char* out);

// The terminal scrolls a region of rows up or down by one row.
bool terminalCanScroll(bool up);
// Scrolled; the cursor's place is then not known.
void terminalOutputScroll(int top, int bottom, bool up);
