// Find, repeat-find and change over a document in the window, with the
// message boxes answered as a user would.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../edit/edit_fixture.h"
#include "config/settings.h"
#include "edit/selection.h"
#include "search/find_change.h"
#include "ui/find_dialogs.h"
#include "ui/menus.h"
#include "ui/message_boxes.h"
#include "unit/ui/dialog_fixture.h"

using editfix::linesOf;
using editfix::makeDocument;
using editfix::placeCursor;
using editfix::positionField;
using editfix::rowIndex;
using Lines = std::vector<std::string>;

namespace {

// Fixture that keeps one window over a small document. Tests queue the answers to the message
// boxes first, then call the search, which runs those boxes itself before it returns.
class Search : public uitest::DialogTest {
protected:
    // The search texts, the case flag and the selection are globals that outlive a test, so they
    // are cleared here. With only the status row on, the window has 24 rows and no border.
    void SetUp() override {
        editfix::resetDocuments();
        statusON = 0xFF;
        menuON = borderON = 0;
        DialogTest::SetUp();
        selectionActive = selectionIsBox = 0;
        matchCase = 0;
        findText[0] = changeFindText[0] = changeToText[0] = 0;
    }

    EditWindow* open(const Lines& lines) {
        window = editfix::makeWindow(makeDocument(lines));
        redrawWindow(&window);
        return &window;
    }


    Document* doc() { return window.document; }
    void expectCursor(int line, int column) {
        EXPECT_EQ(rowIndex(doc()), line);
        EXPECT_EQ(textColumn(doc()), column);
    }
    // A match is selected as a box one line high, and both columns belong to it: three letters
    // found at column 0 give 0 to 2.
    void expectSelected(int line, int first, int last) {
        EXPECT_EQ(selectionActive, 0xFF);
        EXPECT_EQ(selectionIsBox, 0xFF);
        EXPECT_EQ(selFirstLine, line);
        EXPECT_EQ(selLastLine, line);
        EXPECT_EQ(selFirstColumn, first);
        EXPECT_EQ(selLastColumn, last);
    }
    // Cells of a window row tagged as selected.
    std::string taggedCells(int row) {
        std::string marks;
        // Reads colours from the screen, not the selection variables, so it also shows whether the
        // window was redrawn.
        for (int k = 0; k < 20; ++k) marks += attr(window.x + k, window.y + row) == pageColorTag ? '#' : '.';
        return marks;
    }

    EditWindow window{};
};

}  // namespace

TEST_F(Search, CaseIsFoldedOnlyForTheLettersAToZ) {
    struct Case {
        const char* text;
        const char* pattern;
        uint8_t matchCase;
        // Where the match starts, counted from zero, or -1 for none. An empty pattern matches at
        // 0.
        int32_t position;
    };
    // "[" and "{" differ only in bit 0x20, as do "@" and "`", so folding by that bit alone would
    // wrongly match them. Bytes above 0x7F are compared as they are. In "aaaB" the try at 0 fails
    // on its third letter, and the next try at 1 succeeds.
    const Case cases[] = {
        {"xxABCxx", "abc", 0, 2},   {"aBc", "abc", 0, 0},       {"ABC", "abc", 0xFF, -1},
        {"ABCabc", "abc", 0xFF, 3}, {"[x", "{x", 0, -1},        {"\x8E", "\x84", 0, -1},
        {"@", "`", 0, -1},          {"anything", "", 0, 0},     {"", "a", 0, -1},
        // A partial match gives way to one that starts inside it; the text may end first.
        {"aaaB", "AAB", 0, 1},      {"thiTHING", "thing", 0, 3}, {"ab", "ABC", 0, -1},
        {"xxThinG", "thing", 0, 2},
    };
    for (const Case& c : cases) {
        matchCase = c.matchCase;
        EXPECT_EQ(searchText(c.text, c.pattern), c.position) << c.text << " / " << c.pattern;
    }
}

TEST_F(Search, FindSelectsTheNextMatchAndRepeatedFindsStepThroughThemWrapping) {
    open({"foo bar", "baz", "bar bar"});
    placeCursor(&window, 0, 4);
    std::strcpy(findText, "BAR");
    findNext(&window);
    expectCursor(2, 0);
    expectSelected(2, 0, 2);
    EXPECT_EQ(taggedCells(2), "###.................");
    findNext(&window);
    expectCursor(2, 4);
    EXPECT_EQ(taggedCells(2), "....###.............");
    findNext(&window);
    expectCursor(0, 4);
    expectSelected(0, 4, 6);
    EXPECT_EQ(taggedCells(2), "....................") << "the previous match is unmarked";
    EXPECT_EQ(taggedCells(0), "....###.............");
}

TEST_F(Search, TheMatchAtTheCursorIsFoundLast) {
    open({"one", "x target y", "two"});
    // The only match lies under the cursor, so the search has to run through the whole document
    // and back into its starting line before giving up.
    placeCursor(&window, 1, 2);
    std::strcpy(findText, "target");
    findNext(&window);
    expectCursor(1, 2);
    expectSelected(1, 2, 7);
    EXPECT_EQ(positionField(), "00002:003");
    findNext(&window);
    expectCursor(1, 2);
}

TEST_F(Search, WithMatchCaseOnlyTheSameLettersAreFound) {
    open({"Word", "word"});
    std::strcpy(findText, "word");
    matchCase = 0xFF;
    findNext(&window);
    expectCursor(1, 0);
}

TEST_F(Search, AnEmptyFindTextStepsOneColumnAndThenToTheNextLine) {
    open({"ab", "c"});
    const int expected[][2] = {{0, 1}, {0, 2}, {1, 0}, {1, 1}, {0, 0}};
    for (const auto& e : expected) {
        findNext(&window);
        expectCursor(e[0], e[1]);
        EXPECT_EQ(taggedCells(0) + taggedCells(1), std::string(40, '.')) << "nothing is marked";
    }
}

TEST_F(Search, NoMatchShowsTheBoxAndLeavesTheCursor) {
    open({"alpha", "beta"});
    placeCursor(&window, 1, 2);
    std::strcpy(findText, "gamma");
    acknowledge(boxMatchNotFound);
    findNext(&window);
    expectCursor(1, 2);
    EXPECT_EQ(selectionActive, 0);
    EXPECT_EQ(positionField(), "00002:003");
}

TEST_F(Search, ASearchFromThePastEndRowStartsAtTheLastLine) {
    open({"xa", "a"});
    placeCursor(&window, 2, 0);
    std::strcpy(findText, "a");
    findNext(&window);
    expectCursor(0, 1);

    placeCursor(&window, 2, 0);
    // Drops the selection left by the find above.
    selectionActive = 0;
    std::strcpy(findText, "zzz");
    acknowledge(boxMatchNotFound);
    findNext(&window);
    // After a failed search the cursor is back on the row below the text, not on the last line
    // where the search began.
    expectCursor(2, 0);
}

TEST_F(Search, ChangeAllChangesEachOldOccurrenceOnceAndEnds) {
    struct Case {
        const char* find;
        const char* to;
        Lines lines;
        int line, column;
        Lines after;
    };
    // Replacing "x" by "xx" would never end if the new text were searched again. The starting
    // place must also move with its line: in "x x" from column 2, the change at column 0 after the
    // wrap pushes the last "x" to column 3, where it still has to be changed. With an empty
    // replacement, "xax" shrinks and the place moves left instead.
    const Case cases[] = {
        {"x", "xx", {"x", "ax x", "b"}, 0, 0, {"xx", "axx xx", "b"}},
        {"x", "xx", {"x"}, 0, 0, {"xx"}},
        {"x", "xx", {"x x"}, 0, 2, {"xx xx"}},
        {"x", "xx", {"ax", "bx"}, 0, 1, {"axx", "bxx"}},
        {"x", "", {"xax"}, 0, 1, {"a"}},
        {"x", "", {"x", "x"}, 0, 0, {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines[0] + " by " + c.to);
        std::strcpy(changeFindText, c.find);
        std::strcpy(changeToText, c.to);
        open(c.lines);
        placeCursor(&window, c.line, c.column);
        acknowledge(boxChangeComplete);
        // With 0 as the second argument every match is changed without asking; 0xFF brings up a
        // box for each. The result is 0xFF if anything was changed, otherwise 0.
        EXPECT_EQ(changeText(&window, 0), 0xFF);
        EXPECT_EQ(linesOf(doc()), c.after);
    }
}

TEST_F(Search, AChangeReportsWhatItDidAndNothingAfterCancel) {
    std::strcpy(changeFindText, "a");
    std::strcpy(changeToText, "b");

    open({"xyz"});
    acknowledge(boxMatchNotFound);
    EXPECT_EQ(changeText(&window, 0), 0);

    open({"a a"});
    answer(boxChangeBottom, 0);  // Skip
    answer(boxChangeBottom, 0);
    acknowledge(boxChangeComplete);
    EXPECT_EQ(changeText(&window, 0xFF), 0) << "every match skipped: nothing changed, still complete";
    EXPECT_EQ(linesOf(doc()), (Lines{"a a"}));

    // The cursor is on the first "a", so the second one is offered first. Yes makes it "b", Cancel
    // ends the run at the first, and the change already made stays and is reported.
    open({"a a"});
    answer(boxChangeBottom, answerYes);
    answer(boxChangeBottom, answerCancel);
    EXPECT_EQ(changeText(&window, 0xFF), 0xFF) << "no box after Cancel";
    EXPECT_EQ(linesOf(doc()), (Lines{"a b"}));

    // Unlike findNext, which steps on with an empty text, changeText treats it as no match.
    changeFindText[0] = 0;
    open({"a"});
    acknowledge(boxMatchNotFound);
    EXPECT_EQ(changeText(&window, 0), 0) << "an empty text finds nothing";
}

TEST_F(Search, VerifyGoesOnAfterTheReplacementOrTheSkippedMatch) {
    open({"a a a"});
    std::strcpy(changeFindText, "a");
    std::strcpy(changeToText, "b");
    // The answers are taken in the order the matches are offered. The one under the cursor at
    // column 0 comes last, and the skipped one at column 4 must not be offered a second time.
    answer(boxChangeBottom, answerYes);  // column 2
    answer(boxChangeBottom, 0);          // column 4 skipped
    answer(boxChangeBottom, answerYes);  // column 0, after passing the end
    acknowledge(boxChangeComplete);
    EXPECT_EQ(changeText(&window, 0xFF), 0xFF);
    EXPECT_EQ(linesOf(doc()), (Lines{"b b a"}));
}

TEST_F(Search, TheChangeBoxDoesNotHideTheMatch) {
    Lines lines(40, "....");
    lines[5] = "here";
    lines[12] = "here";
    lines[30] = "here";
    open(lines);
    std::strcpy(changeFindText, "here");
    std::strcpy(changeToText, "HERE");
    // Rows 5 and 12 of a 24-row window (12 is the middle) get the box near the
    // bottom; row 20 (line 30 scrolled in) the box near the top.
    step([&] {
        EXPECT_EQ(doc()->cursorRow, 5);
        EXPECT_EQ(taggedCells(5), "####................");
    });
    answer(boxChangeBottom, 0);
    answer(boxChangeBottom, 0);
    step([&] { EXPECT_EQ(doc()->cursorRow, 23); });
    answer(boxChangeTop, 0);
    acknowledge(boxChangeComplete);
    changeText(&window, 0xFF);
}

TEST_F(Search, AfterAChangeTheCursorAndTheViewAreAsBefore) {
    Lines lines;
    for (int i = 0; i < 100; ++i) lines.push_back("word " + std::to_string(i) + " word");
    open(lines);
    // Column 90 is beyond both the end of the line and the width of the screen, so the view is
    // scrolled sideways as well as down. Every line gets shorter, yet the cursor must not be
    // pulled back to the text.
    placeCursor(&window, 60, 90);
    doc()->modified = 0;
    // A copy of the structure, taken once the cursor is placed and the flag cleared, to compare
    // the position fields with.
    Document before = *doc();
    std::strcpy(changeFindText, "word");
    std::strcpy(changeToText, "w");
    acknowledge(boxChangeComplete);
    EXPECT_EQ(changeText(&window, 0), 0xFF);
    EXPECT_EQ(linesOf(doc())[99], "w 99 w");
    EXPECT_EQ(doc()->topLine, before.topLine);
    EXPECT_EQ(doc()->cursorRow, before.cursorRow);
    EXPECT_EQ(doc()->leftColumn, before.leftColumn);
    EXPECT_EQ(doc()->cursorColumn, before.cursorColumn);
    EXPECT_EQ(doc()->currentLine, before.currentLine);
    EXPECT_EQ(doc()->modified, 0) << "the dispatcher marks the change";
    EXPECT_EQ(selectionActive, 0);
    editfix::expectScreenShowsDocument(window);
    editfix::expectPositionInvariant(window);
}

TEST_F(Search, ChangeAllFromThePastEndRowLooksAtTheRightLines) {
    open({"a", "b", "a"});
    // Row 3 is the row below the three lines. Both "a" lines must change and "b" must not, and
    // pastEnd shows that the cursor returns to that row.
    placeCursor(&window, 3, 0);
    std::strcpy(changeFindText, "a");
    std::strcpy(changeToText, "c");
    acknowledge(boxChangeComplete);
    EXPECT_EQ(changeText(&window, 0), 0xFF);
    EXPECT_EQ(linesOf(doc()), (Lines{"c", "b", "c"}));
    EXPECT_EQ(doc()->pastEnd, 0xFF);
    editfix::expectPositionInvariant(window);
}

// "cd" starts at column 4, after two blanks that have to survive the change. The line "q" has no
// match and must not gain any blanks.
TEST_F(Search, AReplacementAfterBlanksKeepsThemAndOneBeyondTheEndIsPadded) {
    open({"ab  cd", "q"});
    std::strcpy(changeFindText, "cd");
    std::strcpy(changeToText, "XY");
    acknowledge(boxChangeComplete);
    changeText(&window, 0);
    EXPECT_EQ(linesOf(doc()), (Lines{"ab  XY", "q"}));
}

TEST_F(Search, TheFindDialogTakesTheSelectedWordMarkedSoThatTypingReplacesIt) {
    open({"the quick fox"});
    // The dialog takes its text from the selection in menuWindow, so that has to be set before it
    // runs. Columns 4 to 8 are "quick", which replaces "old" as soon as the dialog opens.
    menuWindow = &window;
    selectionActive = selectionIsBox = 0xFF;
    selFirstLine = selLastLine = 0;
    selFirstColumn = 4;
    selLastColumn = 8;
    std::strcpy(findText, "old");
    // The field starts at column 21, row 7.
    step([] {
        EXPECT_STREQ(findText, "quick");
        EXPECT_EQ(text(21, 7, 6), "quick ");
        for (int i = 0; i < 5; ++i) EXPECT_EQ(attr(21 + i, 7), menuColorSelect);
    });
    type("fox");
    step([] { EXPECT_STREQ(findText, "fox"); });
    click(15, 13);  // OK
    EXPECT_EQ(runDialog(&findDialog, 0, 0), cmdFind);

    // Columns 4 to 15 are twelve cells, but the line ends at column 12: nine letters and blanks of
    // "quick fox", then three blanks to fill up.
    selLastColumn = 15;  // past the line's end: blanks
    step([] { EXPECT_STREQ(findText, "quick fox   "); });
    click(36, 13);
    runDialog(&findDialog, 0, 0);

    selectionActive = 0;  // without a selection the text stays
    step([] { EXPECT_STREQ(findText, "quick fox   "); });
    click(36, 13);
    runDialog(&findDialog, 0, 0);
}

// Columns 6 to 9 are "beta". The two dialogs keep separate texts, so findText must come through
// unchanged.
TEST_F(Search, TheChangeDialogTakesTheSelectionIntoItsFindField) {
    open({"alpha beta"});
    menuWindow = &window;
    selectionActive = selectionIsBox = 0xFF;
    selFirstLine = selLastLine = 0;
    selFirstColumn = 6;
    selLastColumn = 9;
    std::strcpy(findText, "keep");
    step([] { EXPECT_STREQ(changeFindText, "beta"); });
    click(49, 14);
    runDialog(&changeDialog, 0, 0);
    EXPECT_STREQ(findText, "keep");
}
