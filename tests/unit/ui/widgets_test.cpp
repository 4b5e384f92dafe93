// Text fields, check boxes, lists and scroll bars inside running dialogs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "search/find_change.h"
#include "ui/file_dialogs.h"
#include "ui/find_dialogs.h"
#include "ui/menus.h"
#include "ui/widgets.h"
#include "unit/ui/dialog_fixture.h"
#include "vocabulary/commands.h"

// Scripts real dialogs and checks screen cells and shared state while they run. Tests queue keys,
// clicks and typed text, with step() callbacks between them, and runDialog() then plays the queue
// in order, so each check sees the effect of the input queued before it. The script has to end
// with input that closes the dialog. Fields, check boxes and lists edit globals such as findText,
// matchCase and listSelection directly, so fixtures and loops put these back to known values
// first.
extern uint8_t insertMode;

namespace {

using namespace keys;
using uitest::DialogTest;

// The Find dialog's field starts at column 21 of row 7; its Cancel button
// closes it.
constexpr int fieldColumn = 21, fieldRow = 7;
constexpr int findCancelColumn = 36, findCancelRow = 13;
constexpr int checkColumn = 8, checkRow = 10;

// Counts the cells in the selection colour without asking whether they are adjacent. Marked text,
// the focus marking and scroll bar thumbs share that colour, so this one count serves for all
// three.
int markedCells(int column, int row, int width) {
    int n = 0;
    for (int i = 0; i < width; ++i) n += DialogTest::attr(column + i, row) == menuColorSelect;
    return n;
}

// Each test starts with "abc" in the Find field, inserting switched on and the check box clear,
// because the dialogs write to these globals and a previous test's edits would otherwise show.
class TextField : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        std::strcpy(findText, "abc");
        // 0xFF means typing inserts; 0 means it overwrites. The Insert key flips this same global.
        insertMode = 0xFF;
        matchCase = 0;
    }
    // Queues the closing click behind everything the test has queued, so it must be called last: a
    // step queued afterwards would not run in this dialog. Cancel gives 0.
    void runFind() {
        click(findCancelColumn, findCancelRow);
        EXPECT_EQ(runDialog(&findDialog, 0, 0), 0);
    }
};

struct FieldCase {
    const char* name;
    uint8_t insert;
    // Queued before the typed characters, so a case can first move the caret or end the marking.
    // An empty list types straight into the marked text.
    std::vector<Key> pressed;  // then typed
    const char* typed;
    const char* text;
    int caret;  // caret index after the keys
    // How many of the field's first ten cells are in the selection colour; 3 for a freshly opened
    // "abc".
    int marked;
};

}  // namespace

// Each case runs the dialog once from "abc", with the caret at 3 and the text marked. A first
// arrow key ends the marking and still moves: Left gives caret 2. For "Delete in the middle", Home
// and Right put the caret at 1, Delete takes the "b", and "ac" remains with the caret still at 1.
TEST_F(TextField, KeysEditTheTextAndEndTheMarkingAsTheyShould) {
    const FieldCase cases[] = {
        {"opening marks the whole text", 0xFF, {}, "", "abc", 3, 3},
        {"typing replaces the marked text", 0xFF, {}, "xy", "xy", 2, 0},
        {"Right keeps the text", 0xFF, {Key::Right}, "", "abc", 3, 0},
        {"Left keeps the text", 0xFF, {Key::Left}, "", "abc", 2, 0},
        {"Home then typing inserts", 0xFF, {Key::Home}, "x", "xabc", 1, 0},
        {"Home then typing overwrites", 0, {Key::Home}, "x", "xbc", 1, 0},
        {"overwriting at the end appends", 0, {Key::End}, "d", "abcd", 4, 0},
        {"Insert toggles the mode", 0xFF, {Key::Home, Key::Insert}, "x", "xbc", 1, 0},
        {"Delete empties a marked field", 0xFF, {Key::Delete}, "", "", 0, 0},
        {"Delete at the end does nothing", 0xFF, {Key::End, Key::Delete}, "", "abc", 3, 0},
        {"Delete in the middle", 0xFF, {Key::Home, Key::Right, Key::Delete}, "", "ac", 1, 0},
        {"BackSpc at the start does nothing", 0xFF, {Key::Home, Key::Backspace}, "", "abc", 0, 0},
        {"BackSpc removes before the caret", 0xFF, {Key::Left, Key::Backspace}, "", "ac", 1, 0},
        {"Left stops at the start", 0xFF, {Key::Home, Key::Left, Key::Left}, "", "abc", 0, 0},
        {"Right stops at the end", 0xFF, {Key::Right, Key::Right}, "", "abc", 3, 0},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The field edits findText in place and Cancel does not undo it, so the text is put back
        // for every case, as is the insert mode, which one case toggles.
        std::strcpy(findText, "abc");
        insertMode = c.insert;
        for (Key k : c.pressed) queueKey(key(k));
        type(c.typed);
        // Capturing by reference works because runFind() plays the step before this iteration, and
        // with it c, ends.
        step([&] {
            EXPECT_STREQ(findText, c.text);
            EXPECT_EQ(fieldState.caretIndex, c.caret);
            // The padding also compares the cells behind the text: after a deletion "ac" must show
            // as "ac" and three blanks, so a leftover "c" would fail.
            EXPECT_EQ(text(fieldColumn, fieldRow, 5), (std::string(c.text) + "     ").substr(0, 5));
            EXPECT_EQ(markedCells(fieldColumn, fieldRow, 10), c.marked);
            int column, row;
            cursor(&column, &row);
            // The hardware cursor has to follow the caret index: caret 3 puts it at column 24.
            EXPECT_EQ(column, fieldColumn + c.caret);
            EXPECT_EQ(row, fieldRow);
        });
        runFind();
    }
}

// Enter neither closes the dialog nor moves on to a button, even when pressed twice; only the
// later click on Cancel ends the run.
TEST_F(TextField, EnterInTheFieldIsAHitOnTheFieldOnly) {
    queueKey(key(Key::Enter));
    queueKey(key(Key::Enter));
    step([] { EXPECT_EQ(dialogLoop.currentDialog, &findDialog); });
    runFind();
}

TEST_F(TextField, AClickOnTheFocusedFieldPutsTheCaretThereAndDropsTheMarking) {
    // Column 22 is the field's second cell, so the caret goes to index 1. Had the marking survived
    // the click, "Z" would have replaced the whole text instead of giving "aZbc".
    click(fieldColumn + 1, fieldRow);
    type("Z");
    step([] { EXPECT_STREQ(findText, "aZbc"); });
    click(fieldColumn + 20, fieldRow);  // beyond the text: the caret goes to its end
    type("!");
    step([] { EXPECT_STREQ(findText, "aZbc!"); });
    runFind();
}

TEST_F(TextField, TheTextHoldsAtMost79Characters) {
    std::string long78(78, 'q');
    std::strcpy(findText, long78.c_str());
    queueKey(key(Key::End));
    // Only "x" fits, as the 79th character; "y" and "z" are dropped without disturbing the text.
    type("xyz");
    step([&] { EXPECT_EQ(std::string(findText), long78 + "x"); });
    queueKey(key(Key::Home));
    queueKey(key(Key::Insert));  // overwriting does not grow the text and is still allowed
    type("A");
    step([&] { EXPECT_EQ(std::string(findText), "A" + long78.substr(1) + "x"); });
    runFind();
    // The Insert key above left the shared flag at overwriting, so it is set back for whatever
    // runs next.
    insertMode = 0xFF;
}

// Typing replaces the marked "abc" in findText itself, with no working copy for Cancel to throw
// away.
TEST_F(TextField, WhatIsTypedStaysAfterCancel) {
    type("new");
    runFind();
    EXPECT_STREQ(findText, "new");
}

// Only opening a dialog marks a field's text. Moving on with Tab clears the first field's marking
// and gives the next field the focus unmarked, which decides whether the next character replaces
// or appends.
TEST_F(TextField, TabOrAnArrowOntoAFieldEndsItsMarkingAtOnce) {
    std::strcpy(changeFindText, "old");
    std::strcpy(changeToText, "new");
    // The Change dialog: Find What at row 5, Change To at row 8, from column 21.
    step([] {
        EXPECT_EQ(markedCells(21, 5, 3), 3);
        EXPECT_EQ(markedCells(21, 8, 3), 0);
    });
    queueKey(key(Key::Tab));
    step([] {
        // All 48 cells of each field are checked, not just the three that were marked, so colour
        // left anywhere along the field is caught.
        EXPECT_EQ(markedCells(21, 5, 48), 0);
        EXPECT_EQ(markedCells(21, 8, 48), 0);
        EXPECT_EQ(dialogLoop.focusedWidget, &changeDialog.widgets[changeToField]);
    });
    type("x");  // the marking is gone, so the character is added to the text
    step([] { EXPECT_STREQ(changeToText, "newx"); });
    click(49, 14);
    EXPECT_EQ(runDialog(&changeDialog, 0, 0), 0);
}

TEST_F(TextField, ALongTextIsNotPaintedOutsideTheDialog) {
    // The Options fields are 48 cells wide but start at column 40; the dialog
    // ends at column 75.
    std::string saved = source;
    std::string long70(70, 's');
    std::strcpy(source, long70.c_str());
    // Taken before the dialog opens, as the reference both for the cells beside it and for the
    // whole screen once it has closed.
    std::vector<uint8_t> before = snapshot();
    step([&] {
        for (int column = 76; column < 80; ++column) {
            // The snapshot holds two bytes per cell, character then attribute, in rows of 80.
            // Column 76 of row 3 is cell 316, so its character is at 632 and its attribute at 633.
            size_t i = static_cast<size_t>((3 * 80 + column) * 2);
            EXPECT_EQ(text(column, 3, 1)[0], before[i]);
            EXPECT_EQ(attr(column, 3), before[i + 1]);
        }
    });
    queueKey(key(Key::Tab));  // the marking taken away over the field's whole width
    step([&] {
        for (int column = 76; column < 80; ++column) EXPECT_EQ(attr(column, 3), before[(3 * 80 + column) * 2 + 1]);
    });
    // A click in the bottom left corner, outside the dialog, closes it with 0.
    click(0, 24);
    EXPECT_EQ(runDialog(&optionsDialog, 0, 0), 0);
    expectScreen(before);
    // The filter is a global that later tests read, so its former text is put back.
    std::strcpy(source, saved.c_str());
}

// A text longer than its field shows inside the field's box, which keeps its
// frame; the view moves with the caret, so what is typed past the box's edge
// shows. The text itself stays whole.
TEST_F(TextField, ALongTextShowsInsideItsBoxAndTheViewFollowsTheCaret) {
    // The Save As field: 15 cells from column 34 of row 4; its box's right frame at 49.
    constexpr int first = 34, row = 4, cells = 15, frame = 49;
    const std::string long30 = "abcdefghijklmnopqrstuvwxyz0123";
    // The "!" goes in at index 8 because the view starts at 6 when the third cell is clicked: 6 +
    // 2 = 8.
    const std::string edited = long30.substr(0, 8) + "!" + long30.substr(8);
    std::snprintf(fileNameText, sizeof fileNameText, "%s", long30.c_str());
    // Queues one check of the visible text, marking, frame and cursor. The inner lambda copies its
    // values because it runs inside runDialog(), long after this call and its parameters are gone.
    auto expectView = [=](const std::string& shown, int caretCell, int marked) {
        step([=] {
            EXPECT_EQ(text(first, row, cells), shown);
            EXPECT_EQ(markedCells(first, row, cells), marked);
            EXPECT_EQ(text(frame, row, 1), std::string(1, static_cast<char>(uitest::testSide)));
            EXPECT_EQ(text(frame + 1, row, 11), std::string(11, ' ')) << "nothing past the box";
            int column, r;
            cursor(&column, &r);
            EXPECT_EQ(column, first + caretCell);
            EXPECT_EQ(r, row);
        });
    };
    // The caret stands at 30, one past the last character, and takes the 15th cell. The view
    // therefore starts at 30 - 14 = 16 and shows 14 characters and a blank.
    expectView(long30.substr(16) + " ", 14, 14);  // opened: the caret after the end, marked text in view
    queueKey(key(Key::Home));
    expectView(long30.substr(0, 15), 0, 0);
    // From 0 the caret goes to 20. The view moves only as far as needed to keep it in the last
    // cell, so it starts at 20 - 14 = 6.
    for (int i = 0; i < 20; ++i) queueKey(key(Key::Right));
    expectView(long30.substr(6, 15), 14, 0);
    click(first + 2, row);
    type("!");
    // Typing moves the caret from 8 to 9, which is still in view, so the view stays at 6 and the
    // caret shows in cell 3.
    expectView(edited.substr(6, 15), 3, 0);
    queueKey(key(Key::End));
    type("XY");
    // The text is now 30 + 1 + 2 = 33 long, so with the caret at its end the view starts at 33 -
    // 14 = 19.
    expectView((edited + "XY").substr(19) + " ", 14, 0);
    step([=] { EXPECT_EQ(std::string(fileNameText), edited + "XY"); });
    click(35, 20);  // Cancel
    EXPECT_EQ(runDialog(&saveAsDialog, 0, 0), 0);
}

// Relies on the include filter holding "*.h;*.inc" at the start; the edit stays in the global
// after the dialog closes, so the old text is restored at the end.
TEST_F(TextField, TheOptionsFieldsEditTheFiltersInPlace) {
    std::string saved = include;
    queueKey(key(Key::Tab));
    type("*.hpp");
    click(0, 24);
    EXPECT_EQ(runDialog(&optionsDialog, 0, 0), 0);
    EXPECT_STREQ(include, "*.h;*.inc*.hpp");  // Tab ended the marking, so typing appends
    std::strcpy(include, saved.c_str());
}

// The check box shows the flag's state whether it has the focus or not.
TEST_F(TextField, TheCheckBoxTogglesTheFlagAndShowsItsMark) {
    // Queues a check that the flag and the mark drawn on screen agree. Both are copied into the
    // step, which runs later, and the label tells which of the many calls failed.
    auto expectState = [](uint8_t flag, const char* mark, const char* what) {
        step([=] {
            EXPECT_EQ(matchCase, flag) << what;
            EXPECT_EQ(text(checkColumn + 2, checkRow, 1), mark) << what;
        });
    };
    // Starting from a set flag shows that merely gaining the focus does not toggle it. The four
    // toggles that follow bring it back to 0xFF.
    matchCase = 0xFF;
    queueKey(key(Key::Tab));  // the check box label is the next focus after the field
    expectState(0xFF, "X", "set, as the focus comes to it");
    step([] { EXPECT_EQ(attr(checkColumn + 2, checkRow), menuColorSelect) << "in the focus marking"; });
    queueKey(key(Key::Enter));
    expectState(0, " ", "Enter clears it");
    queueKey(key(Key::Enter));
    expectState(0xFF, "X", "Enter sets it");
    click(checkColumn + 15, checkRow);
    expectState(0, " ", "a click clears it");
    click(checkColumn + 15, checkRow);
    expectState(0xFF, "X", "a click sets it");
    queueKey(key(Key::Tab));
    expectState(0xFF, "X", "set, as the focus leaves it");
    runFind();
    EXPECT_EQ(matchCase, 0xFF);
}

// Both dialogs show the one matchCase flag, so a value set outside the Change dialog appears in
// its box when it opens.
TEST_F(TextField, TheCheckBoxIsSharedByFindAndChange) {
    matchCase = 0xFF;
    step([] { EXPECT_EQ(text(8 + 2, 4 + 7, 1), "X"); });
    click(49, 14);
    EXPECT_EQ(runDialog(&changeDialog, 0, 0), 0);
}

namespace {

// A file-list-like grid: 3 columns of 8 rows, 12 wide with a gap of 4,
// scrolling by columns; and a one-column directory-like grid scrolling by rows.
char listItems[40][13];
// Twelve spaces and the terminator, the same 13 bytes as an entry of listItems, so a blank covers
// a cell's full width.
const char listBlank[13] = "            ";
// Entries run down each column before the next begins, so the entry in a cell is (firstColumn +
// column) * 8 + row. Columns start 12 + 4 = 16 cells apart. The grid is not const because
// scrolling changes firstColumn.
ItemGrid columnGrid{.itemWidth = 12, .xOffset = 1, .columns = 3, .rows = 8, .gap = 4, .scrollColumns = flagOn,
                    .items = &listItems[0][0], .blank = listBlank};
// Shares listItems with the column grid but scrolls separately through its own firstRow.
ItemGrid rowGrid{.itemWidth = 12, .xOffset = 1, .columns = 1, .rows = 8, .gap = 4, .scrollRows = flagOn,
                 .items = &listItems[0][0], .blank = listBlank};

// The box and the scroll bar of each list are their own arguments.
constexpr Widget listBox(const Widget* self, ItemGrid* grid, int x, int width, uint16_t code) {
    // The height is the offset of the last row, so 7 spans eight rows. The code is what the dialog
    // returns once an entry is chosen twice.
    return {.content = grid, .x = x, .y = 1, .width = width, .height = 7, .code = code, .draw = drawBox,
            .activate = listClick, .argument = self, .keepOpen = flagOn};
}
constexpr Widget listView(ItemGrid* grid, int x, int width) {
    // Lies over the same area as the box but is the part that takes the focus and the keys. It has
    // no code of its own.
    return {.content = grid, .x = x, .y = 1, .width = width, .height = 7, .draw = drawGrid, .keepOpen = flagOn,
            .redrawAll = flagOn, .focusable = flagOn, .takesKeys = flagOn};
}
constexpr Widget scrollBar(const Widget* self, ItemGrid* grid, int x, int y, int width, int height) {
    // A bar has one zero extent: height 0 makes a row, width 0 a column. It scrolls by changing
    // the grid it shares with the list, so redrawAll is needed for the list to follow.
    return {.content = grid, .x = x, .y = y, .width = width, .height = height, .draw = drawScrollBar,
            .activate = scrollBarClick, .argument = self, .keepOpen = flagOn, .redrawAll = flagOn};
}

// These are positions in listWidgets, where the views sit at 1 and 4. Inserting or moving a widget
// means renumbering them.
enum : int { columnBox = 0, columnBar = 2, rowBox = 3, rowBar = 5, listWidgetCount = 7 };
constexpr Widget listWidgets[listWidgetCount] = {
    listBox(&listWidgets[columnBox], &columnGrid, 2, 45, 0x1003),
    listView(&columnGrid, 2, 45),
    scrollBar(&listWidgets[columnBar], &columnGrid, 2, 9, 45, 0),
    listBox(&listWidgets[rowBox], &rowGrid, 52, 14, 0x2002),
    listView(&rowGrid, 52, 14),
    scrollBar(&listWidgets[rowBar], &rowGrid, 67, 1, 0, 7),
    buttonWidget("< Close >", 30, 11, 8, 0x7777),
};
// Each box and bar is handed its own address through these indexes. One out of step would silently
// pass another widget's address, so a mismatch stops the build.
static_assert(noneLeftOut(listWidgets) && isOwnArgument(listWidgets, columnBox) &&
              isOwnArgument(listWidgets, columnBar) && isOwnArgument(listWidgets, rowBox) &&
              isOwnArgument(listWidgets, rowBar));
// Interior at column 5, row 3: the column grid's first cell is column 8,
// row 4; the row grid's first cell column 58, row 4.
const Dialog listDialog = {.x = 5, .y = 3, .width = 68, .height = 11, .count = widgetCount(listWidgets),
                           .widgets = listWidgets, .stayOnMiss = flagOn};
// Dialog position plus widget position plus the grid's xOffset: 5 + 2 + 1 = 8 and 5 + 52 + 1 = 58;
// the row is 3 + 1 = 4.
constexpr int x0 = 8, y0 = 4, rowX0 = 58;

// All 40 names are written whatever the count, so an entry past the count has real text behind it
// and shows blank only if the grid honours count. The scroll positions are cleared because the
// grids outlive each dialog.
void fillList(int count) {
    for (int i = 0; i < 40; ++i) std::snprintf(listItems[i], sizeof listItems[i], "ITEM%02d.TXT", i);
    columnGrid.count = rowGrid.count = count;
    columnGrid.firstColumn = columnGrid.firstRow = rowGrid.firstColumn = rowGrid.firstRow = 0;
}

class ListWidget : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // Thirty entries make columns of 8, 8, 8 and 6: one column more than fits, with two empty
        // cells at the end.
        fillList(30);
        selectionText[0] = 0;
    }
    // Must come after all other queued input. The button is at 5 + 30 = 35 and 3 + 11 = 14, and
    // its own code shows that it, and not a list, closed the dialog.
    void closeList() {
        click(35, 14);
        EXPECT_EQ(runDialog(&listDialog, 0, 0), 0x7777);
    }
};

// The marking has to cover the full 12 cells of the item, not just the letters of its name.
bool caretAt(int column, int row) { return markedCells(column, row, 12) == 12; }

}  // namespace

TEST_F(ListWidget, TheFocusMarksTheFirstVisibleCellAndArrowsMoveIt) {
    step([] {
        EXPECT_TRUE(caretAt(x0, y0));
        EXPECT_EQ(listSelection, 0);
        EXPECT_EQ(text(x0, y0 + 1, 11), "ITEM01.TXT ");
        EXPECT_EQ(text(x0 + 16, y0, 10), "ITEM08.TXT");
    });
    queueKey(key(Key::Down));
    queueKey(key(Key::Right));
    step([] {
        EXPECT_TRUE(caretAt(x0 + 16, y0 + 1));
        EXPECT_FALSE(caretAt(x0, y0));
        // Down goes from entry 0 to 1, and Right adds a whole column of 8, giving 9.
        EXPECT_EQ(listSelection, 9);
    });
    closeList();
}

TEST_F(ListWidget, AColumnGridDoesNotScrollByRowsAndScrollsColumnsUpToTheLastOne) {
    // Two more presses than there are rows below: the caret stops at entry 7 rather than scrolling
    // or running on into the next column.
    for (int i = 0; i < 9; ++i) queueKey(key(Key::Down));
    step([] {
        EXPECT_TRUE(caretAt(x0, y0 + 7));
        EXPECT_EQ(listSelection, 7);
    });
    for (int i = 0; i < 9; ++i) queueKey(key(Key::Up));
    step([] { EXPECT_EQ(listSelection, 0); });
    queueKey(key(Key::Right));
    queueKey(key(Key::Right));
    queueKey(key(Key::Right));  // 30 entries make 4 columns: the grid shows the next one
    step([] {
        EXPECT_EQ(columnGrid.firstColumn, 1);
        EXPECT_TRUE(caretAt(x0 + 32, y0));
        EXPECT_EQ(listSelection, 24);
        EXPECT_EQ(text(x0 + 32, y0, 10), "ITEM24.TXT");
        EXPECT_EQ(text(x0 + 32, y0 + 6, 12), "            ");  // past the last entry
    });
    // The fourth column is the last, so one more Right leaves the view where it is.
    queueKey(key(Key::Right));
    step([] { EXPECT_EQ(columnGrid.firstColumn, 1); });
    queueKey(key(Key::Left));
    queueKey(key(Key::Left));
    // The first two Lefts cross the visible columns; this third one scrolls back to column 0.
    queueKey(key(Key::Left));
    step([] {
        EXPECT_EQ(columnGrid.firstColumn, 0);
        EXPECT_EQ(listSelection, 0);
    });
    closeList();
}

TEST_F(ListWidget, ARowGridScrollsByRows) {
    queueKey(key(Key::Tab));
    step([] { EXPECT_TRUE(caretAt(rowX0, y0)); });
    // Seven presses reach the bottom row and the other three scroll, so the top entry is 3 and the
    // selected one 3 + 7 = 10.
    for (int i = 0; i < 10; ++i) queueKey(key(Key::Down));
    step([] {
        EXPECT_EQ(rowGrid.firstRow, 3);
        EXPECT_EQ(listSelection, 10);
        EXPECT_TRUE(caretAt(rowX0, y0 + 7));
        EXPECT_EQ(text(rowX0, y0, 10), "ITEM03.TXT");
    });
    closeList();
}

TEST_F(ListWidget, TheSameEntryClickedTwiceGivesTheCodeAnEmptyCellNever) {
    // Three cells into the second column and two rows down: 8 + 2 = entry 10. A single click
    // selects it and leaves the dialog open.
    click(x0 + 16 + 3, y0 + 2);
    step([] {
        EXPECT_STREQ(selectionText, "ITEM10.TXT");
        EXPECT_EQ(listSelection, 10);
        EXPECT_TRUE(caretAt(x0 + 16, y0 + 2));
        EXPECT_EQ(dialogLoop.currentDialog, &listDialog);
    });
    click(x0 + 32, y0 + 7);  // entry 23
    // The first click here follows one on entry 10, so it only changes the selection; the second
    // on the same entry closes the dialog with the list's code.
    click(x0 + 32, y0 + 7);
    EXPECT_EQ(runDialog(&listDialog, 0, 0), 0x1003);
    EXPECT_STREQ(selectionText, "ITEM23.TXT");

    fillList(5);
    // The cell would be entry 8 of only 5. Clicking it twice puts the blank in selectionText but
    // gives no code, so the dialog stays open.
    click(x0 + 16, y0);  // no entry there
    click(x0 + 16, y0);
    step([] {
        EXPECT_STREQ(selectionText, listBlank);
        EXPECT_EQ(dialogLoop.currentDialog, &listDialog);
    });
    closeList();
}

TEST_F(ListWidget, EnterTwiceOnAFocusedListGivesTheCode) {
    queueKey(key(Key::Down));
    queueKey(key(Key::Enter));
    queueKey(key(Key::Enter));
    // The keys go to the list view, which has no code; the result is the code of the box it
    // belongs to.
    EXPECT_EQ(runDialog(&listDialog, 0, 0), 0x1003);
    EXPECT_STREQ(selectionText, "ITEM01.TXT");
}

TEST_F(ListWidget, ScrollBarsShowTheThumbAndTheirArrowsScroll) {
    // Horizontal bar at row 12 from column 7 to 52; vertical bar at column 72
    // from row 4 to 11.
    constexpr int hx = 7, hy = 12, vx = 72, vy = 4;
    step([] {
        EXPECT_EQ(text(hx, hy, 1)[0], 27);
        EXPECT_EQ(text(hx + 45, hy, 1)[0], 26);
        // The cast is needed where char is signed, since 176 would otherwise compare as a negative
        // number.
        EXPECT_EQ(static_cast<uint8_t>(text(hx + 1, hy, 1)[0]), 176);
        // 4 columns, 3 shown: the thumb is 44 * 3 / 4 = 33 cells at the start.
        EXPECT_EQ(markedCells(hx + 1, hy, 44), 33);
        EXPECT_EQ(attr(hx + 1, hy), menuColorSelect);
        EXPECT_EQ(text(vx, vy, 1)[0], 24);
        EXPECT_EQ(text(vx, vy + 7, 1)[0], 25);
        // 30 rows, 8 shown: 6 * 8 / 30 = 1 cell at the top of the track.
        EXPECT_EQ(attr(vx, vy + 1), menuColorSelect);
        EXPECT_EQ(attr(vx, vy + 2), menuColorText);
    });
    click(hx + 45, hy);
    click(vx, vy + 7);
    click(vx, vy + 7);
    step([] {
        EXPECT_EQ(columnGrid.firstColumn, 1);
        EXPECT_EQ(rowGrid.firstRow, 2);
        EXPECT_EQ(markedCells(hx + 1, hy, 44), 33);
        // The thumb keeps its 33 cells and shifts by the 44 - 33 = 11 left over, so it now ends at
        // the end of the track.
        EXPECT_EQ(attr(hx + 1 + 11, hy), menuColorSelect);  // the thumb at the end
        EXPECT_EQ(text(rowX0, y0, 10), "ITEM02.TXT");
    });
    click(vx, vy);
    step([] { EXPECT_EQ(rowGrid.firstRow, 1); });
    click(vx, vy + 3);  // the track does nothing
    step([] { EXPECT_EQ(rowGrid.firstRow, 1); });
    closeList();
}

// Six entries need one column of three and six rows of eight. With nothing to scroll, the thumbs
// take all 44 cells across and all 6 down, rows 5 to 10.
TEST_F(ListWidget, AThumbFillsTheTrackWhenAllEntriesFit) {
    fillList(6);
    step([] {
        EXPECT_EQ(markedCells(8, 12, 44), 44);
        for (int row = 5; row < 11; ++row) EXPECT_EQ(attr(72, row), menuColorSelect);
    });
    closeList();
}
