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
// return from the shell) still goes through ncurses, which is handed the
// terminal in its own rendition and leaves it so.
struct NumberControl {
    const char* cap = nullptr;
    bool ansi = false;     // "\033[" number final, written without the terminfo interpreter
    bool plusOne = false;  // the number is sent one more (%i)
    char final = 0;
};

constexpr int attributeNormal = -1;   // the terminal's own rendition, as after sgr0
constexpr int attributeUnknown = -2;  // something else may have written to the terminal

// What the setup finds and the state of the output, apart from the bytes
// being put together, which only count up to `length`: setting up again
// starts them over without clearing the whole buffer.
struct DirectSetup {
    bool usable = false;
    const char *cup = nullptr, *sgr0 = nullptr, *setaf = nullptr, *setab = nullptr;
    const char *bold = nullptr, *blink = nullptr, *reverse = nullptr, *rmam = nullptr, *smam = nullptr;
    const char *csr = nullptr, *ind = nullptr, *ri = nullptr;
    const char *ich1 = nullptr, *dch1 = nullptr, *el = nullptr;
    const char *cr = nullptr, *cub1 = nullptr, *cuf1 = nullptr, *cuu1 = nullptr;
    NumberControl indn, rin, ich, dch, ech, cub, cuf, cuu, cud, hpa, vpa;
    bool ansiCup = false, ansiRegion = false, ansiRenditions = false;
    bool autoMargin = false, backgroundErase = false, moveInRendition = false;
    bool staleRow[videoRows] = {};  // rows the terminal no longer shows as `shown` says
    // The row being sent: cells brought up to date, cells the terminal shows otherwise than `shown` says.
    bool sentColumn[videoColumns] = {}, staleColumn[videoColumns] = {};
    char foreground[16][24] = {}, background[8][24] = {};  // setaf and setab of each PC colour, without SGR
    size_t length = 0;
    int row = -1, column = -1;  // the terminal's cursor; -1 when not known
    int attribute = attributeUnknown;  // the PC attribute in force, or one of the two above
};
struct DirectOutput : DirectSetup {
    char bytes[cellCount * 32];
};
DirectOutput direct;

// PC colour order is blue, green, red in bits 0..2; ANSI's is red, green, blue.
constexpr short ansiColour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                 COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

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
    // From the highest pair down ncurses sizes its table of pairs once; from
    // the lowest up it grows and copies it several times. A terminal that is
    // sent each definition (initp) is sent them in the usual order.
    int count = foregrounds * 8;
    bool downwards = terminalCapability("initp") == nullptr;
    for (int step = 0; step < count; ++step) {
        int i = downwards ? count - 1 - step : step;
        int fg = i / 8, bg = i % 8;
        if (display.firstPair + i > 0)
            init_pair(static_cast<short>(display.firstPair + i), static_cast<short>(ansiColour[fg & 7] + (fg & 8)),
                      ansiColour[bg]);
    }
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
    display.cursorStyle = terminalCapability("Ss");
    const char* reset = terminalCapability("Se");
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


bool hasAnsiRenditions();

// One control is put together in controlRoom bytes, a motion (two controls)
// in motionRoom.
constexpr size_t controlRoom = 32, motionRoom = 2 * controlRoom;

// Capabilities with padding ("$<5>") are understood only by the terminfo
// output routines: such a capability counts as absent, as does one too long
// for the buffers its controls are put together in.
const char* unpadded(const char* name) {
    const char* value = terminalCapability(name);
    return value && !std::strstr(value, "$<") && std::strlen(value) < controlRoom ? value : nullptr;
}

// A control with one number as nearly every terminal spells it, "\033[" then
// the number (one more with %i) and a final byte, is written without the
// terminfo interpreter; a number of 1 is then left out, as the default.
NumberControl numberControl(const char* cap) {
    NumberControl control;
    control.cap = cap;
    if (!cap || std::strncmp(cap, "\033[", 2) != 0) return control;
    const char* p = cap + 2;
    if (std::strncmp(p, "%i", 2) == 0) {
        control.plusOne = true;
        p += 2;
    }
    if (std::strncmp(p, "%p1%d", 5) != 0) return control;
    p += 5;
    if (p[0] >= 0x40 && p[0] <= 0x7E && p[1] == 0) {
        control.ansi = true;
        control.final = p[0];
    }
    return control;
}

size_t appendNumber(char* out, size_t length, int number) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number);
    while (n) out[length++] = digits[--n];
    return length;
}

size_t appendText(char* out, size_t length, const char* text) {
    size_t n = std::strlen(text);
    std::memcpy(out + length, text, n);
    return length + n;
}

// The format functions below return the length, 0 when the terminal has no
// such control or it would not fit.

size_t formatNumberControl(const NumberControl& control, int number, char* out) {
    if (!control.cap) return 0;
    if (!control.ansi) {
        const char* text = tiparm(control.cap, number);
        if (!text || std::strlen(text) >= controlRoom) return 0;
        return appendText(out, 0, text);
    }
    size_t length = appendText(out, 0, "\033[");
    int shown = control.plusOne ? number + 1 : number;
    if (shown != 1) length = appendNumber(out, length, shown);
    out[length++] = control.final;
    return length;
}

size_t formatCup(int row, int column, char* out) {
    if (!direct.ansiCup) {
        const char* text = tiparm(direct.cup, row, column);
        if (!text || std::strlen(text) >= motionRoom) return 0;
        return appendText(out, 0, text);
    }
    size_t length = appendText(out, 0, "\033[");
    if (row || column) length = appendNumber(out, length, row + 1);
    if (column) {
        out[length++] = ';';
        length = appendNumber(out, length, column + 1);
    }
    out[length++] = 'H';
    return length;
}

// `count` copies of a one-step control, or 0 when that would be long.
size_t formatRepeated(const char* step, int count, char* out) {
    if (!step) return 0;
    size_t n = std::strlen(step);
    if (n * static_cast<size_t>(count) >= controlRoom) return 0;
    size_t length = 0;
    for (int i = 0; i < count; ++i) length = appendText(out, length, step);
    return length;
}

// Keeps the shorter of best and candidate in best.
void keepShorter(char* best, size_t* bestLength, const char* candidate, size_t length) {
    if (length == 0 || length >= *bestLength) return;
    std::memcpy(best, candidate, length);
    *bestLength = length;
}

// The shortest control that moves the cursor from column `from` to `to` on its row.
size_t formatColumnMotion(int from, int to, char* out) {
    size_t bestLength = controlRoom;
    char candidate[2 * controlRoom];
    if (to == from) return 0;
    if (to < from) {
        keepShorter(out, &bestLength, candidate, formatRepeated(direct.cub1, from - to, candidate));
        keepShorter(out, &bestLength, candidate, formatNumberControl(direct.cub, from - to, candidate));
        if (direct.cr) {
            size_t length = appendText(candidate, 0, direct.cr);
            if (to == 0) {
                keepShorter(out, &bestLength, candidate, length);
            } else {
                size_t rest = formatNumberControl(direct.cuf, to, candidate + length);
                if (rest) keepShorter(out, &bestLength, candidate, length + rest);  // under controlRoom only
            }
        }
    } else {
        keepShorter(out, &bestLength, candidate, formatRepeated(direct.cuf1, to - from, candidate));
        keepShorter(out, &bestLength, candidate, formatNumberControl(direct.cuf, to - from, candidate));
    }
    keepShorter(out, &bestLength, candidate, formatNumberControl(direct.hpa, to, candidate));
    return bestLength == controlRoom ? 0 : bestLength;
}

size_t formatRowMotion(int from, int to, char* out) {
    size_t bestLength = controlRoom;
    char candidate[controlRoom];
    if (to == from) return 0;
    if (to < from) {
        keepShorter(out, &bestLength, candidate, formatRepeated(direct.cuu1, from - to, candidate));
        keepShorter(out, &bestLength, candidate, formatNumberControl(direct.cuu, from - to, candidate));
    } else {
        keepShorter(out, &bestLength, candidate, formatNumberControl(direct.cud, to - from, candidate));
    }
    keepShorter(out, &bestLength, candidate, formatNumberControl(direct.vpa, to, candidate));
    return bestLength == controlRoom ? 0 : bestLength;
}

// The shortest way from where the terminal's cursor is (when known) to the cell.
size_t formatMotion(int row, int column, char* out) {
    size_t bestLength = formatCup(row, column, out);
    if (bestLength == 0) bestLength = motionRoom;
    if (direct.row >= 0 && direct.column >= 0) {
        char candidate[2 * controlRoom];
        size_t vertical = formatRowMotion(direct.row, row, candidate);
        size_t horizontal = formatColumnMotion(direct.column, column, candidate + vertical);
        if ((vertical || row == direct.row) && (horizontal || column == direct.column))
            keepShorter(out, &bestLength, candidate, vertical + horizontal);
    }
    return bestLength == motionRoom ? 0 : bestLength;
}

void emitBytes(const char* bytes, size_t n) {
    if (direct.length + n > sizeof direct.bytes) return;
    std::memcpy(direct.bytes + direct.length, bytes, n);
    direct.length += n;
}

void emit(const char* text) {
    if (text) emitBytes(text, std::strlen(text));
}

// In the locale's encoding, as ncurses would send it (UTF-8 nearly always).
size_t encodeGlyph(wchar_t glyph, char* bytes) {
    if (static_cast<uint32_t>(glyph) < 0x80) {
        bytes[0] = static_cast<char>(glyph);
        return 1;
    }
    std::mbstate_t state{};
    size_t n = std::wcrtomb(bytes, glyph, &state);
    if (n != static_cast<size_t>(-1)) return n;
    bytes[0] = '?';
    return 1;
}

// How the terminal shows a PC attribute: the same rendition drawCell asks
// ncurses for. Colours are PC colour numbers, -1 for none.
struct Rendition {
    bool blink = false, bold = false, reverse = false;
    int foreground = -1, background = -1;
};

Rendition renditionOf(int attribute) {
    Rendition r;
    if (attribute < 0) return r;
    int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
    r.blink = attribute & 0x80;
    if (display.colours == 16) {
        r.foreground = fg;
        r.background = bg;
    } else if (display.colours == 8) {
        r.bold = fg & 8;
        r.foreground = fg & 7;
        r.background = bg;
    } else {
        r.reverse = bg != 0;
        r.bold = fg & 8;
    }
    return r;
}

void setUpDirectOutput() {
    static_cast<DirectSetup&>(direct) = DirectSetup{};
    direct.cup = terminalCapability("cup");
    direct.sgr0 = terminalCapability("sgr0");
    direct.setaf = terminalCapability("setaf");
    direct.setab = terminalCapability("setab");
    direct.bold = terminalCapability("bold");
    direct.blink = terminalCapability("blink");
    direct.reverse = terminalCapability("rev");
    direct.rmam = terminalCapability("rmam");
    direct.smam = terminalCapability("smam");
    direct.autoMargin = tigetflag("am") > 0;
    direct.backgroundErase = tigetflag("bce") > 0;
    direct.moveInRendition = tigetflag("msgr") > 0;
    direct.csr = unpadded("csr");
    direct.ind = unpadded("ind");
    direct.ri = unpadded("ri");
    direct.indn = numberControl(unpadded("indn"));
    direct.rin = numberControl(unpadded("rin"));
    direct.ich1 = unpadded("ich1");
    direct.ich = numberControl(unpadded("ich"));
    direct.dch1 = unpadded("dch1");
    direct.dch = numberControl(unpadded("dch"));
    direct.ech = numberControl(unpadded("ech"));
    direct.el = unpadded("el");
    direct.cr = unpadded("cr");
    direct.cub1 = unpadded("cub1");
    direct.cuf1 = unpadded("cuf1");
    direct.cuu1 = unpadded("cuu1");
    direct.cub = numberControl(unpadded("cub"));
    direct.cuf = numberControl(unpadded("cuf"));
    direct.cuu = numberControl(unpadded("cuu"));
    direct.cud = numberControl(unpadded("cud"));
    direct.hpa = numberControl(unpadded("hpa"));
    direct.vpa = numberControl(unpadded("vpa"));
    bool coloursOk = display.colours == 0 || (direct.setaf && direct.setab);
    bool padded = false;
    const char* used[] = {direct.cup, direct.sgr0, direct.setaf, direct.setab, direct.bold, direct.blink, direct.reverse};
    for (const char* cap : used)
        if (cap && std::strstr(cap, "$<")) padded = true;
    direct.usable = direct.cup && direct.sgr0 && coloursOk && !padded;
    if (!direct.usable) return;
    direct.ansiCup = std::strcmp(direct.cup, "\033[%i%p1%d;%p2%dH") == 0;
    direct.ansiRegion = direct.csr && std::strcmp(direct.csr, "\033[%i%p1%d;%p2%dr") == 0;
    direct.ansiRenditions = hasAnsiRenditions();
    if (display.colours == 0 || direct.ansiRenditions) return;  // the controls are only sent without SGR
    for (int fg = 0; fg < 16; ++fg) {
        int colour = display.colours == 16 ? ansiColour[fg & 7] + (fg & 8) : ansiColour[fg & 7];
        std::snprintf(direct.foreground[fg], sizeof direct.foreground[fg], "%s", tiparm(direct.setaf, colour));
    }
    for (int bg = 0; bg < 8; ++bg)
        std::snprintf(direct.background[bg], sizeof direct.background[bg], "%s", tiparm(direct.setab, ansiColour[bg]));
}

// The SGR parameter of an ANSI foreground colour, 0..15.
int sgrForeground(int colour) { return colour < 8 ? 30 + colour : 90 + colour - 8; }

// The colour number SGR takes for a PC colour.
int ansiForeground(int pcColour) { return sgrForeground(ansiColour[pcColour & 7] + (pcColour & 8)); }

int ansiBackground(int pcColour) { return 40 + ansiColour[pcColour & 7]; }

size_t appendParameter(char* out, size_t length, int number) {
    if (out[length - 1] != '[') out[length++] = ';';
    return appendNumber(out, length, number);
}

// From the terminal's rendition to the attribute's: one control, only the
// parts that change, a reset first when something must be turned off.
void setAttribute(uint8_t attribute) {
    if (direct.attribute == attribute) return;
    Rendition to = renditionOf(attribute), from = renditionOf(direct.attribute);
    bool reset = direct.attribute == attributeUnknown || (from.blink && !to.blink) || (from.bold && !to.bold) ||
                 (from.reverse && !to.reverse);
    if (reset) from = Rendition{};
    direct.attribute = attribute;
    if (!direct.ansiRenditions) {
        if (reset) emit(direct.sgr0);
        if (to.blink && !from.blink) emit(direct.blink);
        if (to.bold && !from.bold) emit(direct.bold);
        if (to.reverse && !from.reverse) emit(direct.reverse);
        if (to.foreground >= 0 && to.foreground != from.foreground) emit(direct.foreground[to.foreground]);
        if (to.background >= 0 && to.background != from.background) emit(direct.background[to.background]);
        return;
    }
    char control[32] = "\033[";
    size_t length = 2;
    if (reset) length = appendParameter(control, length, 0);
    if (to.blink && !from.blink) length = appendParameter(control, length, 5);
    if (to.bold && !from.bold) length = appendParameter(control, length, 1);
    if (to.reverse && !from.reverse) length = appendParameter(control, length, 7);
    if (to.foreground >= 0 && to.foreground != from.foreground)
        length = appendParameter(control, length, ansiForeground(to.foreground));
    if (to.background >= 0 && to.background != from.background)
        length = appendParameter(control, length, ansiBackground(to.background));
    if (length == 2) return;
    control[length++] = 'm';
    emitBytes(control, length);
}

// Whether the rendition controls are the ECMA-48 ones, so that several can
// go in one control: every colour, bold, blink and reverse as SGR spells them.
bool hasAnsiRenditions() {
    if (!std::strstr(direct.sgr0, "\033[m") && !std::strstr(direct.sgr0, "\033[0m") &&
        !std::strstr(direct.sgr0, "\033[0;"))
        return false;
    struct Expected {
        const char* cap;
        const char* text;
    } flags[] = {{direct.bold, "\033[1m"}, {direct.blink, "\033[5m"}, {direct.reverse, "\033[7m"}};
    for (const Expected& flag : flags)
        if (flag.cap && std::strcmp(flag.cap, flag.text) != 0) return false;
    if (display.colours == 0) return true;
    char expected[16];
    for (int colour = 0; colour < display.colours; ++colour) {
        std::snprintf(expected, sizeof expected, "\033[%dm", sgrForeground(colour));
        if (std::strcmp(tiparm(direct.setaf, colour), expected) != 0) return false;
    }
    for (int colour = 0; colour < 8; ++colour) {
        std::snprintf(expected, sizeof expected, "\033[%dm", 40 + colour);
        if (std::strcmp(tiparm(direct.setab, colour), expected) != 0) return false;
    }
    return true;
}

// Back to the terminal's own rendition, for whatever else writes to it next.
void emitNormalRendition() {
    if (direct.attribute == attributeNormal) return;
    emit(direct.sgr0);
    direct.attribute = attributeNormal;
}

// The motion formatted for the cell (length 0: none fits) sent.
void emitMotion(int row, int column, const char* motion, size_t length) {
    if (!direct.moveInRendition) emitNormalRendition();
    if (length) emitBytes(motion, length);
    else emit(tiparm(direct.cup, row, column));
    direct.row = row;
    direct.column = column;
}

void moveTo(int row, int column) {
    if (direct.row == row && direct.column == column) return;
    char motion[motionRoom];
    emitMotion(row, column, motion, formatMotion(row, column, motion));
}

constexpr int rowBytes = videoColumns * 2;

bool sameRow(const uint8_t* a, int rowA, const uint8_t* b, int rowB) {
    return std::memcmp(a + rowA * rowBytes, b + rowB * rowBytes, rowBytes) == 0;
}

bool sameCell(const uint8_t* a, int indexA, const uint8_t* b, int indexB) {
    return a[2 * indexA] == b[2 * indexB] && a[2 * indexA + 1] == b[2 * indexB + 1];
}

// The terminal shows the cell as videoMemory has it: sent in this update, or
// unchanged since the last one.
bool cellUpToDate(int row, int column) {
    if (direct.sentColumn[column]) return true;
    int index = row * videoColumns + column;
    return !direct.staleRow[row] && !direct.staleColumn[column] && sameCell(display.shown, index, videoMemory, index);
}

bool isBlank(int index) { return display.glyphs[videoMemory[2 * index]] == L' '; }

// Insert and delete character, erasing to the end of a row and a row that
// scrolls in blank in a colour reach the terminal's columns beyond the
// screen's, which must stay blank in the terminal's colours: they are used
// only when there are none.
bool rowsEndWithTheScreen() { return COLS == videoColumns; }

// Blank cells that the terminal fills by erasing: with the background colour
// alone, where the terminal erases in the current one (bce) and the blank has
// no rendition beside its colours.
bool erasesTo(uint8_t attribute) {
    Rendition r = renditionOf(attribute);
    return direct.backgroundErase && display.colours > 0 && !r.blink && !r.bold && !r.reverse;
}

void emitCell(int index) {
    int row = index / videoColumns, column = index % videoColumns;
    bool lastCell = row == videoRows - 1 && column == videoColumns - 1;
    moveTo(row, column);
    setAttribute(videoMemory[2 * index + 1]);
    if (lastCell && direct.autoMargin) emit(direct.rmam);
    char glyph[MB_LEN_MAX];
    emitBytes(glyph, encodeGlyph(display.glyphs[videoMemory[2 * index]], glyph));
    if (lastCell && direct.autoMargin) emit(direct.smam);
    direct.sentColumn[column] = true;
    // After the last column the terminal's cursor is wherever its margin put it.
    if (column == videoColumns - 1) direct.row = direct.column = -1;
    else ++direct.column;
}

// Moves to the cell, or writes the cells on the way again when that is
// shorter: they are up to date and in the rendition already in force.
void goToCell(int row, int column) {
    if (direct.row == row && direct.column == column) return;
    char motion[motionRoom];
    size_t motionLength = formatMotion(row, column, motion);
    if (direct.row == row && direct.column >= 0 && direct.column < column) {
        size_t resendLength = 0;
        bool resend = true;
        for (int c = direct.column; c < column && resend; ++c) {
            int index = row * videoColumns + c;
            char glyph[MB_LEN_MAX];
            resend = cellUpToDate(row, c) && videoMemory[2 * index + 1] == direct.attribute;
            resendLength += encodeGlyph(display.glyphs[videoMemory[2 * index]], glyph);
            resend = resend && resendLength < motionLength;
        }
        if (resend) {
            for (int c = direct.column; c < column; ++c) emitCell(row * videoColumns + c);
            return;
        }
    }
    emitMotion(row, column, motion, motionLength);
}

// A run of changed blanks in one rendition, from the cell on, erased instead
// of written when that is shorter. Returns the column after the run, or the
// cell's own column when it is written as usual.
int eraseBlankRun(int row, int column) {
    int first = row * videoColumns + column;
    uint8_t attribute = videoMemory[2 * first + 1];
    if (!isBlank(first) || !erasesTo(attribute)) return column;
    int end = column, changed = 0;
    for (; end < videoColumns; ++end) {
        int index = row * videoColumns + end;
        if (!isBlank(index) || videoMemory[2 * index + 1] != attribute) break;
        if (!cellUpToDate(row, end)) ++changed;
    }
    char control[motionRoom];
    size_t length = 0;
    if (end == videoColumns && direct.el && rowsEndWithTheScreen()) length = appendText(control, 0, direct.el);
    else length = formatNumberControl(direct.ech, end - column, control);
    // Erasing leaves the cursor where it was: a motion after it is likely.
    size_t cost = length + (end == videoColumns ? 0 : 5);
    if (length == 0 || static_cast<size_t>(changed) <= cost) return column;
    goToCell(row, column);
    setAttribute(attribute);
    emitBytes(control, length);
    for (int c = column; c < end; ++c) direct.sentColumn[c] = true;
    return end;
}

// Cells that differ from `shown` in the row from column `from`, with the
// shown row moved by `shift` cells (+1: to the right).
int differingCells(int row, int from, int shift) {
    uint16_t now[videoColumns], was[videoColumns];
    std::memcpy(now, videoMemory + row * rowBytes, rowBytes);
    std::memcpy(was, display.shown + row * rowBytes, rowBytes);
    int start = shift > 0 ? from + shift : from, end = shift < 0 ? videoColumns + shift : videoColumns;
    int count = (start - from) + (videoColumns - end);  // cells that nothing moved into
    for (int c = start; c < end; ++c) count += now[c] != was[c - shift];
    return count;
}

// A character inserted or deleted in a line moves the rest of the row by one
// cell: the terminal moves it (insert or delete character), and only what
// differs after that is sent.
void shiftRowIfShorter(int row) {
    if (direct.staleRow[row] || !rowsEndWithTheScreen()) return;
    int first = 0;
    while (first < videoColumns && sameCell(videoMemory, row * videoColumns + first, display.shown,
                                            row * videoColumns + first))
        ++first;
    if (first >= videoColumns - 1) return;
    char insert[motionRoom], remove[motionRoom];
    size_t insertLength = direct.ich1 ? appendText(insert, 0, direct.ich1) : formatNumberControl(direct.ich, 1, insert);
    size_t removeLength = direct.dch1 ? appendText(remove, 0, direct.dch1) : formatNumberControl(direct.dch, 1, remove);
    constexpr int gainNeeded = 6;  // about the control and a motion more
    int unshifted = differingCells(row, first, 0);
    if (unshifted <= gainNeeded) return;
    int inserted = insertLength ? differingCells(row, first, 1) : videoColumns;
    int removed = removeLength ? differingCells(row, first, -1) : videoColumns;
    bool right = inserted <= removed;
    if (unshifted - (right ? inserted : removed) < gainNeeded) return;
    goToCell(row, first);
    uint8_t* cells = display.shown + row * rowBytes;
    if (right) {
        emitBytes(insert, insertLength);
        std::memmove(cells + 2 * (first + 1), cells + 2 * first, 2 * (videoColumns - 1 - first));
        direct.staleColumn[first] = true;
    } else {
        emitBytes(remove, removeLength);
        std::memmove(cells + 2 * first, cells + 2 * (first + 1), 2 * (videoColumns - 1 - first));
        direct.staleColumn[videoColumns - 1] = true;
    }
}

void sendRow(int row) {
    std::memset(direct.sentColumn, 0, sizeof direct.sentColumn);
    std::memset(direct.staleColumn, 0, sizeof direct.staleColumn);
    shiftRowIfShorter(row);
    int last = videoColumns - 1;
    while (last > 0 && cellUpToDate(row, last)) --last;
    for (int column = 0; column <= last; ++column) {
        if (cellUpToDate(row, column)) continue;
        int end = eraseBlankRun(row, column);
        if (end > column) {
            column = end - 1;
            continue;
        }
        goToCell(row, column);
        emitCell(row * videoColumns + column);
    }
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

// The rendition of the longest run of blanks in the row, when the terminal
// can fill the row with it by erasing; -1 otherwise.
int blankFill(int row) {
    int best = -1, bestLength = 3, run = 0;
    for (int c = 0; c < videoColumns; ++c) {
        int index = row * videoColumns + c;
        bool continues = c > 0 && isBlank(index) && videoMemory[2 * index + 1] == videoMemory[2 * index - 1];
        run = isBlank(index) ? (continues ? run + 1 : 1) : 0;
        if (run > bestLength && erasesTo(videoMemory[2 * index + 1])) {
            bestLength = run;
            best = videoMemory[2 * index + 1];
        }
    }
    return best;
}

void setWholeScreenRegion() {
    if (direct.ansiRegion) emit("\033[r");
    else emit(tiparm(direct.csr, 0, videoRows - 1));
    direct.row = direct.column = -1;
}

// Rows outside the region to be scrolled whose first change is in the
// rendition in force are sent before the scroll puts the entering row's in
// force: a status row, say, that the update before ended in.
void sendRowsInRenditionOutside(int top, int bottom) {
    if (direct.attribute < 0) return;
    for (int row = 0; row < videoRows; ++row) {
        if ((row >= top && row <= bottom) || direct.staleRow[row]) continue;
        int first = row * videoColumns;
        while (first < (row + 1) * videoColumns && sameCell(videoMemory, first, display.shown, first)) ++first;
        if (first == (row + 1) * videoColumns || videoMemory[2 * first + 1] != direct.attribute) continue;
        sendRow(row);
        std::memcpy(display.shown + row * rowBytes, videoMemory + row * rowBytes, rowBytes);
    }
}

// A window scrolled by one line: the terminal moves the rows itself inside a
// scroll region, and only the row that came in is sent. The row comes in
// erased in the rendition in force where the terminal erases so (bce): the
// one of its longest blank run is put in force first.
void scrollIfMoved() {
    if (!direct.csr || LINES != videoRows) return;
    for (int pass = 0; pass < 2; ++pass) {
        bool up = pass == 0;
        const NumberControl& scroll = up ? direct.indn : direct.rin;
        const char* step = up ? direct.ind : direct.ri;
        if (!scroll.cap && !step) continue;
        int first = 0;
        int band = movedBand(up, &first);
        if (band < 3) continue;
        int top = first, bottom = first + band;  // the region holds the band and the row that enters
        int entering = up ? bottom : top;
        int fill = rowsEndWithTheScreen() ? blankFill(entering) : -1;
        sendRowsInRenditionOutside(top, bottom);
        if (fill >= 0) setAttribute(static_cast<uint8_t>(fill));
        else emitNormalRendition();  // the row comes in blank in the terminal's colours
        emit(tiparm(direct.csr, top, bottom));
        direct.row = direct.column = -1;
        char control[motionRoom];
        size_t length = formatNumberControl(scroll, 1, control);
        if (length) {
            emitBytes(control, length);
        } else {
            moveTo(up ? bottom : top, 0);
            emit(step);
        }
        setWholeScreenRegion();
        uint8_t* rows = display.shown;
        if (up) std::memmove(rows + top * rowBytes, rows + (top + 1) * rowBytes, static_cast<size_t>(band) * rowBytes);
        else std::memmove(rows + (top + 1) * rowBytes, rows + top * rowBytes, static_cast<size_t>(band) * rowBytes);
        if (fill < 0) {
            direct.staleRow[entering] = true;
            return;
        }
        for (int c = 0; c < videoColumns; ++c) {
            rows[entering * rowBytes + 2 * c] = ' ';
            rows[entering * rowBytes + 2 * c + 1] = static_cast<uint8_t>(fill);
        }
        return;
    }
}

void sendChangedCellsDirectly() {
    direct.length = 0;
    scrollIfMoved();
    for (int row = 0; row < videoRows; ++row) {
        if (!direct.staleRow[row] && sameRow(videoMemory, row, display.shown, row)) continue;
        sendRow(row);
    }
    std::memcpy(display.shown, videoMemory, sizeof display.shown);
    std::memset(direct.staleRow, 0, sizeof direct.staleRow);
}

// The cursor where updateCursor left ncurses' one. The rendition stays for
// the next update.
void finishDirectOutput() {
    uint8_t column, row;
    biosReadCursor(&column, &row, nullptr, nullptr);
    if (display.sentVisibility > 0) moveTo(row, column);
    if (direct.length) terminalWriteBytes(direct.bytes, direct.length);
    direct.length = 0;
}

// A repaint sent as any update is: ncurses clears the terminal (and on the
// first one sets it up), then every row goes out in the one write. The rows
// shown so far are all alike, so that nothing counts as scrolled.
void clearForDirectPaint() {
    wnoutrefresh(stdscr);
    doupdate();
    std::memset(display.shown, 0, sizeof display.shown);
    std::memset(direct.staleRow, 1, sizeof direct.staleRow);
    direct.row = direct.column = -1;
    direct.attribute = attributeUnknown;
    display.shownValid = true;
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
    direct.row = direct.column = -1;
    direct.attribute = attributeUnknown;  // whatever ran meanwhile may have left any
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

void terminalScreenNormalRendition() {
    if (!display.open || direct.attribute == attributeNormal) return;
    if (direct.usable) terminalWriteControl(direct.sgr0);  // else only ncurses writes renditions
    direct.attribute = attributeNormal;
}

void videoFlush() {
    consoleStart();
    if (!display.open || !terminalActive()) return;
    if (terminalTakeResize()) terminalScreenResize();
    int style;
    if (direct.usable && !tooSmall()) {
        bool cleared = !display.shownValid;
        if (cleared) clearForDirectPaint();
        bool cellsChanged = cleared || std::memcmp(display.shown, videoMemory, sizeof display.shown) != 0;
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
        terminalScreenNormalRendition();
        wnoutrefresh(stdscr);
        doupdate();
        if (style >= 0) terminalWriteControl(tiparm(display.cursorStyle, style));
    }
    display.lastFlush = monotonicMilliseconds();
}

void videoFlushIfDue() {
    if (monotonicMilliseconds() - display.lastFlush >= flushInterval) videoFlush();
}
