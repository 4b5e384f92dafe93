/*
 * Lays out the text screen for chosen settings, then reads cells, attributes and the cursor back
 * to see what was drawn. The layout tests go through layOut, which writes the global settings and
 * sets the screen up, and compare textArea and whole rows with the expected picture. The drawing
 * tests use the same call with the flags off to get a blank page. The cursor tests set a shape or
 * place and ask the BIOS calls what is in force. Settings, screen and cursor are global, so a test
 * sets up what it relies on before it checks.
 */
#include <gtest/gtest.h>

#include "config/settings.h"
#include "platform/video.h"
#include "screen/screen.h"
#include "support/editor_harness.h"
#include "ui/menus.h"

using harness::attributeAt;
using harness::characterAt;
using harness::screenRow;
using harness::screenText;

namespace {

// The flags are bytes, 0 for off and 0xFF for on. The settings are written first because the bar
// and the layout depend on them, and buildMenuBar runs before setupScreen, which is handed
// menuBarLine.
void layOut(uint8_t menu, uint8_t status, uint8_t border, uint8_t showKeyCodes = 0) {
    menuON = menu;
    statusON = status;
    borderON = border;
    keyCode = showKeyCodes;
    topLeftCorner = 0xC9;
    topRightCorner = 0xBB;
    topBorder = 0xCD;
    sideBorder = 0xBA;
    if (menuON) buildMenuBar(videoStandardColumns);
    setupScreen(menuBarLine);
}

}  // namespace

TEST(ScreenLayout, TextAreaForEachCombinationOfTheFlags) {
    // The menu bar and the status row cost one row each. The border costs a column on either side
    // and a row at the top, but none at the bottom. With all three on, x is 1, y is 1 + 1 = 2, the
    // width is 80 - 2 = 78 and the height is 25 - 3 = 22.
    struct Case {
        uint8_t menu, status, border;
        Rect area;
    } cases[] = {
        {0, 0, 0, {0, 0, 80, 25}},    {0xFF, 0, 0, {0, 1, 80, 24}}, {0, 0xFF, 0, {0, 0, 80, 24}},
        {0, 0, 0xFF, {1, 1, 78, 24}}, {0xFF, 0xFF, 0, {0, 1, 80, 23}}, {0xFF, 0, 0xFF, {1, 2, 78, 23}},
        {0, 0xFF, 0xFF, {1, 1, 78, 23}}, {0xFF, 0xFF, 0xFF, {1, 2, 78, 22}},
    };
    for (const Case& c : cases) {
        layOut(c.menu, c.status, c.border);
        SCOPED_TRACE(testing::Message() << int(c.menu) << int(c.status) << int(c.border));
        EXPECT_EQ(textArea.x, c.area.x);
        EXPECT_EQ(textArea.y, c.area.y);
        EXPECT_EQ(textArea.width, c.area.width);
        EXPECT_EQ(textArea.height, c.area.height);
        if (c.status) {
            EXPECT_EQ(statusRow, 24);
        }
    }
}

TEST(ScreenLayout, AllThreeFlagsOn) {
    layOut(0xFF, 0xFF, 0xFF);
    EXPECT_EQ(screenRow(0),
              "  File  Edit  Search  Options " + std::string(43, ' ') + " Help  ");
    for (int x = 0; x < 80; ++x) EXPECT_EQ(attributeAt(x, 0), menuBarColor) << x;

    EXPECT_EQ(characterAt(0, 1), 0xC9);
    EXPECT_EQ(screenText(1, 1, 78), std::string(78, '\xCD'));
    EXPECT_EQ(characterAt(79, 1), 0xBB);
    // The side borders run from row 2 to row 23, directly above the status row, with no bottom
    // edge between.
    for (int y = 2; y < 24; ++y) {
        EXPECT_EQ(characterAt(0, y), 0xBA);
        EXPECT_EQ(screenText(1, y, 78), std::string(78, ' '));
        EXPECT_EQ(characterAt(79, y), 0xBA);
        EXPECT_EQ(attributeAt(40, y), pageColor);
    }
    EXPECT_EQ(screenRow(24), " KOB-Editor V1.01" + std::string(63, ' '));
    for (int x = 0; x < 80; ++x) EXPECT_EQ(attributeAt(x, 24), pageColorBot) << x;
    // The cursor starts in the first cell of the text area, inside the border and below the menu
    // bar.
    int column, row;
    readCursorPos(&column, &row);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 2);
}

TEST(ScreenLayout, NoFlagsWritesNoTitleAnywhere) {
    layOut(0, 0, 0);
    for (int y = 0; y < 25; ++y) EXPECT_EQ(screenRow(y), std::string(80, ' '));
}

TEST(ScreenLayout, KeyCodeLeavesTheStatusRowBlank) {
    layOut(0, 0xFF, 0, 0xFF);
    EXPECT_EQ(screenRow(24), std::string(80, ' '));
    EXPECT_EQ(attributeAt(1, 24), pageColorBot);
}

TEST(ScreenPrimitives, PutTextRunsOnIntoTheNextRow) {
    layOut(0, 0, 0);
    // Only two cells are left in row 3 from column 78, so "cd" goes on at column 0 of row 4 with
    // the same attribute.
    putText(78, 3, 0x1E, "abcd");
    EXPECT_EQ(screenText(78, 3, 2), "ab");
    EXPECT_EQ(screenText(0, 4, 2), "cd");
    EXPECT_EQ(attributeAt(1, 4), 0x1E);
}

TEST(ScreenPrimitives, NothingIsWrittenPastTheLastCell) {
    layOut(0, 0, 0);
    // Both calls ask for more than the screen holds: six characters where two cells are left, then
    // 40 columns by 3 rows from column 70 of the last row.
    putText(78, 24, 0x1E, "abcdef");
    fillAttr(70, 24, 40, 3, 0x4F);
    EXPECT_EQ(screenText(78, 24, 2), "ab");
    EXPECT_EQ(attributeAt(79, 24), 0x4F);
}

TEST(ScreenPrimitives, FillAttrKeepsTheCharacters) {
    layOut(0, 0, 0);
    putText(10, 5, 0x07, "xyz");
    fillAttr(10, 5, 2, 1, 0x70);
    // A width of zero changes nothing, so the 0x70 of the call before must still be there.
    fillAttr(10, 5, 0, 3, 0x11);
    EXPECT_EQ(screenText(10, 5, 3), "xyz");
    EXPECT_EQ(attributeAt(10, 5), 0x70);
    EXPECT_EQ(attributeAt(11, 5), 0x70);
    EXPECT_EQ(attributeAt(12, 5), 0x07);
}

TEST(ScreenPrimitives, SavedRectOfOneCell) {
    layOut(0, 0, 0);
    putText(10, 5, 0x2A, "Q");
    // Both corners belong to the rectangle, so the same corner twice means one cell. It takes two
    // leading bytes, then the character and its attribute.
    EXPECT_EQ(rectBufferSize(10, 5, 10, 5), 4);
    uint8_t buffer[4];
    saveRect(10, 5, 10, 5, buffer);
    EXPECT_EQ(buffer[0], 2);
    EXPECT_EQ(buffer[1], 1);
    EXPECT_EQ(buffer[2], 'Q');
    EXPECT_EQ(buffer[3], 0x2A);
}

TEST(ScreenPrimitives, RestoreRectElsewhereDrawsTheSameImage) {
    layOut(0, 0, 0);
    putText(2, 2, 0x1F, "ab");
    putText(2, 3, 0x2F, "cd");
    uint8_t buffer[64];
    ASSERT_LE(rectBufferSize(2, 2, 3, 3), 64);
    saveRect(2, 2, 3, 3, buffer);
    // Only the new top left corner is passed; the size of the image has to come from the buffer.
    restoreRect(40, 10, buffer);
    EXPECT_EQ(screenText(40, 10, 2), "ab");
    EXPECT_EQ(screenText(40, 11, 2), "cd");
    EXPECT_EQ(attributeAt(41, 11), 0x2F);
}

TEST(ScreenPrimitives, SaveAndRestoreScreen) {
    layOut(0, 0, 0);
    putText(0, 0, 0x1F, "before");
    uint8_t* copy = saveScreen();
    clearScreen();
    EXPECT_EQ(screenText(0, 0, 6), "      ");
    restoreScreen(copy);
    EXPECT_EQ(screenText(0, 0, 6), "before");
}

TEST(Cursor, HideTwiceThenShowOnce) {
    setCursorShape(12, 13);
    hideCursor();
    // The second hide must not take the hidden shape for the one to bring back, or showCursor
    // would leave the cursor invisible.
    hideCursor();
    showCursor();
    uint8_t first, last;
    biosReadCursor(nullptr, nullptr, &first, &last);
    EXPECT_EQ(first, 12);
    EXPECT_EQ(last, 13);
}

TEST(Cursor, HiddenShapeHasBitFive) {
    setCursorShape(0, 13);
    hideCursor();
    uint8_t first, last;
    biosReadCursor(nullptr, nullptr, &first, &last);
    EXPECT_EQ(first & 0x20, 0x20);
    EXPECT_EQ(last, 13);
    showCursor();
}

TEST(Cursor, StartCursorComesBack) {
    biosSetCursorShape(6, 7);
    biosSetCursorPos(5, 9);
    saveStartCursor();
    uint8_t first, last, column, row;
    biosReadCursor(nullptr, nullptr, &first, &last);
    // saveStartCursor also puts the editor's own shape, 12 to 13, in force; the 6 to 7 set above
    // is kept for restoreStartCursor.
    EXPECT_EQ(first, 12);
    EXPECT_EQ(last, 13);
    setCursorPos(40, 20);
    setCursorShape(0, 13);
    restoreStartCursor();
    biosReadCursor(&column, &row, &first, &last);
    EXPECT_EQ(column, 5);
    EXPECT_EQ(row, 9);
    EXPECT_EQ(first, 6);
    EXPECT_EQ(last, 7);
}

TEST(ScreenRestore, StartScreenComesBackInItsMode) {
    putText(0, 0, 0x07, "user's screen");
    videoSetMode(videoStartMode);
    VideoConfig before;
    videoGetConfig(&before);
    putText(0, 0, 0x07, "user's screen");
    layOut(0xFF, 0xFF, 0xFF);
    // Shows that the layout really wrote over the text, so that finding it again below proves a
    // restore.
    EXPECT_NE(screenText(0, 0, 13), "user's screen");
    restoreStartScreen();
    VideoConfig after;
    videoGetConfig(&after);
    EXPECT_EQ(after.currentMode, before.currentMode);
    EXPECT_EQ(screenText(0, 0, 13), "user's screen");
}
