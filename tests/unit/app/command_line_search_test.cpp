// "find" and "change" typed at the CMD> prompt, with the search's message
// boxes answered as a user would.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/dispatcher.h"
#include "config/settings.h"
#include "edit/selection.h"
#include "search/find_change.h"
#include "ui/message_boxes.h"
#include "unit/edit/edit_fixture.h"
#include "unit/ui/dialog_fixture.h"

using editfix::linesOf;
using editfix::makeDocument;
using editfix::rowIndex;
using Lines = std::vector<std::string>;

namespace {

class CommandLineSearch : public uitest::DialogTest {
protected:
    void SetUp() override {
        editfix::resetDocuments();
        statusON = 0xFF;
        menuON = borderON = 0;
        DialogTest::SetUp();
        selectionActive = selectionIsBox = 0;
        commandLineActive = 0;
        matchCase = 0;
        // Known old values let a test tell a command that left the texts alone from one that
        // stored a word.
        std::strcpy(findText, "old find");
        std::strcpy(changeFindText, "old from");
        std::strcpy(changeToText, "old to");
    }

    // Fills the fixture's own window, which run() and doc() use, so a test calls this before
    // either of them.
    EditWindow* open(const Lines& lines) {
        window = editfix::makeWindow(makeDocument(lines));
        redrawWindow(&window);
        return &window;
    }

    // Opens the prompt, types text one code at a time and presses Enter. cmdCmdFind and
    // cmdCmdChang bring their word along, so text is just the arguments; after cmdCommand it has
    // to start with the word itself.
    void run(CommandCode opener, const std::string& text) {
        dispatchCommand(opener, &window);
        for (char ch : text) dispatchCommand(static_cast<uint8_t>(ch), &window);
        dispatchCommand(cmdEnter, &window);
    }


    Document* doc() { return window.document; }

    EditWindow window{};
};

}  // namespace

TEST_F(CommandLineSearch, FindLooksForTheFirstWordOnly) {
    open({"alpha beta", "gamma BETA delta"});
    run(cmdCmdFind, "beta delta");
    EXPECT_STREQ(findText, "beta");
    EXPECT_FALSE(commandLineActive);
    EXPECT_EQ(rowIndex(doc()), 0);
    // "beta" follows "alpha " and so covers columns 6 to 9; the selection's last column is
    // inclusive.
    EXPECT_EQ(textColumn(doc()), 6);
    EXPECT_TRUE(selectionActive);
    EXPECT_EQ(selFirstColumn, 6);
    EXPECT_EQ(selLastColumn, 9);

    // Capital and small letters as matchCase says.
    run(cmdCommand, "FIND beta");
    EXPECT_EQ(rowIndex(doc()), 1);
    // With case counting, BETA on row 1 no longer matches, so the search passes the end and comes
    // back to row 0.
    matchCase = 0xFF;
    run(cmdCommand, "Find beta");
    EXPECT_EQ(rowIndex(doc()), 0);
    EXPECT_FALSE(doc()->modified);
}

TEST_F(CommandLineSearch, FindWithoutAWordDoesNothing) {
    // Row 1 holds the old search text: falling back on it would move the cursor and fail the test.
    open({"alpha", "old find"});
    run(cmdCmdFind, "");
    run(cmdCommand, "find    ");
    EXPECT_STREQ(findText, "old find");
    EXPECT_EQ(rowIndex(doc()), 0);
    EXPECT_FALSE(selectionActive);
    EXPECT_EQ(dialogLoop.currentDialog, nullptr);
}

TEST_F(CommandLineSearch, ChangeAsksBeforeEachReplacementAndIgnoresAThirdWord) {
    open({"a x a", "a"});
    answer(boxChangeBottom, answerYes);  // column 4
    answer(boxChangeBottom, 0);          // the next line's a, skipped
    answer(boxChangeBottom, answerYes);  // column 0, after passing the end
    answer(boxChangeComplete, 0);
    // Starting behind the first "a" makes it the last one asked about. The capital A typed below
    // still finds it because matchCase is 0.
    window.document->cursorColumn = 1;
    run(cmdCmdChang, "A bb ignored");
    EXPECT_STREQ(changeFindText, "A");
    EXPECT_STREQ(changeToText, "bb");
    EXPECT_EQ(linesOf(doc()), (Lines{"bb x bb", "a"}));
    EXPECT_TRUE(doc()->modified);  // the command line's result counts as a change
    EXPECT_FALSE(commandLineActive);
}

TEST_F(CommandLineSearch, AChangeThatChangesNothingIsNoChange) {
    open({"a a"});
    // Answer 0 refuses a replacement. Both matches are refused, so modified has to stay clear
    // although the command ran to its end.
    answer(boxChangeBottom, 0);
    answer(boxChangeBottom, 0);
    answer(boxChangeComplete, 0);
    run(cmdCommand, "change a b");
    EXPECT_EQ(linesOf(doc()), (Lines{"a a"}));
    EXPECT_FALSE(doc()->modified);
}

TEST_F(CommandLineSearch, ChangeWithFewerThanTwoWordsDoesNothing) {
    open({"a a"});
    // One word is not enough to store anything: "a" must not reach changeFindText while the second
    // text is missing.
    run(cmdCmdChang, "a");
    run(cmdCommand, "change");
    EXPECT_STREQ(changeFindText, "old from");
    EXPECT_STREQ(changeToText, "old to");
    EXPECT_EQ(linesOf(doc()), (Lines{"a a"}));
    EXPECT_FALSE(doc()->modified);
    EXPECT_EQ(dialogLoop.currentDialog, nullptr);
}
