// The state each test starts from: an editor left running with everything in
// use, then the fresh state, finds every piece as at start, and the editor
// starts again on it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "app/command_line.h"
#include "app/dispatcher.h"
#include "app/main_loop.h"
#include "config/config_file.h"
#include "config/key_bindings.h"
#include "config/settings.h"
#include "edit/bookmarks.h"
#include "edit/edit_window.h"
#include "edit/selection.h"
#include "edit/text_changes.h"
#include "heap/heap_diagnostics.h"
#include "heap/mini_heap.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/dpmi.h"
#include "platform/headless/headless.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "screen/screen.h"
#include "search/find_change.h"
#include "support/editor_harness.h"
#include "support/fresh_state.h"
#include "support/keys.h"
#include "text/document.h"
#include "text/file_format.h"
#include "ui/dialog.h"
#include "ui/file_dialogs.h"
#include "ui/menus.h"
#include "ui/message_boxes.h"
#include "vocabulary/commands.h"
#include "vocabulary/questions.h"

namespace {

// Values chosen to differ from the start values checked later, so that a setting left behind
// shows: pageColor is 0x1E here and 0x17 at start, source is *.cpp here and "*.c;*.asm" at start.
const char* const everythingOn =
    "menuON = 1\nstatusON = 1\nborderON = 1\nkeyCode = 1\npageColor = 0x1E\n"
    "keepFormat = 1\nlongNames = 1\ntabpos = 4.8\ndrives = CD\nsource = *.cpp\n"
    "Enter = 13\nRecord = 0 0x43\n";

// The directory as the host sees it, asked from the process and not from the DOS layer, so the two
// can be compared. Empty if getcwd fails.
std::string workingDirectory() {
    char host[dosPathSize];
    return getcwd(host, sizeof host) ? host : "";
}

// Everything a session touches, in use and left so.
void leaveTheEditorInUse() {
    // A failed ASSERT here returns from this function only and the calling test goes on, which is
    // why the first test checks for itself that the pieces are in use.
    std::string dir = harness::useConfiguration(everythingOn);
    harness::writeFile(dir + "one.txt", "first\nsecond\r\n\tthird\n");
    harness::writeFile(dir + "two.txt", "other\n");
    // Comes before startEditor, so the editor starts with a mouse driver present;
    // mouseState.mousePresent is checked later as one of the pieces in use.
    mouseDriverSetAvailable(true);
    ASSERT_TRUE(dosChangeDirectory(dir.c_str()));
    harness::startEditor({"one.txt", "two.txt"});
    harness::queueText("typed");
    harness::queueKey(keys::key(keys::Key::Enter));
    harness::queueStep([] { headlessPushMouse(mouseLeft, 5, 5); });
    ASSERT_TRUE(harness::runScript());
    // The order matters: the selection gives cmdCopy something to put into the paste buffer. The
    // second cmdSelDown runs with recording already on, and cmdCommand comes last so that the
    // command line is still active when the session is dropped.
    dispatchCommand(cmdSelDown, editWindow);
    dispatchCommand(cmdCopy, editWindow);
    dispatchCommand(cmdAddBmrk, editWindow);
    dispatchCommand(cmdInsert, editWindow);
    dispatchCommand(cmdRecord, editWindow);
    dispatchCommand(cmdSelDown, editWindow);
    dispatchCommand(cmdCommand, editWindow);
    // Written straight into the search state; no dialog is needed to leave it dirty.
    findText[0] = 'x';
    matchCase = 0xFF;
    setFileFilter("*.txt");
    // Drive D needs a host directory behind it before it is made current. Drives count from A = 1,
    // so 4 is D and the 3 expected after the fresh start is C.
    setenv("KOB_DRIVE_D", dir.c_str(), 1);
    ASSERT_TRUE(dosSetDrive(4));
    // Replaces the messageBox connection; the fresh state has to put that back.
    askUser = [](int) { return static_cast<int>(answerYes); };
    // Requested only after the script has run, so it stays pending as consoleEndRequested.
    headlessRequestEnd(SIGHUP);
    consoleWriteStdout("kept for the standard output");
}

}  // namespace

TEST(FreshState, EveryPieceIsAsAtStartAfterASessionLeftInUse) {
    const std::string directoryAtStart = workingDirectory();
    // Copied into a string at once, as a later setenv may invalidate the pointer. "<unset>" keeps
    // a missing variable apart from an empty one.
    const char* epathAtStart = std::getenv("EPATH");
    const std::string epath = epathAtStart ? epathAtStart : "<unset>";
    leaveTheEditorInUse();
    ASSERT_EQ(documentTable.documentCount, 2);
    // Checked before the fresh start: a piece that was never in use would pass the checks below
    // without proving anything.
    const struct {
        const char* what;
        bool inUse;
    } used[] = {
        {"selection", selectionActive != 0},    {"paste buffer", pasteBuffer != nullptr},
        {"bookmark", bookmarkCount != 0},       {"macro", macroState.recording != 0},
        {"command line", commandLineActive != 0}, {"lists", directoryGrid.items != nullptr},
        {"menu bar", menuBarLine != nullptr},   {"mouse", mouseState.mousePresent != 0},
        {"kept lines", keptLines.count != 0},
    };
    for (const auto& piece : used) ASSERT_TRUE(piece.inUse) << piece.what;

    fresh::startFresh();

    // the process
    EXPECT_EQ(workingDirectory(), directoryAtStart);
    EXPECT_EQ(dosGetDrive(), 3);
    // The DOS current directory, turned back into a host path, must name the directory the process
    // is in; restoring only one of the two would fail here.
    char directory[dosPathSize], host[dosPathSize];
    ASSERT_TRUE(dosGetCurrentDirectory(directory, sizeof directory));
    ASSERT_TRUE(dosHostPath(directory, host, sizeof host));
    EXPECT_EQ(std::string(host), directoryAtStart);
    const char* epathNow = std::getenv("EPATH");
    EXPECT_EQ(epathNow ? std::string(epathNow) : "<unset>", epath);
    EXPECT_EQ(std::getenv("KOB_DRIVE_D"), nullptr);
    // the settings and the configuration
    EXPECT_EQ(menuON | statusON | borderON | keyCode | keepFormat | longNames, 0);
    EXPECT_EQ(pageColor, 0x17);
    EXPECT_STREQ(source, "*.c;*.asm");
    EXPECT_EQ(tabStops, nullptr);
    EXPECT_EQ(driveCount, 0);
    EXPECT_EQ(driveEntries, nullptr);
    EXPECT_EQ(configFileState.fileRead, 0);
    EXPECT_EQ(keyBindingTable.firstByteTable, nullptr);
    // Idle is -1 and not 0, so clearing the table to zero bytes would not be enough; the same goes
    // for currentBookmark below.
    EXPECT_EQ(keyBindingTable.sequenceUnderWay, -1);
    EXPECT_EQ(askUser, messageBox);  // connected again, as the test program's start does
    // the documents and what works on them
    EXPECT_EQ(documentTable.documentCount, 0);
    EXPECT_EQ(documentTable.documents, nullptr);
    EXPECT_EQ(editWindow, nullptr);
    EXPECT_EQ(mainLoopState.running, 0);
    EXPECT_EQ(selectionActive, 0);
    EXPECT_EQ(pasteBuffer, nullptr);
    EXPECT_EQ(bookmarks, nullptr);
    EXPECT_EQ(bookmarkCount, 0);
    EXPECT_EQ(currentBookmark, -1);
    // Insert mode is on at start, and the session's cmdInsert switched it.
    EXPECT_EQ(insertMode, 0xFF);
    EXPECT_EQ(macroState.recording, 0);
    EXPECT_EQ(macroState.macroBuffer, nullptr);
    EXPECT_EQ(dispatchState.pendingExit, 0);
    EXPECT_EQ(commandLineActive, 0);
    EXPECT_EQ(commandLineLength, 0);
    EXPECT_EQ(findText[0], 0);
    EXPECT_EQ(matchCase, 0);
    // the screen and the dialogs
    EXPECT_EQ(menuBarLine, nullptr);
    EXPECT_EQ(screenColumns, 0);
    EXPECT_EQ(dialogLoop.currentDialog, nullptr);
    EXPECT_EQ(currentFilter[0], 0);
    EXPECT_EQ(directoryGrid.items, nullptr);
    EXPECT_EQ(fileGrid.count, 0);
    // input, the heap and the platform
    EXPECT_EQ(keyboardState.queueCount, 0);
    EXPECT_EQ(mouseState.mousePresent, 0);
    EXPECT_EQ(mouseDriverShowCount(), 0);
    EXPECT_EQ(heap.firstMiniHeap, 0u);
    EXPECT_EQ(heapOptions.log, 0);
    EXPECT_EQ(dpmiLinearBase(), nullptr);
    EXPECT_EQ(consoleEndRequested, 0);
    EXPECT_EQ(headlessStdout(), "");
    EXPECT_EQ(videoDrawCalls, 0u);
    // Each cell is two bytes, the character and then its attribute: cell 81 is bytes 162 and 163.
    // ASSERT stops at the first wrong cell instead of reporting a whole screen of them.
    for (int i = 0; i < videoColumns * videoRows; ++i) {
        ASSERT_EQ(videoMemory[2 * i], ' ') << "cell " << i;
        ASSERT_EQ(videoMemory[2 * i + 1], 0x07) << "cell " << i;
    }
}

// Nothing the forgotten session held is used again: the editor starts on
// the fresh heap and works (AddressSanitizer would see a block of the old one).
TEST(FreshState, TheEditorStartsAgainOnTheFreshState) {
    leaveTheEditorInUse();
    fresh::startFresh();
    // The fresh state dropped the earlier settings and directory, so the configuration and the
    // current directory are set up again before the start.
    std::string dir = harness::useConfiguration("statusON = 1\n");
    harness::writeFile(dir + "new.txt", "line\n");
    ASSERT_TRUE(dosChangeDirectory(dir.c_str()));
    harness::startEditor({"new.txt"});
    harness::queueText("more ");
    ASSERT_TRUE(harness::runScript());
    EXPECT_EQ(documentTable.documentCount, 1);
    // The text typed goes in front of "line", at the start of the document.
    EXPECT_EQ(std::string(editWindow->document->firstLine->text), "more line");
    EXPECT_EQ(selectionActive, 0);
    EXPECT_EQ(macroState.recording, 0);
    EXPECT_EQ(commandLineActive, 0);
}
