#pragma once
// The status row: one primitive and the field writers of its fixed columns.
#include <cstdint>

void putStatus(int column, uint8_t attr, const char* text);
void showMemory();
void showSelectionMode(uint8_t isBox);
void showCommandLine(const char* text, int length);
void hideCommandLine();
int32_t largestFreeBlock();
// The position field at its own column again (for the tests).
void resetStatusLine();
// "%05i:%03i" on the status row, both counted from 1; never cut: a position
// longer than the room to the row's end starts further left, over the end of
// the memory field, which shows no figure it has no room for.
void showPosition(int32_t column, int32_t lineIndex);
// The position field while a file loads, line by line: painted when asked
// (paint) or when the screen may be sent at this drawing call, otherwise
// only counted as the drawing it stands for. 0xFF when the field shows the line.
uint8_t showLoadingPosition(int32_t lineIndex, uint8_t paint);

// Column layout of the status row.
enum : int {
    statusTitleColumn = 1,
    statusKeyCodeColumn = 1,
    statusCommandLineColumn = 19,
    statusRecordColumn = 44,
    statusSelectionModeColumn = 52,
    statusMemoryColumn = 58,
    // The fields up to here keep their columns on every screen; the position
    // field is at the right end, 10 cells wide (column 70 of 80).
    statusFieldsWidth = 70,
    statusPositionWidth = 10,
};
int statusPositionColumn();
