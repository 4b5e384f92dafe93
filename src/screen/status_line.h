#pragma once
// The status row: one primitive and the field writers of its fixed columns.
#include <cstdint>

void putStatus(int column, uint8_t attr, const char* text);
void showMemory();
void showSelectionMode(uint8_t isBox);
void showCommandLine(const char* text, int length);
void hideCommandLine();
int32_t largestFreeBlock();

// Column layout of the status row.
enum : int {
    statusTitleColumn = 1,
    statusKeyCodeColumn = 1,
    statusCommandLineColumn = 19,
    statusRecordColumn = 44,
    statusSelectionModeColumn = 52,
    statusMemoryColumn = 58,
    statusPositionColumn = 70,
};
