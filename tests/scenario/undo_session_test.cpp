// Undo and Redo in the running editor with the shipped keys: every kind of
// change taken back line for line with the cursor where it was, given again
// by Redo, and a new change after an Undo leaving nothing to redo.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../unit/edit/edit_fixture.h"
#include "app/dispatcher.h"
#include "app/main_loop.h"
#include "edit/edit_window.h"
#include "edit/selection.h"
#include "edit/text_changes.h"
#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "search/find_change.h"
#include "screen/status_line.h"
#include "support/editor_harness.h"
#include "support/keys.h"
#include "support/shipped_config.h"
#include "text/document.h"
#include "vocabulary/commands.h"

using namespace keys;

namespace {

using Lines = std::vector<std::string>;

void press(Key k, uint8_t held = 0) { harness::queueKey(key(k, held)); }
void press(char c, uint8_t held) { harness::queueKey(key(c, held)); }
void text(const char* characters) { harness::queueText(characters); }
void times(int n, const std::function<void()>& keys) {
    for (int i = 0; i < n; ++i) keys();
}

void right() { press(Key::Right); }
void down() { press(Key::Down); }
void end() { press(Key::End); }
void enter() { press(Key::Enter); }
void tab() { press(Key::Tab); }
void backSpc() { press(Key::Backspace); }
void del() { press(Key::Delete); }
void ctrlZ() { press('z', Ctrl); }
void ctrlY() { press('y', Ctrl); }

Document* shown() { return editWindow->document; }

struct Place {
    int row, column;
    bool operator==(const Place&) const = default;
};
Place placeOf(const Document* d) { return Place{editfix::rowIndex(d), textColumn(d)}; }

struct State {
    Lines lines;
    Place place;
};
State stateNow() { return State{editfix::linesOf(shown()), placeOf(shown())}; }

const char* const threeLines = "alpha beta\r\n    gamma\r\ndelta\r\n";

// The editor with the shipped configuration, in a fresh directory holding
// the file, in insert mode.
std::string startOn(const char* bytes) {
    setenv("EPATH", shipped::configDirectory().c_str(), 1);
    std::string dir = harness::makeTempDir();
    harness::writeFile(dir + "undo.txt", bytes);
    editfix::enterHostDirectory(dir);
    documentTable = DocumentTable{};
    insertMode = 0xFF;
    changeFindText[0] = changeToText[0] = 0;
    harness::startEditor({"undo.txt"});
    return dir;
}

struct Case {
    const char* what;
    std::function<void()> setUp;   // what comes before the change and is not undone
    std::function<void()> change;  // the keys of one undo step
};

void expectUndoneAndRedone(const Case& c, const char* bytes = threeLines) {
    SCOPED_TRACE(c.what);
    startOn(bytes);
    auto before = std::make_shared<State>(), after = std::make_shared<State>();
    if (c.setUp) c.setUp();
    harness::queueStep([=] { *before = stateNow(); });
    c.change();
    harness::queueStep([=] {
        *after = stateNow();
        EXPECT_NE(after->lines, before->lines) << "the keys change the text";
    });
    ctrlZ();
    harness::queueStep([=] {
        EXPECT_EQ(editfix::linesOf(shown()), before->lines);
        EXPECT_EQ(placeOf(shown()), before->place);
        editfix::expectPositionInvariant(*editWindow);
        editfix::expectScreenShowsDocument(*editWindow);
    });
    ctrlY();
    harness::queueStep([=] {
        EXPECT_EQ(editfix::linesOf(shown()), after->lines);
        EXPECT_EQ(placeOf(shown()), after->place);
        editfix::expectScreenShowsDocument(*editWindow);
    });
    ctrlZ();
    text("q");  // a new change: what was undone cannot come back
    auto changedAgain = std::make_shared<Lines>();
    harness::queueStep([=] { *changedAgain = editfix::linesOf(shown()); });
    ctrlY();
    harness::queueStep([=] { EXPECT_EQ(editfix::linesOf(shown()), *changedAgain); });
    EXPECT_TRUE(harness::runScript());
}

}  // namespace

TEST(UndoSession, EachKindOfChangeIsOneStepUndoneAndRedone) {
    const Case cases[] = {
        {"typed characters", [] { times(2, right); }, [] { text("xyz"); }},
        {"characters typed over others", [] { press(Key::Insert), right(); }, [] { text("QQ"); }},
        {"Enter in a line", [] { times(3, right); }, [] { enter(); }},
        {"Enter at the end of an indented line", [] { down(), end(); }, [] { enter(); }},
        {"BackSpc over a line end, then characters", [] { down(); }, [] { times(3, backSpc); }},
        {"BackSpc back to the indentation above", [] { down(), times(4, right); }, [] { backSpc(); }},
        {"Delete over a line end, then characters", [] { end(); }, [] { times(3, del); }},
        {"Cut of marked lines", [] { press(Key::Down, Shift); }, [] { press(Key::Delete, Shift); }},
        {"Cut of the last lines", [] { down(), times(2, [] { press(Key::Down, Shift); }); }, [] { press(Key::Delete, Shift); }},
        {"Paste of lines", [] { press(Key::Down, Shift), press(Key::Insert, Ctrl), down(), down(); }, [] { press(Key::Insert, Shift); }},
        {"Paste of lines before the first", [] { press(Key::Down, Shift), press(Key::Insert, Ctrl); }, [] { press(Key::Insert, Shift); }},
        {"a macro typing on the first line and pasting before it",
         [] { down(), down(), press(Key::Down, Shift), press(Key::Insert, Ctrl), press(Key::Home, Ctrl), press(Key::F7), text("xyz"), press(Key::Insert, Shift), press(Key::F7); },
         [] { press(Key::Home, Ctrl), press(Key::F8); }},
        {"Paste of a box", [] { times(3, [] { press(Key::Right, Shift); }), press(Key::Insert, Ctrl), down(); }, [] { press(Key::Insert, Shift); }},
        {"Clear of a box", [] { down(), press(Key::Right, Shift), press(Key::Right, Shift), press(Key::Down, Shift); }, [] { press(Key::Delete, Ctrl); }},
        {"a character typed over a marking", [] { press(Key::Down, Shift); }, [] { text("Z"); }},
        {"a TAB typed", [] { down(); }, [] { press('i', Alt); }},
        {"Change All", nullptr,
         [] {
             press('s', Alt), down(), down(), enter();  // Search, Change...
             text("a"), tab(), text("AA"), times(3, tab), enter();
             enter();  // " Change complete ! "
         }},
        {"the command line's change, asking at each", nullptr,
         [] {
             press(Key::F3, Ctrl), text("a A"), enter();
             times(6, enter);  // " Change ? " six times, Yes
             enter();
         }},
        {"a macro replayed", [] { press(Key::F7), text("12"), enter(), press(Key::F7); }, [] { press(Key::F8); }},
        {"a text pasted into the terminal", [] { down(), right(); },
         [] { harness::queueStep([] { headlessPushBytes("\x1b[200~one\n\ttwo\nthree\x1b[201~", 26); }); }},
    };
    for (const Case& c : cases) expectUndoneAndRedone(c);
}

// The first line of a file, its own line end and all, through every kind of
// removal and back.
TEST(UndoSession, LinesAtTheStartOfTheFileComeBack) {
    const Case cases[] = {
        {"the first line cut", [] { press(Key::Down, Shift); }, [] { press(Key::Delete, Shift); }},
        {"every line cut", [] { times(3, [] { press(Key::Down, Shift); }); }, [] { press(Key::Delete, Shift); }},
        {"typed at the end of the file", [] { times(3, down); }, [] { text("new"); }},
        {"Enter at the end of the file", [] { times(3, down); }, [] { enter(); }},
    };
    for (const Case& c : cases) expectUndoneAndRedone(c, "first\n\tsecond\r\nthird");
}

// Each replacement confirmed in Find & Verify is a step of its own; the
// command line's change, which asks the same way, is one step.
TEST(UndoSession, EachConfirmedReplacementOfFindAndVerifyIsAStep) {
    startOn("one a\r\ntwo a\r\nthree a\r\n");
    press('s', Alt), down(), down(), enter();
    text("a"), tab(), text("B"), times(2, tab), enter();  // Find & Verify
    times(3, enter);  // Yes to each
    enter();          // " Change complete ! "
    harness::queueStep([] { EXPECT_EQ(editfix::linesOf(shown()), (Lines{"one B", "two B", "three B"})); });
    ctrlZ();
    harness::queueStep([] {
        EXPECT_EQ(editfix::linesOf(shown()), (Lines{"one B", "two B", "three a"}));
        EXPECT_EQ(placeOf(shown()), (Place{2, 6})) << "at the match";
    });
    ctrlZ();
    ctrlZ();
    harness::queueStep([] { EXPECT_EQ(editfix::linesOf(shown()), (Lines{"one a", "two a", "three a"})); });
    EXPECT_TRUE(harness::runScript());
}

// Undone back to the file as read or as last saved, the document is not
// modified, so Close and the exit ask nothing; away from it, it is.
TEST(UndoSession, TheModifiedFlagFollowsTheHistoryToTheSavedState) {
    std::string dir = startOn(threeLines);
    text("ab");
    ctrlZ();
    harness::queueStep([] { EXPECT_EQ(shown()->modified, 0); });
    ctrlY();
    harness::queueStep([] {
        EXPECT_EQ(shown()->modified, 0xFF);
        dispatchCommand(cmdFileSave, editWindow);
        EXPECT_EQ(shown()->modified, 0);
    });
    enter();
    harness::queueStep([] { EXPECT_EQ(shown()->modified, 0xFF); });
    ctrlZ();
    harness::queueStep([] { EXPECT_EQ(shown()->modified, 0) << "back at the save"; });
    ctrlZ();
    harness::queueStep([] { EXPECT_EQ(shown()->modified, 0xFF) << "before the save: not the file"; });
    ctrlY();
    harness::queueStep([] {
        EXPECT_EQ(shown()->modified, 0);
        EXPECT_EQ(exitEditor(0), 0) << "nothing to ask about";
        dispatchCommand(cmdFileClose, editWindow);
        EXPECT_EQ(documentTable.documentCount, 1);
        EXPECT_EQ(std::string(shown()->path).find("undo.txt"), std::string::npos) << "closed without a question";
    });
    EXPECT_TRUE(harness::runScript());
    EXPECT_EQ(harness::readFile(dir + "undo.txt"), "abalpha beta\r\n    gamma\r\ndelta\r\n");
}

// A command that changes nothing makes no step: the Undo after it takes
// back the change before.
TEST(UndoSession, ACommandThatChangesNothingIsNoStep) {
    startOn(threeLines);
    text("xy");
    press(Key::End), press(Key::End, Ctrl);  // End, Ctrl+End: the past-end row
    del();
    backSpc();  // on the past-end row only the cursor moves
    press(Key::Delete, Ctrl);  // Clear with nothing marked
    harness::queueStep([] { EXPECT_EQ(editfix::linesOf(shown()).front(), "xyalpha beta"); });
    ctrlZ();
    harness::queueStep([] {
        EXPECT_EQ(editfix::linesOf(shown()).front(), "alpha beta");
        EXPECT_EQ(placeOf(shown()), (Place{0, 0}));
        EXPECT_EQ(shown()->modified, 0);
    });
    EXPECT_TRUE(harness::runScript());
}

// Undo repaints the rows that changed and leaves the others as they are; a
// change out of view brings the view back to it.
TEST(UndoSession, UndoRepaintsWhatChangedAndScrollsToIt) {
    std::string lines;
    for (int i = 0; i < 100; ++i) lines += "line " + std::to_string(i) + "\r\n";
    startOn(lines.c_str());
    auto poke = [](int row, char ch) { videoMemory[2 * (editWindow->y + row) * videoColumns + 2 * (editWindow->x + 60)] = ch; };
    auto at = [](int row) { return harness::characterAt(editWindow->x + 60, editWindow->y + row); };
    times(3, down);
    text("ab");
    harness::queueStep([=] {
        poke(1, '#');
        poke(5, '#');
    });
    ctrlZ();
    harness::queueStep([=] {
        EXPECT_EQ(harness::screenText(editWindow->x, editWindow->y + 3, 6), "line 3");
        EXPECT_EQ(at(1), '#') << "a row that did not change is not painted";
        EXPECT_EQ(at(5), '#');
    });
    enter();
    harness::queueStep([=] { poke(1, '#'); });
    ctrlZ();
    harness::queueStep([=] {
        EXPECT_EQ(at(1), '#') << "above the lines that moved";
        EXPECT_EQ(at(5), ' ') << "the lines below a line that went moved up";
        EXPECT_EQ(harness::screenText(editWindow->x, editWindow->y + 5, 6), "line 5");
    });
    text("cd");
    times(4, [] { press(Key::PageDown); });  // PgDn: the change out of view
    ctrlZ();
    harness::queueStep([] {
        EXPECT_EQ(placeOf(shown()), (Place{3, 0}));
        EXPECT_LE(shown()->topLine, 3);
        editfix::expectScreenShowsDocument(*editWindow);
        EXPECT_EQ(editfix::positionField(), "00004:001");
    });
    EXPECT_TRUE(harness::runScript());
}

// The paste buffer's kind and order are undone as the steps of the command
// line's box and flip; its own edits are undone while it is shown.
TEST(UndoSession, ThePasteBufferKindOrderAndOwnEditsComeBack) {
    startOn(threeLines);
    press(Key::Down, Shift), press(Key::Down, Shift), press(Key::Insert, Ctrl);  // two lines into the paste buffer
    press(Key::F4, Shift);                             // Shift+F4: box
    harness::queueStep([] { EXPECT_EQ(pasteIsBox, 0xFF); });
    press(Key::F4, Ctrl);  // Ctrl+F4: flip
    harness::queueStep([] { EXPECT_EQ(editfix::linesOf(pasteBuffer), (Lines{"    gamma", "alpha beta"})); });
    ctrlZ();
    harness::queueStep([] { EXPECT_EQ(editfix::linesOf(pasteBuffer), (Lines{"alpha beta", "    gamma"})); });
    ctrlZ();
    harness::queueStep([] {
        EXPECT_EQ(pasteIsBox, 0);
        EXPECT_EQ(shown()->modified, 0) << "the document itself never changed";
    });
    press(Key::F4);  // F4: the paste buffer shown
    text("new ");
    enter();
    ctrlZ();
    harness::queueStep([] { EXPECT_EQ(editfix::linesOf(pasteBuffer), (Lines{"new alpha beta", "    gamma"})); });
    ctrlZ();
    harness::queueStep([] { EXPECT_EQ(editfix::linesOf(pasteBuffer), (Lines{"alpha beta", "    gamma"})); });
    press(Key::F4);
    ctrlZ();  // nothing of the document's to undo
    harness::queueStep([] {
        EXPECT_EQ(editfix::linesOf(shown()), (Lines{"alpha beta", "    gamma", "delta"}));
        EXPECT_EQ(editfix::linesOf(pasteBuffer), (Lines{"alpha beta", "    gamma"}));
    });
    EXPECT_TRUE(harness::runScript());
}

// In the files' own form, what each line had of its file comes back with it:
// undoing every change writes the file as it was read, byte for byte.
TEST(UndoSession, EveryChangeUndoneSavesTheFileAsItWasRead) {
    const char bytes[] = "\tfirst\r\nsecond  \r\n\t\tthird\n  fourth\rfifth\r\n";
    std::string dir = startOn(bytes);
    text("x"), press(Key::End), del(), del();                  // an edit, a join of two lines
    down(), press(Key::Down, Shift), press(Key::Delete, Shift);               // a line cut
    press(Key::Home, Ctrl), press(Key::Down, Shift), press(Key::Delete, Ctrl);    // the first line cleared
    press(Key::End), enter(), press('i', Alt), text("tab"), enter();  // lines typed, one with a TAB
    harness::queueStep([] { EXPECT_EQ(shown()->modified, 0xFF); });
    times(12, ctrlZ);
    harness::queueStep([] {
        EXPECT_EQ(shown()->modified, 0);
        dispatchCommand(cmdFileSave, editWindow);
    });
    EXPECT_TRUE(harness::runScript());
    EXPECT_EQ(harness::readFile(dir + "undo.txt"), bytes);
}

// Alt+Backspace as terminals send it (Escape with DEL, or with BS where
// Backspace sends ^H) is Undo too.
TEST(UndoSession, AltBackspaceIsASecondUndo) {
    startOn(threeLines);
    text("ab");
    harness::queueStep([] { headlessPushBytes("\x1b\x7f", 2); });
    harness::queueStep([] { EXPECT_EQ(editfix::linesOf(shown()).front(), "alpha beta"); });
    text("cd");
    harness::queueStep([] { headlessPushBytes("\x1b\x08", 2); });
    harness::queueStep([] { EXPECT_EQ(editfix::linesOf(shown()).front(), "alpha beta"); });
    EXPECT_TRUE(harness::runScript());
}

// A change that leaves a line as it was is no part of the step; the lines
// recorded after it stay in order (Change All of a text into itself changes
// the third line twice, the second time back to what it was).
TEST(UndoSession, ALineChangedBackToWhatItWasLeavesTheRestOfTheStepInOrder) {
    startOn("x\r\na\r\na a\r\na\r\n");
    harness::queueStep([] {
        std::strcpy(changeFindText, "a");
        std::strcpy(changeToText, "a");
        headlessPushKey(0x0D, 0x1C, 0);  // Enter for " Change complete ! "
        dispatchCommand(cmdChangeAll, editWindow);
        std::strcpy(changeToText, "b");
        headlessPushKey(0x0D, 0x1C, 0);
        dispatchCommand(cmdChangeAll, editWindow);
    });
    ctrlZ();
    harness::queueStep([] {
        EXPECT_EQ(editfix::linesOf(shown()), (Lines{"x", "a", "a a", "a"}));
        EXPECT_EQ(harness::screenText(statusCommandLineColumn, statusRow, 20), std::string(20, ' '));
    });
    ctrlZ();
    harness::queueStep([] { EXPECT_EQ(editfix::linesOf(shown()), (Lines{"x", "a", "a a", "a"})); });
    ctrlY();
    ctrlY();
    harness::queueStep([] { EXPECT_EQ(editfix::linesOf(shown()), (Lines{"x", "b", "b b", "b"})); });
    EXPECT_TRUE(harness::runScript());
}
