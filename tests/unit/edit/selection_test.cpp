// Marking lines and boxes, and deleting what is marked.
#include <gtest/gtest.h>

#include "app/dispatcher.h"
#include "edit/motion.h"
#include "edit/selection.h"
#include "edit_fixture.h"

using editfix::expectPositionInvariant;
using editfix::expectScreenShowsDocument;
using editfix::linesOf;
using editfix::makeDocument;
using editfix::makeWindow;
using editfix::placeCursor;
using editfix::rowIndex;
using harness::attributeAt;

namespace {

using editfix::Codes;
using editfix::Lines;
using editfix::send;

constexpr CommandCode cmdSelFileEnd = 0x020A;

Lines numberedLines(int count) {
    Lines lines;
    for (int i = 0; i < count; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

// Selection and paste state are globals that outlive a test, so every test here, and every table
// case, starts by clearing them. The extents are left as they were.
void resetBlocks() {
    selectionActive = selectionIsBox = 0;
    pasteBuffer = nullptr;
    pasteIsBox = editingPasteBuffer = 0;
}

}  // namespace

TEST(Selection, ExtentsFollowTheAnchorAndTheCursor) {
    struct Case {
        const char* what;
        int line, column;
        Codes keys;
        bool box;
        int firstLine, lastLine, firstColumn, lastColumn;
    } cases[] = {
        {"SelDown from column 0 marks the anchor's line alone", 10, 0, {cmdSelDown}, false, 10, 10, 0, 0},
        {"a second SelDown adds the next line", 10, 0, {cmdSelDown, cmdSelDown}, false, 10, 11, 0, 0},
        {"from column 5 the cursor's line is marked too", 10, 5, {cmdSelDown}, false, 10, 11, 5, 5},
        {"down to 13 and up to 8 from column 0", 10, 0,
         {cmdSelDown, cmdSelDown, cmdSelDown, cmdSelUp, cmdSelUp, cmdSelUp, cmdSelUp, cmdSelUp}, false, 9, 10, 0, 0},
        {"up from column 5 marks the cursor's line", 10, 5, {cmdSelUp, cmdSelUp}, false, 8, 10, 5, 5},
        {"SelRight three times marks a box", 2, 4, {cmdSelRight, cmdSelRight, cmdSelRight}, true, 2, 2, 4, 7},
        {"SelLeft marks the box leftwards", 2, 4, {cmdSelLeft, cmdSelLeft}, true, 2, 2, 2, 4},
        {"the first Sel command chooses the kind", 2, 4, {cmdSelRight, cmdSelDown, cmdSelDown}, true, 2, 4, 4, 5},
        {"SelEnd marks a box to the end of the line", 3, 0, {cmdSelEnd}, true, 3, 3, 0, 6},
        {"SelUp on line 0 in column 0 marks nothing and keeps no marking", 0, 0, {cmdSelUp}, false, 0, -1, 0, 0},
        {"lines down to the past-end row in column 0 end at the last line", 18, 0, {cmdSelDown, cmdSelDown}, false,
         18, 19, 0, 0},
        {"lines to the past-end row in column 3 end at the last line", 18, 3, {cmdSelDown, cmdSelDown, cmdSelDown},
         false, 18, 19, 3, 3},
        {"a box to the past-end row ends at the last line", 18, 2, {cmdSelRight, cmdSelDown, cmdSelDown}, true, 18,
         19, 2, 3},
        {"lines to the end of the file", 17, 0, {cmdSelFileEnd}, false, 17, 19, 0, 0},
    };
    for (const Case& c : cases) {
        // A new layout, document and window for each case keep one case's mark and cursor out of
        // the next.
        editfix::layOutScreen();
        resetBlocks();
        Document* d = makeDocument(numberedLines(20));
        EditWindow w = makeWindow(d);
        placeCursor(&w, c.line, c.column);
        send(&w, c.keys);
        // Whether a mark must be active follows from the range, whose ends are inclusive: 10 to 10
        // is one line and active, 0 to -1 is empty and must leave selectionActive at zero.
        EXPECT_EQ(selectionActive != 0, c.firstLine <= c.lastLine) << c.what;
        EXPECT_EQ(selectionIsBox != 0, c.box) << c.what;
        EXPECT_EQ(selFirstLine, c.firstLine) << c.what;
        EXPECT_EQ(selLastLine, c.lastLine) << c.what;
        EXPECT_EQ(selFirstColumn, c.firstColumn) << c.what;
        EXPECT_EQ(selLastColumn, c.lastColumn) << c.what;
        expectPositionInvariant(w);
    }
}

TEST(Selection, MarkedCellsAreTaggedAndAPlainMotionRemovesTheColours) {
    editfix::layOutScreen();
    resetBlocks();
    Document* d = makeDocument(numberedLines(10));
    EditWindow w = makeWindow(d, 40, 8);
    redrawWindow(&w);
    placeCursor(&w, 2, 0);
    // The cursor ends on row 4 in column 0, so rows 2 and 3 are marked and row 4 keeps the plain
    // colour.
    send(&w, {cmdSelDown, cmdSelDown});
    for (int r = 0; r < 5; ++r) {
        uint8_t expected = r == 2 || r == 3 ? pageColorTag : pageColor;
        EXPECT_EQ(attributeAt(w.x, w.y + r), expected) << "row " << r;
        // Column 39 is the window's last cell, far right of the six-character text: a line mark
        // colours the full width of the row.
        EXPECT_EQ(attributeAt(w.x + 39, w.y + r), expected) << "row " << r;
    }
    // A command that does not extend the mark ends it, and the rows tagged before must be painted
    // back.
    send(&w, {cmdDummy});
    EXPECT_FALSE(selectionActive);
    for (int r = 0; r < 5; ++r) EXPECT_EQ(attributeAt(w.x + 39, w.y + r), pageColor) << "row " << r;

    placeCursor(&w, 1, 3);
    send(&w, {cmdSelRight, cmdSelRight, cmdSelDown});
    EXPECT_EQ(attributeAt(w.x + 2, w.y + 1), pageColor);
    EXPECT_EQ(attributeAt(w.x + 3, w.y + 1), pageColorTag);
    EXPECT_EQ(attributeAt(w.x + 5, w.y + 2), pageColorTag);
    EXPECT_EQ(attributeAt(w.x + 6, w.y + 2), pageColor);
    EXPECT_EQ(attributeAt(w.x + 3, w.y + 3), pageColor);
}

TEST(Selection, ClearDeletesTheMarkedText) {
    struct Case {
        const char* what;
        Lines lines;
        bool box;
        int firstLine, lastLine, firstColumn, lastColumn;
        int cursorLine, cursorColumn;  // where the cursor was when the mark ended
        Lines expected;
        int toLine, toColumn;
        bool pastEnd;
    } cases[] = {
        {"a box: short lines untouched, trailing blanks trimmed", {"abcdefgh", "ab", "a  bc", "xyz"}, true, 0, 2, 3,
         4, 2, 5, {"abcfgh", "ab", "a", "xyz"}, 0, 3, false},
        {"a box reaching past the last line stops there", {"abcd", "efgh"}, true, 1, 5, 1, 1, 2, 2, {"abcd", "egh"},
         1, 1, false},
        {"lines in the middle: the cursor goes to the next line's text", {"a", "b", "c", "   d", "e"}, false, 1, 2, 0,
         0, 3, 0, {"a", "   d", "e"}, 1, 3, false},
        {"lines up to the last: the cursor is on the past-end row", {"a", "b", "c", "d", "e"}, false, 3, 4, 0, 0, 5,
         0, {"a", "b", "c"}, 3, 0, true},
        {"all lines: one empty line remains", {"a", "b", "c"}, false, 0, 2, 0, 0, 3, 0, {""}, 0, 0, false},
        {"a mark on the past-end row removes nothing", {"a", "b"}, false, 2, 2, 0, 0, 2, 0, {"a", "b"}, 2, 0, true},
        {"an empty line selection removes nothing", {"a", "b"}, false, 0, -1, 0, 0, 0, 0, {"a", "b"}, 0, 0, false},
    };
    for (const Case& c : cases) {
        editfix::layOutScreen();
        resetBlocks();
        Document* d = makeDocument(c.lines);
        EditWindow w = makeWindow(d, 40, 10);
        placeCursor(&w, c.cursorLine, c.cursorColumn);
        selectionActive = 0xFF;
        selectionIsBox = c.box ? 0xFF : 0;
        selFirstLine = c.firstLine;
        selLastLine = c.lastLine;
        selFirstColumn = c.firstColumn;
        selLastColumn = c.lastColumn;
        send(&w, {cmdClear});
        EXPECT_FALSE(selectionActive) << c.what;
        EXPECT_EQ(linesOf(d), c.expected) << c.what;
        EXPECT_EQ(rowIndex(d), c.toLine) << c.what;
        EXPECT_EQ(textColumn(d), c.toColumn) << c.what;
        EXPECT_EQ(d->pastEnd != 0, c.pastEnd) << c.what;
        // The expected flag is derived from the table: where the lines stay the same, as with the
        // empty mark 0 to -1, the document must not count as modified.
        EXPECT_EQ(d->modified != 0, c.expected != c.lines) << c.what << ": modified only by a change";
        expectPositionInvariant(w);
        expectScreenShowsDocument(w);
    }
}

TEST(Selection, TypingAndDeletingReplaceTheSelection) {
    editfix::layOutScreen();
    resetBlocks();
    Document* d = makeDocument({"one", "two", "  three", "four"});
    EditWindow w = makeWindow(d, 40, 10);
    placeCursor(&w, 1, 0);
    // The mark covers "two" alone. Deleting it puts the cursor on the first non-blank of "
    // three", column 2, and the x goes in there.
    send(&w, {cmdSelDown, 'x'});
    EXPECT_EQ(linesOf(d), (Lines{"one", "  xthree", "four"}));
    placeCursor(&w, 0, 1);
    // The box covers columns 1 and 2 of "one". BackSpc deletes the box and nothing more: a further
    // backspace would also take the "o" and leave column 0.
    send(&w, {cmdSelRight, cmdBackSpc});
    EXPECT_EQ(linesOf(d), (Lines{"o", "  xthree", "four"}));
    EXPECT_EQ(textColumn(d), 1);
    expectPositionInvariant(w);
}
