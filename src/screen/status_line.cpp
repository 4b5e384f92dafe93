#include "screen/status_line.h"

#include <cstdio>

#include "config/settings.h"
#include "platform/dpmi.h"
#include "screen/screen.h"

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
    // Blanks to the position field: a shorter figure leaves nothing of a longer one.
    char figure[16], text[statusPositionColumn - statusMemoryColumn + 1];
    std::snprintf(figure, sizeof figure, "Mem:%ik", static_cast<int>(static_cast<uint32_t>(largest) / 1000));
    int width = static_cast<int>(sizeof text) - 1;
    std::snprintf(text, sizeof text, "%-*.*s", width, width, figure);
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
