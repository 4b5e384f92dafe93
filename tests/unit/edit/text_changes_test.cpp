/*
 * Runs the editing commands directly on small documents and compares the resulting lines, the
 * cursor's row and column and the state of the screen with what is expected. The typing, delete,
 * backspace and enter tables go through one helper, which issues a single command per case; the
 * later tests type over a mark or paste text. The insert mode and the keep-format setting are
 * globals, so a test that depends on one sets it before the command. Those that turn the
 * keep-format setting on put it back to 0 at the end.
 */
#include <gtest/gtest.h>

#include "edit/motion.h"
#include "edit/text_changes.h"
#include "edit_fixture.h"
#include "platform/video.h"
#include "text/file_format.h"

using editfix::expectPositionInvariant;
using editfix::expectScreenShowsDocument;
using editfix::linesOf;
using editfix::makeDocument;
using editfix::makeWindow;
using editfix::placeCursor;
using editfix::rowIndex;

namespace {

using Lines = std::vector<std::string>;

enum class Key { type, del, backspace, enter };

struct Case {
    const char* what;
    Lines lines;
    int line, column;
    Key key;
    char ch;
    Lines expected;
    int toLine, toColumn;
    // The typing, delete and enter cases expect false even where the text changes, because those
    // functions, called directly, leave the flag alone.
    bool modified;  // as backspace marks it itself
};

// Smaller sizes than the default let a case start at the window's edge, where the command has to
// scroll the view.
void run(const Case& c, uint8_t insert, int width = 80, int height = 24) {
    editfix::layOutScreen();
    insertMode = insert;
    Document* d = makeDocument(c.lines);
    EditWindow w = makeWindow(d, width, height);
    placeCursor(&w, c.line, c.column);
    // Draws the document before the command, so the closing screen check judges the command's
    // changes on a window that already showed the old text.
    redrawWindow(&w);
    switch (c.key) {
    case Key::type: typeCommand(&w, c.ch); break;
    case Key::del: deleteCommand(&w); break;
    case Key::backspace: backspaceCommand(&w); break;
    case Key::enter: enterCommand(&w); break;
    }
    EXPECT_EQ(linesOf(d), c.expected) << c.what;
    EXPECT_EQ(rowIndex(d), c.toLine) << c.what;
    EXPECT_EQ(textColumn(d), c.toColumn) << c.what;
    EXPECT_EQ(d->modified != 0, c.modified) << c.what;
    expectPositionInvariant(w);
    expectScreenShowsDocument(w);
}

}  // namespace

// The cases in the shared table have nothing under the cursor to overwrite, so both modes must
// give the same result. With "ab" and the cursor in column 5, three blanks fill columns 2 to 4,
// the x goes to column 5 and the cursor to 6. On the past-end row typing first makes a new line,
// which is padded in the same way.
TEST(TextChanges, TypingInsertsOrOverwrites) {
    Case both[] = {
        {"past the end pads with blanks", {"ab"}, 0, 5, Key::type, 'x', {"ab   x"}, 0, 6, false},
        {"at the end", {"ab"}, 0, 2, Key::type, 'x', {"abx"}, 0, 3, false},
        {"on an empty document", {""}, 0, 0, Key::type, 'q', {"q"}, 0, 1, false},
        {"on the past-end row", {"abc"}, 1, 2, Key::type, 'x', {"abc", "  x"}, 1, 3, false},
    };
    for (const Case& c : both) {
        run(c, 0xFF);
        run(c, 0);
    }
    run({"insert", {"abc"}, 0, 1, Key::type, 'x', {"axbc"}, 0, 2, false}, 0xFF);
    run({"overwrite", {"abc"}, 0, 1, Key::type, 'x', {"axc"}, 0, 2, false}, 0);
    // In a window 10 wide, column 9 is the last one visible. Typing moves the cursor to column 10,
    // so the view must scroll to keep it in sight.
    run({"at the right edge the view scrolls", {"0123456789"}, 0, 9, Key::type, 'x', {"012345678x9"}, 0, 10, false},
        0xFF, 10, 5);
}

TEST(TextChanges, TypingGrowsTheBlockOnlyEveryEightCharacters) {
    editfix::layOutScreen();
    Document* d = makeDocument({""});
    EditWindow w = makeWindow(d);
    insertMode = 0xFF;
    int resizes = 0;
    // Taken before the loop, so that growth at the very first character is counted too.
    int32_t capacity = d->firstLine->capacity;
    for (int i = 0; i < 64; ++i) {
        typeCommand(&w, 'a');
        if (d->firstLine->capacity != capacity) ++resizes;
        capacity = d->firstLine->capacity;
    }
    // 64 characters at one resize per 8 make 8 changes of capacity; growing at every character
    // would make 64.
    EXPECT_EQ(resizes, 8);
    EXPECT_EQ(d->firstLine->length, 64);
}

// At or beyond the end of a line, delete pulls up the next one, with blanks up to the cursor:
// "abc" at column 5 becomes "abc  def". Deleting the b of "a  b" leaves trailing blanks, which are
// trimmed to "a", yet the cursor stays in column 3, now beyond the text. On the last line's end
// and on the past-end row there is nothing to join, so nothing changes.
TEST(TextChanges, DeleteRemovesOrJoins) {
    Case cases[] = {
        {"joins at the end", {"abc", "def"}, 0, 3, Key::del, 0, {"abcdef"}, 0, 3, false},
        {"joins at the cursor column", {"abc", "def"}, 0, 5, Key::del, 0, {"abc  def"}, 0, 5, false},
        {"trims the trailing blanks", {"a  b"}, 0, 3, Key::del, 0, {"a"}, 0, 3, false},
        {"in the middle", {"abcd", "x"}, 0, 1, Key::del, 0, {"acd", "x"}, 0, 1, false},
        {"at the end of the last line", {"abc"}, 0, 3, Key::del, 0, {"abc"}, 0, 3, false},
        {"on the past-end row", {"abc"}, 1, 0, Key::del, 0, {"abc"}, 1, 0, false},
        {"joins an empty line", {"", "def", "g"}, 0, 0, Key::del, 0, {"def", "g"}, 0, 0, false},
    };
    for (const Case& c : cases) run(c, 0xFF);
}

// With the cursor on a line's first non-blank, backspace looks upwards for the nearest line
// indented less and moves the text there. From column 8 it skips the empty line, finds "      b"
// at 6 and stops at 6, without going on to the 2 further up. A line of two blanks counts as
// indented by 2. Elsewhere one character goes. Steps that merely move the cursor, beyond the text
// or on the past-end row, must leave the modified flag clear.
TEST(TextChanges, BackSpcDeletesJoinsOrOutdents) {
    Case cases[] = {
        {"column 0 of line 0", {"abc", "def"}, 0, 0, Key::backspace, 0, {"abc", "def"}, 0, 0, false},
        {"column 0 joins to the line above",
         {"l0", "l1", "l2", "abc", "def"}, 4, 0, Key::backspace, 0, {"l0", "l1", "l2", "abcdef"}, 3, 3, true},
        {"the character before the cursor", {"abc"}, 0, 2, Key::backspace, 0, {"ac"}, 0, 1, true},
        {"beyond the end only moves", {"abc"}, 0, 10, Key::backspace, 0, {"abc"}, 0, 9, false},
        {"just past the end deletes the last", {"abc"}, 0, 3, Key::backspace, 0, {"ab"}, 0, 2, true},
        {"outdent to the nearest shallower line",
         {"        if", "            x"}, 1, 12, Key::backspace, 0, {"        if", "        x"}, 1, 8, true},
        {"outdent skips empty lines",
         {"  a", "", "      b", "", "        c"}, 4, 8, Key::backspace, 0, {"  a", "", "      b", "", "      c"}, 4, 6,
         true},
        {"outdent to 0 when no line is shallower",
         {"    a", "        b", "    x"}, 2, 4, Key::backspace, 0, {"    a", "        b", "x"}, 2, 0, true},
        {"a blank line counts its length",
         {"  ", "     y"}, 1, 5, Key::backspace, 0, {"  ", "  y"}, 1, 2, true},
        {"not on the first non-blank: one character",
         {"  a", "    xy"}, 1, 5, Key::backspace, 0, {"  a", "    y"}, 1, 4, true},
        {"on the past-end row at column 0", {"abc"}, 1, 0, Key::backspace, 0, {"abc"}, 1, 0, false},
        {"on the past-end row it only moves left", {"abc"}, 1, 4, Key::backspace, 0, {"abc"}, 1, 3, false},
    };
    for (const Case& c : cases) run(c, 0xFF);
}

// The new line takes the indentation of the split one, in front of whatever was cut off. Splitting
// "    abc" at column 2 leaves "  " above, and the remaining "  abc" gets 4 more blanks, so its
// text starts at 6 while the cursor stands at 4. A new line without text is stored empty, although
// the cursor is placed at the indentation. From an empty or blank line the indentation comes from
// the line above.
TEST(TextChanges, EnterSplitsAndIndents) {
    Case cases[] = {
        {"in the middle", {"    abcdef"}, 0, 6, Key::enter, 0, {"    ab", "    cdef"}, 1, 4, false},
        {"at the end", {"    abc"}, 0, 7, Key::enter, 0, {"    abc", ""}, 1, 4, false},
        {"on an empty line below an indented one", {"  a", ""}, 1, 0, Key::enter, 0, {"  a", "", ""}, 2, 2, false},
        {"at column 0", {"abc"}, 0, 0, Key::enter, 0, {"", "abc"}, 1, 0, false},
        {"inside the indentation", {"    abc"}, 0, 2, Key::enter, 0, {"  ", "      abc"}, 1, 4, false},
        {"a blank line takes the indentation above", {"   x", "      "}, 1, 6, Key::enter, 0, {"   x", "      ", ""},
         2, 3, false},
        {"in the bottom row the view scrolls", {"a", "b", "c", "  d"}, 3, 3, Key::enter, 0, {"a", "b", "c", "  d", ""}, 4,
         2, false},
        {"on the past-end row a line is added", {"  abc"}, 1, 0, Key::enter, 0, {"  abc", ""}, 2, 2, false},
    };
    for (const Case& c : cases) run(c, 0xFF, 80, 4);
}

TEST(TextChanges, InsertTogglesTheModeAndTheCursorShape) {
    insertMode = 0xFF;
    uint8_t first, last;
    toggleInsert();
    biosReadCursor(nullptr, nullptr, &first, &last);
    EXPECT_EQ(insertMode, 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 13);
    toggleInsert();
    biosReadCursor(nullptr, nullptr, &first, &last);
    EXPECT_EQ(insertMode, 0xFF);
    EXPECT_EQ(first, 12);
    EXPECT_EQ(last, 13);
}

TEST(TextChanges, TypingWithALineSelectionReplacesTheMarkedLines) {
    editfix::layOutScreen();
    insertMode = 0xFF;
    Document* d = makeDocument({"keep", "drop 1", "drop 2", "   next"});
    EditWindow w = makeWindow(d);
    placeCursor(&w, 1, 0);
    startSelection(d, 4);
    moveCursor(&w, 0, 2);
    ASSERT_EQ(selFirstLine, 1);
    ASSERT_EQ(selLastLine, 2);
    // Deleting the marked lines puts the cursor on the n of "   next", column 3. The x goes in
    // there and leaves the cursor at 4.
    typeCommand(&w, 'x');
    EXPECT_EQ(linesOf(d), (Lines{"keep", "   xnext"}));
    EXPECT_EQ(textColumn(d), 4);
    EXPECT_EQ(selectionActive, 0);
    expectPositionInvariant(w);
    expectScreenShowsDocument(w);
}

// A pasted text goes in as text at the cursor: no indentation follows a line
// break, each break (CR LF, CR, LF) is a new line, a TAB expands as reading
// a file expands it, other bytes stay; insert and overwrite mode alike.
TEST(PastedText, GoesInAtTheCursorAsText) {
    // Tabs show how the two settings differ. With keepFormatting 0, "\ta\tb" takes 9 + 1 + 9 + 1 =
    // 20 columns. With 0xFF the stops count from the start of the line, not of the pasted text:
    // after "abx" a tab fills columns 3 to 7 and the y lands in column 8.
    struct PasteCase {
        const char* what;
        Lines lines;
        int line, column;
        // The literal with control bytes is split before its "b", since a hex escape takes in
        // every hex digit that follows and would swallow the b.
        std::string text;
        uint8_t keepFormatting, insert;
        Lines expected;
        int toLine, toColumn;
    } cases[] = {
        {"into a line", {"abcd"}, 0, 2, "XY", 0, 0xFF, {"abXYcd"}, 0, 4},
        {"over nothing in overwrite mode too", {"abcd"}, 0, 1, "XY", 0, 0, {"aXYbcd"}, 0, 3},
        {"CR LF, CR and LF each one break", {"abcd"}, 0, 2, "1\r\n2\r3\n4", 0, 0xFF, {"ab1", "2", "3", "4cd"}, 3, 1},
        {"a break at the end", {"abcd"}, 0, 2, "x\r", 0, 0xFF, {"abx", "cd"}, 1, 0},
        {"indented code as pasted, not a staircase", {"    start"}, 0, 9, "\nif (a) {\n    b();\n}", 0, 0xFF,
         {"    start", "if (a) {", "    b();", "}"}, 3, 1},
        {"past the line's end: blanks first, as typing", {"ab"}, 0, 5, "x", 0, 0xFF, {"ab   x"}, 0, 6},
        {"on the past-end row", {"ab"}, 1, 0, "x\ny", 0, 0xFF, {"ab", "x", "y"}, 2, 1},
        {"a TAB as nine blanks, as the DOS form reads it", {""}, 0, 0, "\ta\tb", 0, 0xFF,
         {"         a         b"}, 0, 20},
        {"with keepFormat a TAB to the next tab stop", {"ab"}, 0, 2, "x\ty\n\tz", 0xFF, 0xFF, {"abx     y", "        z"}, 1, 9},
        {"other controls stay", {""}, 0, 0, std::string("a\x01\x1b\x7f" "b"), 0, 0xFF, {"a\x01\x1b\x7f" "b"}, 0, 5},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(c.what);
        editfix::layOutScreen();
        keepFormat = c.keepFormatting;
        insertMode = c.insert;
        Document* d = makeDocument(c.lines);
        EditWindow w = makeWindow(d, 80, 24);
        placeCursor(&w, c.line, c.column);
        // The length is passed separately from the bytes, and 0xFF reports that something was
        // inserted.
        EXPECT_EQ(insertPastedText(&w, c.text.data(), static_cast<uint32_t>(c.text.size())), 0xFF);
        EXPECT_EQ(linesOf(d), c.expected);
        EXPECT_EQ(rowIndex(d), c.toLine);
        EXPECT_EQ(textColumn(d), c.toColumn);
        expectPositionInvariant(w);
        expectScreenShowsDocument(w);
    }
    // Back to the values that later tests in the same process may count on.
    keepFormat = 0;
    insertMode = 0xFF;
}

TEST(PastedText, ALineBeginningWithATabIsTabbedWithKeepFormat) {
    editfix::layOutScreen();
    keepFormat = 0xFF;
    Document* d = makeDocument({"x"});
    EditWindow w = makeWindow(d, 80, 24);
    placeCursor(&w, 0, 1);
    std::string text = "\n\tindented\nplain";
    insertPastedText(&w, text.data(), static_cast<uint32_t>(text.size()));
    EXPECT_EQ(linesOf(d), (Lines{"x", "        indented", "plain"}));
    // The tab itself is stored as 8 blanks, so the text alone no longer tells how the line began;
    // the mark on the line does. The line pasted after it and the one the paste started on must
    // not get that mark.
    EXPECT_TRUE(lineIsTabbed(editfix::nthLine(d, 1)));
    EXPECT_FALSE(lineIsTabbed(editfix::nthLine(d, 2)));
    EXPECT_FALSE(lineIsTabbed(editfix::nthLine(d, 0)));
    keepFormat = 0;
}

// A marked selection goes first, as Paste replaces it; nothing to paste and
// nothing marked changes nothing.
TEST(PastedText, ReplacesTheMarkedSelection) {
    editfix::layOutScreen();
    Document* d = makeDocument({"abc", "def", "ghi"});
    EditWindow w = makeWindow(d, 80, 24);
    placeCursor(&w, 1, 0);
    // One step down from column 0 marks "def" alone. Once it is gone the cursor is at the start of
    // "ghi", where XY goes in.
    editfix::send(&w, {cmdSelDown});
    ASSERT_TRUE(selectionActive);
    EXPECT_EQ(insertPastedText(&w, "XY", 2), 0xFF);
    EXPECT_FALSE(selectionActive);
    EXPECT_EQ(linesOf(d), (Lines{"abc", "XYghi"}));
    // With no text and no mark the call returns 0 and leaves the lines as they are.
    EXPECT_EQ(insertPastedText(&w, "", 0), 0);
    EXPECT_EQ(linesOf(d), (Lines{"abc", "XYghi"}));
}
