#include "screen/status_line.h"

#include <cstdio>

#include "config/settings.h"
#include "platform/dpmi.h"
#include "platform/video.h"
#include "screen/screen.h"

namespace {

// The number in at least `digits` digits, zero-padded; returns the end.
char* putNumber(char* out, uint32_t number, int digits) {
    char reversed[10];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number);
    for (; digits > count; --digits) *out++ = '0';
    while (count) *out++ = reversed[--count];
    return out;
}

// Where the position field starts now: further left than its column while a
// position too long for the room to the row's end is shown.
struct StatusFields {
    int positionStart = -1;  // -1: at its column
};
StatusFields statusFields;

int positionStart() { return statusFields.positionStart >= 0 ? statusFields.positionStart : statusPositionColumn(); }

}  // namespace

void resetStatusLine() { statusFields = StatusFields{}; }

void putStatus(int column, uint8_t attr, const char* text) {
    if (statusON) putText(column, statusRow, attr, text);
}

int32_t largestFreeBlock() {
    DpmiFreeMemoryInfo info;
    if (!dpmiGetFreeMemoryInfo(&info)) return -1;
    return static_cast<int32_t>(info.largestFreeBlock);
}

void showMemory() {
    if (!statusON) return;
    int32_t largest = largestFreeBlock();
    if (largest == -1) return;
    // Blanks to the position field: a shorter figure leaves nothing of a
    // longer one. A figure the position field leaves no room for is not
    // shown cut, as another number.
    char figure[16], text[statusFieldsWidth - statusMemoryColumn + 1];
    int length = std::snprintf(figure, sizeof figure, "Mem:%ik", static_cast<int>(static_cast<uint32_t>(largest) / 1000));
    int width = positionStart() - statusMemoryColumn;
    if (width > static_cast<int>(sizeof text) - 1) width = static_cast<int>(sizeof text) - 1;
    if (width <= 0) return;
    std::snprintf(text, sizeof text, "%-*.*s", width, width, length <= width ? figure : "");
    putStatus(statusMemoryColumn, pageColorBot, text);
}

void showSelectionMode(uint8_t isBox) {
    if (statusON) putStatus(statusSelectionModeColumn, pageColorBotAct, isBox ? "Box " : "Line");
}

void showCommandLine(const char* text, int length) {
    if (!statusON) return;
    char field[25];
    std::snprintf(field, sizeof field, "CMD>%-20.20s", text);
    putStatus(statusCommandLineColumn, pageColorBotAct, field);
    setCursorPos(static_cast<uint8_t>(23 + length), statusRow);
}

void hideCommandLine() {
    if (statusON) putStatus(statusCommandLineColumn, pageColorBot, "                        ");
}

int statusPositionColumn() { return screenColumns - statusPositionWidth; }

void showPosition(int32_t column, int32_t lineIndex) {
    if (!statusON) return;
    char text[32];
    char* end = putNumber(text, static_cast<uint32_t>(lineIndex) + 1, 5);
    *end++ = ':';
    end = putNumber(end, static_cast<uint32_t>(column) + 1, 3);
    // The field is as wide as the rest of the row: blanks after a shorter
    // position wipe a longer one ("100000:001"). One longer than that room
    // ("00001:10001") starts further left, over the memory field's end,
    // rather than be cut; the memory field gives the cells back after it.
    int length = static_cast<int>(end - text);
    int start = statusPositionColumn();
    if (start + length > screenColumns) start = screenColumns - length;
    if (start < 0) start = 0;
    int room = screenColumns - start;
    if (room > static_cast<int>(sizeof text) - 1) room = static_cast<int>(sizeof text) - 1;
    while (end < text + room) *end++ = ' ';
    text[room] = 0;
    bool moved = start != positionStart();
    statusFields.positionStart = start;
    putStatus(start, pageColorBot, text);
    if (moved) showMemory();
}

uint8_t showLoadingPosition(int32_t lineIndex, uint8_t paint) {
    if (!statusON) return 0xFF;
    if (paint || videoCheckAtNextDrawing()) {
        showPosition(0, lineIndex);
        return 0xFF;
    }
    videoNoteDrawing();
    return 0;
}
