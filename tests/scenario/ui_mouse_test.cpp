// The mouse in the edit window: clicks, drags, auto-scroll, and the menu bar.
#include <gtest/gtest.h>

#include <string>

#include "app/dispatcher.h"
#include "app/main_loop.h"
#include "config/settings.h"
#include "edit/selection.h"
#include "input/mouse.h"
#include "platform/headless/headless.h"
#include "platform/timer.h"
#include "scenario/ui_scenario.h"
#include "ui/menus.h"

using namespace uiscenario;

namespace {

std::string numbered(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + " of the text\n";
    return text;
}

// The window starts on row 1, below the menu bar, and ends above the status row.
constexpr int windowTop = 1;

}  // namespace

// Keys, mouse reports and checks are only queued here, and runScript then works through them in
// order. A check therefore has to sit in a queued step: written directly in the test body, it
// would read the state before any of the input was handled.
TEST(UiMouse, AClickPutsTheCursorOnTheCellAndEndsAMarking) {
    startWith({{"a.txt", numbered(5)}}, "a.txt");
    queueKey(key(Key::Right, Shift));  // marks
    harness::queueStep([] { EXPECT_EQ(selectionActive, 0xFF); });
    click(12, windowTop + 3);
    harness::queueStep([] {
        EXPECT_EQ(shownLine(), 3);
        EXPECT_EQ(shownColumn(), 12);
        EXPECT_EQ(selectionActive, 0);
        int column, row;
        harness::cursorPosition(&column, &row);
        EXPECT_EQ(column, 12);
        EXPECT_EQ(row, windowTop + 3);
    });
    click(40, windowTop + 20);  // below the last line: the past-end row is as far as it goes
    harness::queueStep([] { EXPECT_EQ(shownLine(), 5); });
    EXPECT_TRUE(harness::runScript());
}

TEST(UiMouse, DraggingRightMarksABoxAndDraggingDownMarksLines) {
    startWith({{"a.txt", numbered(10)}}, "a.txt");
    harness::queueMouse(mouseLeft, 5, windowTop + 2);
    // This first move, from column 5 to 9 on one row, settles the marking as a box. The move down
    // that follows makes the box taller but does not turn it into a marking of lines.
    harness::queueMouse(mouseLeft, 9, windowTop + 2);
    harness::queueMouse(mouseLeft, 9, windowTop + 3);
    harness::queueMouse(0, 9, windowTop + 3);
    harness::queueStep([] {
        EXPECT_EQ(selectionActive, 0xFF);
        EXPECT_EQ(selectionIsBox, 0xFF) << "the first step was sideways";
        EXPECT_EQ(selFirstColumn, 5);
        EXPECT_EQ(selLastColumn, 9);
        EXPECT_EQ(selFirstLine, 2);
        EXPECT_EQ(selLastLine, 3);
        EXPECT_EQ(mouseState.dragging, 0);
        // Column 7 lies between the box edges 5 and 9 and is tagged; column 10 on the same row is
        // outside and keeps the page colour.
        EXPECT_EQ(harness::attributeAt(7, windowTop + 3), pageColorTag);
        EXPECT_EQ(harness::attributeAt(10, windowTop + 3), pageColor);
    });
    harness::queueMouse(mouseLeft, 5, windowTop + 2);
    harness::queueMouse(mouseLeft, 5, windowTop + 5);
    harness::queueMouse(0, 5, windowTop + 5);
    harness::queueStep([] {
        EXPECT_EQ(selectionActive, 0xFF);
        EXPECT_EQ(selectionIsBox, 0) << "downwards first: lines";
        EXPECT_EQ(selFirstLine, 2);
        EXPECT_EQ(shownLine(), 5);
        EXPECT_EQ(harness::attributeAt(60, windowTop + 3), pageColorTag);
    });
    EXPECT_TRUE(harness::runScript());
}

TEST(UiMouse, RestingJustOutsideTheWindowExtendsAndScrollsOneStepPerTick) {
    startWith({{"a.txt", numbered(100)}}, "a.txt");
    // The editor is already started, so the window's geometry can be read before the script runs.
    int bottom = editWindow->y + editWindow->height;  // the status row, just below the window
    harness::queueMouse(mouseLeft, 5, windowTop + 10);
    harness::queueMouse(mouseLeft, 5, bottom + 1);  // beyond: held on the row just outside
    struct Mark {
        uint32_t tick;
        int line;
        int top;
    };
    // The lambdas hold const copies of what they capture, so the reading goes through a shared
    // pointer that the later step holds too.
    auto first = std::make_shared<Mark>();
    harness::queueStep([=] {
        EXPECT_EQ(mouseState.pointerRow, bottom) << "the pointer is kept one row outside";
        *first = {biosTickCount(), shownLine(), shown()->topLine};
    });
    idle(6);
    harness::queueStep([=] {
        // How many ticks pass during the idle steps is not fixed, so the movement is compared with
        // the ticks counted. The check for more than zero keeps the equalities from passing with
        // nothing moved.
        int ticks = static_cast<int>(biosTickCount() - first->tick);
        EXPECT_GT(ticks, 0);
        EXPECT_EQ(shownLine() - first->line, ticks);
        // Line and top line grow by the same amount, so the cursor stays on its window row while
        // the text moves under it.
        EXPECT_EQ(shown()->topLine - first->top, ticks) << "the window scrolls with the marking";
        EXPECT_EQ(selectionActive, 0xFF);
        EXPECT_EQ(selectionIsBox, 0);
    });
    harness::queueMouse(0, 5, bottom);
    auto stopped = std::make_shared<int>();
    harness::queueStep([=] { *stopped = shownLine(); });
    idle(3);
    harness::queueStep([=] { EXPECT_EQ(shownLine(), *stopped) << "the release ends the drag"; });
    EXPECT_TRUE(harness::runScript());
}

TEST(UiMouse, OnlyADragWaitsForTheTimerTickAnIdleEditorWaitsForInput) {
    // While the pointer rests outside the window in a drag, the next step is
    // due at the next tick; at rest, and once the drag has ended, nothing is
    // due until input comes.
    startWith({{"a.txt", numbered(100)}}, "a.txt");
    int bottom = editWindow->y + editWindow->height;
    // The wait kind is read when the script reaches the step, not when waitIs is called.
    auto waitIs = [](InputWait expected, const char* what) {
        harness::queueStep([=] { EXPECT_EQ(headlessWaitKind(), expected) << what; });
    };
    idle(2);
    waitIs(InputWait::input, "at rest");
    harness::queueMouse(mouseLeft, 5, windowTop + 10);
    harness::queueMouse(mouseLeft, 5, bottom + 1);
    idle(2);
    // Checking three steps in a row shows that the tick wait comes back after each move.
    for (int k = 0; k < 3; ++k) waitIs(InputWait::tick, "resting outside the window");
    harness::queueMouse(0, 5, bottom);
    idle(2);
    waitIs(InputWait::input, "after the release");
    harness::queueKey(keys::key(keys::Key::Down));  // an extended key: its second byte taken without a wait
    waitIs(InputWait::input, "after the key");
    EXPECT_TRUE(harness::runScript());
}

TEST(UiMouse, RestingLeftOfTheWindowMovesOneColumnPerTick) {
    // With the border there is a column left of the window to rest on.
    harness::useConfiguration(std::string(bindings) + "borderON = 1\n");
    // These are the steps of startWith done by hand, because it would load the bindings without
    // the border. Configuration, directory and the emptied document table must all be in place
    // before startEditor.
    std::string dir = harness::makeTempDir();
    harness::writeFile(dir + "a.txt", numbered(3));
    ASSERT_TRUE(dosChangeDirectory(dir.c_str()));
    documentTable = DocumentTable{};
    mouseDriverSetAvailable(true);
    harness::startEditor({"a.txt"});
    int left = editWindow->x, top = editWindow->y;
    // A view already at column 0 could not scroll left, so the drag starts with 30 columns to
    // spare.
    harness::queueStep([] { editWindow->document->leftColumn = 30; });
    harness::queueMouse(mouseLeft, left + 3, top + 1);
    harness::queueMouse(mouseLeft, left - 1, top + 1);
    auto first = std::make_shared<std::pair<uint32_t, int>>();
    harness::queueStep([=] { *first = {biosTickCount(), shownColumn()}; });
    idle(4);
    harness::queueStep([=] {
        int ticks = static_cast<int>(biosTickCount() - first->first);
        EXPECT_GT(ticks, 0);
        // The column falls as ticks pass, so the earlier reading comes first in the subtraction.
        EXPECT_EQ(first->second - shownColumn(), ticks);
        EXPECT_EQ(selectionIsBox, 0xFF);
        EXPECT_LT(shown()->leftColumn, 30) << "the view scrolls left";
    });
    harness::queueMouse(0, left - 1, top + 1);
    EXPECT_TRUE(harness::runScript());
}

TEST(UiMouse, ARightPressWhileTheLeftIsHeldGivesNoRightButtonEvents) {
    startWith({{"a.txt", numbered(5)}}, "a.txt");
    harness::queueMouse(mouseLeft, 5, windowTop + 2);
    // The right button goes down and up over the menu bar while the left stays held, so the drag
    // begun in the text carries on.
    harness::queueMouse(mouseLeft | mouseRight, 3, 0);
    harness::queueMouse(mouseLeft, 3, 0);  // the right button up over " File "
    harness::queueStep([] {
        EXPECT_EQ(fileMenu.savedArea, nullptr) << "no release was seen: no menu";
        EXPECT_EQ(mouseState.dragging, 0xFF);
    });
    harness::queueMouse(0, 3, 0);  // now the left one
    harness::queueStep([] {
        EXPECT_TRUE(inDialog(&fileMenu));
        EXPECT_EQ(mouseState.dragging, 0) << "a release on the menu row ends the drag too";
    });
    click(60, 20);
    EXPECT_TRUE(harness::runScript());
}

TEST(UiMouse, WhileThePasteBufferIsEditedClicksDoNothing) {
    startWith({{"a.txt", numbered(5)}}, "a.txt");
    harness::queueStep([] { editingPasteBuffer = 0xFF; });
    click(12, windowTop + 3);
    click(3, 0);
    idle();
    harness::queueStep([] { editingPasteBuffer = 0; });
    idle(3);  // nor are they taken up once the editing ends
    harness::queueStep([] {
        EXPECT_EQ(shownLine(), 0);
        EXPECT_EQ(shownColumn(), 0);
        EXPECT_EQ(fileMenu.savedArea, nullptr);
    });
    EXPECT_TRUE(harness::runScript());
}

TEST(UiMouse, AClickRecordedInAMacroReplaysAsTheSameWindowCell) {
    startWith({{"a.txt", numbered(60)}}, "a.txt");
    queueKey(key(Key::F9));
    click(7, windowTop + 4);
    queueKey(key(Key::F9));
    harness::queueStep([] {
        ASSERT_EQ(macroState.macroLength, 2);
        // The low bytes hold the clicked cell relative to the window: column 7, and row 4 without
        // windowTop. The F9 presses around the click are not in the buffer.
        EXPECT_EQ(macroState.macroBuffer[0], 0xD107);
        EXPECT_EQ(macroState.macroBuffer[1], 0xD204);
    });
    for (int i = 0; i < 40; ++i) queueKey(key(Key::Down));
    queueKey(key(Key::F10));
    harness::queueStep([] {
        EXPECT_GT(shown()->topLine, 0);
        EXPECT_EQ(shown()->cursorRow, 4);
        EXPECT_EQ(shownColumn(), 7);
    });
    EXPECT_TRUE(harness::runScript());
}
