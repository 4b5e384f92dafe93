#pragma once
// The cell diff: two screens of cells, as the terminal shows them (`was`)
// and as they are to be (`now`), compared for what changed and for what only
// moved: a band of rows scrolled by one row, the rest of a row moved by one
// cell. A cell is two bytes (character, attribute), rows follow each other,
// `width` cells to a row and `height` rows. Nothing here knows the terminal.
#include <cstdint>
#include <cstring>

// Both bytes in one compare, which also lets the counting loops vectorize.
inline bool sameCell(const uint8_t* a, int indexA, const uint8_t* b, int indexB) {
    uint16_t cellA, cellB;
    std::memcpy(&cellA, a + 2 * indexA, sizeof cellA);
    std::memcpy(&cellB, b + 2 * indexB, sizeof cellB);
    return cellA == cellB;
}

bool sameCellRow(const uint8_t* a, int rowA, const uint8_t* b, int rowB, int width);

// The first column where the row differs; `width` when it is the same.
int firstChangedColumn(const uint8_t* was, const uint8_t* now, int width, int row);

// The rest of a row moved by one cell from `column`: right (+1, a character
// inserted) or left (-1, one deleted); 0 when no move is found.
struct RowShift {
    int column = 0, shift = 0;
};

// A move of the row's cells from its first change, in a direction allowed,
// that leaves at least `gain` cells fewer to send than sending the row as it
// stands.
RowShift findRowShift(const uint8_t* was, const uint8_t* now, int width, int row, bool right, bool left, int gain);
// The row of `cells` with the move made; the cell it frees keeps its old bytes.
void shiftRowCells(uint8_t* cells, int width, int row, RowShift move);

// A band of rows whose text moved by one row, up (row r now shows what row
// r + 1 showed) or down, with the row that comes in at its end: the region a
// terminal scrolls by one row to show it.
struct ScrollRegion {
    int top = 0, bottom = -1;  // bottom before top: none
    bool up = true;
    bool found() const { return bottom > top; }
    int enteringRow() const { return up ? bottom : top; }
};

// The shortest band worth scrolling.
constexpr int minScrolledRows = 3;

// The region of the longest band that moved (the first of the longest), when
// it has minScrolledRows rows or more. Rows that were alike before do not
// count as moved.
ScrollRegion findScrollRegion(const uint8_t* was, const uint8_t* now, int width, int height, bool up);
// The region of `cells` scrolled; the row that comes in keeps its old bytes.
void scrollCellRows(uint8_t* cells, int width, ScrollRegion region);
void fillCellRow(uint8_t* cells, int width, int row, uint8_t character, uint8_t attribute);
