#include "platform/terminal/cell_diff.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A screen of small size, one string a row, all rows as wide as the first;
// every cell in the attribute given, but for upper-case letters, which are
// in 0x1F.
struct Screen {
    int width = 0, height = 0;
    std::vector<uint8_t> cells;
};

Screen screen(const std::vector<std::string>& rows, uint8_t attribute = 0x07) {
    Screen s;
    s.width = static_cast<int>(rows[0].size());
    s.height = static_cast<int>(rows.size());
    for (const std::string& row : rows) {
        EXPECT_EQ(static_cast<int>(row.size()), s.width) << row;
        for (char c : row) {
            s.cells.push_back(static_cast<uint8_t>(c));
            s.cells.push_back(c >= 'A' && c <= 'Z' ? 0x1F : attribute);
        }
    }
    return s;
}

std::string rowText(const Screen& s, int row) {
    std::string text;
    for (int c = 0; c < s.width; ++c) text += static_cast<char>(s.cells[2 * (row * s.width + c)]);
    return text;
}

}  // namespace

TEST(CellDiff, FirstChangedColumnSeesCharactersAndAttributes) {
    Screen was = screen({"abcdefg", "hijklmn"});
    const struct {
        int row, column;
        bool attributeOnly;
    } changes[] = {{0, 0, false}, {0, 3, false}, {1, 6, false}, {1, 2, true}};
    for (const auto& change : changes) {
        Screen now = was;
        now.cells[2 * (change.row * was.width + change.column) + (change.attributeOnly ? 1 : 0)] ^= 0x40;
        EXPECT_EQ(firstChangedColumn(was.cells.data(), now.cells.data(), was.width, change.row), change.column);
        EXPECT_EQ(firstChangedColumn(was.cells.data(), now.cells.data(), was.width, 1 - change.row), was.width);
        EXPECT_FALSE(sameCellRow(was.cells.data(), change.row, now.cells.data(), change.row, was.width));
        EXPECT_TRUE(sameCellRow(was.cells.data(), 1 - change.row, now.cells.data(), 1 - change.row, was.width));
    }
}

// The rows of a window moved by one, with what came in at its end; rows
// outside it stay (a menu line, a status line).
TEST(CellDiff, ScrollRegionOfRowsMovedByOne) {
    const struct {
        const char* what;
        std::vector<std::string> was, now;
        bool up;
        int top, bottom;  // bottom -1: none
    } cases[] = {
        {"up, inside a frame", {"menu", "aaaa", "bbbb", "cccc", "dddd", "stat"},
         {"menu", "bbbb", "cccc", "dddd", "eeee", "stat"}, true, 1, 4},
        {"down, inside a frame", {"menu", "aaaa", "bbbb", "cccc", "dddd", "stat"},
         {"menu", "zzzz", "aaaa", "bbbb", "cccc", "stat"}, false, 1, 4},
        {"up, the whole screen", {"aaa", "bbb", "ccc", "ddd"}, {"bbb", "ccc", "ddd", "eee"}, true, 0, 3},
        {"down, the whole screen", {"aaa", "bbb", "ccc", "ddd"}, {"zzz", "aaa", "bbb", "ccc"}, false, 0, 3},
        {"a band of two rows is too short", {"aaaa", "bbbb", "cccc", "dddd"}, {"bbbb", "cccc", "xxxx", "dddd"}, true,
         0, -1},
        {"the other direction is not seen", {"aaa", "bbb", "ccc", "ddd"}, {"bbb", "ccc", "ddd", "eee"}, false, 0, -1},
        {"nothing moved", {"aaa", "bbb", "ccc", "ddd"}, {"aaa", "bbb", "ccc", "ddd"}, true, 0, -1},
        // Rows that were alike before (blank lines) did not move: the band breaks there.
        {"rows alike before", {"aaa", "   ", "   ", "   ", "   ", "bbb"}, {"   ", "   ", "   ", "   ", "bbb", "ccc"},
         true, 0, -1},
        // The longest band, the first of two alike.
        {"the longest band", {"aaa", "bbb", "ccc", "ddd", "eee", "fff", "ggg", "hhh", "jjj"},
         {"bbb", "ccc", "ddd", "xxx", "fff", "ggg", "hhh", "jjj", "kkk"}, true, 4, 8},
        {"the first of two", {"aaa", "bbb", "ccc", "ddd", "eee", "fff", "ggg", "hhh", "jjj"},
         {"bbb", "ccc", "ddd", "xxx", "fff", "ggg", "hhh", "xxx", "jjj"}, true, 0, 3},
        // A colour that moved is a move too; one that changed is not.
        {"colours move with the rows", {"aaa", "bBb", "ccc", "ddd"}, {"bBb", "ccc", "ddd", "eee"}, true, 0, 3},
    };
    for (const auto& c : cases) {
        Screen was = screen(c.was), now = screen(c.now);
        ScrollRegion region = findScrollRegion(was.cells.data(), now.cells.data(), was.width, was.height, c.up);
        EXPECT_EQ(region.found(), c.bottom >= 0) << c.what;
        if (!region.found() || c.bottom < 0) continue;
        EXPECT_EQ(region.top, c.top) << c.what;
        EXPECT_EQ(region.bottom, c.bottom) << c.what;
        EXPECT_EQ(region.enteringRow(), c.up ? c.bottom : c.top) << c.what;
    }
    Screen was = screen({"aaa", "bbb", "ccc", "ddd"}), recoloured = screen({"bbb", "ccc", "ddd", "eee"}, 0x70);
    EXPECT_FALSE(findScrollRegion(was.cells.data(), recoloured.cells.data(), 3, 4, true).found());
}

// Scrolled as the terminal scrolls it, the old screen is the new one but for
// the row that came in, which keeps its bytes until it is filled or sent.
TEST(CellDiff, ScrollingTheCellsLeavesOnlyTheEnteringRow) {
    for (bool up : {true, false}) {
        Screen was = screen({"menu", "aaaa", "bbbb", "cccc", "dddd", "stat"});
        Screen now = up ? screen({"menu", "bbbb", "cccc", "dddd", "eeee", "stat"})
                        : screen({"menu", "zzzz", "aaaa", "bbbb", "cccc", "stat"});
        ScrollRegion region = findScrollRegion(was.cells.data(), now.cells.data(), was.width, was.height, up);
        ASSERT_TRUE(region.found());
        scrollCellRows(was.cells.data(), was.width, region);
        for (int row = 0; row < was.height; ++row) {
            if (row == region.enteringRow()) continue;
            EXPECT_EQ(rowText(was, row), rowText(now, row)) << "row " << row << (up ? " up" : " down");
            EXPECT_TRUE(sameCellRow(was.cells.data(), row, now.cells.data(), row, was.width));
        }
        EXPECT_EQ(rowText(was, region.enteringRow()), up ? "dddd" : "aaaa");
        fillCellRow(was.cells.data(), was.width, region.enteringRow(), ' ', 0x17);
        EXPECT_EQ(rowText(was, region.enteringRow()), "    ");
        EXPECT_EQ(was.cells[2 * (region.enteringRow() * was.width + 3) + 1], 0x17);
        EXPECT_EQ(rowText(was, up ? 5 : 0), up ? "stat" : "menu");
    }
}

// A character typed or deleted in a line moves the rest of its row by one
// cell: found, and made on the old row as the terminal makes it (the cell it
// frees keeps what it showed).
TEST(CellDiff, RowShiftOfACharacterInsertedOrDeleted) {
    const struct {
        const char* what;
        std::string was, now;
        bool right, left;
        int gain;
        RowShift expected;
        std::string moved;  // the old row once moved
    } cases[] = {
        {"inserted", "abcdefghijkl", "abXcdefghijk", true, true, 6, {2, 1}, "abccdefghijk"},
        {"deleted", "abcdefghijkl", "abdefghijkl ", true, true, 6, {2, -1}, "abdefghijkll"},
        {"inserted at the start", "abcdefghijkl", "Xabcdefghijk", true, true, 6, {0, 1}, "aabcdefghijk"},
        {"inserted before a frame", "|abcdefghij|", "|aXbcdefghi|", true, true, 6, {2, 1}, "|abbcdefghij"},
        {"deleted, without insert character", "abcdefghijkl", "abdefghijkl ", false, true, 6, {2, -1}, "abdefghijkll"},
        {"inserted, without insert character", "abcdefghijkl", "abXcdefghijk", false, true, 6, {}, ""},
        {"deleted, without delete character", "abcdefghijkl", "abdefghijkl ", true, false, 6, {}, ""},
        {"too few cells moved to gain", "abcdefghijkl", "abcdefghiXjk", true, true, 6, {}, ""},
        {"gain enough when less is asked", "abcdefghijkl", "abcdefghiXjk", true, true, 1, {9, 1}, "abcdefghijjk"},
        {"a tie is an insert", "abababababab", "babababababa", true, true, 6, {0, 1}, "aabababababa"},
        {"changed, not moved", "abcdefghijkl", "abcdefXXXXXX", true, true, 3, {}, ""},
        {"only the last cell changed", "abcdefghijkl", "abcdefghijkX", true, true, 0, {}, ""},
        {"nothing changed", "abcdefghijkl", "abcdefghijkl", true, true, 0, {}, ""},
    };
    for (const auto& c : cases) {
        Screen was = screen({"------------", c.was}), now = screen({"------------", c.now});
        RowShift move = findRowShift(was.cells.data(), now.cells.data(), was.width, 1, c.right, c.left, c.gain);
        EXPECT_EQ(move.shift, c.expected.shift) << c.what;
        if (move.shift == 0 || c.expected.shift == 0) continue;
        EXPECT_EQ(move.column, c.expected.column) << c.what;
        shiftRowCells(was.cells.data(), was.width, 1, move);
        EXPECT_EQ(rowText(was, 1), c.moved) << c.what;
        EXPECT_EQ(rowText(was, 0), "------------") << c.what;
    }
    // Cells move with their colours: the same characters moved in another colour are no move.
    Screen was = screen({"abcdefghijkl"}), recoloured = screen({"abXcdefghijk"}, 0x70);
    EXPECT_EQ(findRowShift(was.cells.data(), recoloured.cells.data(), 12, 0, true, true, 6).shift, 0);
}

// The row shift found on rows of any width and any bytes, against the rule
// counted cell by cell: the moved row wins when it leaves at least `gain`
// fewer differing cells than the unmoved one, a tie going to the insert.
TEST(CellDiff, RowShiftIsTheCellByCellRuleOnAnyRow) {
    auto differing = [](const std::vector<uint8_t>& was, const std::vector<uint8_t>& now, int width, int from,
                        int shift) {
        int count = 0;
        for (int c = from; c < width; ++c) {
            int source = c - shift;
            bool same = source >= from && source < width && was[2 * source] == now[2 * c] &&
                        was[2 * source + 1] == now[2 * c + 1];
            count += !same;
        }
        return count;
    };
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    const uint8_t bytes[] = {0x00, 0x20, 'a', 'b', 0x80, 0xFF};
    for (int round = 0; round < 3000; ++round) {
        int width = 1 + static_cast<int>(next() % 90);
        std::vector<uint8_t> was(2 * width), now;
        for (auto& b : was) b = bytes[next() % sizeof bytes];
        now = was;
        int edits = static_cast<int>(next() % 4);
        for (int e = 0; e < edits; ++e) {
            int at = static_cast<int>(next() % width), kind = static_cast<int>(next() % 3);
            if (kind == 0) now.insert(now.begin() + 2 * at, {bytes[next() % 6], bytes[next() % 6]});
            else if (kind == 1) now.erase(now.begin() + 2 * at, now.begin() + 2 * at + 2);
            else now[2 * at + next() % 2] = bytes[next() % 6];
            now.resize(2 * width, 0x20);
        }
        bool right = next() % 4 != 0, left = next() % 4 != 0;
        int gain = static_cast<int>(next() % 8);
        int first = 0;
        while (first < width && was[2 * first] == now[2 * first] && was[2 * first + 1] == now[2 * first + 1]) ++first;
        RowShift expected;
        if (first < width - 1) {
            int unshifted = differing(was, now, width, first, 0);
            int inserted = right ? differing(was, now, width, first, 1) : width;
            int removed = left ? differing(was, now, width, first, -1) : width;
            bool toRight = inserted <= removed;
            if (unshifted > gain && unshifted - (toRight ? inserted : removed) >= gain)
                expected = {first, toRight ? 1 : -1};
        }
        RowShift move = findRowShift(was.data(), now.data(), width, 0, right, left, gain);
        ASSERT_EQ(move.shift, expected.shift) << "round " << round << ", width " << width;
        if (move.shift) {
            ASSERT_EQ(move.column, expected.column) << "round " << round;
        }
    }
}
