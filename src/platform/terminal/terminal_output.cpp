#include "platform/terminal/terminal_output.h"

#include <ncursesw/curses.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/terminal/terminal_curses.h"
#include "platform/terminal/terminal_session.h"
#include "platform/video.h"

namespace {

struct NumberControl {
    const char* cap = nullptr;
    bool ansi = false;     // "\033[" number final, written without the terminfo interpreter
    bool plusOne = false;  // the number is sent one more (%i)
    char final = 0;
};

// What the set-up finds and the state of the output, apart from the bytes
// being put together, which only count up to `length`: setting up again
// starts them over without clearing the whole buffer.
struct OutputSetup {
    bool usable = false;
    int colours = 0;  // as ncurses shows the PC's
    const char *cup = nullptr, *sgr0 = nullptr, *setaf = nullptr, *setab = nullptr;
    const char *bold = nullptr, *blink = nullptr, *reverse = nullptr, *rmam = nullptr, *smam = nullptr;
    const char *csr = nullptr, *ind = nullptr, *ri = nullptr;
    const char *ich1 = nullptr, *dch1 = nullptr, *el = nullptr;
    const char *cr = nullptr, *cub1 = nullptr, *cuf1 = nullptr, *cuu1 = nullptr;
    NumberControl indn, rin, ich, dch, ech, cub, cuf, cuu, cud, hpa, vpa;
    bool ansiCup = false, ansiRegion = false, ansiRenditions = false;
    bool autoMargin = false, backgroundErase = false, moveInRendition = false;
    char foreground[16][24] = {}, background[8][24] = {};  // setaf and setab of each PC colour, without SGR
    size_t length = 0;
    int row = -1, column = -1;  // the terminal's cursor; -1 when not known
    int attribute = attributeUnknown;  // the PC attribute in force, or one of the two others
};
// The buffer takes 32 bytes a cell: a whole screen, each cell in a rendition
// and at a place of its own.
constexpr size_t bytesPerCell = 32;
struct TerminalOutput : OutputSetup {
    std::vector<char> bytes = std::vector<char>(size_t{videoStandardColumns} * videoStandardRows * bytesPerCell);
};
TerminalOutput output;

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

// Controls are a few bytes: copied here, not by calls.
size_t appendText(char* out, size_t length, const char* text) {
    while (*text) out[length++] = *text++;
    return length;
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
    if (!output.ansiCup) {
        const char* text = tiparm(output.cup, row, column);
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
    size_t n = appendText(out, 0, step);
    if (n * static_cast<size_t>(count) >= controlRoom) return 0;
    for (size_t i = n; i < n * static_cast<size_t>(count); ++i) out[i] = out[i - n];
    return n * static_cast<size_t>(count);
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
        keepShorter(out, &bestLength, candidate, formatRepeated(output.cub1, from - to, candidate));
        keepShorter(out, &bestLength, candidate, formatNumberControl(output.cub, from - to, candidate));
        if (output.cr) {
            size_t length = appendText(candidate, 0, output.cr);
            if (to == 0) {
                keepShorter(out, &bestLength, candidate, length);
            } else {
                size_t rest = formatNumberControl(output.cuf, to, candidate + length);
                if (rest) keepShorter(out, &bestLength, candidate, length + rest);  // under controlRoom only
            }
        }
    } else {
        keepShorter(out, &bestLength, candidate, formatRepeated(output.cuf1, to - from, candidate));
        keepShorter(out, &bestLength, candidate, formatNumberControl(output.cuf, to - from, candidate));
    }
    keepShorter(out, &bestLength, candidate, formatNumberControl(output.hpa, to, candidate));
    return bestLength == controlRoom ? 0 : bestLength;
}

size_t formatRowMotion(int from, int to, char* out) {
    size_t bestLength = controlRoom;
    char candidate[controlRoom];
    if (to == from) return 0;
    if (to < from) {
        keepShorter(out, &bestLength, candidate, formatRepeated(output.cuu1, from - to, candidate));
        keepShorter(out, &bestLength, candidate, formatNumberControl(output.cuu, from - to, candidate));
    } else {
        keepShorter(out, &bestLength, candidate, formatNumberControl(output.cud, to - from, candidate));
    }
    keepShorter(out, &bestLength, candidate, formatNumberControl(output.vpa, to, candidate));
    return bestLength == controlRoom ? 0 : bestLength;
}

// How the terminal shows a PC attribute: the same rendition cursesDrawCell
// asks ncurses for. Colours are PC colour numbers, -1 for none.
struct Rendition {
    bool blink = false, bold = false, reverse = false;
    int foreground = -1, background = -1;
};

Rendition renditionOf(int attribute) {
    Rendition r;
    if (attribute < 0) return r;
    int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
    r.blink = attribute & 0x80;
    if (output.colours == 16) {
        r.foreground = fg;
        r.background = bg;
    } else if (output.colours == 8) {
        r.bold = fg & 8;
        r.foreground = fg & 7;
        r.background = bg;
    } else {
        r.reverse = bg != 0;
        r.bold = fg & 8;
    }
    return r;
}

// The SGR parameter of an ANSI foreground colour, 0..15.
int sgrForeground(int colour) { return colour < 8 ? 30 + colour : 90 + colour - 8; }

// The colour number SGR takes for a PC colour.
int ansiForeground(int pcColour) { return sgrForeground(ansiColours[pcColour & 7] + (pcColour & 8)); }

int ansiBackground(int pcColour) { return 40 + ansiColours[pcColour & 7]; }

size_t appendParameter(char* out, size_t length, int number) {
    if (out[length - 1] != '[') out[length++] = ';';
    return appendNumber(out, length, number);
}

// Whether the rendition controls are the ECMA-48 ones, so that several can
// go in one control: every colour, bold, blink and reverse as SGR spells them.
bool hasAnsiRenditions() {
    if (!std::strstr(output.sgr0, "\033[m") && !std::strstr(output.sgr0, "\033[0m") &&
        !std::strstr(output.sgr0, "\033[0;"))
        return false;
    struct Expected {
        const char* cap;
        const char* text;
    } flags[] = {{output.bold, "\033[1m"}, {output.blink, "\033[5m"}, {output.reverse, "\033[7m"}};
    for (const Expected& flag : flags)
        if (flag.cap && std::strcmp(flag.cap, flag.text) != 0) return false;
    if (output.colours == 0) return true;
    char expected[16];
    for (int colour = 0; colour < output.colours; ++colour) {
        std::snprintf(expected, sizeof expected, "\033[%dm", sgrForeground(colour));
        if (std::strcmp(tiparm(output.setaf, colour), expected) != 0) return false;
    }
    for (int colour = 0; colour < 8; ++colour) {
        std::snprintf(expected, sizeof expected, "\033[%dm", 40 + colour);
        if (std::strcmp(tiparm(output.setab, colour), expected) != 0) return false;
    }
    return true;
}

void setWholeScreenRegion() {
    if (output.ansiRegion) terminalOutputText("\033[r");
    else terminalOutputText(tiparm(output.csr, 0, videoRows - 1));
    output.row = output.column = -1;
}

}  // namespace

void terminalOutputSetUp(int colours) {
    static_cast<OutputSetup&>(output) = OutputSetup{};
    output.colours = colours;
    output.cup = terminalCapability("cup");
    output.sgr0 = terminalCapability("sgr0");
    output.setaf = terminalCapability("setaf");
    output.setab = terminalCapability("setab");
    output.bold = terminalCapability("bold");
    output.blink = terminalCapability("blink");
    output.reverse = terminalCapability("rev");
    output.rmam = terminalCapability("rmam");
    output.smam = terminalCapability("smam");
    output.autoMargin = tigetflag("am") > 0;
    output.backgroundErase = tigetflag("bce") > 0;
    output.moveInRendition = tigetflag("msgr") > 0;
    output.csr = unpadded("csr");
    output.ind = unpadded("ind");
    output.ri = unpadded("ri");
    output.indn = numberControl(unpadded("indn"));
    output.rin = numberControl(unpadded("rin"));
    output.ich1 = unpadded("ich1");
    output.ich = numberControl(unpadded("ich"));
    output.dch1 = unpadded("dch1");
    output.dch = numberControl(unpadded("dch"));
    output.ech = numberControl(unpadded("ech"));
    output.el = unpadded("el");
    output.cr = unpadded("cr");
    output.cub1 = unpadded("cub1");
    output.cuf1 = unpadded("cuf1");
    output.cuu1 = unpadded("cuu1");
    output.cub = numberControl(unpadded("cub"));
    output.cuf = numberControl(unpadded("cuf"));
    output.cuu = numberControl(unpadded("cuu"));
    output.cud = numberControl(unpadded("cud"));
    output.hpa = numberControl(unpadded("hpa"));
    output.vpa = numberControl(unpadded("vpa"));
    bool coloursOk = colours == 0 || (output.setaf && output.setab);
    bool padded = false;
    const char* used[] = {output.cup, output.sgr0, output.setaf, output.setab, output.bold, output.blink, output.reverse};
    for (const char* cap : used)
        if (cap && std::strstr(cap, "$<")) padded = true;
    output.usable = output.cup && output.sgr0 && coloursOk && !padded;
    if (!output.usable) return;
    output.ansiCup = std::strcmp(output.cup, "\033[%i%p1%d;%p2%dH") == 0;
    output.ansiRegion = output.csr && std::strcmp(output.csr, "\033[%i%p1%d;%p2%dr") == 0;
    output.ansiRenditions = hasAnsiRenditions();
    if (colours == 0 || output.ansiRenditions) return;  // the controls are only sent without SGR
    for (int fg = 0; fg < 16; ++fg) {
        int colour = colours == 16 ? ansiColours[fg & 7] + (fg & 8) : ansiColours[fg & 7];
        std::snprintf(output.foreground[fg], sizeof output.foreground[fg], "%s", tiparm(output.setaf, colour));
    }
    for (int bg = 0; bg < 8; ++bg)
        std::snprintf(output.background[bg], sizeof output.background[bg], "%s", tiparm(output.setab, ansiColours[bg]));
}

bool terminalOutputUsable() { return output.usable; }

void terminalOutputBegin() { output.length = 0; }

void terminalOutputSizeFor(int columns, int rows) {
    output.bytes.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows) * bytesPerCell, 0);
    output.length = 0;
}

void terminalOutputBytes(const char* bytes, size_t length) {
    if (output.length + length > output.bytes.size()) return;
    std::memcpy(output.bytes.data() + output.length, bytes, length);
    output.length += length;
}

void terminalOutputText(const char* text) {
    if (text) terminalOutputBytes(text, std::strlen(text));
}

void terminalOutputFlush() {
    if (output.length) terminalWriteBytes(output.bytes.data(), output.length);
    output.length = 0;
}

int terminalOutputRow() { return output.row; }
int terminalOutputColumn() { return output.column; }

void terminalOutputForgetCursor() { output.row = output.column = -1; }
void terminalOutputForgetRendition() { output.attribute = attributeUnknown; }

size_t terminalFormatMotion(int row, int column, char* out) {
    size_t bestLength = formatCup(row, column, out);
    if (bestLength == 0) bestLength = motionRoom;
    if (output.row >= 0 && output.column >= 0) {
        char candidate[2 * controlRoom];
        size_t vertical = formatRowMotion(output.row, row, candidate);
        size_t horizontal = formatColumnMotion(output.column, column, candidate + vertical);
        if ((vertical || row == output.row) && (horizontal || column == output.column))
            keepShorter(out, &bestLength, candidate, vertical + horizontal);
    }
    return bestLength == motionRoom ? 0 : bestLength;
}

void terminalOutputMotion(int row, int column, const char* motion, size_t length) {
    if (!output.moveInRendition) terminalOutputNormalRendition();
    if (length) terminalOutputBytes(motion, length);
    else terminalOutputText(tiparm(output.cup, row, column));
    output.row = row;
    output.column = column;
}

void terminalOutputMoveTo(int row, int column) {
    if (output.row == row && output.column == column) return;
    char motion[motionRoom];
    terminalOutputMotion(row, column, motion, terminalFormatMotion(row, column, motion));
}

int terminalOutputAttribute() { return output.attribute; }

// From the terminal's rendition to the attribute's: one control, only the
// parts that change, a reset first when something must be turned off.
void terminalOutputSetAttribute(uint8_t attribute) {
    if (output.attribute == attribute) return;
    Rendition to = renditionOf(attribute), from = renditionOf(output.attribute);
    bool reset = output.attribute == attributeUnknown || (from.blink && !to.blink) || (from.bold && !to.bold) ||
                 (from.reverse && !to.reverse);
    if (reset) from = Rendition{};
    output.attribute = attribute;
    if (!output.ansiRenditions) {
        if (reset) terminalOutputText(output.sgr0);
        if (to.blink && !from.blink) terminalOutputText(output.blink);
        if (to.bold && !from.bold) terminalOutputText(output.bold);
        if (to.reverse && !from.reverse) terminalOutputText(output.reverse);
        if (to.foreground >= 0 && to.foreground != from.foreground) terminalOutputText(output.foreground[to.foreground]);
        if (to.background >= 0 && to.background != from.background) terminalOutputText(output.background[to.background]);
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
    terminalOutputBytes(control, length);
}

void terminalOutputNormalRendition() {
    if (output.attribute == attributeNormal) return;
    terminalOutputText(output.sgr0);
    output.attribute = attributeNormal;
}

void terminalWriteNormalRendition() {
    if (output.attribute == attributeNormal) return;
    if (output.usable) terminalWriteControl(output.sgr0);  // else only ncurses writes renditions
    output.attribute = attributeNormal;
}

size_t terminalEncodeGlyph(wchar_t glyph, char* bytes) {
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

void terminalOutputCell(int row, int column, const char* glyph, size_t length, uint8_t attribute) {
    bool lastCell = row == videoRows - 1 && column == videoColumns - 1;
    terminalOutputMoveTo(row, column);
    terminalOutputSetAttribute(attribute);
    if (lastCell && output.autoMargin) terminalOutputText(output.rmam);
    terminalOutputBytes(glyph, length);
    if (lastCell && output.autoMargin) terminalOutputText(output.smam);
    // After the last column the terminal's cursor is wherever its margin put it.
    if (column == videoColumns - 1) output.row = output.column = -1;
    else ++output.column;
}

// Blank cells that the terminal fills by erasing: with the background colour
// alone, where the terminal erases in the current one (bce) and the blank has
// no rendition beside its colours.
bool terminalErasesTo(uint8_t attribute) {
    Rendition r = renditionOf(attribute);
    return output.backgroundErase && output.colours > 0 && !r.blink && !r.bold && !r.reverse;
}

size_t terminalFormatErase(int count, bool toRowEnd, char* out) {
    if (toRowEnd && output.el) return appendText(out, 0, output.el);
    return formatNumberControl(output.ech, count, out);
}

size_t terminalFormatShift(bool right, char* out) {
    const char* step = right ? output.ich1 : output.dch1;
    if (step) return appendText(out, 0, step);
    return formatNumberControl(right ? output.ich : output.dch, 1, out);
}

bool terminalCanScroll(bool up) {
    const NumberControl& scroll = up ? output.indn : output.rin;
    return output.csr && (scroll.cap || (up ? output.ind : output.ri));
}

void terminalOutputScroll(int top, int bottom, bool up) {
    terminalOutputText(tiparm(output.csr, top, bottom));
    output.row = output.column = -1;
    char control[motionRoom];
    size_t length = formatNumberControl(up ? output.indn : output.rin, 1, control);
    if (length) {
        terminalOutputBytes(control, length);
    } else {
        terminalOutputMoveTo(up ? bottom : top, 0);
        terminalOutputText(up ? output.ind : output.ri);
    }
    setWholeScreenRegion();
}
