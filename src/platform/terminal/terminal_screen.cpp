#include "platform/terminal/terminal_screen.h"

#include <ncursesw/curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/terminal_timer.h"
#include "platform/video.h"

namespace {

constexpr int cellCount = videoColumns * videoRows;
constexpr int flushInterval = 33;  // milliseconds: about 30 frames a second during long work

// DECSCUSR styles; the PC's cursor blinks.
constexpr int styleBlinkingBlock = 1;
constexpr int styleBlinkingUnderline = 3;

struct TerminalScreen {
    bool open = false;
    uint8_t shown[cellCount * 2];  // the cells as last sent
    bool shownValid = false;
    wchar_t glyphs[256];
    int colours = 0;               // PC colours the terminal can show: 16, 8 or 0
    int firstPair = 1;             // the colour pair of black on black
    const char* cursorStyle = nullptr;  // terminfo Ss
    char cursorStyleReset[64] = "";
    int sentVisibility = -1;       // curs_set value last sent
    int sentStyle = -1;
    int sentColumn = -1, sentRow = -1;
    int64_t lastFlush = 0;
};
TerminalScreen display;

// PC colour order is blue, green, red in bits 0..2; ANSI's is red, green, blue.
constexpr short ansiColour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                 COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

const char* capability(const char* name) {
    char* value = tigetstr(name);
    return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

// Pairs are numbered 1 + fg * 8 + bg. Pair 0 stays the terminal's own
// colours: ncurses returns to it after every update, and the default colours
// cost the fewest bytes to return to. With only 64 pairs (8 colours) pair 0
// has to be the PC's black on black.
void setUpColours() {
    display.colours = 0;
    display.firstPair = 1;
    if (!has_colors() || start_color() == ERR) return;
    int foregrounds = COLORS >= 16 && COLOR_PAIRS > 16 * 8 ? 16 : 8;
    if (COLOR_PAIRS <= foregrounds * 8) {
        if (COLOR_PAIRS < foregrounds * 8) return;
        assume_default_colors(COLOR_BLACK, COLOR_BLACK);
        display.firstPair = 0;
    } else {
        use_default_colors();
    }
    for (int fg = 0; fg < foregrounds; ++fg)
        for (int bg = 0; bg < 8; ++bg)
            if (display.firstPair + fg * 8 + bg > 0)
                init_pair(static_cast<short>(display.firstPair + fg * 8 + bg),
                          static_cast<short>(ansiColour[fg & 7] + (fg & 8)), ansiColour[bg]);
    display.colours = foregrounds;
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

void setUpGlyphs() {
    for (int byte = 0; byte < 256; ++byte) {
        wchar_t glyph = static_cast<wchar_t>(cp437Unicode[byte]);
        display.glyphs[byte] = wcwidth(glyph) == 1 ? glyph : asciiFallback(glyph);
    }
}

void setUpCursorStyle() {
    display.cursorStyle = capability("Ss");
    const char* reset = capability("Se");
    if (!reset && display.cursorStyle) reset = tiparm(display.cursorStyle, 0);
    std::snprintf(display.cursorStyleReset, sizeof display.cursorStyleReset, "%s", reset ? reset : "");
}

bool tooSmall() { return LINES < videoRows || COLS < videoColumns; }

// Rows of the PC screen shown; on a small terminal the last line says so.
int shownRows() {
    if (!tooSmall()) return videoRows;
    return LINES > 1 ? LINES - 1 : 0;
}

void drawTooSmallNote() {
    char note[96];
    std::snprintf(note, sizeof note, "Terminal too small: %dx%d needed, %dx%d here", videoColumns, videoRows,
                  COLS, LINES);
    attr_set(A_REVERSE, 0, nullptr);
    mvaddnstr(LINES - 1, 0, note, COLS);
    attr_set(A_NORMAL, 0, nullptr);
    clrtoeol();
}

void drawCell(int index) {
    int column = index % videoColumns, row = index / videoColumns;
    if (column >= COLS || row >= shownRows()) return;
    uint8_t character = videoMemory[2 * index];
    uint8_t attribute = videoMemory[2 * index + 1];
    int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
    attr_t attributes = attribute & 0x80 ? A_BLINK : A_NORMAL;
    short pair = 0;
    if (display.colours == 16) {
        pair = static_cast<short>(display.firstPair + fg * 8 + bg);
    } else if (display.colours == 8) {
        pair = static_cast<short>(display.firstPair + (fg & 7) * 8 + bg);
        if (fg & 8) attributes |= A_BOLD;  // such terminals show bold as bright
    } else {
        if (bg) attributes |= A_REVERSE;
        if (fg & 8) attributes |= A_BOLD;
    }
    wchar_t text[2] = {display.glyphs[character], 0};
    cchar_t cell;
    setcchar(&cell, text, attributes, pair, nullptr);
    mvadd_wch(row, column, &cell);
}

// Cursor shape by scan lines as the PC's: bit 5 of the first line hides it; a
// thin shape at the bottom is an underline, anything thicker a block. Returns
// whether anything is to be sent; a new style goes in *style.
bool updateCursor(int* style) {
    uint8_t column, row, first, last;
    biosReadCursor(&column, &row, &first, &last);
    bool shown = !(first & 0x20) && column < COLS && column < videoColumns && row < shownRows();
    bool underline = first <= last && last - first < 3;
    int visibility = !shown ? 0 : display.cursorStyle || underline ? 1 : 2;
    bool changed = false;
    *style = -1;
    if (visibility != display.sentVisibility) {
        curs_set(visibility);
        display.sentVisibility = visibility;
        changed = true;
    }
    int wanted = underline ? styleBlinkingUnderline : styleBlinkingBlock;
    if (shown && display.cursorStyle && wanted != display.sentStyle) {
        *style = display.sentStyle = wanted;
        changed = true;
    }
    if (shown && (column != display.sentColumn || row != display.sentRow)) {
        display.sentColumn = column;
        display.sentRow = row;
        changed = true;
    }
    if (shown) move(row, column);
    return changed;
}

bool drawChangedCells() {
    if (display.shownValid && std::memcmp(display.shown, videoMemory, sizeof display.shown) == 0) return false;
    for (int i = 0; i < cellCount; ++i) {
        if (display.shownValid && display.shown[2 * i] == videoMemory[2 * i] &&
            display.shown[2 * i + 1] == videoMemory[2 * i + 1])
            continue;
        drawCell(i);
    }
    std::memcpy(display.shown, videoMemory, sizeof display.shown);
    if (!display.shownValid && tooSmall() && LINES > 0) drawTooSmallNote();
    display.shownValid = true;
    return true;
}

}  // namespace

void terminalScreenOpen() {
    setUpColours();
    setUpGlyphs();
    setUpCursorStyle();
    display.open = true;
    terminalScreenRepaint();
}

void terminalScreenRepaint() {
    display.shownValid = false;
    display.sentVisibility = -1;
    display.sentStyle = -1;
    display.sentColumn = display.sentRow = -1;
    attr_set(A_NORMAL, 0, nullptr);
    erase();
    clearok(curscr, TRUE);
}

void terminalScreenResize() {
    winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resize_term(size.ws_row, size.ws_col);
    terminalScreenRepaint();
}

const char* terminalCursorStyleReset() { return display.cursorStyleReset; }

void videoFlush() {
    consoleStart();
    if (!display.open || !terminalActive()) return;
    if (terminalTakeResize()) terminalScreenResize();
    bool changed = drawChangedCells();
    int style;
    changed |= updateCursor(&style);
    if (changed) {
        wnoutrefresh(stdscr);
        doupdate();
        if (style >= 0) terminalWriteControl(tiparm(display.cursorStyle, style));
    }
    display.lastFlush = monotonicMilliseconds();
}

void videoFlushIfDue() {
    if (monotonicMilliseconds() - display.lastFlush >= flushInterval) videoFlush();
}
