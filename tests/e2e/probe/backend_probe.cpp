// The terminal backend on its own, for the end-to-end tests: a test pattern
// of glyphs, colours and a cursor, then every BIOS key read and every mouse
// change shown on the screen.
//
// Keys with a job besides being shown: Ctrl+Q ends (exit status 0); Ctrl+X
// crashes when --crash=segv|abort|fpe is given; Ctrl+U, Ctrl+B and Ctrl+N set
// an underline, block or hidden cursor; Ctrl+O runs a shell command between
// consoleSuspend and consoleResume; '#' changes one cell (column 70, row 23) and nothing else.
//
// With --edits=FILE the probe is a small editor screen instead (a frame, text
// rows, a status row) and each key changes it as an editor would (see
// editScreen); after each change the cells, as code points and attributes,
// and the cursor go to FILE, for the tests to compare with the terminal.
//
// With --calls=FILE each key read adds a line to FILE: the polls, reads and
// writes the backend has made on the terminal so far. A '.' then changes
// nothing; a '%' draws column 71 of row 23 in 300 drawing calls, as an
// editor's key does, ending with an 'n'.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/terminal/terminal_session.h"
#include "platform/video.h"

namespace {

constexpr int keyRow = 12, historyRows = 8, mouseRow = 22;

struct Probe {
    const char* crash = nullptr;
    const char* edits = nullptr;
    FILE* calls = nullptr;
    int edit = 0;
    int keys = 0;
    int mouseChanges = 0;
    uint16_t buttons = 0xFFFF, x = 0xFFFF, y = 0xFFFF;
    uint8_t oneCell = '0';
};
Probe probe;

void put(int column, int row, uint8_t attribute, const char* text) {
    for (int i = 0; text[i] && column + i < videoColumns; ++i) {
        uint8_t* cell = &videoMemory[2 * (row * videoColumns + column + i)];
        cell[0] = static_cast<uint8_t>(text[i]);
        cell[1] = attribute;
    }
}

void putByte(int column, int row, uint8_t attribute, uint8_t character) {
    uint8_t* cell = &videoMemory[2 * (row * videoColumns + column)];
    cell[0] = character;
    cell[1] = attribute;
}

void drawPattern() {
    put(0, 0, 0x1F, " KOB backend probe ");
    for (int byte = 0; byte < 256; ++byte) putByte(byte % 64, 2 + byte / 64, 0x07, static_cast<uint8_t>(byte));
    for (int colour = 0; colour < 16; ++colour) putByte(2 * colour, 7, static_cast<uint8_t>(colour), 'A' + colour);
    for (int colour = 0; colour < 8; ++colour) putByte(2 * colour, 8, static_cast<uint8_t>(colour << 4 | 0x0F), '*');
    put(0, 9, 0x8E, "BLINK");
    put(0, keyRow, 0x07, "no key yet");
    putByte(70, 23, 0x07, probe.oneCell);
}

void showKey(uint16_t code, uint8_t shift) {
    // Older lines move down one row.
    std::memmove(&videoMemory[2 * (keyRow + 1) * videoColumns], &videoMemory[2 * keyRow * videoColumns],
                 2 * historyRows * videoColumns);
    char text[81];
    std::snprintf(text, sizeof text, "key %04d ch=%02X sc=%02X sh=%02X", ++probe.keys, code & 0xFF, code >> 8, shift);
    put(0, keyRow, 0x07, "                                        ");
    put(0, keyRow, 0x07, text);
    biosSetCursorPos(static_cast<uint8_t>(std::strlen(text)), keyRow);
}

void showMouse() {
    uint16_t buttons, x, y;
    mouseDriverStatus(&buttons, &x, &y);
    if (buttons == probe.buttons && x == probe.x && y == probe.y) return;
    probe.buttons = buttons;
    probe.x = x;
    probe.y = y;
    char text[81];
    std::snprintf(text, sizeof text, "mouse %04d b=%d col=%02d row=%02d   ", ++probe.mouseChanges, buttons, x / 8,
                  y / 8);
    put(0, mouseRow, 0x07, text);
}

[[noreturn]] void crash(const char* kind) {
    if (std::strcmp(kind, "abort") == 0) std::abort();
    if (std::strcmp(kind, "fpe") == 0) raise(SIGFPE);
    // A store to the unmapped first page, through an address the compiler
    // cannot see (and the sanitizers' null check does not catch).
    int* nowhere = reinterpret_cast<int*>(std::strtoul("16", nullptr, 10));
    *nowhere = 1;
    std::abort();
}

void runShellCommand() {
    consoleSuspend();
    int status = std::system("printf 'IN SHELL\\n'; read line");
    (void)status;
    consoleResume();
}

// --- the edit screen ---------------------------------------------------------

constexpr int firstTextRow = 2, lastTextRow = 22, statusRow = 24;
constexpr uint8_t textAttribute = 0x17, statusAttribute = 0x30;
// Colours a span is given in turn: bright, blinking, dark on light, black.
constexpr uint8_t spanAttributes[] = {0x1F, 0x9E, 0x70, 0x4F, 0x07, 0x17, 0x0F, 0xF1};

uint8_t* cellAt(int column, int row) { return &videoMemory[2 * (row * videoColumns + column)]; }

void putTextRow(int row, int number) {
    char text[81];
    std::snprintf(text, sizeof text, "L%05d the quick brown fox jumps over the lazy dog, line %05d", number, number);
    for (int column = 0; column < videoColumns; ++column) putByte(column, row, textAttribute, ' ');
    putByte(0, row, textAttribute, 0xBA);
    putByte(videoColumns - 1, row, textAttribute, 0xBA);
    put(1, row, textAttribute, text);
}

void drawEditScreen() {
    for (int i = 0; i < videoColumns * videoRows; ++i) putByte(i % videoColumns, i / videoColumns, 0x07, ' ');
    put(0, 0, 0x30, "  File  Edit  Search  Options                                                   ");
    for (int column = 0; column < videoColumns; ++column) putByte(column, 1, textAttribute, 0xCD);
    putByte(0, 1, textAttribute, 0xC9);
    putByte(videoColumns - 1, 1, textAttribute, 0xBB);
    for (int row = firstTextRow; row <= lastTextRow; ++row) putTextRow(row, row - firstTextRow);
    for (int column = 0; column < videoColumns; ++column) putByte(column, 23, textAttribute, 0xCD);
    put(0, statusRow, statusAttribute, " Insert                                                             00001:001  ");
}

// Moves the cells from `column` to `end` (not included) one cell right (or left) in the row.
void shiftCells(int row, int column, int end, bool right) {
    uint8_t* first = cellAt(column, row);
    size_t bytes = 2 * static_cast<size_t>(end - column - 1);
    if (right) std::memmove(first + 2, first, bytes);
    else std::memmove(first, first + 2, bytes);
}

void moveRows(bool up) {
    uint8_t* top = cellAt(0, firstTextRow);
    size_t bytes = 2 * static_cast<size_t>(videoColumns) * (lastTextRow - firstTextRow);
    if (up) std::memmove(top, top + 2 * videoColumns, bytes);
    else std::memmove(top + 2 * videoColumns, top, bytes);
}

void showEditPosition(int column, int row) {
    char field[24];  // room for any two ints
    std::snprintf(field, sizeof field, "%05d:%03d", probe.edit, column + 1);
    put(69, statusRow, statusAttribute, field);
    biosSetCursorPos(static_cast<uint8_t>(column), static_cast<uint8_t>(row));
}

// One change per key, at a place that moves on with every change:
//   i  a character inserted, the rest of the line moving right to the frame
//   I  the same in another colour
//   d  a character deleted, the rest of the line moving left, a blank coming in before the frame
//   D  a character deleted with the rest of the row, frame and all
//   a  a span of the line in a new colour
//   b  the line blank in a colour, with one character left in it
//   u, n  the text rows moved up (down) by one, a new line coming in
//   s  only the status row, its last cell too
void editScreen(char key) {
    ++probe.edit;
    int row = firstTextRow + (probe.edit * 7) % (lastTextRow - firstTextRow + 1);
    int column = 1 + (probe.edit * 13) % 60;
    char character = static_cast<char>('a' + probe.edit % 26);
    uint8_t colour = spanAttributes[probe.edit % (sizeof spanAttributes)];
    switch (key) {
    case 'i':
    case 'I':
        shiftCells(row, column, videoColumns - 1, true);
        putByte(column, row, key == 'I' ? colour : textAttribute, static_cast<uint8_t>(character));
        ++column;
        break;
    case 'd': shiftCells(row, column, videoColumns - 1, false); putByte(videoColumns - 2, row, textAttribute, ' '); break;
    case 'D': shiftCells(row, column, videoColumns, false); putByte(videoColumns - 1, row, textAttribute, ' '); break;
    case 'a':
        for (int c = column; c < column + 15; ++c) cellAt(c, row)[1] = colour;
        break;
    case 'b':
        for (int c = 1; c < videoColumns - 1; ++c) putByte(c, row, colour, ' ');
        putByte(column, row, colour, static_cast<uint8_t>(character));
        break;
    case 'u':
    case 'n':
        moveRows(key == 'u');
        row = key == 'u' ? lastTextRow : firstTextRow;
        putTextRow(row, 100 + probe.edit);
        break;
    case 's':
        putByte(videoColumns - 1, statusRow, probe.edit % 2 ? 0x4F : statusAttribute, probe.edit % 2 ? '*' : ' ');
        break;
    default: break;
    }
    showEditPosition(column, row);
}

void writeEdits() {
    std::string dump;
    char line[32];
    uint8_t column, row;
    biosReadCursor(&column, &row, nullptr, nullptr);
    std::snprintf(line, sizeof line, "%d %d %d\n", probe.edit, column, row);
    dump += line;
    for (int i = 0; i < videoColumns * videoRows; ++i) {
        std::snprintf(line, sizeof line, "%04X %02X\n", static_cast<unsigned>(cp437Unicode[videoMemory[2 * i]]),
                      videoMemory[2 * i + 1]);
        dump += line;
    }
    // Whole or not at all: written beside the file, then renamed over it.
    std::string temporary = std::string(probe.edits) + ".new";
    if (FILE* out = std::fopen(temporary.c_str(), "w")) {
        std::fwrite(dump.data(), 1, dump.size(), out);
        std::fclose(out);
        std::rename(temporary.c_str(), probe.edits);
    }
}

void writeCalls() {
    std::fprintf(probe.calls, "%u %u %u\n", terminalCalls.polls, terminalCalls.reads, terminalCalls.writes);
    std::fflush(probe.calls);
}

// Returns false when the probe is to end.
bool handleKey(uint16_t code, uint8_t shift) {
    uint8_t character = code & 0xFF;
    if (probe.calls) {
        writeCalls();
        if (character == '.') return true;
        if (character == '%') {
            for (int i = 0; i < 300; ++i) {
                putByte(71, 23, 0x07, static_cast<uint8_t>('a' + i % 26));
                videoNoteDrawing();
            }
            return true;
        }
    }
    if (probe.edits) {
        if (character == 0x11) return false;
        if (character == 0x0F) runShellCommand();
        else editScreen(static_cast<char>(character));
        writeEdits();
        return true;
    }
    if (character == '#') {
        probe.oneCell = probe.oneCell == '9' ? '0' : probe.oneCell + 1;
        putByte(70, 23, 0x07, probe.oneCell);
        return true;
    }
    showKey(code, shift);
    switch (character) {
    case 0x11: return false;
    case 0x18:
        if (probe.crash) crash(probe.crash);
        break;
    case 0x15: biosSetCursorShape(12, 13); break;
    case 0x02: biosSetCursorShape(0, 13); break;
    case 0x0E: biosSetCursorShape(0x20, 13); break;
    case 0x0F: runShellCommand(); break;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--crash=", 8) == 0) probe.crash = argv[i] + 8;
        else if (std::strncmp(argv[i], "--edits=", 8) == 0) probe.edits = argv[i] + 8;
        else if (std::strncmp(argv[i], "--calls=", 8) == 0) probe.calls = std::fopen(argv[i] + 8, "w");
    // As the editor starts: read the cursor, set the shape, then the mode.
    uint8_t column, row, first, last;
    biosReadCursor(&column, &row, &first, &last);
    biosSetCursorShape(0, 13);
    videoSetMode(videoTextMode);
    drawPattern();
    uint16_t buttonCount = 0;
    bool mouse = mouseDriverReset(&buttonCount) != 0;
    char text[40];
    std::snprintf(text, sizeof text, mouse ? "mouse: %d buttons" : "mouse: none", buttonCount);
    put(0, mouseRow, 0x07, text);
    mouseDriverShow();
    biosSetCursorPos(10, keyRow);
    consoleWriteStdout("probe stdout after exit\n");
    if (probe.edits) {
        drawEditScreen();
        showEditPosition(1, firstTextRow);
        writeEdits();
    }
    for (;;) {
        if (dosKeyWaiting()) {
            uint16_t code = biosReadKey();
            if (!handleKey(code, biosShiftState())) break;
        } else if (mouse && !probe.edits) {
            showMouse();
        }
    }
    mouseDriverHide();
    videoSetMode(videoStartMode);
    return 0;
}
