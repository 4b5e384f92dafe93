#include "platform/terminal/terminal_screen.h"

#include <ncursesw/curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <climits>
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

// Updates after the first paint are written by the backend itself, in one
// write: ncurses flushes at every cursor motion, and its second diff of the
// whole screen costs more than the change. A full paint (start, resize,
// return from the shell) still goes through ncurses, which then finds the
// attributes reset as it left them.
struct DirectOutput {
    bool usable = false;
    const char *cup = nullptr, *sgr0 = nullptr, *setaf = nullptr, *setab = nullptr;
    const char *bold = nullptr, *blink = nullptr, *reverse = nullptr, *rmam = nullptr, *smam = nullptr;
    const char *csr = nullptr, *ind = nullptr, *ri = nullptr;
    bool staleRow[videoRows] = {};  // rows the terminal no longer shows as `shown` says
    char foreground[16][24] = {}, background[8][24] = {};  // setaf and setab of each PC colour
    bool autoMargin = false;
    char bytes[cellCount * 32];
    size_t length = 0;
    int row = -1, column = -1;  // the terminal's cursor; -1 when not known
    int attribute = -1;         // the PC attribute in force; -1 for the terminal's normal one
};
DirectOutput direct;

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


void emit(const char* text) {
    if (!text) return;
    size_t n = std::strlen(text);
    if (direct.length + n > sizeof direct.bytes) return;
    std::memcpy(direct.bytes + direct.length, text, n);
    direct.length += n;
}

// In the locale's encoding, as ncurses would send it (UTF-8 nearly always).
void emitGlyph(wchar_t glyph) {
    char bytes[MB_LEN_MAX];
    size_t n = 1;
    if (static_cast<uint32_t>(glyph) < 0x80) {
        bytes[0] = static_cast<char>(glyph);
    } else {
        std::mbstate_t state{};
        n = std::wcrtomb(bytes, glyph, &state);
        if (n == static_cast<size_t>(-1)) {
            bytes[0] = '?';
            n = 1;
        }
    }
    if (direct.length + n > sizeof direct.bytes) return;
    std::memcpy(direct.bytes + direct.length, bytes, n);
    direct.length += n;
}

void setUpDirectOutput() {
    direct = DirectOutput{};
    direct.cup = capability("cup");
    direct.sgr0 = capability("sgr0");
    direct.setaf = capability("setaf");
    direct.setab = capability("setab");
    direct.bold = capability("bold");
    direct.blink = capability("blink");
    direct.reverse = capability("rev");
    direct.rmam = capability("rmam");
    direct.smam = capability("smam");
    direct.autoMargin = tigetflag("am") > 0;
    direct.csr = capability("csr");
    direct.ind = capability("ind");
    direct.ri = capability("ri");
    bool coloursOk = display.colours == 0 || (direct.setaf && direct.setab);
    // Padding ("$<5>") is understood only by the terminfo output routines.
    bool padded = false;
    const char* used[] = {direct.cup, direct.sgr0, direct.setaf, direct.setab};
    for (const char* cap : used)
        if (cap && std::strstr(cap, "$<")) padded = true;
    direct.usable = direct.cup && direct.sgr0 && coloursOk && !padded;
    if (!direct.usable || display.colours == 0) return;
    for (int fg = 0; fg < 16; ++fg) {
        int colour = display.colours == 16 ? ansiColour[fg & 7] + (fg & 8) : ansiColour[fg & 7];
        std::snprintf(direct.foreground[fg], sizeof direct.foreground[fg], "%s", tiparm(direct.setaf, colour));
    }
    for (int bg = 0; bg < 8; ++bg)
        std::snprintf(direct.background[bg], sizeof direct.background[bg], "%s", tiparm(direct.setab, ansiColour[bg]));
}

// xterm's cup, the one nearly every terminal has, without the terminfo interpreter.
constexpr char ansiCup[] = "\033[%i%p1%d;%p2%dH";

void emitNumber(int number) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number);
    while (n && direct.length < sizeof direct.bytes) direct.bytes[direct.length++] = digits[--n];
}

void moveTo(int row, int column) {
    if (direct.row == row && direct.column == column) return;
    if (std::strcmp(direct.cup, ansiCup) == 0) {
        emit("\033[");
        emitNumber(row + 1);
        emit(";");
        emitNumber(column + 1);
        emit("H");
    } else {
        emit(tiparm(direct.cup, row, column));
    }
    direct.row = row;
    direct.column = column;
}

void resetAttribute() {
    if (direct.attribute < 0) return;
    emit(direct.sgr0);
    direct.attribute = -1;
}

// The same rendition drawCell asks ncurses for.
void setAttribute(uint8_t attribute) {
    if (direct.attribute == attribute) return;
    resetAttribute();
    int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
    if (attribute & 0x80) emit(direct.blink);
    if (display.colours == 16) {
        emit(direct.foreground[fg]);
        emit(direct.background[bg]);
    } else if (display.colours == 8) {
        if (fg & 8) emit(direct.bold);
        emit(direct.foreground[fg]);
        emit(direct.background[bg]);
    } else {
        if (bg) emit(direct.reverse);
        if (fg & 8) emit(direct.bold);
    }
    direct.attribute = attribute;
}

bool cellChanged(int index) {
    return direct.staleRow[index / videoColumns] || display.shown[2 * index] != videoMemory[2 * index] ||
           display.shown[2 * index + 1] != videoMemory[2 * index + 1];
}

void emitCell(int index) {
    int row = index / videoColumns, column = index % videoColumns;
    bool lastCell = row == videoRows - 1 && column == videoColumns - 1;
    moveTo(row, column);
    setAttribute(videoMemory[2 * index + 1]);
    if (lastCell && direct.autoMargin) emit(direct.rmam);
    emitGlyph(display.glyphs[videoMemory[2 * index]]);
    if (lastCell && direct.autoMargin) emit(direct.smam);
    // After the last column the terminal's cursor is wherever its margin put it.
    if (column == videoColumns - 1) direct.row = direct.column = -1;
    else ++direct.column;
}

// A short gap of unchanged cells is cheaper to send again than to jump over.
bool changeFollowsClosely(int index) {
    int rowEnd = (index / videoColumns + 1) * videoColumns;
    for (int k = index + 1; k < rowEnd && k <= index + 3; ++k)
        if (cellChanged(k)) return true;
    return false;
}

constexpr int rowBytes = videoColumns * 2;

bool sameRow(const uint8_t* a, int rowA, const uint8_t* b, int rowB) {
    return std::memcmp(a + rowA * rowBytes, b + rowB * rowBytes, rowBytes) == 0;
}

// The longest band of rows whose text moved by one row (up when `up`): row r
// now shows what row r + 1 showed (or r - 1). Returns its length in rows.
int movedBand(bool up, int* first) {
    int best = 0, run = 0;
    for (int r = 0; r + 1 < videoRows; ++r) {
        int now = up ? r : r + 1, before = up ? r + 1 : r;
        bool moved = sameRow(videoMemory, now, display.shown, before) && !sameRow(display.shown, now, display.shown, before);
        run = moved ? run + 1 : 0;
        if (run > best) {
            best = run;
            *first = r - run + 1;
        }
    }
    return best;
}

// A window scrolled by one line: the terminal moves the rows itself inside a
// scroll region, and only the row that came in is sent.
void scrollIfMoved() {
    if (!direct.csr || !direct.ind || !direct.ri || LINES != videoRows) return;
    for (int pass = 0; pass < 2; ++pass) {
        bool up = pass == 0;
        int first = 0;
        int band = movedBand(up, &first);
        if (band < 3) continue;
        int top = first, bottom = first + band;  // the region holds the band and the row that enters
        resetAttribute();
        emit(tiparm(direct.csr, top, bottom));
        direct.row = direct.column = -1;
        moveTo(up ? bottom : top, 0);
        emit(up ? direct.ind : direct.ri);
        emit(tiparm(direct.csr, 0, videoRows - 1));
        direct.row = direct.column = -1;
        uint8_t* rows = display.shown;
        if (up) std::memmove(rows + top * rowBytes, rows + (top + 1) * rowBytes, static_cast<size_t>(band) * rowBytes);
        else std::memmove(rows + (top + 1) * rowBytes, rows + top * rowBytes, static_cast<size_t>(band) * rowBytes);
        direct.staleRow[up ? bottom : top] = true;
        return;
    }
}

void sendChangedCellsDirectly() {
    direct.length = 0;
    scrollIfMoved();
    for (int row = 0; row < videoRows; ++row) {
        if (!direct.staleRow[row] && sameRow(videoMemory, row, display.shown, row)) continue;
        for (int i = row * videoColumns; i < (row + 1) * videoColumns; ++i) {
            bool here = direct.row == row && direct.column == i % videoColumns;
            if (cellChanged(i) || (here && changeFollowsClosely(i))) emitCell(i);
        }
    }
    std::memcpy(display.shown, videoMemory, sizeof display.shown);
    std::memset(direct.staleRow, 0, sizeof direct.staleRow);
}

// The cursor where updateCursor left ncurses' one, then attributes back to
// normal for whatever else writes to the terminal.
void finishDirectOutput() {
    uint8_t column, row;
    biosReadCursor(&column, &row, nullptr, nullptr);
    if (display.sentVisibility > 0) moveTo(row, column);
    resetAttribute();
    if (direct.length) terminalWriteBytes(direct.bytes, direct.length);
    direct.length = 0;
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
    setUpDirectOutput();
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
    int style;
    if (direct.usable && display.shownValid && !tooSmall()) {
        bool cellsChanged = std::memcmp(display.shown, videoMemory, sizeof display.shown) != 0;
        if (cellsChanged) sendChangedCellsDirectly();
        bool cursorChanged = updateCursor(&style);
        if (cellsChanged || cursorChanged) finishDirectOutput();
        if (style >= 0) terminalWriteControl(tiparm(display.cursorStyle, style));
        display.lastFlush = monotonicMilliseconds();
        return;
    }
    bool changed = drawChangedCells();
    changed |= updateCursor(&style);
    direct.row = direct.column = -1;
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
