// The text screen at the display's size (screenFit): the layout on the whole
// screen, and a change of the display's size followed with everything kept:
// the document, the cursor, the marking, the status row's fields, an open
// dialog with what was typed into it, the help screen.
#include <gtest/gtest.h>

#include <string>

#include "app/command_line.h"
#include "app/main_loop.h"
#include "config/settings.h"
#include "edit/selection.h"
#include "platform/headless/headless.h"
#include "platform/video.h"
#include "scenario/ui_scenario.h"
#include "screen/screen.h"
#include "search/find_change.h"
#include "screen/status_line.h"
#include "ui/file_dialogs.h"
#include "ui/find_dialogs.h"
#include "ui/menus.h"
#include "ui/message_boxes.h"
#include "vocabulary/questions.h"

using namespace uiscenario;
using harness::screenRow;
using harness::screenText;

namespace {

std::string numbered(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

const char* const border =
    "borderON = 1\ntopLeftCorner = 0x2B\ntopRightCorner = 0x2B\ntopBorder = 0x3D\nsideBorder = 0x7C\n";

// The scenario's bindings, the border and these lines, on a display of that
// size; the editor started on a.txt of 200 lines.
std::string startOn(int columns, int rows, const std::string& lines) {
    headlessSetDisplaySize(columns, rows);
    harness::useConfiguration(std::string(bindings) + border + "command = 0 0x86\n" + lines);
    std::string dir = harness::makeTempDir();
    harness::writeFile(dir + "a.txt", numbered(200));
    EXPECT_TRUE(dosChangeDirectory(dir.c_str()));
    documentTable = DocumentTable{};
    mouseDriverSetAvailable(true);
    harness::startEditor({"a.txt"});
    return dir;
}

// The layout of a screen of that size: the menu bar on row 0 with Help at
// its right end, the border on row 1, text rows with their sides, the status
// row last with the position at its right end.
void expectLayout(int columns, int rows) {
    ASSERT_EQ(screenColumns, columns);
    ASSERT_EQ(screenRows, rows);
    EXPECT_EQ(videoColumns, columns);
    EXPECT_EQ(statusRow, rows - 1);
    EXPECT_EQ(textArea.x, 1);
    EXPECT_EQ(textArea.y, 2);
    EXPECT_EQ(textArea.width, columns - 2);
    EXPECT_EQ(textArea.height, rows - 3);
    EXPECT_EQ(editWindow->width, columns - 2);
    EXPECT_EQ(editWindow->height, rows - 3);
    EXPECT_EQ(screenText(0, 0, 30), "  File  Edit  Search  Options ");
    EXPECT_EQ(screenText(columns - 7, 0, 7), " Help  ");
    EXPECT_EQ(harness::attributeAt(columns - 1, 0), menuBarColor);
    EXPECT_EQ(screenText(0, 1, 1), "+");
    EXPECT_EQ(screenText(columns - 1, 1, 1), "+");
    EXPECT_EQ(screenText(0, rows - 2, 1), "|");
    EXPECT_EQ(screenText(columns - 1, rows - 2, 1), "|");
    EXPECT_EQ(statusPositionColumn(), columns - 10);
    EXPECT_EQ(harness::attributeAt(columns - 1, statusRow), pageColorBot);
}

}  // namespace

TEST(ScreenFit, TheLayoutTakesTheWholeDisplay) {
    startOn(132, 43, "screenFit = 1\n");
    expectLayout(132, 43);
    EXPECT_EQ(screenText(122, 42, 9), "00001:001");
    EXPECT_EQ(screenText(1, 42, 16), "KOB-Editor V1.01");
    EXPECT_EQ(screenText(1, 41, 8), "line 39 ") << "the last text row";
}

TEST(ScreenFit, WithoutItTheScreenIs80By25WhateverTheDisplay) {
    startOn(132, 43, "");
    EXPECT_EQ(screenColumns, 80);
    EXPECT_EQ(screenRows, 25);
    EXPECT_EQ(statusRow, 24);
    EXPECT_EQ(screenText(70, 24, 9), "00001:001");
    EXPECT_EQ(screenText(73, 0, 6), " Help ");
    headlessSetDisplaySize(100, 30);
    harness::queueStep([] { EXPECT_EQ(screenColumns, 80); });
    EXPECT_TRUE(harness::runScript());
}

// Smaller than 80x25 the screen stays 80x25 (the terminal says it is too
// small); larger than 255 either way it stops at 255, as far as the BIOS
// cursor's one-byte column and row reach.
TEST(ScreenFit, TheScreenIsAtLeast80By25AndAtMost255By255) {
    startOn(60, 20, "screenFit = 1\n");
    EXPECT_EQ(screenColumns, 80);
    EXPECT_EQ(screenRows, 25);
    headlessSetDisplaySize(400, 300);
    harness::queueStep([] {
        EXPECT_EQ(screenColumns, 255);
        EXPECT_EQ(screenRows, 255);
    });
    EXPECT_TRUE(harness::runScript());
}

TEST(ScreenFit, AResizeLaysEverythingOutAgainKeepingTheDocumentCursorMarkingAndFields) {
    startOn(132, 43, "screenFit = 1\n");
    for (int i = 0; i < 36; ++i) queueKey(key(Key::Down));
    for (int i = 0; i < 5; ++i) queueKey(key(Key::Right));
    queueKey(key(Key::Down, Shift));  // marks line 36
    queueKey(key(Key::F9));           // Record: RECORD on the status row
    harness::queueStep([] {
        EXPECT_EQ(shownLine(), 37);
        EXPECT_EQ(shown()->topLine, 0);
        headlessSetDisplaySize(100, 30);
    });
    harness::queueStep([] {
        expectLayout(100, 30);
        EXPECT_EQ(shownLine(), 37) << "the cursor keeps its line";
        EXPECT_EQ(shownColumn(), 5);
        EXPECT_EQ(shown()->cursorRow, 26) << "on the window's last row, the view moved as little as it must";
        EXPECT_EQ(shown()->topLine, 11);
        EXPECT_EQ(screenText(1, 2, 8), "line 11 ");
        int column, row;
        harness::cursorPosition(&column, &row);
        EXPECT_EQ(column, 1 + 5);
        EXPECT_EQ(row, 2 + 26);
        EXPECT_TRUE(selectionActive);
        EXPECT_EQ(harness::attributeAt(10, 2 + 25), pageColorTag) << "line 36 still marked";
        EXPECT_EQ(screenText(statusRecordColumn, statusRow, 6), "RECORD");
        EXPECT_EQ(screenText(90, statusRow, 9), "00038:006");
        headlessSetDisplaySize(132, 43);
    });
    harness::queueStep([] {
        expectLayout(132, 43);
        EXPECT_EQ(shownLine(), 37);
        EXPECT_EQ(shown()->topLine, 11);
        EXPECT_EQ(screenText(statusRecordColumn, statusRow, 6), "RECORD");
        EXPECT_EQ(screenText(70, statusRow, 9), std::string(9, ' ')) << "no position left at the old place";
    });
    queueKey(key(Key::F9));
    EXPECT_TRUE(harness::runScript());
}

// An open dialog is drawn again over the new layout with what was typed in
// it; it closes as before and gives back the screen as it now is.
TEST(ScreenFit, AnOpenDialogStaysOpenWithItsContents) {
    startOn(132, 43, "screenFit = 1\n");
    queueKey(key(Key::F7));  // menu3: Search
    queueKey(key(Key::Enter));  // Find...
    harness::queueText("needle");
    std::vector<uint8_t> beforeResize;
    harness::queueStep([] {
        ASSERT_TRUE(inDialog(&findDialog));
        headlessSetDisplaySize(100, 30);
    });
    harness::queueStep([] {
        expectLayout(100, 30);
        ASSERT_TRUE(inDialog(&findDialog));
        EXPECT_EQ(screenText(findDialog.x + 13, findDialog.y + 1, 6), "needle");
        EXPECT_EQ(screenText(findDialog.x - 1, findDialog.y - 1, 1), "+") << "its frame";
        int column, row;
        harness::cursorPosition(&column, &row);
        EXPECT_EQ(column, findDialog.x + 13 + 6) << "the cursor after what was typed";
        EXPECT_EQ(row, findDialog.y + 1);
    });
    click(findDialog.x + 28 + 2, findDialog.y + 7);  // Cancel
    harness::queueStep([] {
        EXPECT_FALSE(inDialog(&findDialog));
        EXPECT_EQ(screenText(1, 2, 7), "line 0 ");
        EXPECT_EQ(screenText(1, 2 + 10, 8), "line 10 ") << "the text back under its frame";
        EXPECT_EQ(screenText(90, statusRow, 9), "00001:001");
    });
    EXPECT_TRUE(harness::runScript());
    EXPECT_STREQ(findText, "needle");
}

TEST(ScreenFit, TheHelpScreenTakesTheNewWindowAndGivesBackTheNewScreen) {
    startOn(132, 43, "screenFit = 1\n");
    click(130, 0);  // " Help " at the right end
    harness::queueStep([] {
        EXPECT_NE(screenRow(1).find("[Help]"), std::string::npos);
        headlessSetDisplaySize(100, 30);
    });
    harness::queueStep([] {
        EXPECT_EQ(screenColumns, 100);
        EXPECT_NE(screenRow(1).find("[Help]"), std::string::npos) << screenRow(1);
        EXPECT_NE(screenRow(3).find("KOB-Editor V1.01"), std::string::npos);
    });
    queueKey(key(Key::Escape));
    harness::queueStep([] {
        expectLayout(100, 30);
        EXPECT_NE(screenRow(1).find("[A.TXT]"), std::string::npos) << screenRow(1);
        EXPECT_EQ(screenText(1, 2, 7), "line 0 ");
    });
    EXPECT_TRUE(harness::runScript());
}

TEST(ScreenFit, AnOpenCommandLineStaysOnTheNewStatusRow) {
    startOn(132, 43, "screenFit = 1\n");
    queueKey(key(Key::F12));  // command
    harness::queueText("goto 5");
    harness::queueStep([] { headlessSetDisplaySize(100, 30); });
    harness::queueStep([] {
        EXPECT_EQ(screenText(statusCommandLineColumn, 29, 10), "CMD>goto 5");
        int column, row;
        harness::cursorPosition(&column, &row);
        EXPECT_EQ(row, 29);
        EXPECT_EQ(column, 23 + 6);
    });
    queueKey(key(Key::Enter));
    harness::queueStep([] { EXPECT_EQ(shownLine(), 4); });
    EXPECT_TRUE(harness::runScript());
}

// A message box over a dialog over the window that a menu left: both drawn
// again in order; each gives back the screen as it now is when it closes,
// and the cursor goes back to where the document's cursor now is.
TEST(ScreenFit, NestedDialogsStayAndGiveBackTheNewScreenAndCursor) {
    startOn(132, 43, "screenFit = 1\n");
    for (int i = 0; i < 36; ++i) queueKey(key(Key::Down));
    queueKey(key(Key::F5));     // menu1: File
    queueKey(key(Key::Down));
    queueKey(key(Key::Enter));  // Open..., in the menu's place
    harness::queueText("a*b");
    for (int i = 0; i < 3; ++i) queueKey(key(Key::Tab));
    queueKey(key(Key::Enter));  // OK: " Invalid filename ! "
    harness::queueStep([] {
        ASSERT_TRUE(inDialog(&messageBoxTable[boxInvalidName]));
        headlessSetDisplaySize(100, 30);
    });
    harness::queueStep([] {
        expectLayout(100, 30);
        const Dialog& box = messageBoxTable[boxInvalidName];
        EXPECT_EQ(screenText(box.x + 1, box.y + 1, 19), " Invalid filename !");
        EXPECT_EQ(screenText(openDialog.x + 14, openDialog.y + 1, 3), "a*b") << "the open dialog under it";
        EXPECT_EQ(screenText(1, 1, 3), "===") << "the menu is gone: the border there, not its frame";
    });
    queueKey(key(Key::Enter));  // OK of the box
    harness::queueStep([] {
        ASSERT_TRUE(inDialog(&openDialog));
        const Dialog& box = messageBoxTable[boxInvalidName];
        EXPECT_EQ(screenText(box.x + 1, box.y + 1, 19).find("Invalid"), std::string::npos);
        EXPECT_EQ(harness::attributeAt(box.x + 1, box.y + 1), menuColorText) << "the open dialog's cells back under the box";
    });
    queueKey(key(Key::Tab));
    queueKey(key(Key::Enter));  // Cancel
    harness::queueStep([] {
        EXPECT_FALSE(inDialog(&openDialog));
        EXPECT_EQ(screenText(1, 2 + 10, 8), "line 20 ") << "the window as it now is";
        int column, row;
        harness::cursorPosition(&column, &row);
        EXPECT_EQ(column, 1);
        EXPECT_EQ(row, 2 + 26) << "the document's cursor in the smaller window";
        EXPECT_EQ(shownLine(), 36);
    });
    EXPECT_TRUE(harness::runScript());
}

// The views of the documents not shown are cut to the new window too, and so
// is the window the paste buffer's editing gives back.
TEST(ScreenFit, EveryDocumentsViewFitsTheNewWindow) {
    headlessSetDisplaySize(132, 43);
    harness::useConfiguration(std::string(bindings) + border + "screenFit = 1\nNextFile = 0 0x85\neditpst = 0 0x86\n");
    std::string dir = harness::makeTempDir();
    harness::writeFile(dir + "a.txt", numbered(200));
    harness::writeFile(dir + "b.txt", numbered(200));
    EXPECT_TRUE(dosChangeDirectory(dir.c_str()));
    documentTable = DocumentTable{};
    harness::startEditor({"a.txt", "b.txt"});
    for (int i = 0; i < 36; ++i) queueKey(key(Key::Down));
    queueKey(key(Key::F11));  // NextFile: b.txt, its cursor at the top
    queueKey(key(Key::F12));  // editpst: the paste buffer in the window
    harness::queueStep([] {
        EXPECT_TRUE(editingPasteBuffer);
        headlessSetDisplaySize(100, 30);
    });
    queueKey(key(Key::F12));  // back from the paste buffer
    harness::queueStep([] {
        EXPECT_FALSE(editingPasteBuffer);
        EXPECT_EQ(editWindow->height, 27) << "the window given back is the new one";
    });
    queueKey(key(Key::F11));  // NextFile: a.txt again
    harness::queueStep([] {
        EXPECT_NE(screenRow(1).find("[A.TXT]"), std::string::npos);
        EXPECT_EQ(shownLine(), 36);
        EXPECT_EQ(shown()->cursorRow, 26);
        int column, row;
        harness::cursorPosition(&column, &row);
        EXPECT_EQ(row, 2 + 26) << "inside the window";
    });
    EXPECT_TRUE(harness::runScript());
}
