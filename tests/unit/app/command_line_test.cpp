// The CMD> prompt: typing into it, closing it, and the commands it runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "app/command_line.h"
#include "app/dispatcher.h"
#include "app/main_loop.h"
#include "edit/selection.h"
#include "heap/heap.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/dos.h"
#include "platform/headless/headless.h"
#include "platform/mouse.h"
#include "unit/edit/edit_fixture.h"

using editfix::expectPositionInvariant;
using editfix::expectScreenShowsDocument;
using editfix::linesOf;
using editfix::makeDocument;
using editfix::makeWindow;
using editfix::placeCursor;
using editfix::rowIndex;
using harness::screenText;

namespace {

using editfix::Codes;
using editfix::Lines;
using editfix::send;

Lines indentedLines(int count) {
    Lines lines;
    for (int i = 0; i < count; ++i) lines.push_back("  line " + std::to_string(i));
    return lines;
}

// The cast to uint8_t keeps a char above 127 from being sign-extended into some other command
// code.
void type(EditWindow* w, const std::string& text) {
    for (char ch : text) dispatchCommand(static_cast<uint8_t>(ch), w);
}

// The width is 4 columns for "CMD>" and 20 for the text.
std::string field() { return screenText(statusCommandLineColumn, statusRow, 24); }

// What field() should return for this text: the first 20 characters, padded to 24 columns. "goto
// 120" gives "CMD>goto 120" and 12 blanks.
std::string shown(const std::string& text) {
    std::string f = "CMD>" + text.substr(0, 20);
    f.resize(24, ' ');
    return f;
}

void expectCursorAt(int column, int row) {
    int c, r;
    harness::cursorPosition(&c, &r);
    EXPECT_EQ(c, column);
    EXPECT_EQ(r, row);
}

// The document's cursor counts from the window's corner, so the window's origin is added to get
// the screen cell.
void expectCursorOnDocument(const EditWindow& w) {
    expectCursorAt(w.x + w.document->cursorColumn, w.y + w.document->cursorRow);
}

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        editfix::layOutScreen();
        commandLineActive = 0;
        selectionActive = 0;
        // Tests start without a paste buffer; those that need one call fillPasteBuffer.
        pasteBuffer = nullptr;
        pasteIsBox = editingPasteBuffer = 0;
    }
};

// Gives pasteBuffer these lines in order, and replaces whatever it pointed to.
void fillPasteBuffer(const Lines& lines) {
    pasteBuffer = createPasteBuffer();
    LineNode* line = pasteBuffer->firstLine;
    for (size_t i = 0; i < lines.size(); ++i) {
        // A new buffer already has its first line, so a line is created from the second text on,
        // each after the one before it.
        if (i > 0) line = createLine(line, 0);
        appendText(line, lines[i].c_str());
    }
}

}  // namespace

TEST_F(CommandLine, GotoShowsTheLineInTheMiddleOfTheWindow) {
    Document* d = makeDocument(indentedLines(200));
    EditWindow w = makeWindow(d, 80, 24);
    redrawWindow(&w);
    send(&w, {cmdGoto});
    EXPECT_TRUE(commandLineActive);
    EXPECT_EQ(field(), shown("goto "));
    // The cursor stands behind 4 columns of prompt and the 5 of "goto ", which ends in a blank so
    // that the number can follow at once.
    expectCursorAt(statusCommandLineColumn + 9, statusRow);
    type(&w, "120");
    EXPECT_EQ(field(), shown("goto 120"));
    send(&w, {cmdEnter});
    EXPECT_FALSE(commandLineActive);
    EXPECT_EQ(field(), std::string(24, ' '));
    EXPECT_EQ(d->currentLine, editfix::nthLine(d, 119));
    // Half of the 24 rows is 12, so index 119 on row 12 puts index 107 at the top.
    EXPECT_EQ(d->topLine, 107);
    EXPECT_EQ(d->cursorRow, 12);
    EXPECT_EQ(textColumn(d), 2);
    EXPECT_EQ(screenText(w.x, w.y + 12, 10), "  line 119");
    EXPECT_FALSE(d->modified);
    expectPositionInvariant(w);
    expectScreenShowsDocument(w);
}

TEST_F(CommandLine, GotoNumbersOutsideTheDocumentAndWithoutANumber) {
    // The expected line is an index from 0. Numbers are held to the document's 1 to 10, and those
    // too large for 32 bits end at the first or last line by their sign. Digits count up to the
    // first other character, so "4x" is 4.
    struct Case {
        const char* text;
        int line;
    } cases[] = {
        {"goto 3", 2},         {"goto 0", 0},         {"goto -7", 0},           {"goto abc", 0},
        {"goto 999", 9},       {"goto 10", 9},        {"goto 4x", 3},           {"goto +4", 3},
        {"goto 99999999999", 9}, {"goto -99999999999", 0}, {"  goto   7   extra", 6}, {"GoTo 4", 3},
        {"GOTO 5", 4},         {"goto", 5},           {"goto   ", 5},           {"", 5},
        {"   ", 5},            {"gotox 2", 5},        {"go 2", 5},
    };
    for (const Case& c : cases) {
        // The cases share one test, so the state is set up again by hand for each.
        SetUp();
        Document* d = makeDocument(indentedLines(10));
        EditWindow w = makeWindow(d, 40, 6);
        placeCursor(&w, 5, 0);
        send(&w, {cmdCommand});
        type(&w, c.text);
        send(&w, {cmdEnter});
        EXPECT_FALSE(commandLineActive) << c.text;
        EXPECT_EQ(rowIndex(d), c.line) << c.text;
        EXPECT_FALSE(d->pastEnd) << c.text;
        expectPositionInvariant(w);
        expectCursorOnDocument(w);
    }
}

TEST_F(CommandLine, GotoFromThePastEndRow) {
    Document* d = makeDocument(indentedLines(3));
    EditWindow w = makeWindow(d, 40, 6);
    // The three lines have indexes 0 to 2, so row 3 is the one past the end. A goto from there has
    // to clear pastEnd as well as move to the last line.
    placeCursor(&w, 3, 0);
    ASSERT_TRUE(d->pastEnd);
    send(&w, {cmdGoto});
    type(&w, "50");
    send(&w, {cmdEnter});
    EXPECT_FALSE(d->pastEnd);
    EXPECT_EQ(rowIndex(d), 2);
    expectPositionInvariant(w);
}

TEST_F(CommandLine, BoxAndFlipWorkOnThePasteBufferInAnyCase) {
    Document* d = makeDocument({"doc"});
    EditWindow w = makeWindow(d, 40, 6);
    struct Case {
        const char* text;
    } none[] = {{"box"}, {"flip"}};
    // Without a paste buffer both words must do nothing: none is created, and the mode field stays
    // blank.
    for (const Case& c : none) {
        send(&w, {cmdCommand});
        type(&w, c.text);
        send(&w, {cmdEnter});
        EXPECT_EQ(pasteBuffer, nullptr) << c.text;
        EXPECT_EQ(screenText(statusSelectionModeColumn, statusRow, 4), "    ") << c.text;
    }

    fillPasteBuffer({"1", "2", "3"});
    // The command toggles: the first run makes the buffer a box, the second, typed in mixed case,
    // makes it lines again.
    send(&w, {cmdCmdBox});
    EXPECT_FALSE(commandLineActive);
    EXPECT_TRUE(pasteIsBox);
    EXPECT_EQ(screenText(statusSelectionModeColumn, statusRow, 4), "Box ");
    send(&w, {cmdCommand});
    type(&w, "BoX");
    send(&w, {cmdEnter});
    EXPECT_FALSE(pasteIsBox);
    EXPECT_EQ(screenText(statusSelectionModeColumn, statusRow, 4), "Line");

    // One flip reverses the lines and the next restores them, so the second check would fail if
    // "and more" kept the word from being recognised.
    send(&w, {cmdCmdFlip});
    EXPECT_FALSE(commandLineActive);
    EXPECT_EQ(linesOf(pasteBuffer), (Lines{"3", "2", "1"}));
    send(&w, {cmdCommand});
    type(&w, "FLIP and more");
    send(&w, {cmdEnter});
    EXPECT_EQ(linesOf(pasteBuffer), (Lines{"1", "2", "3"}));
    EXPECT_FALSE(d->modified);
}

TEST_F(CommandLine, FlipWhileThePasteBufferIsEditedRepaintsIt) {
    Document* d = makeDocument({"doc"});
    EditWindow w = makeWindow(d, 40, 6);
    fillPasteBuffer({"first", "second"});
    // cmdEditpst puts the paste buffer in the window, so the flip has to repaint what is on the
    // screen.
    send(&w, {cmdEditpst, cmdCmdFlip});
    EXPECT_EQ(screenText(w.x, w.y, 6), "second");
    // The blank after "first" shows that the last letter of "second", drawn there before, was
    // wiped.
    EXPECT_EQ(screenText(w.x, w.y + 1, 6), "first ");
}

TEST_F(CommandLine, TheFieldShowsTwentyCharactersAndTheTextHoldsSeventyNine) {
    Document* d = makeDocument({"doc"});
    EditWindow w = makeWindow(d, 40, 6);
    send(&w, {cmdCommand});
    EXPECT_EQ(field(), shown(""));
    expectCursorAt(statusCommandLineColumn + 4, statusRow);
    std::string text = "abcdefghijklmnopqrstuvwxy";
    type(&w, text);
    EXPECT_EQ(std::string(commandLineText), text);
    EXPECT_EQ(field(), shown(text));
    EXPECT_EQ(screenText(statusCommandLineColumn + 24, statusRow, 1), " ");  // nothing beyond the field
    // The cursor follows the length of the text and not the field: 4 for the prompt and 25 typed,
    // five columns past the field's end.
    expectCursorAt(statusCommandLineColumn + 4 + 25, statusRow);

    // With the 25 already there this makes 125 characters, of which the first 79 are kept and the
    // rest dropped.
    std::string longer(100, 'z');
    type(&w, longer);
    EXPECT_EQ(commandLineLength, 79);
    EXPECT_EQ(std::string(commandLineText), (text + longer).substr(0, 79));
    // One removed character makes room for exactly one more, so the "!" becomes the 79th.
    send(&w, {cmdBackSpc});
    EXPECT_EQ(commandLineLength, 78);
    type(&w, "!");
    EXPECT_EQ(std::string(commandLineText), (text + longer).substr(0, 78) + "!");
}

TEST_F(CommandLine, BackSpcRemovesTheLastCharacterAndNothingOnAnEmptyLine) {
    Document* d = makeDocument({"doc"});
    EditWindow w = makeWindow(d, 40, 6);
    // On an empty line the length has to stay 0 and not go below it.
    send(&w, {cmdCommand, cmdBackSpc});
    EXPECT_EQ(commandLineLength, 0);
    EXPECT_EQ(field(), shown(""));
    // Removing the "q" leaves a word that still works once " 1" is typed, so the text and its
    // length must agree after BackSpc.
    type(&w, "gotoq");
    send(&w, {cmdBackSpc});
    EXPECT_EQ(field(), shown("goto"));
    expectCursorAt(statusCommandLineColumn + 8, statusRow);
    type(&w, " 1");
    send(&w, {cmdEnter});
    EXPECT_EQ(linesOf(d), (Lines{"doc"}));  // BackSpc went to the command line only
}

TEST_F(CommandLine, EscapeClosesWithoutRunningAndTheTextIsNotKept) {
    Document* d = makeDocument(indentedLines(10));
    EditWindow w = makeWindow(d, 40, 6);
    placeCursor(&w, 4, 3);
    send(&w, {cmdCommand});
    type(&w, "goto 1");
    send(&w, {cmdEscape});
    EXPECT_FALSE(commandLineActive);
    EXPECT_EQ(rowIndex(d), 4);
    EXPECT_EQ(field(), std::string(24, ' '));
    expectCursorOnDocument(w);
    // Opening again starts with an empty line. The Enter that follows would move to row 0 if "goto
    // 1" were still held anywhere.
    send(&w, {cmdCommand});
    EXPECT_EQ(field(), shown(""));
    EXPECT_EQ(commandLineLength, 0);
    send(&w, {cmdEnter});
    EXPECT_EQ(rowIndex(d), 4);
}

TEST_F(CommandLine, WhileOpenItTakesEveryCode) {
    Document* d = makeDocument(indentedLines(10));
    EditWindow w = makeWindow(d, 40, 6);
    placeCursor(&w, 2, 3);
    send(&w, {cmdCommand});
    // Run on the document, these codes would move, delete, mark, paste or start a recording. The
    // last two open the prompt, and an open one must not restart: cmdGoto would leave "goto " in
    // the field.
    send(&w, {cmdCurDown, cmdPageDown, cmdDelete, cmdSelDown, cmdAddBmrk, cmdEditpst, cmdPaste,
              static_cast<CommandCode>(cmdMouseRow | 5), cmdMenu1, cmdMenu4, cmdRecord, cmdCommand, cmdGoto});
    EXPECT_TRUE(commandLineActive);
    EXPECT_EQ(commandLineLength, 0);
    EXPECT_EQ(rowIndex(d), 2);
    EXPECT_EQ(textColumn(d), 3);
    EXPECT_EQ(linesOf(d), indentedLines(10));
    EXPECT_FALSE(selectionActive);
    EXPECT_FALSE(editingPasteBuffer);
    EXPECT_FALSE(macroState.recording);
    EXPECT_FALSE(d->modified);
    EXPECT_EQ(field(), shown(""));
}

TEST_F(CommandLine, WithoutTheStatusRowItWorksUnseen) {
    // This comes after SetUp, which lays out the screen, and before the window is made.
    statusON = 0;
    Document* d = makeDocument(indentedLines(10));
    EditWindow w = makeWindow(d, 40, 6);
    placeCursor(&w, 1, 0);
    redrawWindow(&w);
    // The row is saved before the prompt opens, to show that neither opening, typing nor closing
    // draws on it.
    std::string row = harness::screenRow(statusRow);
    send(&w, {cmdGoto});
    expectCursorOnDocument(w);
    type(&w, "7");
    expectCursorOnDocument(w);
    EXPECT_EQ(harness::screenRow(statusRow), row);
    send(&w, {cmdEnter});
    // Unseen, the text still runs: "goto 7" goes to index 6.
    EXPECT_EQ(rowIndex(d), 6);
    EXPECT_EQ(harness::screenRow(statusRow), row);
}

namespace {

// COMSPEC names a script that notes where it ran; the start directory and
// the current directory are two different temporary directories.
class Shell : public CommandLine {
protected:
    // Builds on the base fixture, then saves COMSPEC before overwriting it. Three directories keep
    // things apart: here for the script and its notes, start for where it should run, work for
    // where the editor is.
    void SetUp() override {
        CommandLine::SetUp();
        headlessReset();
        keep("COMSPEC", comspec);
        here = harness::makeTempDir();
        start = harness::makeTempDir();
        work = harness::makeTempDir();
        // The script writes two lines: its working directory, then the number of arguments it was
        // given.
        harness::writeFile(here + "shell", "#!/bin/sh\npwd > '" + here + "where'\necho \"$#\" >> '" + here + "where'\n");
        chmod((here + "shell").c_str(), 0755);
        setenv("COMSPEC", (here + "shell").c_str(), 1);
        std::snprintf(startDirectory, dosPathSize, "%s", dosPath(start).c_str());
        // The current directory must differ from startDirectory, or the test could not see that
        // the shell changes there and back.
        ASSERT_TRUE(dosChangeDirectory(dosPath(work).c_str()));
    }
    // Restores the environment for later tests; "\x01" stands for a variable that was not set,
    // which an empty string could not tell from one set to nothing.
    void TearDown() override {
        if (comspec == "\x01") unsetenv("COMSPEC");
        else setenv("COMSPEC", comspec.c_str(), 1);
    }
    // Turns a host directory into its DOS form: "/tmp/kab/" becomes "C:\TMP\KAB". The path must
    // end in "/", since the last character is dropped unseen.
    static std::string dosPath(std::string host) {
        host.pop_back();
        for (char& c : host) c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return "C:" + host;
    }
    static void keep(const char* name, std::string& value) {
        const char* current = getenv(name);
        value = current ? current : "\x01";
    }
    std::string comspec, here, start, work;
};

}  // namespace

TEST_F(Shell, RunsTheInterpreterInTheStartDirectoryAndComesBack) {
    mouseDriverSetAvailable(true);
    resetMouse();
    showMouse();
    // Taken after showMouse, so that the pointer's show count can be compared once the shell has
    // come back.
    int shows = mouseDriverShowCount();
    Document* d = makeDocument(indentedLines(10));
    EditWindow w = makeWindow(d, 40, 6);
    placeCursor(&w, 3, 5);
    redrawWindow(&w);
    std::vector<std::string> before;
    for (int r = 0; r < screenRows; ++r) before.push_back(harness::screenRow(r));

    send(&w, {cmdShell});
    EXPECT_FALSE(commandLineActive);
    // pwd prints no trailing slash, so it is cut from start; the 0 says that the interpreter got
    // no arguments.
    EXPECT_EQ(harness::readFile(here + "where"), start.substr(0, start.size() - 1) + "\n0\n");
    EXPECT_EQ(headlessSuspendCount(), 1);
    char directory[dosPathSize], host[dosPathSize];
    ASSERT_TRUE(dosGetCurrentDirectory(directory, dosPathSize));
    ASSERT_TRUE(dosHostPath(directory, host, dosPathSize));
    // The editor is back in work, although the shell ran in start.
    EXPECT_EQ(std::string(host) + "/", work);
    for (int r = 0; r < screenRows; ++r) {
        // The command line is blank again, as it was.
        EXPECT_EQ(harness::screenRow(r), before[r]) << "row " << r;
    }
    EXPECT_EQ(mouseDriverShowCount(), shows);
    expectCursorOnDocument(w);
    EXPECT_FALSE(d->modified);
}

TEST_F(Shell, TheWordInAnyCaseFromTheCommandLine) {
    Document* d = makeDocument({"doc"});
    EditWindow w = makeWindow(d, 40, 6);
    send(&w, {cmdCommand});
    // The word "now" is not passed on: the script still counts 0 arguments.
    type(&w, "SheLL now");
    send(&w, {cmdEnter});
    EXPECT_EQ(headlessSuspendCount(), 1);
    EXPECT_EQ(harness::readFile(here + "where"), start.substr(0, start.size() - 1) + "\n0\n");
}

// A paste into the open command line: its first line, as typed characters
// (a TAB a blank, controls left out), up to the line's 79 characters; the
// document is not touched.
TEST_F(CommandLine, APasteGoesIntoTheOpenLineUpToItsFirstBreakAndLimit) {
    struct Case {
        std::string pasted, line;
    } cases[] = {
        {"goto\t12\r\nmore", "goto 12"},
        {"a\x01" "b", "ab"},
        {std::string(100, 'w'), std::string(79, 'w')},
    };
    // The cases cover a line ended by CR LF, a control character inside the text, and 100
    // characters cut to 79.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        editfix::layOutScreen();
        Document* d = makeDocument({"text"});
        EditWindow w = makeWindow(d);
        openCommandLine(nullptr);
        // The block comes from memAlloc because the paste command takes it over and clears the
        // pointer. The text has a length and no terminating zero.
        pastedText.text = static_cast<char*>(memAlloc(static_cast<uint32_t>(c.pasted.size())));
        std::memcpy(pastedText.text, c.pasted.data(), c.pasted.size());
        pastedText.length = static_cast<uint32_t>(c.pasted.size());
        dispatchCommand(cmdPasteText, &w);
        EXPECT_EQ(std::string(commandLineText), c.line);
        EXPECT_EQ(pastedText.text, nullptr) << "used and given back";
        EXPECT_EQ(linesOf(d), (Lines{"text"}));
        // Closes the prompt, so that the next case opens it afresh.
        dispatchCommand(cmdEscape, &w);
    }
}
