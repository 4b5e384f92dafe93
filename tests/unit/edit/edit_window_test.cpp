/*
 * Draws documents built in memory through small windows and compares the characters and attributes
 * of the screen cells with what the document fields ask for. A test lays out the screen, makes a
 * document and a window over it, sets scroll, selection or title state, and only then calls the
 * drawing function, since changing a field draws nothing by itself. Selection, border and document
 * table are globals that layOutScreen resets. It doesn't reset modifiedMark, so the tests that
 * switch it on must switch it off again.
 */
#include <gtest/gtest.h>

#include "edit/edit_window.h"
#include "edit_fixture.h"

using editfix::expectScreenShowsDocument;
using editfix::makeDocument;
using editfix::makeWindow;
using harness::attributeAt;
using harness::screenText;

// With leftColumn 6, the five characters of "short" lie wholly to the left, and the 16 of the last
// line leave exactly ten, the window's width. Eleven cells are read so that the one beyond the
// edge is checked too.
TEST(EditWindow, RowsShowTheLinesFromTheLeftColumnCutAtTheRightEdge) {
    editfix::layOutScreen();
    std::string wide(100, 'w');
    Document* d = makeDocument({"short", wide, "0123456789abcdef"});
    EditWindow w = makeWindow(d, 10, 5);
    d->leftColumn = 6;
    redrawWindow(&w);
    EXPECT_EQ(screenText(0, 0, 11), std::string(11, ' ')) << "a line shorter than leftColumn is blank";
    EXPECT_EQ(screenText(0, 1, 11), "wwwwwwwwww ") << "cut at the window's edge";
    EXPECT_EQ(screenText(0, 2, 11), "6789abcdef ");
    EXPECT_EQ(screenText(0, 3, 10), "          ");
    expectScreenShowsDocument(w);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(attributeAt(k, 1), pageColor);
}

TEST(EditWindow, WithTheTopLineBelowTheLastLineEveryRowIsBlank) {
    editfix::layOutScreen();
    Document* d = makeDocument({"a", "b", "c"});
    EditWindow w = makeWindow(d, 20, 4);
    // Every row gets old text first; otherwise blank rows would prove nothing, as the screen was
    // blank before.
    for (int r = 0; r < 4; ++r) putLineText(&w, 0, r, pageColor, "old contents");
    editfix::placeCursor(&w, 2, 0);
    d->pastEnd = 0xFF;
    d->topLine = 3;
    d->cursorRow = 0;
    redrawWindow(&w);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(screenText(0, r, 20), std::string(20, ' ')) << r;
    EXPECT_EQ(editfix::positionField(), "00004:001") << "the past-end row is one past the line count";
}

// Text is cut to the cells left in the row: from column 4 of ten, six characters of "abcdefghij"
// fit. Row 3 is the first one below a window of three rows, so that call must draw nothing.
TEST(EditWindow, PutLineTextStaysInsideTheWindow) {
    editfix::layOutScreen();
    Document* d = makeDocument({""});
    EditWindow w = makeWindow(d, 10, 3);
    putLineText(&w, 0, 0, pageColor, "xxxxxxxxxxxxxxxxxxxx");
    putLineText(&w, 4, 1, pageColorTag, "abcdefghij");
    putLineText(&w, 0, 3, pageColorTag, "below the window");
    EXPECT_EQ(screenText(0, 0, 11), "xxxxxxxxxx ");
    EXPECT_EQ(screenText(4, 1, 7), "abcdef ");
    EXPECT_EQ(attributeAt(4, 1), pageColorTag);
    EXPECT_EQ(attributeAt(10, 1), 0x17) << "the cell right of the window is untouched";
    EXPECT_EQ(screenText(0, 3, 16), std::string(16, ' '));
}

// Line bounds and box columns are both inclusive. Without the box a selected row is coloured over
// its full width, past the end of its two characters.
TEST(EditWindow, SelectionsColourWholeRowsOrTheBoxColumns) {
    editfix::layOutScreen();
    Document* d = makeDocument({"l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7"});
    EditWindow w = makeWindow(d, 30, 8);
    selectionActive = 0xFF;
    selectionIsBox = 0;
    selFirstLine = 3;
    selLastLine = 5;
    redrawWindow(&w);
    for (int r = 0; r < 8; ++r) {
        uint8_t expected = r >= 3 && r <= 5 ? pageColorTag : pageColor;
        // An assertion rather than an expectation, so a wrong colour stops at the first cell
        // instead of reporting up to 240.
        for (int k = 0; k < 30; ++k) ASSERT_EQ(attributeAt(k, r), expected) << k << "," << r;
    }

    selectionIsBox = 0xFF;
    selFirstColumn = 10;
    selLastColumn = 14;
    // Box columns count in the text, not on the screen: 10 to 14 less leftColumn 8 gives window
    // columns 2 to 6. The lines have just two characters, so the box must colour blank cells as
    // well.
    d->leftColumn = 8;
    redrawWindow(&w);
    for (int r = 0; r < 8; ++r) {
        for (int k = 0; k < 30; ++k) {
            bool tagged = r >= 3 && r <= 5 && k >= 2 && k <= 6;
            ASSERT_EQ(attributeAt(k, r), tagged ? pageColorTag : pageColor) << k << "," << r;
        }
    }
    expectScreenShowsDocument(w);
}

TEST(EditWindow, PaintSelectionRewritesOnlyAttributes) {
    editfix::layOutScreen();
    Document* d = makeDocument({"abc", "def", "ghi"});
    EditWindow w = makeWindow(d, 30, 3);
    redrawWindow(&w);
    // The selection is set after the redraw, so the colour can only come from paintSelection. Its
    // bounds meet in one cell, the "e" of "def". selectionActive is still 0 here: the function
    // paints by the bounds alone.
    selectionIsBox = 0xFF;
    selFirstLine = selLastLine = 1;
    selFirstColumn = 1;
    selLastColumn = 1;
    paintSelection(&w, pageColor, pageColorTag);
    EXPECT_EQ(attributeAt(1, 1), pageColorTag);
    EXPECT_EQ(attributeAt(0, 1), pageColor);
    EXPECT_EQ(attributeAt(1, 0), pageColor);
    expectScreenShowsDocument(w);
    // Passing the normal colour for both arguments takes the highlight away without drawing the
    // text again.
    paintSelection(&w, pageColor, pageColor);
    EXPECT_EQ(attributeAt(1, 1), pageColor);
}

TEST(EditWindow, TitleIsTheFileNameCentredInBrackets) {
    editfix::layOutScreen(true);
    ASSERT_EQ(textArea.width, 78);
    Document* d = makeDocument({""}, "C:\\A\\A.TXT");
    EditWindow w = makeWindow(d, 78, textArea.height);
    int x = w.x, row = w.y - 1;
    // The border row above the window is drawn again first: whatever a
    // longer title (or anything else) left there goes.
    putText(x + 10, row, 0x07, "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX");
    // The corners lie just outside the 78 columns that the title row may rewrite, so they are
    // noted before the first drawing.
    uint8_t left = harness::characterAt(x - 1, row), right = harness::characterAt(x + 78, row);
    drawTitle(&w);
    // A name of 5 characters starts at (78 - 5) / 2 = 36, rounded down, and its bracket one cell
    // earlier. That leaves 35 border cells on the left and 36 on the right.
    std::string border(78, '=');
    EXPECT_EQ(screenText(x, row, 78), border.substr(0, 35) + "[A.TXT]" + border.substr(0, 36));
    for (int c = 0; c < 78; ++c) EXPECT_EQ(attributeAt(x + c, row), pageColor) << c;
    EXPECT_EQ(harness::characterAt(x - 1, row), left) << "the corners are left as they are";
    EXPECT_EQ(harness::characterAt(x + 78, row), right);
    d->path = editfix::heapText("C:\\AVERYVERYLONGNAME.TXT");
    drawTitle(&w);
    d->path = editfix::heapText("C:\\A.TXT");
    drawTitle(&w);
    EXPECT_EQ(screenText(x, row, 78), border.substr(0, 35) + "[A.TXT]" + border.substr(0, 36))
        << "a long title replaced by a short one";

    // The name begins after the last backslash or, without one, after the drive's colon. A name
    // longer than eight characters with a longer extension is shown whole as long as it fits.
    struct Case {
        const char* path;
        const char* shown;
    } cases[] = {
        {"C:\\A\\B\\NOTES.TXT", "[NOTES.TXT]"},
        {"C:NOTES.TXT", "[NOTES.TXT]"},
        {"C:\\LONGFILENAME.TEXT", "[LONGFILENAME.TEXT]"},
    };
    for (const Case& c : cases) {
        d->path = editfix::heapText(c.path);
        drawTitle(&w);
        // The length without the brackets, because the name alone is centred. The 9 characters of
        // NOTES.TXT put the bracket at offset 33, the 17 of LONGFILENAME.TEXT at 29.
        int len = static_cast<int>(std::strlen(c.shown)) - 2;
        EXPECT_EQ(screenText(x + (78 - len) / 2 - 1, row, len + 2), c.shown) << c.path;
    }
}

TEST(EditWindow, NoTitleWithoutTheBorderAndNoneBeyondTheWindow) {
    // Without a border the window starts at screen row 0, so there is no row above it to hold a
    // title.
    editfix::layOutScreen(false);
    Document* d = makeDocument({""}, "C:\\NOTES.TXT");
    EditWindow w = makeWindow(d, 80, 24);
    std::string before = harness::screenRow(0);
    drawTitle(&w);
    EXPECT_EQ(harness::screenRow(0), before);

    editfix::layOutScreen(true);
    d->path = editfix::heapText("C:\\A-NAME-FAR-WIDER-THAN-THE-WHOLE-SCREEN-WHICH-IS-EIGHTY-COLUMNS-WIDE-AND-MORE.TXT");
    w = makeWindow(d, 78, textArea.height);
    drawTitle(&w);
    std::string title = harness::screenRow(w.y - 1);
    // Column 0 is the corner and the text area covers columns 1 to 78, so with both brackets in
    // place 76 cells remain for the name.
    EXPECT_EQ(title.substr(1, 1), "[");
    EXPECT_EQ(title.substr(78, 1), "]");
    EXPECT_EQ(harness::screenText(0, w.y, 1), " ") << "nothing spilled onto the next row";
}

// modifiedMark: "*" right after the brackets while the document has unsaved
// changes; the name stays centred as without the mark, and a name cut to the
// window leaves room for it.
TEST(EditWindow, TheTitleMarksUnsavedChangesWithModifiedMark) {
    editfix::layOutScreen(true);
    Document* d = makeDocument({""}, "C:\\A\\A.TXT");
    EditWindow w = makeWindow(d, 78, textArea.height);
    int x = w.x, row = w.y - 1;
    std::string border(78, '=');
    // The mark needs both the setting and the modified flag. It takes the place of one border
    // character on the right, leaving 35 of them, and the name doesn't move.
    struct Case {
        uint8_t setting, modified;
        std::string shown;
    } cases[] = {
        {0, 0, border.substr(0, 35) + "[A.TXT]" + border.substr(0, 36)},
        {0, 0xFF, border.substr(0, 35) + "[A.TXT]" + border.substr(0, 36)},
        {0xFF, 0, border.substr(0, 35) + "[A.TXT]" + border.substr(0, 36)},
        {0xFF, 0xFF, border.substr(0, 35) + "[A.TXT]*" + border.substr(0, 35)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.setting) + " " + std::to_string(c.modified));
        modifiedMark = c.setting;
        d->modified = c.modified;
        drawTitle(&w);
        EXPECT_EQ(screenText(x, row, 78), c.shown);
    }
    // The setting and the modified flag are still on from the last case. The mark now needs column
    // 78, so the closing bracket moves to 77 and the name is cut one character shorter than
    // without it.
    d->path = editfix::heapText("C:\\A-NAME-FAR-WIDER-THAN-THE-WHOLE-SCREEN-WHICH-IS-EIGHTY-COLUMNS-WIDE-AND-MORE.TXT");
    drawTitle(&w);
    std::string title = harness::screenRow(row);
    EXPECT_EQ(title.substr(1, 1), "[");
    EXPECT_EQ(title.substr(77, 2), "]*");
    EXPECT_EQ(title.substr(79, 1), " ") << "the corner is left as it is";
    modifiedMark = 0;
}

TEST(EditWindow, TheMarkFollowsTheDocumentAfterEachCommand) {
    editfix::layOutScreen(true);
    Document* d = makeDocument({"text"}, "C:\\A\\A.TXT");
    EditWindow w = makeWindow(d, 78, textArea.height);
    int x = w.x, row = w.y - 1;
    modifiedMark = 0xFF;
    // Draws the title unmarked, which is the state the first refresh has to find out of date.
    drawTitle(&w);
    d->modified = 0xFF;
    EXPECT_EQ(screenText(x + 35, row, 8), "[A.TXT]=") << "not yet: only the refresh draws it";
    refreshModifiedMark(&w);
    EXPECT_EQ(screenText(x + 35, row, 8), "[A.TXT]*");
    // Spoils the title on purpose: a refresh that drew again without need would wipe out these
    // characters. It compares the wanted mark with the one last drawn, not with the screen.
    putText(x + 35, row, 0x07, "XXXXXXXX");
    refreshModifiedMark(&w);
    EXPECT_EQ(screenText(x + 35, row, 8), "XXXXXXXX") << "nothing drawn while the mark is right";
    d->modified = 0;
    refreshModifiedMark(&w);
    EXPECT_EQ(screenText(x + 35, row, 8), "[A.TXT]=");
    // The setting goes off while the title carries no mark, and then the document becomes
    // modified; the flag alone must not bring the mark back.
    modifiedMark = 0;
    d->modified = 0xFF;
    refreshModifiedMark(&w);
    EXPECT_EQ(screenText(x + 35, row, 8), "[A.TXT]=") << "without the setting the title never changes";
}
