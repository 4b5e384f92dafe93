// Copy, cut and paste through the paste buffer, and editing the paste buffer.
#include <gtest/gtest.h>

#include "app/dispatcher.h"
#include "edit/motion.h"
#include "edit/selection.h"
#include "edit_fixture.h"
#include "platform/headless/headless.h"
#include "platform/session_table.h"

using editfix::expectPositionInvariant;
using editfix::expectScreenShowsDocument;
using editfix::linesOf;
using editfix::makeDocument;
using editfix::makeWindow;
using editfix::nthLine;
using editfix::placeCursor;
using editfix::rowIndex;
using harness::screenText;

namespace {

using editfix::Codes;
using editfix::Lines;
using editfix::send;

constexpr CommandCode cmdSelFileEnd = 0x020A;

// The selection and paste state is global and outlives a test, so a test starts by clearing it.
// Call this before fillPasteBuffer, since it also drops the paste buffer.
void resetBlocks() {
    selectionActive = selectionIsBox = 0;
    pasteBuffer = nullptr;
    pasteIsBox = editingPasteBuffer = 0;
}

// A new paste buffer already has one line, so the first text goes into that and further lines are
// added below it. isBox is stored as given: 0 for whole lines, 0xFF for a box.
void fillPasteBuffer(const Lines& lines, uint8_t isBox) {
    pasteBuffer = createPasteBuffer();
    LineNode* line = pasteBuffer->firstLine;
    for (size_t i = 0; i < lines.size(); ++i) {
        // createLine returns the new node under the given one; carrying it on as the next starting
        // point keeps the lines in order.
        if (i > 0) line = createLine(line, 0);
        appendText(line, lines[i].c_str());
    }
    pasteIsBox = isBox;
}

// The field is four characters wide, which is why a box reads "Box " with a blank at the end.
std::string selectionModeField() { return screenText(statusSelectionModeColumn, statusRow, 4); }

// Window and document are held by value, so positions and flags stay as they were when the
// snapshot was taken. Pointers inside them still lead to the live nodes, so the text of the lines
// is not preserved here.
struct Snapshot {
    EditWindow window;
    Document fields;
    std::vector<std::string> rows;
};

Snapshot snapshot(const EditWindow& w) {
    Snapshot s{w, *w.document, {}};
    // Takes the whole screen, title and status rows included, and not just the window's part.
    for (int r = 0; r < screenRows; ++r) s.rows.push_back(harness::screenRow(r));
    return s;
}

// currentLine is compared as a pointer, so the same node must be current again, not just a line
// with equal text. The modified flag is left out; a caller that cares has to check it separately.
void expectSameView(const Snapshot& a, const Snapshot& b) {
    EXPECT_EQ(a.window.document, b.window.document);
    EXPECT_EQ(a.window.x, b.window.x);
    EXPECT_EQ(a.window.y, b.window.y);
    EXPECT_EQ(a.window.width, b.window.width);
    EXPECT_EQ(a.window.height, b.window.height);
    EXPECT_EQ(a.fields.currentLine, b.fields.currentLine);
    EXPECT_EQ(a.fields.leftColumn, b.fields.leftColumn);
    EXPECT_EQ(a.fields.topLine, b.fields.topLine);
    EXPECT_EQ(a.fields.cursorColumn, b.fields.cursorColumn);
    EXPECT_EQ(a.fields.cursorRow, b.fields.cursorRow);
    EXPECT_EQ(a.fields.pastEnd, b.fields.pastEnd);
    EXPECT_EQ(a.rows, b.rows);
}

}  // namespace

// The cursor's own column belongs to the box: three steps right from column 2 mark columns 2 to 5,
// four characters wide. The second row, "ab", ends before column 2 and so gives four blanks.
TEST(PasteBuffer, BoxCopyIsExactlyAsWideAsTheBox) {
    editfix::layOutScreen();
    resetBlocks();
    // The old content is longer in both directions, so the copy has to shorten the first line and
    // remove two of the four lines.
    fillPasteBuffer({"an old first line, longer than the box", "old", "old", "old"}, 0);
    int32_t firstCapacity = pasteBuffer->firstLine->capacity;
    Document* d = makeDocument({"abcdefgh", "ab", "xyz"});
    EditWindow w = makeWindow(d);
    placeCursor(&w, 0, 2);
    send(&w, {cmdSelRight, cmdSelRight, cmdSelRight, cmdSelDown, cmdCopy});
    EXPECT_EQ(linesOf(pasteBuffer), (Lines{"cdef", "    "}));
    EXPECT_EQ(pasteBuffer->firstLine->capacity, firstCapacity);  // the line keeps its block
    EXPECT_TRUE(pasteIsBox);
    EXPECT_FALSE(selectionActive);
    EXPECT_EQ(selectionModeField(), "Box ");
    EXPECT_EQ(linesOf(d), (Lines{"abcdefgh", "ab", "xyz"}));
    EXPECT_FALSE(d->modified);  // Copy is no change
}

TEST(PasteBuffer, LineCopyTakesWholeLinesAndGrowsTheBuffer) {
    editfix::layOutScreen();
    resetBlocks();
    Document* d = makeDocument({"a", "  bb", "ccc", "d"});
    EditWindow w = makeWindow(d);
    placeCursor(&w, 1, 0);
    send(&w, {cmdSelDown, cmdSelDown, cmdCopy});
    EXPECT_EQ(linesOf(pasteBuffer), (Lines{"  bb", "ccc"}));
    EXPECT_FALSE(pasteIsBox);
    EXPECT_EQ(selectionModeField(), "Line");
    EXPECT_STREQ(pasteBuffer->path, "paste");
    EXPECT_EQ(editfix::lineCount(d), 4);
}

// A copy that takes nothing still changes the paste buffer: the lines after the first go, the
// first keeps its old text, and the box flag is cleared.
TEST(PasteBuffer, ACopyOfNoLineKeepsOnlyTheFirstLine) {
    struct Case {
        const char* what;
        int line;
        Codes keys;
    } cases[] = {
        {"an empty line selection", 0, {cmdSelDown, cmdSelUp, cmdCopy}},
        {"a mark on the past-end row", 2, {cmdSelUp, cmdCopy}},
    };
    for (const Case& c : cases) {
        editfix::layOutScreen();
        resetBlocks();
        // The box flag starts as set, so that finding it clear afterwards shows that Copy did it.
        fillPasteBuffer({"keep", "x", "y"}, 0xFF);
        Document* d = makeDocument({"a", "b"});
        EditWindow w = makeWindow(d);
        placeCursor(&w, c.line, 0);
        send(&w, c.keys);
        EXPECT_EQ(linesOf(pasteBuffer), (Lines{"keep"})) << c.what;
        EXPECT_FALSE(pasteIsBox) << c.what;
    }
}

// A document keeps at least one line, so cutting all four leaves a single empty one with the
// cursor on it. If lines remain above the cut, the cursor ends on the past-end row below them.
TEST(PasteBuffer, CutRemovesWhatItCopies) {
    struct Case {
        const char* what;
        int line;
        Codes keys;
        Lines pasted, left;
        int toLine;
        bool pastEnd;
    } cases[] = {
        {"to the end: the cursor is on the past-end row", 2, {cmdSelFileEnd, cmdCut}, {"c", "d"}, {"a", "b"}, 2, true},
        {"all lines: one empty line is left", 0, {cmdSelFileEnd, cmdCut}, {"a", "b", "c", "d"}, {""}, 0, false},
        {"a box past the ends of the lines removes nothing", 1, {cmdSelRight, cmdSelDown, cmdCut}, {"  ", "  "},
         {"a", "b", "c", "d"}, 1, false},
    };
    for (const Case& c : cases) {
        editfix::layOutScreen();
        resetBlocks();
        Document* d = makeDocument({"a", "b", "c", "d"});
        EditWindow w = makeWindow(d, 40, 10);
        placeCursor(&w, c.line, c.line == 1 ? 1 : 0);
        send(&w, c.keys);
        EXPECT_EQ(linesOf(pasteBuffer), c.pasted) << c.what;
        EXPECT_EQ(linesOf(d), c.left) << c.what;
        EXPECT_EQ(rowIndex(d), c.toLine) << c.what;
        EXPECT_EQ(d->pastEnd != 0, c.pastEnd) << c.what;
        // The expectation comes from the lines: the flag must be set exactly when the text differs
        // from the original. The box of blanks fills the paste buffer but leaves the document
        // unmodified.
        EXPECT_EQ(d->modified != 0, c.left != Lines({"a", "b", "c", "d"})) << c.what << ": modified only by a change";
        expectPositionInvariant(w);
        expectScreenShowsDocument(w);
    }
}

// Each source line goes into its own document line at the same column, pushing the rest to the
// right: "bcdef" at column 3 with "zw" becomes "bcd" + "zw" + "ef". Lines that end earlier are
// filled with blanks up to that column, and missing lines are appended.
TEST(PasteBuffer, BoxPasteGoesInAtTheCursorColumn) {
    struct Case {
        const char* what;
        Lines lines;
        int line, column;
        Lines paste;
        Lines expected;
        int toLine;
    } cases[] = {
        {"short lines are padded", {"a", "bcdef"}, 0, 3, {"xy", "zw"}, {"a  xy", "bcdzwef"}, 0},
        {"at the last line new lines are appended", {"first", "ab"}, 1, 4, {"1", "2", "3"},
         {"first", "ab  1", "    2", "    3"}, 1},
        {"on the past-end row an empty line comes first", {"abc"}, 1, 2, {"x", "y"}, {"abc", "  x", "  y"}, 1},
        {"an empty source line still pads", {"", ""}, 0, 2, {"", "q"}, {"  ", "  q"}, 0},
    };
    for (const Case& c : cases) {
        editfix::layOutScreen();
        resetBlocks();
        fillPasteBuffer(c.paste, 0xFF);
        Document* d = makeDocument(c.lines);
        EditWindow w = makeWindow(d, 40, 10);
        placeCursor(&w, c.line, c.column);
        send(&w, {cmdPaste});
        EXPECT_EQ(linesOf(d), c.expected) << c.what;
        EXPECT_EQ(rowIndex(d), c.toLine) << c.what;
        // The cursor stays at the top left corner of the pasted block and does not move behind it.
        EXPECT_EQ(textColumn(d), c.column) << c.what;
        // A paste on the past-end row creates a real line there, so the flag has to be cleared
        // although the row index stays the same.
        EXPECT_FALSE(d->pastEnd) << c.what;
        EXPECT_EQ(linesOf(pasteBuffer), c.paste) << c.what;
        EXPECT_TRUE(d->modified) << c.what;
        expectPositionInvariant(w);
        expectScreenShowsDocument(w);
    }
}

// The cursor ends on the first pasted line at its first nonblank column, so "  p" gives column 2
// whatever the column was before. On the past-end row there is no line to go before, and the lines
// are added at the end.
TEST(PasteBuffer, LinePasteGoesInBeforeTheCursorLine) {
    struct Case {
        const char* what;
        Lines lines;
        int line;
        Lines expected;
        int toColumn;
    } cases[] = {
        {"in the middle", {"0", "1", "2", "3", "4", "5", "6"}, 5, {"0", "1", "2", "3", "4", "  p", "q", "5", "6"}, 2},
        {"on an empty first line", {"", "b"}, 0, {"  p", "q", "b"}, 2},
        {"on a first line with text", {"a", "b"}, 0, {"  p", "q", "a", "b"}, 2},
        {"on the past-end row of one line", {"a"}, 1, {"a", "  p", "q"}, 2},
    };
    for (const Case& c : cases) {
        editfix::layOutScreen();
        resetBlocks();
        fillPasteBuffer({"  p", "q"}, 0);
        Document* d = makeDocument(c.lines);
        // The first node must stay the document's first even when lines go in above its text. The
        // old text then moves to a node below, and this one takes the first pasted line.
        LineNode* first = d->firstLine;
        EditWindow w = makeWindow(d, 40, 10);
        // Column 7 lies beyond the texts used here, so a cursor that was simply left alone would
        // not pass for one set to column 2.
        placeCursor(&w, c.line, 7);
        // The index of the cursor's line does not change either, so the pasted text appears on the
        // row where the cursor already was.
        int row = d->cursorRow;
        send(&w, {cmdPaste});
        EXPECT_EQ(linesOf(d), c.expected) << c.what;
        EXPECT_EQ(d->firstLine, first) << c.what;
        EXPECT_EQ(d->cursorRow, row) << c.what;
        EXPECT_EQ(rowIndex(d), c.line) << c.what;
        EXPECT_EQ(d->currentLine, nthLine(d, c.line)) << c.what;
        EXPECT_EQ(textColumn(d), c.toColumn) << c.what;
        EXPECT_FALSE(d->pastEnd) << c.what;
        expectPositionInvariant(w);
        expectScreenShowsDocument(w);
    }
}

TEST(PasteBuffer, PasteReplacesTheSelectionAndTheNewFirstLineGrowsSafely) {
    editfix::layOutScreen();
    resetBlocks();
    fillPasteBuffer({"new"}, 0);
    Document* d = makeDocument({"old text of the first line", "b"});
    EditWindow w = makeWindow(d);
    placeCursor(&w, 1, 0);
    send(&w, {cmdSelDown, cmdPaste});
    EXPECT_EQ(linesOf(d), (Lines{"old text of the first line", "new"}));
    // The first node gets a fresh block when its text moves below it.
    placeCursor(&w, 0, 0);
    send(&w, {cmdPaste});
    EXPECT_EQ(linesOf(d), (Lines{"new", "old text of the first line", "new"}));
    // The block sized for the long text went down with that text; the first node's new block is
    // sized for the three characters of "new".
    EXPECT_EQ(d->firstLine->capacity, roundedCapacity(3));
    placeCursor(&w, 0, 3);
    // Ten more characters take the line from 3 to 13. The unchanged second line shows that the two
    // nodes do not write into the same memory.
    send(&w, {'-', '-', '-', '-', '-', '-', '-', '-', '-', '-'});
    EXPECT_EQ(linesOf(d)[0], "new----------");
    EXPECT_EQ(linesOf(d)[1], "old text of the first line");
}

// Paste without a buffer must not create one as a side effect, nor touch the document.
TEST(PasteBuffer, NothingIsPastedBeforeThereIsAPasteBuffer) {
    editfix::layOutScreen();
    resetBlocks();
    Document* d = makeDocument({"a"});
    EditWindow w = makeWindow(d);
    send(&w, {cmdPaste});
    EXPECT_EQ(linesOf(d), (Lines{"a"}));
    EXPECT_EQ(pasteBuffer, nullptr);
}

TEST(PasteBuffer, FlipReversesTheLinesAndTheirBlocksTravelWithThem) {
    editfix::layOutScreen();
    resetBlocks();
    // The lengths differ so that a capacity left behind on the wrong node can show up; with equal
    // lines the check below could not tell.
    Lines lines{"1", "two-two-two-two-two", "3", "four", "five five five five five"};
    fillPasteBuffer(lines, 0);
    std::vector<int32_t> capacities;
    for (const LineNode* l = pasteBuffer->firstLine; l; l = l->next) capacities.push_back(l->capacity);
    // With five lines index 2 is the middle, which has no partner to change with and must remain
    // the same node.
    LineNode* middle = nthLine(pasteBuffer, 2);
    Document* d = makeDocument({"doc"});
    EditWindow w = makeWindow(d, 40, 10);
    flipPasteBuffer(&w);
    EXPECT_EQ(linesOf(pasteBuffer), (Lines{lines[4], lines[3], lines[2], lines[1], lines[0]}));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(nthLine(pasteBuffer, i)->capacity, capacities[4 - i]) << i;
    EXPECT_EQ(nthLine(pasteBuffer, 2), middle);

    // Edits of the exchanged lines, in the paste buffer and pasted.
    send(&w, {cmdEditpst, cmdLineEnd});
    // Grows the line that is now first, so the edit depends on the block and capacity it received
    // in the flip.
    for (char ch : std::string("+++++++++++")) send(&w, {static_cast<CommandCode>(ch)});
    // File end is the past-end row, so one step up reaches the last line, now "1". The '!' makes
    // it "1!", two backspaces empty it, and '#' is typed into the empty line.
    send(&w, {cmdFileEnd, cmdCurUp, cmdLineEnd, '!', cmdBackSpc, cmdBackSpc, '#'});
    send(&w, {cmdEditpst});
    EXPECT_EQ(linesOf(pasteBuffer), (Lines{lines[4] + "+++++++++++", lines[3], "3", lines[1], "#"}));
    send(&w, {cmdPaste});
    EXPECT_EQ(linesOf(d)[0], lines[4] + "+++++++++++");
    EXPECT_EQ(linesOf(d)[4], "#");
}

// The smallest sizes: a single line has nothing to change with, and two lines change places with
// no middle line between them.
TEST(PasteBuffer, FlipOfOneOrTwoLines) {
    editfix::layOutScreen();
    resetBlocks();
    Document* d = makeDocument({"doc"});
    EditWindow w = makeWindow(d, 40, 10);
    fillPasteBuffer({"only"}, 0);
    flipPasteBuffer(&w);
    EXPECT_EQ(linesOf(pasteBuffer), (Lines{"only"}));
    fillPasteBuffer({"a", "b"}, 0);
    flipPasteBuffer(&w);
    EXPECT_EQ(linesOf(pasteBuffer), (Lines{"b", "a"}));
}

TEST(PasteBuffer, EditpstTwiceGivesBackTheSameView) {
    editfix::layOutScreen(true);
    resetBlocks();
    std::vector<std::string> lines;
    for (int i = 0; i < 60; ++i) lines.push_back("line " + std::to_string(i) + " with some text to scroll past");
    Document* d = makeDocument(lines, "C:\\T\\NOTES.TXT");
    EditWindow w = makeWindow(d, textArea.width, textArea.height);
    placeCursor(&w, 40, 95);
    // Window and title are drawn before the snapshot, so its rows hold what the second editpst has
    // to draw again.
    redrawWindow(&w);
    drawTitle(&w);
    Snapshot before = snapshot(w);

    send(&w, {cmdEditpst});
    EXPECT_TRUE(editingPasteBuffer);
    // An ASSERT, because the keys that follow go to whatever document the window shows; if that
    // were still the file, the rest of the test would mean nothing.
    ASSERT_EQ(w.document, pasteBuffer);
    // The title is on the row directly above the window's text.
    EXPECT_NE(harness::screenRow(w.y - 1).find("[paste]"), std::string::npos);
    send(&w, {'h', 'i', cmdEnter, 'x'});
    EXPECT_FALSE(d->modified);  // editing the paste buffer changes no file
    send(&w, {cmdEditpst});
    EXPECT_FALSE(editingPasteBuffer);
    expectSameView(before, snapshot(w));
    EXPECT_EQ(linesOf(pasteBuffer), (Lines{"hi", "x"}));
    EXPECT_FALSE(d->modified);

    // Opened again, the paste buffer shows its start, not where it was left.
    send(&w, {cmdEditpst});
    EXPECT_EQ(pasteBuffer->currentLine, pasteBuffer->firstLine);
    EXPECT_EQ(rowIndex(pasteBuffer), 0);
    EXPECT_EQ(textColumn(pasteBuffer), 0);
    expectScreenShowsDocument(w);
}

// Copy, Cut and Paste would make the paste buffer both source and target, so they do nothing here
// and even leave the selection active. Clear does not use the buffer as a store and removes the
// marked line "p0".
TEST(PasteBuffer, WhileItIsEditedOnlyClearWorksOnTheSelection) {
    editfix::layOutScreen();
    resetBlocks();
    fillPasteBuffer({"p0", "p1", "p2"}, 0);
    Document* d = makeDocument({"a", "b"});
    EditWindow w = makeWindow(d, 40, 10);
    placeCursor(&w, 0, 0);
    send(&w, {cmdSelDown});
    send(&w, {cmdEditpst});
    EXPECT_FALSE(selectionActive);  // editpst ends the selection
    send(&w, {cmdSelDown, cmdCopy, cmdCut, cmdPaste});
    EXPECT_TRUE(selectionActive);
    EXPECT_EQ(linesOf(pasteBuffer), (Lines{"p0", "p1", "p2"}));
    send(&w, {cmdClear});
    EXPECT_EQ(linesOf(pasteBuffer), (Lines{"p1", "p2"}));
    send(&w, {cmdEditpst});
    // The line marked before the switch is still there: neither ending the selection nor the Clear
    // in the paste buffer reached the document.
    EXPECT_EQ(linesOf(d), (Lines{"a", "b"}));
    EXPECT_FALSE(d->modified);
}

// clipboard: Copy and Cut also put what they copied on the host's clipboard,
// as UTF-8 from the code page's characters; nothing without the setting, or
// when nothing was marked.
TEST(PasteBuffer, CopyAndCutPutTheTextOnTheClipboardWithTheSetting) {
    struct Case {
        const char* what;
        uint8_t setting;
        int line, column;
        Codes keys;
        const char* text;  // null: nothing goes to the clipboard
    } cases[] = {
        {"lines, each with its break", 0xFF, 0, 0, {cmdSelDown, cmdSelDown, cmdCopy}, "caf\xC3\xA9 \xE2\x95\x94\n  two\n"},
        {"a box, breaks between its rows", 0xFF, 0, 1, {cmdSelRight, cmdSelRight, cmdSelDown, cmdCut}, "af\xC3\xA9\n tw"},
        {"the last line, cut", 0xFF, 2, 0, {cmdSelDown, cmdCut}, "three\n"},
        {"nothing marked", 0xFF, 0, 0, {cmdCopy, cmdCut}, nullptr},
        {"the setting off", 0, 0, 0, {cmdSelDown, cmdCopy}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editfix::layOutScreen();
        resetBlocks();
        // Starts the count at zero for each case, so a 1 below stands for this case's single Copy
        // or Cut.
        headlessReset();
        clipboard = c.setting;
        // Bytes of the code page, each a single column in the document. On the clipboard 0x82
        // becomes the two bytes C3 A9 and 0xC9 the three bytes E2 95 94, so box columns are
        // counted in characters, not in UTF-8 bytes.
        Document* d = makeDocument({"caf\x82 \xC9", "  two", "three"});
        EditWindow w = makeWindow(d);
        placeCursor(&w, c.line, c.column);
        send(&w, c.keys);
        if (c.text) {
            EXPECT_EQ(headlessClipboardCount(), 1);
            EXPECT_EQ(headlessClipboard(), c.text);
        } else {
            // Checking the count, not the text, tells "nothing was put there" from "an empty text
            // was put there".
            EXPECT_EQ(headlessClipboardCount(), 0);
        }
    }
    // The setting is global; left on, it would make copies in later tests write to the clipboard.
    clipboard = 0;
}

// A character the session gave a byte to goes to the clipboard as itself,
// of whatever length its UTF-8 is.
TEST(PasteBuffer, TheClipboardGetsTheSessionsCharacters) {
    editfix::layOutScreen();
    resetBlocks();
    headlessReset();
    sessionTableUse(true);
    // The document stores one byte per character, so the session lends a byte to a character the
    // code page lacks. The cast is needed because std::string holds char.
    std::string euro(1, static_cast<char>(sessionGiveByte(0x20AC)));
    std::string smile(1, static_cast<char>(sessionGiveByte(0x1F600)));
    clipboard = 0xFF;
    Document* d = makeDocument({"5 " + euro + " " + smile + " \x82"});
    EditWindow w = makeWindow(d);
    send(&w, {cmdSelDown, cmdCopy});
    // The given characters come out in three and four bytes and 0x82 in two, so one line covers
    // three UTF-8 lengths, session bytes and a code page byte together.
    EXPECT_EQ(headlessClipboard(), "5 \xE2\x82\xAC \xF0\x9F\x98\x80 \xC3\xA9\n");
    clipboard = 0;
}
