#pragma once
// ncurses set up for the PC's screen: a colour pair for each PC colour, the
// glyph the terminal shows for each byte, the cursor style control; and a
// cell drawn through ncurses, for the terminals the backend's own output
// cannot drive and the terminal too small for the screen.
#include <cstdint>

// The ANSI colour of each PC colour: the PC's order is blue, green, red in
// bits 0..2, ANSI's is red, green, blue. Bit 3 adds 8 where there are 16.
constexpr short ansiColours[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct CursesSetup {
    wchar_t glyphs[256];  // what the terminal shows for each byte
    uint32_t glyphVersion = 0;  // of the session table they follow
    int colours = 0;      // PC colours the terminal can show: 16, 8 or 0
    int firstPair = 1;    // the colour pair of black on black
    const char* cursorStyle = nullptr;  // terminfo Ss
    char cursorStyleReset[64] = "";
};
// Written by cursesSetUp only.
extern CursesSetup cursesSetup;

// After the terminal has been set up (newterm).
void cursesSetUp();
// The glyphs again after the session table changed: false when it did not;
// otherwise changed[byte] tells whose glyph is another now.
bool cursesUpdateGlyphs(bool changed[256]);
// Into ncurses' screen; the caller keeps it inside the terminal.
void cursesDrawCell(int row, int column, uint8_t character, uint8_t attribute);
// The control that sets the cursor style given (DECSCUSR), sent now.
void cursesWriteCursorStyle(int style);
