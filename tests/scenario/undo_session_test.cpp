// Undo and Redo in the running editor with the shipped keys: every kind of
// change taken back line for line with the cursor where it was, given again
// by Redo, and a new change after an Undo leaving nothing to redo.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../unit/edit/edit_fixture.h"
#include "edit/edit_window.h"
#include "edit/selection.h"
#include "edit/text_changes.h"
#include "platform/keyboard.h"
#include "search/find_change.h"
#include "screen/status_line.h"
#include "support/editor_harness.h"
#include "support/shipped_config.h"
#include "text/document.h"

namespace {

using Lines = std::vector<std::string>;

void key(uint8_t scan, uint8_t shift = 0) { harness::queueKey(0, scan, shift); }
void shifted(uint8_t scan) { key(scan, shiftLeft); }
void ctrl(uint8_t scan) { key(scan, shiftCtrl); }
void alt(uint8_t scan) { key(scan, shiftAlt); }
void text(const char* characters) { harness::queueText(characters); }
void times(int n, const std::function<void()>& keys) {
    for (int i = 0; i < n; ++i) keys();
}

void right() { key(0x4D); }
void down() { key(0x50); }
void end() { key(0x4F); }
void enter() { harness::queueKey(13); }
void tab() { harness::queueKey(9); }
void backSpc() { harness::queueKey(8); }
void del() { key(0x53); }
void ctrlZ() { harness::queueKey(0x1A); }
void ctrlY() { harness::queueKey(0x19); }

Document* shown() { return editWindow->document; }

struct Place {
    int row, column;
    bool operator==(const Place&) const = default;
};
Place placeOf(const Document* d) { return Place{editfix::rowIndex(d), editfix::textColumn(d)}; }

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
        {"characters typed over others", [] { key(0x52), right(); }, [] { text("QQ"); }},
        {"Enter in a line", [] { times(3, right); }, [] { enter(); }},
        {"Enter at the end of an indented line", [] { down(), end(); }, [] { enter(); }},
        {"BackSpc over a line end, then characters", [] { down(); }, [] { times(3, backSpc); }},
        {"BackSpc back to the indentation above", [] { down(), times(4, right); }, [] { backSpc(); }},
        {"Delete over a line end, then characters", [] { end(); }, [] { times(3, del); }},
        {"Cut of marked lines", [] { shifted(0x50); }, [] { shifted(0x53); }},
        {"Cut of the last lines", [] { down(), times(2, [] { shifted(0x50); }); }, [] { shifted(0x53); }},
        {"Paste of lines", [] { shifted(0x50), ctrl(0x92), down(), down(); }, [] { shifted(0x52); }},
        {"Paste of lines before the first", [] { shifted(0x50), ctrl(0x92); }, [] { shifted(0x52); }},
        {"Paste of a box", [] { times(3, [] { shifted(0x4D); }), ctrl(0x92), down(); }, [] { shifted(0x52); }},
        {"Clear of a box", [] { down(), shifted(0x4D), shifted(0x4D), shifted(0x50); }, [] { ctrl(0x93); }},
        {"a character typed over a marking", [] { shifted(0x50); }, [] { text("Z"); }},
        {"a TAB typed", [] { down(); }, [] { alt(0x17); }},
        {"Change All", nullptr,
         [] {
             alt(0x1F), down(), down(), enter();  // Search, Change...
             text("a"), tab(), text("AA"), times(3, tab), enter();
             enter();  // " Change complete ! "
         }},
        {"the command line's change, asking at each", nullptr,
         [] {
             ctrl(0x60), text("a A"), enter();
             times(6, enter);  // " Change ? " six times, Yes
             enter();
         }},
        {"a macro replayed", [] { key(0x41), text("12"), enter(), key(0x41); }, [] { key(0x42); }},
    };
    for (const Case& c : cases) expectUndoneAndRedone(c);
}

// The first line of a file, its own line end and all, through every kind of
// removal and back.
TEST(UndoSession, LinesAtTheStartOfTheFileComeBack) {
    const Case cases[] = {
        {"the first line cut", [] { shifted(0x50); }, [] { shifted(0x53); }},
        {"every line cut", [] { times(3, [] { shifted(0x50); }); }, [] { shifted(0x53); }},
        {"typed at the end of the file", [] { times(3, down); }, [] { text("new"); }},
        {"Enter at the end of the file", [] { times(3, down); }, [] { enter(); }},
    };
    for (const Case& c : cases) expectUndoneAndRedone(c, "first\n\tsecond\r\nthird");
}

// Each replacement confirmed in Find & Verify is a step of its own; the
// command line's change, which asks the same way, is one step.
TEST(UndoSession, EachConfirmedReplacementOfFindAndVerifyIsAStep) {
    startOn("one a\r\ntwo a\r\nthree a\r\n");
    alt(0x1F), down(), down(), enter();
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
