// The dialog loop: focus, hits from keys and mouse releases, nesting.
#include <gtest/gtest.h>

#include <cstring>

#include "config/settings.h"
#include "platform/headless/headless.h"
#include "platform/paste.h"
#include "search/find_change.h"
#include "ui/file_dialogs.h"
#include "ui/find_dialogs.h"
#include "ui/menus.h"
#include "ui/message_boxes.h"
#include "ui/widgets.h"
#include "unit/ui/dialog_fixture.h"
#include "vocabulary/commands.h"

namespace {

using namespace keys;
using uitest::DialogTest;

// Where a button of a message box is on the screen.
struct Spot {
    int column, row;
};

// Looks at one cell's attribute, so the spot must be a cell that the focus marking colours.
bool highlightedAt(Spot s) { return DialogTest::attr(s.column, s.row) == menuColorSelect; }

// A screen cell of a widget of a dialog.
Spot cellOf(const Dialog& d, int index) { return {d.x + d.widgets[index].x, d.y + d.widgets[index].y}; }

struct KeyCase {
    const char* keys;  // t Tab, l r u d arrows, b TabBak, e escape
    int result;
};

// Queues one key for each letter and returns at once; the keys are pressed when a dialog runs.
// Letters without a case are skipped.
void pressKeys(const char* keys) {
    for (const char* k = keys; *k; ++k) {
        switch (*k) {
        case 't': DialogTest::queueKey(key(Key::Tab)); break;
        case 'l': DialogTest::queueKey(key(Key::Left)); break;
        case 'r': DialogTest::queueKey(key(Key::Right)); break;
        case 'u': DialogTest::queueKey(key(Key::Up)); break;
        case 'd': DialogTest::queueKey(key(Key::Down)); break;
        case 'b': DialogTest::queueKey(key(Key::Tab, Shift)); break;
        case 'e': DialogTest::queueKey(key(Key::Escape)); break;
        default: break;
        }
    }
}

// The arguments of the widgets hit, in the order of the hits, with room for eight in one test;
// SetUp sets hitCount back to 0.
int recordedHits[8];
int hitCount;

// The argument pointer carries a small number, not an address. Returning 0 keeps the dialog open.
int noteHit(const void* argument, int, int) {
    recordedHits[hitCount++] = static_cast<int>(reinterpret_cast<intptr_t>(argument));
    return 0;
}

// The value that is not 0 closes the dialog and becomes the result of runDialog.
int noteHitAndClose(const void* argument, int, int) {
    noteHit(argument, 0, 0);
    return 0x4242;
}

// Two widgets over one cell: the first keeps the dialog open and lets the
// scan go on, the second closes it, a third over the same cell is never hit.
const Widget overlapWidgets[] = {
    actionWidget("< One >", 2, 1, 6, noteHit, reinterpret_cast<const void*>(1), flagOn, 0),
    {.width = 10, .height = 2, .activate = noteHitAndClose, .argument = reinterpret_cast<const void*>(2)},
    {.width = 10, .height = 2, .activate = noteHit, .argument = reinterpret_cast<const void*>(3)},
    buttonWidget("< Two >", 2, 2, 6, 0x77),
};
// Widgets 2 and 3 give no x or y and so start at 0, 0 with 10 columns and 2 rows. They cover the
// cell 2, 1 where "< One >" starts, but not row 2 with "< Two >".
const Dialog overlapDialog = {.x = 20, .y = 5, .width = 12, .height = 3, .count = widgetCount(overlapWidgets),
                              .widgets = overlapWidgets, .stayOnMiss = flagOn};

// A button whose action shows a message box over the open dialog.
int showMatchNotFound(const void*, int, int) {
    // The box runs a dialog loop of its own inside the outer one's. Its answer is dropped, and the
    // 0 below leaves nestingDialog open.
    messageBox(boxMatchNotFound);
    return 0;
}
const Widget nestingWidgets[] = {
    actionWidget("< Ask >", 1, 1, 6, showMatchNotFound, nullptr, flagOn, 0),
    buttonWidget("< Done >", 12, 1, 7, 0x55),
};
const Dialog nestingDialog = {.x = 25, .y = 8, .width = 22, .height = 2, .count = widgetCount(nestingWidgets),
                              .widgets = nestingWidgets, .stayOnMiss = flagOn};

// A global, because a widget's action is a plain function pointer and cannot capture the test's
// locals. The test fills it before it runs the dialog.
std::vector<uint8_t> screenBeforeOuter;
// Runs as the widget's action and expects the screen as it was before the dialog opened, so it
// fails if the dialog's cells are still showing.
int vanishedCheck(const void*, int, int) {
    DialogTest::expectScreen(screenBeforeOuter);
    return 0;
}
// The last two arguments are the other way round from those of the action widgets above. Here the
// dialog is taken off the screen before the action runs, and it closes although the action returns
// 0.
const Widget hideFirstWidgets[] = {
    actionWidget(" Vanish ", 0, 0, 8, vanishedCheck, nullptr, 0, flagOn),
};
const Dialog hideFirstDialog = {.x = 10, .y = 10, .width = 8, .count = widgetCount(hideFirstWidgets),
                                .widgets = hideFirstWidgets, .stayOnMiss = flagOn};

// Gives the first label with this text, or nullptr. The draw function is tested before content is
// read as a string, since content is an untyped pointer.
const Widget* widgetNamed(const Dialog& d, const char* label) {
    for (int i = 0; i < d.count; ++i) {
        const Widget& w = d.widgets[i];
        if (w.draw == drawLabel && w.content && std::strcmp(static_cast<const char*>(w.content), label) == 0) return &w;
    }
    return nullptr;
}

class DialogLoop : public DialogTest {
protected:
    // The base comes first, as it resets the screen and dialog state. The known search text and
    // the cleared hit count then hold for each test here.
    void SetUp() override {
        DialogTest::SetUp();
        hitCount = 0;
        std::strcpy(findText, "abc");
        matchCase = 0;
    }
};

}  // namespace

TEST_F(DialogLoop, FocusMovesThroughTheButtonsAndWrapsAndEnterAnswersWithTheFocusedOne) {
    // The buttons are Yes, No and Cancel, and No gives 0. "rrl" goes from Yes to No to Cancel and
    // back to No. "be" still answers Yes: neither key has an effect here, while the tests that
    // rely on them set escapeCloses first.
    const KeyCase cases[] = {
        {"", answerYes}, {"t", 0}, {"tt", answerCancel}, {"ttt", answerYes}, {"l", answerCancel},
        {"u", answerCancel}, {"r", 0}, {"d", 0}, {"rrl", 0}, {"be", answerYes},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.keys);
        pressKeys(c.keys);
        // Input is queued before the dialog is run, because messageBox and runDialog return only
        // once the dialog has closed.
        queueKey(key(Key::Enter));
        EXPECT_EQ(messageBox(boxNotSaved), c.result);
    }
}

TEST_F(DialogLoop, EnterRightAfterABoxOpensGivesItsFirstButtonsAnswer) {
    // Indexed by box number. If messageBoxCount grows, the new places are 0 until their answers
    // are added here.
    const int firstAnswers[messageBoxCount] = {answerYes, 0, answerYes, answerYes, 0, 0, answerYes, answerYes, 0};
    for (int box = 0; box < messageBoxCount; ++box) {
        SCOPED_TRACE(box);
        queueKey(key(Key::Enter));
        EXPECT_EQ(messageBox(box), firstAnswers[box]);
    }
}

TEST_F(DialogLoop, TheFocusMarkingFollowsTabAndTheArrows) {
    const Dialog& box = messageBoxTable[boxNotSaved];
    Spot yes = cellOf(box, 3), no = cellOf(box, 4), cancel = cellOf(box, 5);
    step([=] { EXPECT_TRUE(highlightedAt(yes) && !highlightedAt(no) && !highlightedAt(cancel)); });
    queueKey(key(Key::Tab));
    step([=] { EXPECT_TRUE(!highlightedAt(yes) && highlightedAt(no) && !highlightedAt(cancel)); });
    // From No, the first Left goes to Yes and the second wraps round to Cancel.
    queueKey(key(Key::Left));
    queueKey(key(Key::Left));
    step([=] { EXPECT_TRUE(!highlightedAt(yes) && !highlightedAt(no) && highlightedAt(cancel)); });
    queueKey(key(Key::Enter));
    EXPECT_EQ(messageBox(boxNotSaved), answerCancel);
}

TEST_F(DialogLoop, NoKeyClosesADialog) {
    type("xq");
    pressKeys("ebuldr");
    // A click outside and a key that closed the menu would both give 0, so this check, made while
    // the menu is open, is what shows that it outlived the keys.
    step([] { EXPECT_EQ(dialogLoop.currentDialog, &fileMenu); });
    click(0, 24);
    EXPECT_EQ(runDialog(&fileMenu, 0, 0), 0);
}

// The result is 0 in all cases, for a miss as for Cancel or No. What tells them apart is whether
// the dialog is still the current one after the first click; only those that stay get a second
// click to close them.
TEST_F(DialogLoop, ClicksOutsideOrOnTheFrameCloseMenusButNotDialogsThatStayOnAMiss) {
    struct ClickCase {
        const Dialog* dialog;
        int column, row;
        bool closes;
    };
    const ClickCase cases[] = {
        {&fileMenu, 1, 5, true},     // the frame
        {&fileMenu, 50, 20, true},   // outside
        {&fileMenu, 10, 7, true},    // a separator
        {&editMenu, 29, 3, true},
        {&messageBoxTable[boxMatchNotFound], 35, 11, true},  // the text of box 1
        {&findDialog, 7, 8, false},  // the frame
        {&findDialog, 60, 20, false},
        {&messageBoxTable[boxNotSaved], 10, 9, false},  // the text of box 0
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.column);
        click(c.column, c.row);
        if (!c.closes) {
            step([&] { EXPECT_EQ(dialogLoop.currentDialog, c.dialog); });
            // Cancel of the Find dialog; No of box 0.
            if (c.dialog == &findDialog) click(36, 13);
            else click(37, 14);
        }
        EXPECT_EQ(runDialog(c.dialog, 0, 0), 0);
    }
}

TEST_F(DialogLoop, MenuEntriesGiveTheirCodesByEnterOrClick) {
    // The focus starts on the first entry, so six Downs reach the seventh that takes the focus.
    pressKeys("dddddd");
    queueKey(key(Key::Enter));
    EXPECT_EQ(runDialog(&fileMenu, 0, 0), cmdFileSave);
    click(10, 4);
    EXPECT_EQ(runDialog(&editMenu, 0, 0), cmdPaste);
    // Up from the first entry wraps to the last one.
    pressKeys("u");
    queueKey(key(Key::Enter));
    EXPECT_EQ(runDialog(&fileMenu, 0, 0), cmdConfExit);
    click(20, 3, 2);  // the right button's release counts as well
    EXPECT_EQ(runDialog(&searchMenu, 0, 0), cmdFind);
}

// Enter acts as a hit on the top left cell of the focused widget, and the widgets are tried in
// table order. The first returns 0, so the scan goes on; the second returns 0x4242 and ends it,
// which leaves two hits recorded.
TEST_F(DialogLoop, EnterHitsEveryWidgetOverTheTopLeftCellUntilOneCloses) {
    queueKey(key(Key::Enter));
    EXPECT_EQ(runDialog(&overlapDialog, 0, 0), 0x4242);
    ASSERT_EQ(hitCount, 2);
    EXPECT_EQ(recordedHits[0], 1);
    EXPECT_EQ(recordedHits[1], 2);
}

TEST_F(DialogLoop, TheOpenEntriesPrepareThePatternAndRunTheOpenDialogInTheMenusPlace) {
    std::vector<uint8_t> before = snapshot();
    const char* patterns[] = {"*.*", source, include, data};
    for (int entry = 0; entry < 4; ++entry) {
        SCOPED_TRACE(entry);
        // Emptied each time, so that the pattern found later must come from this entry and not
        // from the one before.
        fileNameText[0] = 0;
        // One Down more than the entry's number, as the menu's first entry is not one of the four:
        // entry 0 takes one Down, entry 3 takes four.
        for (int i = 0; i <= entry; ++i) queueKey(key(Key::Down));
        queueKey(key(Key::Enter));
        // Capturing by reference is sound here, because runDialog below uses up the steps before
        // the loop's variables go away.
        step([&] {
            EXPECT_EQ(dialogLoop.currentDialog, &openDialog);
            EXPECT_STREQ(fileNameText, patterns[entry]);
            // The menu is gone: its rows are back as they were where the open
            // dialog does not cover them.
            const Dialog& open = openDialog;
            for (int row = 1; row <= 17; ++row) {
                for (int column = 1; column <= 19; ++column) {
                    // Widened past the dialog's own rectangle to take in its frame, which is drawn
                    // outside it.
                    bool underOpen = column >= open.x - 1 && column <= open.x + open.width + 1 &&
                                     row >= open.y - 1 && row <= open.y + open.height + 1;
                    // Byte i is the cell's character and i + 1 its attribute; only the attribute
                    // is compared here. Row 1, column 1 gives (80 + 1) * 2 = 162.
                    size_t i = static_cast<size_t>((row * 80 + column) * 2);
                    if (!underOpen) {
                        ASSERT_EQ(attr(column, row), before[i + 1]) << column << "," << row;
                    }
                }
            }
        });
        step([] {
            const Widget* cancel = widgetNamed(openDialog, "< Cancel >");
            ASSERT_NE(cancel, nullptr);
            // The click has to be pushed at once, since this already runs inside a step.
            pushClick(openDialog.x + cancel->x, openDialog.y + cancel->y);
        });
        EXPECT_EQ(runDialog(&fileMenu, 0, 0), 0) << "Cancel: the menu closes with nothing to run";
        EXPECT_STREQ(fileNameText, patterns[entry]) << "the name keeps the pattern";
        expectScreen(before);
    }
}

// The screen is compared twice: by the widget's action while runDialog is still running, and again
// after it has returned.
TEST_F(DialogLoop, AnEntryThatRunsAnotherDialogMakesItsOwnVanishFirst) {
    paintBackground();
    screenBeforeOuter = snapshot();
    queueKey(key(Key::Enter));
    EXPECT_EQ(runDialog(&hideFirstDialog, 0, 0), 0);
    expectScreen(screenBeforeOuter);
}

TEST_F(DialogLoop, AfterANestedBoxTheDialogKeepsItsFocusAndItsCells) {
    std::vector<uint8_t> before = snapshot();
    Spot ask = cellOf(nestingDialog, 0), done = cellOf(nestingDialog, 1);
    std::vector<uint8_t> withDialog;
    // Taken at the first wait for input, when the dialog is drawn with the focus on "< Ask >".
    // After the nested box closes, the screen must match it cell for cell, focus marking included.
    step([&] { withDialog = snapshot(); });
    queueKey(key(Key::Enter));  // runs box 1
    step([] { EXPECT_EQ(dialogLoop.currentDialog, &messageBoxTable[boxMatchNotFound]); });
    queueKey(key(Key::Enter));  // its OK
    step([&] {
        EXPECT_EQ(dialogLoop.currentDialog, &nestingDialog);
        expectScreen(withDialog);
    });
    queueKey(key(Key::Tab));
    step([=] { EXPECT_TRUE(!highlightedAt(ask) && highlightedAt(done)); });
    queueKey(key(Key::Enter));
    EXPECT_EQ(runDialog(&nestingDialog, 0, 0), 0x55);
    expectScreen(before);
}

TEST_F(DialogLoop, AHelpButtonOnlyTakesTheFocus) {
    // The dialog's corner plus the button's place in it, which is column 58, row 13 on the screen.
    Spot help = {8 + 50, 6 + 7};
    click(help.column, help.row);
    step([=] {
        EXPECT_EQ(dialogLoop.currentDialog, &findDialog);
        EXPECT_TRUE(highlightedAt(help));
    });
    // This closes the dialog through Cancel, as the Help button leaves it open.
    click(36, 13);
    EXPECT_EQ(runDialog(&findDialog, 0, 0), 0);
}

// The place of the release decides, not that of the press. The button goes down on row 4, which is
// Paste, and comes up on row 5, so the result is cmdClear.
TEST_F(DialogLoop, OnlyAReleaseIsAHit) {
    press(10, 4);
    step([] { EXPECT_EQ(dialogLoop.currentDialog, &editMenu); });
    step([] { headlessPushMouse(1, 10, 5); });  // dragging with the button held
    step([] { EXPECT_EQ(dialogLoop.currentDialog, &editMenu); });
    release(10, 5);
    EXPECT_EQ(runDialog(&editMenu, 0, 0), cmdClear);
}

TEST_F(DialogLoop, TheOptionsDialogsOkClosesItWithoutACommand) {
    // Three Tabs bring the focus from the first widget to OK.
    pressKeys("ttt");
    queueKey(key(Key::Enter));
    EXPECT_EQ(runDialog(&optionsDialog, 0, 0), 0);
}

// escapeCloses: Esc hits the widget the dialog names, its "< Cancel >" when it
// has one; a message box without one names its last button; the menus and
// the Options dialog name none and close as a click outside.
TEST(EscapeWidget, IsEachDialogsCancelOrLastButton) {
    struct Named {
        const Dialog* dialog;
        const char* name;
    };
    const Named dialogs[] = {
        {&openDialog, "open"},   {&saveAsDialog, "save as"}, {&reopenDialog, "reopen"},
        {&findDialog, "find"},   {&changeDialog, "change"},
    };
    // Gives the index of the Cancel button, or -1 for a dialog without one.
    auto cancelOf = [](const Dialog& d) {
        for (int i = 0; i < d.count; ++i)
            if (d.widgets[i].content && std::strcmp(static_cast<const char*>(d.widgets[i].content), "< Cancel >") == 0)
                return i;
        return -1;
    };
    for (const Named& n : dialogs) {
        SCOPED_TRACE(n.name);
        ASSERT_GE(cancelOf(*n.dialog), 0);
        // escapeWidget is an index plus one, so that 0 can mean none. In the Find dialog Cancel is
        // widget 9 and the field holds 10.
        EXPECT_EQ(n.dialog->escapeWidget, cancelOf(*n.dialog) + 1);
    }
    for (int box = 0; box < messageBoxCount; ++box) {
        SCOPED_TRACE(box);
        const Dialog& d = messageBoxTable[box];
        int lastButton = -1;
        for (int i = 0; i < d.count; ++i)
            if (d.widgets[i].focusable) lastButton = i;
        // Cancel goes before the last button, so a box may have other buttons after its Cancel.
        int expected = cancelOf(d) >= 0 ? cancelOf(d) : lastButton;
        EXPECT_EQ(d.escapeWidget, expected + 1);
    }
    for (const Dialog* menu : {&fileMenu, &editMenu, &searchMenu, &optionsDialog}) EXPECT_EQ(menu->escapeWidget, 0);
}

TEST_F(DialogLoop, EscapeClosesEveryMenuAndDialogAsItsCancelAndGivesItsCellsBack) {
    escapeCloses = 0xFF;
    setFileFilter("*.*");
    struct Case {
        const Dialog* dialog;
        int result;
    };
    // Boxes with a Cancel button give answerCancel. The others give 0, either from their last
    // button or because the menu closed with no command.
    const Case cases[] = {
        {&fileMenu, 0},
        {&editMenu, 0},
        {&searchMenu, 0},
        {&optionsDialog, 0},
        {&openDialog, 0},
        {&saveAsDialog, 0},
        {&reopenDialog, 0},
        {&findDialog, 0},
        {&changeDialog, 0},
        {&messageBoxTable[boxNotSaved], answerCancel},
        {&messageBoxTable[boxMatchNotFound], 0},
        {&messageBoxTable[boxChangeTop], answerCancel},
        {&messageBoxTable[boxChangeBottom], answerCancel},
        {&messageBoxTable[boxChangeComplete], 0},
        {&messageBoxTable[boxInvalidName], 0},
        {&messageBoxTable[boxFileExists], answerCancel},
        {&messageBoxTable[boxAlreadyOpen], answerCancel},
    };
    paintBackground();
    // One snapshot serves all the cases, so cells that one dialog failed to give back would be
    // caught before the next opens.
    std::vector<uint8_t> before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog - &messageBoxTable[0]);
        step([&] { EXPECT_EQ(dialogLoop.currentDialog, c.dialog); });
        queueKey(key(Key::Escape));
        EXPECT_EQ(runDialog(c.dialog, 0, 0), c.result);
        expectScreen(before);
    }
}

// A menu entry that runs a dialog in the menu's place: Esc there cancels
// that dialog, and with it the menu.
TEST_F(DialogLoop, EscapeInADialogRunFromAMenuClosesBoth) {
    escapeCloses = 0xFF;
    std::vector<uint8_t> before = snapshot();
    queueKey(key(Key::Enter));  // Find...
    step([] { EXPECT_EQ(dialogLoop.currentDialog, &findDialog); });
    // SetUp left "abc" in the field. It is marked when the dialog opens, so the first typed
    // character replaces it and the text ends as "xyz", not "abcxyz".
    type("xyz");
    queueKey(key(Key::Escape));
    EXPECT_EQ(runDialog(&searchMenu, 0, 0), 0);
    EXPECT_STREQ(findText, "xyz") << "what was typed stays, as after Cancel";
    expectScreen(before);
}

TEST_F(DialogLoop, TabBakMovesTheFocusBackAndWraps) {
    escapeCloses = 0xFF;
    // From Yes, one step back wraps to Cancel, two reach No and three are at Yes again. "tb" and
    // "bt" cancel out, the second across the wrap.
    const KeyCase cases[] = {
        {"b", answerCancel}, {"bb", 0}, {"bbb", answerYes}, {"tb", answerYes}, {"ttb", 0}, {"bt", answerYes},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.keys);
        pressKeys(c.keys);
        queueKey(key(Key::Enter));
        EXPECT_EQ(messageBox(boxNotSaved), c.result);
    }
    // From the Find dialog's field back to its Help button, then to Cancel.
    Spot help = cellOf(findDialog, 10), cancel = cellOf(findDialog, 9);
    pressKeys("b");
    step([=] { EXPECT_TRUE(highlightedAt(help)); });
    pressKeys("b");
    step([=] { EXPECT_TRUE(highlightedAt(cancel) && !highlightedAt(help)); });
    queueKey(key(Key::Enter));
    EXPECT_EQ(runDialog(&findDialog, 0, 0), 0);
}

// pasteLiteral: a paste goes into the focused field as typed text up to its
// first line break (a TAB a blank) and up to the field's 79 characters; the
// marked text is replaced first, as by a typed character.
TEST_F(DialogLoop, APasteGoesIntoTheFocusedFieldUpToItsFirstLineAndItsLimit) {
    // This setting outlives the dialog, so it is switched off again at the end of the test.
    pasteSetLiteral(true);
    struct Case {
        std::string pasted;
        std::string field;
    } cases[] = {
        {"find me\tnow\r\nsecond line", "find me now"},
        {std::string(100, 'x'), std::string(79, 'x')},
        {"\nonly a break first", "old"},  // nothing typed: the field keeps its text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Put back for each case, since the paste before it changed the field and Cancel does not
        // undo that.
        std::strcpy(findText, "old");
        // The two escape sequences are the marks a terminal puts round a bracketed paste, which
        // tell pasted text from typed keys. In the first case the TAB becomes a blank and the text
        // ends at the carriage return, giving "find me now".
        std::string bytes = "\x1b[200~" + c.pasted + "\x1b[201~";
        step([bytes] { headlessPushBytes(bytes.data(), bytes.size()); });
        // A step of its own, so that the loop has taken in the paste before the field is read. The
        // text is in findText while the dialog is still open.
        step([&] { EXPECT_EQ(std::string(findText), c.field); });
        click(36, 13);  // Cancel
        EXPECT_EQ(runDialog(&findDialog, 0, 0), 0);
    }
    pasteSetLiteral(false);
}
