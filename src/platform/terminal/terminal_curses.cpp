#include "platform/terminal/terminal_curses.h"

#include <ncursesw/curses.h>

#include <cstdio>
#include <cwchar>

#include "platform/cp437.h"
#include "platform/session_table.h"
#include "platform/terminal/terminal_session.h"

static_assert(ansiColours[0] == COLOR_BLACK && ansiColours[1] == COLOR_BLUE && ansiColours[2] == COLOR_GREEN &&
              ansiColours[3] == COLOR_CYAN && ansiColours[4] == COLOR_RED && ansiColours[5] == COLOR_MAGENTA &&
              ansiColours[6] == COLOR_YELLOW && ansiColours[7] == COLOR_WHITE);

CursesSetup cursesSetup;

namespace {

// Pairs are numbered 1 + fg * 8 + bg. Pair 0 stays the terminal's own
// colours: ncurses returns to it after every update, and the default colours
// cost the fewest bytes to return to. With only 64 pairs (8 colours) pair 0
// has to be the PC's black on black.
void setUpColours() {
    cursesSetup.colours = 0;
    cursesSetup.firstPair = 1;
    if (!has_colors() || start_color() == ERR) return;
    int foregrounds = COLORS >= 16 && COLOR_PAIRS > 16 * 8 ? 16 : 8;
    if (COLOR_PAIRS <= foregrounds * 8) {
        if (COLOR_PAIRS < foregrounds * 8) return;
        assume_default_colors(COLOR_BLACK, COLOR_BLACK);
        cursesSetup.firstPair = 0;
    } else {
        use_default_colors();
    }
    // From the highest pair down ncurses sizes its table of pairs once; from
    // the lowest up it grows and copies it several times. A terminal that is
    // sent each definition (initp) is sent them in the usual order.
    int count = foregrounds * 8;
    bool downwards = terminalCapability("initp") == nullptr;
    for (int step = 0; step < count; ++step) {
        int i = downwards ? count - 1 - step : step;
        int fg = i / 8, bg = i % 8;
        if (cursesSetup.firstPair + i > 0)
            init_pair(static_cast<short>(cursesSetup.firstPair + i), static_cast<short>(ansiColours[fg & 7] + (fg & 8)),
                      ansiColours[bg]);
    }
    cursesSetup.colours = foregrounds;
}

// Box drawing, blocks and arrows in ASCII, for a terminal whose character
// set has no such glyphs.
wchar_t asciiFallback(wchar_t glyph) {
    static constexpr wchar_t horizontal[] = {0x2500, 0x2501, 0x2504, 0x2505, 0x2508, 0x2509, 0x254C, 0x254D};
    static constexpr wchar_t vertical[] = {0x2502, 0x2503, 0x2506, 0x2507, 0x250A, 0x250B, 0x254E, 0x254F, 0x2551};
    static constexpr struct {
        wchar_t glyph, ascii;
    } arrows[] = {{0x2190, L'<'}, {0x2191, L'^'}, {0x2192, L'>'}, {0x2193, L'v'}, {0x2194, L'-'},
                  {0x2195, L'|'}, {0x25B2, L'^'}, {0x25BA, L'>'}, {0x25BC, L'v'}, {0x25C4, L'<'}};
    if (glyph == 0x2550) return L'=';
    for (wchar_t line : horizontal)
        if (glyph == line) return L'-';
    for (wchar_t line : vertical)
        if (glyph == line) return L'|';
    if (glyph >= 0x2500 && glyph <= 0x257F) return L'+';
    if (glyph >= 0x2580 && glyph <= 0x259F) return L'#';
    for (const auto& arrow : arrows)
        if (glyph == arrow.glyph) return arrow.ascii;
    return L'?';
}

// A character the session gave a byte to that takes no single cell (a wide
// or combining character, a control, a mark of no width) shows as this.
wchar_t placeholderGlyph() { return wcwidth(0xFFFD) == 1 ? 0xFFFD : L'?'; }

wchar_t glyphOf(int byte) {
    auto glyph = static_cast<wchar_t>(sessionGlyphOf(static_cast<uint8_t>(byte)));
    if (wcwidth(glyph) == 1) return glyph;
    return sessionByteGiven(static_cast<uint8_t>(byte)) ? placeholderGlyph() : asciiFallback(glyph);
}

void setUpGlyphs() {
    for (int byte = 0; byte < 256; ++byte) cursesSetup.glyphs[byte] = glyphOf(byte);
    cursesSetup.glyphVersion = sessionTableVersion();
}

void setUpCursorStyle() {
    cursesSetup.cursorStyle = terminalCapability("Ss");
    const char* reset = terminalCapability("Se");
    if (!reset && cursesSetup.cursorStyle) reset = tiparm(cursesSetup.cursorStyle, 0);
    std::snprintf(cursesSetup.cursorStyleReset, sizeof cursesSetup.cursorStyleReset, "%s", reset ? reset : "");
}

}  // namespace

void cursesSetUp() {
    setUpColours();
    setUpGlyphs();
    setUpCursorStyle();
}

bool cursesUpdateGlyphs(bool changed[256]) {
    if (cursesSetup.glyphVersion == sessionTableVersion()) return false;
    for (int byte = 0; byte < 256; ++byte) {
        wchar_t glyph = glyphOf(byte);
        changed[byte] = glyph != cursesSetup.glyphs[byte];
        cursesSetup.glyphs[byte] = glyph;
    }
    cursesSetup.glyphVersion = sessionTableVersion();
    return true;
}

void cursesDrawCell(int row, int column, uint8_t character, uint8_t attribute) {
    int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
    attr_t attributes = attribute & 0x80 ? A_BLINK : A_NORMAL;
    short pair = 0;
    if (cursesSetup.colours == 16) {
        pair = static_cast<short>(cursesSetup.firstPair + fg * 8 + bg);
    } else if (cursesSetup.colours == 8) {
        pair = static_cast<short>(cursesSetup.firstPair + (fg & 7) * 8 + bg);
        if (fg & 8) attributes |= A_BOLD;  // such terminals show bold as bright
    } else {
        if (bg) attributes |= A_REVERSE;
        if (fg & 8) attributes |= A_BOLD;
    }
    wchar_t text[2] = {cursesSetup.glyphs[character], 0};
    cchar_t cell;
    setcchar(&cell, text, attributes, pair, nullptr);
    mvadd_wch(row, column, &cell);
}

void cursesWriteCursorStyle(int style) { terminalWriteControl(tiparm(cursesSetup.cursorStyle, style)); }
