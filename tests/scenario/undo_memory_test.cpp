// The undo history's memory: undoLimit caps it, the oldest steps going
// first; a history the heap cannot hold is dropped, the change itself goes
// on and the status row says so; an undo the heap has no room for leaves
// everything as it was. Nothing of the document is ever lost, and memory
// running out under an undo history never ends the editor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../unit/edit/edit_fixture.h"
#include "app/dispatcher.h"
#include "app/main_loop.h"
#include "heap/heap.h"
#include "heap/heap_diagnostics.h"
#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "screen/status_line.h"
#include "search/find_change.h"
#include "support/editor_harness.h"
#include "support/random_session.h"
#include "support/shipped_config.h"
#include "text/undo_history.h"
#include "vocabulary/commands.h"

namespace {

using Lines = std::vector<std::string>;

Document* shown() { return editWindow->document; }
void send(const editfix::Codes& codes) { editfix::send(editWindow, codes); }
void type(const std::string& text) {
    for (char c : text) dispatchCommand(static_cast<uint8_t>(c), editWindow);
}
std::string commandField() { return harness::screenText(statusCommandLineColumn, statusRow, 24); }

// The shipped configuration with these lines after it, on a fresh file.
void startOn(const std::string& bytes, const std::string& settings) {
    setenv("EPATH", shipped::configDirectoryWith(settings).c_str(), 1);
    std::string dir = harness::makeTempDir();
    harness::writeFile(dir + "memory.txt", bytes);
    editfix::enterHostDirectory(dir);
    documentTable = DocumentTable{};
    harness::startEditor({"memory.txt"});
}

std::string numberedLines(int count, int width) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        line.resize(static_cast<size_t>(width), 'x');
        text += line + "\n";
    }
    return text;
}

void markAllLines() { send({cmdFileStrt, 0x020A}); }  // the selecting motion to the end of the file

struct DpmiLimit {
    explicit DpmiLimit(const char* bytes) { setenv("KOB_DPMI_LIMIT", bytes, 1); }
    ~DpmiLimit() { unsetenv("KOB_DPMI_LIMIT"); }
};

// Every block the heap can still give, taken until given back.
struct HeapHog {
    std::vector<void*> blocks;
    HeapHog() {
        for (uint32_t size = 1u << 20; size >= 4; size /= 2)
            while (void* block = memTryAlloc(size)) blocks.push_back(block);
    }
    ~HeapHog() {
        for (void* block : blocks) memFree(block);
    }
};

}  // namespace

// With room for a few steps, the oldest go as new ones come: Undo then
// stops at the oldest state kept, and Redo gives everything again.
TEST(UndoMemory, UndoLimitDropsTheOldestSteps) {
    startOn("end\n", "undoLimit = 1\n");
    std::vector<Lines> states{editfix::linesOf(shown())};
    for (int i = 0; i < 30; ++i) {
        type("l" + std::to_string(i));
        states.push_back(editfix::linesOf(shown()));
        send({cmdEnter});
        states.push_back(editfix::linesOf(shown()));
        ASSERT_LE(undoHistoryBytes(shown()), 1024u) << i;
    }
    for (int i = 0; i < 100; ++i) send({cmdUndo});
    Lines oldest = editfix::linesOf(shown());
    EXPECT_NE(oldest, states.front()) << "the first steps went";
    bool aStateOfTheSession = false;
    for (const Lines& state : states) aStateOfTheSession = aStateOfTheSession || state == oldest;
    EXPECT_TRUE(aStateOfTheSession);
    EXPECT_EQ(shown()->modified, 0xFF) << "the file as read is out of reach";
    for (int i = 0; i < 100; ++i) send({cmdRedo});
    EXPECT_EQ(editfix::linesOf(shown()), states.back());
}

TEST(UndoMemory, UndoLimitZeroRecordsNothing) {
    startOn("end\n", "undoLimit = 0\n");
    type("ab");
    send({cmdUndo});
    EXPECT_EQ(editfix::linesOf(shown()), (Lines{"abend"}));
    EXPECT_EQ(shown()->modified, 0xFF);
    EXPECT_EQ(undoHistoryBytes(shown()), 0u);
}

// One step larger than the cap takes the whole history with it; the change
// itself is made.
TEST(UndoMemory, AStepOverTheLimitDropsTheHistory) {
    startOn(numberedLines(100, 20), "undoLimit = 1\n");
    type("keep");
    markAllLines();
    send({cmdCut});
    EXPECT_EQ(editfix::linesOf(shown()), (Lines{""}));
    EXPECT_EQ(editfix::lineCount(pasteBuffer), 100);
    EXPECT_EQ(commandField(), "undo history dropped    ");
    EXPECT_EQ(undoHistoryBytes(shown()), 0u);
    send({cmdUndo});
    EXPECT_EQ(editfix::linesOf(shown()), (Lines{""})) << "nothing left to undo, not even the typing";
    EXPECT_EQ(randomsession::soundnessFailure(), "");
}

// With the DPMI memory used up, a paste that needs the memory the history
// holds gets it: the history goes, the paste is made. A change after it whose
// history finds no room is made all the same.
TEST(UndoMemory, WhenTheHeapRunsOutTheHistoryGoesAndTheChangeIsMade) {
    if (heapOptions.system) GTEST_SKIP() << "the system allocator does not run out here";
    const std::string file = numberedLines(2000, 40);
    startOn(file, "");
    const Lines original = editfix::linesOf(shown());
    markAllLines();
    send({cmdCut});
    ASSERT_GT(undoHistoryBytes(shown()), 2000u * 40) << "the cut lines are held";
    {
        DpmiLimit noMore("4096");
        send({cmdPaste});
        EXPECT_EQ(editfix::linesOf(shown()), original);
        EXPECT_EQ(commandField(), "undo history dropped    ");
        EXPECT_EQ(undoHistoryBytes(shown()), 0u);

        putStatus(statusCommandLineColumn, pageColorBot, "                        ");
        std::strcpy(changeFindText, "line");
        std::strcpy(changeToText, "LINE");
        headlessPushKey(0x0D, 0x1C, 0);  // Enter for " Change complete ! "
        send({cmdFileStrt, cmdChangeAll});
        int changed = 0;
        for (const std::string& line : editfix::linesOf(shown())) changed += line.compare(0, 4, "LINE") == 0;
        EXPECT_EQ(changed, 2000) << "every line changed, whatever the history could hold";
        EXPECT_EQ(commandField(), "undo history dropped    ");
        EXPECT_EQ(randomsession::soundnessFailure(), "");
    }
}

// An undo that needs a line to grow again, with no memory for it, changes
// nothing and says so; with the memory back it is made.
TEST(UndoMemory, AnUndoWithoutMemoryLeavesEverythingAsItWas) {
    if (heapOptions.system) GTEST_SKIP() << "the system allocator does not run out here";
    startOn(std::string(300, 'x') + "\nyy\n", "");
    // The line shrinks to ten characters and its block with it: a join sizes
    // the block to the line.
    editfix::placeCursor(editWindow, 0, 10);
    send({cmdSelEnd, cmdClear, cmdLineEnd, cmdDelete});
    ASSERT_EQ(editfix::linesOf(shown()), (Lines{"xxxxxxxxxxyy"}));
    ASSERT_LT(shown()->firstLine->capacity, 300);
    send({cmdUndo});
    const Lines beforeTheJoin = editfix::linesOf(shown());
    {
        DpmiLimit noMore("4096");
        HeapHog hog;
        send({cmdUndo});
        EXPECT_EQ(editfix::linesOf(shown()), beforeTheJoin);
        EXPECT_EQ(commandField(), "no memory to undo       ");
        EXPECT_EQ(randomsession::soundnessFailure(), "");
    }
    send({cmdUndo});
    EXPECT_EQ(editfix::linesOf(shown()), (Lines{std::string(300, 'x'), "yy"}));
    EXPECT_EQ(shown()->modified, 0);
}

// A step that fills more than one block of the history (a Change All of
// many lines) is undone and redone whole.
TEST(UndoMemory, AStepOfManyBlocksIsUndoneAndRedoneWhole) {
    const std::string file = numberedLines(20000, 30);
    startOn(file, "");
    const Lines original = editfix::linesOf(shown());
    std::strcpy(changeFindText, "line");
    std::strcpy(changeToText, "LINE!");
    headlessPushKey(0x0D, 0x1C, 0);  // Enter for " Change complete ! "
    dispatchCommand(cmdChangeAll, editWindow);
    const Lines changed = editfix::linesOf(shown());
    ASSERT_EQ(changed.back().compare(0, 5, "LINE!"), 0);
    ASSERT_GT(undoHistoryBytes(shown()), 300000u) << "the step fills several blocks";
    send({cmdUndo});
    EXPECT_EQ(editfix::linesOf(shown()), original);
    EXPECT_EQ(shown()->modified, 0);
    send({cmdRedo});
    EXPECT_EQ(editfix::linesOf(shown()), changed);
    send({cmdUndo, cmdUndo});
    EXPECT_EQ(editfix::linesOf(shown()), original) << "nothing more to undo";
    EXPECT_EQ(randomsession::soundnessFailure(), "");
}
