/*
 * Finds where one screen of cells can be turned into another by moving what is already there one
 * row or one cell, so that fewer cells need sending. The find functions only read both screens and
 * return a small description of the move; shiftRowCells and scrollCellRows carry it out in place
 * on a buffer. No state is kept between calls, and row numbers are not checked against the buffer.
 */
#include "platform/terminal/cell_diff.h"

#include <cstddef>
#include <cstring>

namespace {

size_t rowBytes(int width) { return 2 * static_cast<size_t>(width); }

// The 16-bit lanes of x that are not zero.
int nonZeroLanes(uint64_t x) {
    constexpr uint64_t low15 = 0x7FFF7FFF7FFF7FFFu, high = 0x8000800080008000u;
    // Adding 0x7FFF to a lane's low 15 bits carries into its top bit unless they are all zero; the
    // sum is at most 0xFFFE, so nothing spills into the next lane. OR-ing x covers a lane with
    // only its top bit set.
    uint64_t ones = ((((x & low15) + low15) | x) & high) >> 15;  // one a lane
    return static_cast<int>((ones * 0x0001000100010001u) >> 48);  // summed into the top lane
}

// Cells of the row from column `from` that differ from `was` once its row
// is moved by `shift` cells (+1: to the right); four cells a step.
int differingCells(const uint8_t* was, const uint8_t* now, int width, int row, int from, int shift) {
    int first = row * width;
    int start = shift > 0 ? from + shift : from, end = shift < 0 ? width + shift : width;
    // With width 80, from 10 and shift 1, cells 11 to 79 are compared with old cells 10 to 78, and
    // column 10 counts as one difference.
    int count = (start - from) + (width - end);  // cells that nothing moved into
    int c = start;
    for (; c + 4 <= end; c += 4) {
        uint64_t a, b;
        std::memcpy(&a, now + 2 * (first + c), sizeof a);
        std::memcpy(&b, was + 2 * (first + c - shift), sizeof b);
        count += nonZeroLanes(a ^ b);
    }
    for (; c < end; ++c) count += !sameCell(now, first + c, was, first + c - shift);
    return count;
}

}  // namespace

bool sameCellRow(const uint8_t* a, int rowA, const uint8_t* b, int rowB, int width) {
    return std::memcmp(a + rowA * rowBytes(width), b + rowB * rowBytes(width), rowBytes(width)) == 0;
}

int firstChangedColumn(const uint8_t* was, const uint8_t* now, int width, int row) {
    int column = 0;
    while (column < width && sameCell(now, row * width + column, was, row * width + column)) ++column;
    return column;
}

RowShift findRowShift(const uint8_t* was, const uint8_t* now, int width, int row, bool right, bool left, int gain) {
    int first = firstChangedColumn(was, now, width, row);
    // An unchanged row gives `width`; a change in the last cell alone has nothing beside it to
    // move.
    if (first >= width - 1) return {};
    int unshifted = differingCells(was, now, width, row, first, 0);
    // A shift leaves at least the freed cell to send, so it saves at most unshifted - 1.
    if (unshifted <= gain) return {};
    int inserted = right ? differingCells(was, now, width, row, first, 1) : width;
    int removed = left ? differingCells(was, now, width, row, first, -1) : width;
    bool toRight = inserted <= removed;
    if (unshifted - (toRight ? inserted : removed) < gain) return {};
    return {first, toRight ? 1 : -1};
}

void shiftRowCells(uint8_t* cells, int width, int row, RowShift move) {
    uint8_t* from = cells + row * rowBytes(width) + 2 * move.column;
    size_t moved = 2 * static_cast<size_t>(width - 1 - move.column);
    if (move.shift > 0) std::memmove(from + 2, from, moved);
    else if (move.shift < 0) std::memmove(from, from + 2, moved);
}

ScrollRegion findScrollRegion(const uint8_t* was, const uint8_t* now, int width, int height, bool up) {
    int best = 0, run = 0, first = 0;
    for (int r = 0; r + 1 < height; ++r) {
        int shown = up ? r : r + 1, before = up ? r + 1 : r;
        bool moved = sameCellRow(now, shown, was, before, width) && !sameCellRow(was, shown, was, before, width);
        run = moved ? run + 1 : 0;
        if (run > best) {
            best = run;
            // Going up, if rows 2 to 4 show old rows 3 to 5, the run is 3 at r = 4: top is 2,
            // bottom 5.
            first = r - run + 1;
        }
    }
    ScrollRegion region;
    region.up = up;
    if (best < minScrolledRows) return region;
    region.top = first;
    region.bottom = first + best;  // the band and the row that comes in
    return region;
}

void scrollCellRows(uint8_t* cells, int width, ScrollRegion region) {
    if (!region.found()) return;
    uint8_t* top = cells + region.top * rowBytes(width);
    // `bottom` is inclusive, so this is one row less than the region. Source and destination
    // overlap, hence memmove.
    size_t band = static_cast<size_t>(region.bottom - region.top) * rowBytes(width);
    if (region.up) std::memmove(top, top + rowBytes(width), band);
    else std::memmove(top + rowBytes(width), top, band);
}

void fillCellRow(uint8_t* cells, int width, int row, uint8_t character, uint8_t attribute) {
    uint8_t* cell = cells + row * rowBytes(width);
    for (int c = 0; c < width; ++c) {
        cell[2 * c] = character;
        cell[2 * c + 1] = attribute;
    }
}
