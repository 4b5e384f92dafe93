// Setting, cycling, deleting and visiting bookmarks, across documents.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "app/dispatcher.h"
#include "edit/bookmarks.h"
#include "edit/selection.h"
#include "edit_fixture.h"
#include "platform/dos.h"
#include "edit/document_files.h"

using editfix::expectPositionInvariant;
using editfix::expectScreenShowsDocument;
using editfix::makeDocument;
using editfix::makeWindow;
using editfix::placeCursor;
using editfix::rowIndex;

namespace {

using editfix::Codes;
using editfix::Lines;
using editfix::send;

// Each line's text carries its own index, so the screen shows which line a window row holds.
Lines numberedLines(int count) {
    Lines lines;
    for (int i = 0; i < count; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

// Goes through the command itself, so the record is added at the end of the table and becomes the
// current one, just as when a user sets it.
void mark(EditWindow* w, int line, int column) {
    placeCursor(w, line, column);
    send(w, {cmdAddBmrk});
}

// The DOS path of a host directory ("/tmp/x/" gives "C:\TMP\X").
std::string dosPathOf(std::string host) {
    if (host.size() > 1 && host.back() == '/') host.pop_back();
    std::replace(host.begin(), host.end(), '/', '\\');
    // The parameter is unsigned char because toupper is undefined for negative values other than
    // EOF, which a plain char may hold.
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::toupper(c); });
    return "C:" + host;
}

// The host directory that the current DOS directory stands for ("/tmp/x").
std::string currentDirectory() {
    char dos[dosPathSize], host[dosPathSize];
    // If either call fails, the result is an empty string, which no test directory equals, and the
    // buffers are not read. The path has no trailing slash, so callers add one before comparing
    // with makeTempDir's.
    if (!dosGetCurrentDirectory(dos, dosPathSize) || !dosHostPath(dos, host, dosPathSize)) return "";
    return host;
}

class Bookmarks : public ::testing::Test {
protected:
    // The selection and the bookmark table are globals that outlive a test. Tests that run through
    // several cases call this again before each one.
    void SetUp() override {
        editfix::layOutScreen();
        selectionActive = 0;
        bookmarks = nullptr;
        bookmarkCount = 0;
        currentBookmark = -1;
    }
};

}  // namespace

TEST_F(Bookmarks, WithNoneTheCommandsDoNothing) {
    Document* d = makeDocument(numberedLines(10));
    EditWindow w = makeWindow(d, 40, 8);
    placeCursor(&w, 3, 2);
    send(&w, {cmdDelBmrk, cmdNextBmrk, cmdPrevBmrk});
    EXPECT_EQ(bookmarkCount, 0);
    EXPECT_EQ(currentBookmark, -1);
    EXPECT_EQ(rowIndex(d), 3);
    EXPECT_EQ(textColumn(d), 2);
}

TEST_F(Bookmarks, NextAndPrevCycleInTheOrderTheyWereSet) {
    Document* d = makeDocument(numberedLines(40));
    EditWindow w = makeWindow(d, 40, 8);
    mark(&w, 5, 1);   // P
    mark(&w, 15, 2);  // Q
    mark(&w, 25, 3);  // R
    EXPECT_EQ(bookmarkCount, 3);
    EXPECT_EQ(currentBookmark, 2);
    // Moves the cursor only; R stays the current bookmark.
    placeCursor(&w, 0, 0);

    // R is index 2, so Next first wraps to 0 and then goes on to 1, 2 and 0 again. Prev wraps from
    // 0 back to 2 and continues with 1 and 0.
    struct Step {
        CommandCode key;
        int line, column;
    } steps[] = {
        {cmdNextBmrk, 5, 1}, {cmdNextBmrk, 15, 2}, {cmdNextBmrk, 25, 3}, {cmdNextBmrk, 5, 1},
        {cmdPrevBmrk, 25, 3}, {cmdPrevBmrk, 15, 2}, {cmdPrevBmrk, 5, 1},
    };
    for (const Step& s : steps) {
        send(&w, {s.key});
        EXPECT_EQ(rowIndex(d), s.line);
        EXPECT_EQ(textColumn(d), s.column);
        expectPositionInvariant(w);
        expectScreenShowsDocument(w);
    }
}

TEST_F(Bookmarks, DeletingMakesTheFollowingOrTheNewLastOneCurrent) {
    Document* d = makeDocument(numberedLines(40));
    EditWindow w = makeWindow(d, 40, 8);
    mark(&w, 5, 0);
    mark(&w, 15, 0);
    mark(&w, 25, 0);
    // From R, the first Next wraps to P and the second reaches Q.
    send(&w, {cmdNextBmrk, cmdNextBmrk});  // Q current
    ASSERT_EQ(currentBookmark, 1);
    send(&w, {cmdDelBmrk});
    EXPECT_EQ(bookmarkCount, 2);
    EXPECT_EQ(currentBookmark, 1);  // R
    // A bookmark stores the view, not a line number: the first line shown plus the cursor's row in
    // the window gives the line. The record of R has moved down into the place of Q.
    EXPECT_EQ(bookmarks[1].topLine + bookmarks[1].cursorRow, 25);
    send(&w, {cmdDelBmrk});  // R, the last one: P becomes current
    EXPECT_EQ(bookmarkCount, 1);
    EXPECT_EQ(currentBookmark, 0);
    send(&w, {cmdDelBmrk});
    EXPECT_EQ(bookmarkCount, 0);
    EXPECT_EQ(currentBookmark, -1);
    // Deleting the last record gives up the table as well, leaving the same state as before the
    // first bookmark.
    EXPECT_EQ(bookmarks, nullptr);

    // With R current, deleting it makes Q current.
    mark(&w, 5, 0);
    mark(&w, 15, 0);
    mark(&w, 25, 0);
    send(&w, {cmdDelBmrk});
    EXPECT_EQ(currentBookmark, 1);
    EXPECT_EQ(bookmarks[1].topLine + bookmarks[1].cursorRow, 15);
}

TEST_F(Bookmarks, AVisitShowsTheRememberedView) {
    Document* d = makeDocument(numberedLines(60));
    EditWindow w = makeWindow(d, 40, 20);
    d->currentLine = editfix::nthLine(d, 40);
    d->topLine = 30;
    d->cursorRow = 10;
    d->cursorColumn = 7;
    send(&w, {cmdAddBmrk});
    placeCursor(&w, 2, 0);
    send(&w, {cmdNextBmrk});
    EXPECT_EQ(d->topLine, 30);
    EXPECT_EQ(d->cursorRow, 10);
    EXPECT_EQ(d->currentLine, editfix::nthLine(d, 40));
    EXPECT_EQ(textColumn(d), 7);
    EXPECT_EQ(harness::screenText(w.x, w.y, 7), "line 30");
    expectPositionInvariant(w);
    expectScreenShowsDocument(w);
}

TEST_F(Bookmarks, AVisitEndsTheSelectionLikeEveryPlainMotion) {
    Document* d = makeDocument(numberedLines(10));
    EditWindow w = makeWindow(d, 40, 8);
    mark(&w, 1, 0);
    placeCursor(&w, 4, 0);
    send(&w, {cmdSelDown, cmdNextBmrk});
    EXPECT_FALSE(selectionActive);
    EXPECT_EQ(rowIndex(d), 1);
}

TEST_F(Bookmarks, ABookmarkWhoseLineIsGoneLandsOnThePastEndRow) {
    struct Case {
        const char* what;
        int lines, linesLeft;
        int topLine, cursorRow;  // expected
    } cases[] = {
        {"the remembered window row is kept", 60, 30, 20, 10},
        {"the view cannot start above the first line", 60, 5, 0, 5},
        {"a bookmark set on the past-end row comes back there", 40, 40, 30, 10},
    };
    for (const Case& c : cases) {
        SetUp();
        Document* d = makeDocument(numberedLines(c.lines));
        EditWindow w = makeWindow(d, 40, 20);
        // Line 40 in window row 10, column 3.
        placeCursor(&w, 40, 3);
        // Replaces the view placeCursor chose by a known one for the same line, 30 + 10 = 40.
        d->topLine = 30;
        d->cursorRow = 10;
        send(&w, {cmdAddBmrk});
        placeCursor(&w, 0, 0);
        while (editfix::lineCount(d) > c.linesLeft) deleteLine(editfix::nthLine(d, c.linesLeft));
        send(&w, {cmdNextBmrk});
        EXPECT_TRUE(d->pastEnd) << c.what;
        EXPECT_EQ(d->topLine, c.topLine) << c.what;
        EXPECT_EQ(d->cursorRow, c.cursorRow) << c.what;
        // The remembered column is kept although the past-end row has no text.
        EXPECT_EQ(textColumn(d), 3) << c.what;
        expectPositionInvariant(w);
        expectScreenShowsDocument(w);
    }
}

TEST_F(Bookmarks, AVisitSwitchesToTheDocumentAndItsDirectory) {
    std::string hostX = harness::makeTempDir(), hostY = harness::makeTempDir();
    std::string dirX = dosPathOf(hostX), dirY = dosPathOf(hostY);
    Document* x = makeDocument(numberedLines(50), (dirX + "\\X.TXT").c_str());
    Document* y = makeDocument(numberedLines(5), (dirY + "\\Y.TXT").c_str());
    // The document made last stands first in the table. The visit below selects x by its index and
    // must leave this order alone.
    ASSERT_EQ(documentTable.documents[0], y);
    EditWindow w = makeWindow(x, 40, 20);
    placeCursor(&w, 33, 4);
    send(&w, {cmdAddBmrk});
    placeCursor(&w, 0, 0);
    // Showing y makes its directory current, so the visit has a directory to change back.
    showDocument(&w, y);
    EXPECT_EQ(currentDirectory() + "/", hostY);
    send(&w, {cmdNextBmrk});
    EXPECT_EQ(w.document, x);
    EXPECT_EQ(documentTable.documents[documentTable.currentIndex], x);
    EXPECT_EQ(currentDirectory() + "/", hostX);
    EXPECT_EQ(rowIndex(x), 33);
    EXPECT_EQ(textColumn(x), 4);
    EXPECT_EQ(documentTable.documents[0], y);  // a visit does not reorder the table
    expectScreenShowsDocument(w);
}

TEST_F(Bookmarks, ClosingADocumentRemovesAllItsBookmarks) {
    struct Case {
        const char* what;
        int current;         // index before the close
        int currentAfter;    // index after it
    } cases[] = {
        {"the current one survives and keeps its record", 4, 1},
        {"the current one is removed: the following record", 2, 1},
        {"the current one before the removed ones stays", 0, 0},
        {"the last surviving record", 5, 2},
    };
    for (const Case& c : cases) {
        SetUp();
        Document* a = makeDocument(numberedLines(10), "C:\\A.TXT");
        Document* b = makeDocument(numberedLines(10), "C:\\B.TXT");
        Document* cc = makeDocument(numberedLines(10), "C:\\C.TXT");
        EditWindow w = makeWindow(a, 40, 8);
        struct Set {
            Document* document;
            int line;
        } sets[] = {{a, 1}, {b, 2}, {b, 3}, {b, 4}, {cc, 5}, {a, 6}};
        for (const Set& s : sets) {
            // The window's document is switched directly, so that records of three documents
            // interleave without any visits in between.
            w.document = s.document;
            mark(&w, s.line, 0);
        }
        // Set directly, since marking always leaves the newest record current.
        currentBookmark = c.current;
        w.document = b;
        closeDocument(&w);
        ASSERT_EQ(bookmarkCount, 3) << c.what;
        EXPECT_EQ(bookmarks[0].document, a) << c.what;
        EXPECT_EQ(bookmarks[1].document, cc) << c.what;
        EXPECT_EQ(bookmarks[2].document, a) << c.what;
        EXPECT_EQ(bookmarks[2].topLine + bookmarks[2].cursorRow, 6) << c.what;
        EXPECT_EQ(currentBookmark, c.currentAfter) << c.what;
    }
}

TEST_F(Bookmarks, ClosingTheOnlyMarkedDocumentLeavesNone) {
    Document* a = makeDocument(numberedLines(10), "C:\\A.TXT");
    EditWindow w = makeWindow(a, 40, 8);
    mark(&w, 1, 0);
    mark(&w, 2, 0);
    closeDocument(&w);
    EXPECT_EQ(bookmarkCount, 0);
    EXPECT_EQ(currentBookmark, -1);
    send(&w, {cmdNextBmrk});  // the new document is not touched
    EXPECT_EQ(rowIndex(w.document), 0);
}

TEST_F(Bookmarks, PasteBufferBookmarksAreVisitedOnlyWhileItIsEdited) {
    // The paste buffer is global too and SetUp does not reset it, so the test starts without one.
    pasteBuffer = nullptr;
    editingPasteBuffer = 0;
    Document* d = makeDocument(numberedLines(10));
    EditWindow w = makeWindow(d, 40, 8);
    mark(&w, 6, 0);  // in the file
    // Types the lines a, b and c and sets the bookmark behind the c, at row 2, column 1. It
    // becomes record 1 after the file's record 0, and the cursor then goes to the start so that a
    // visit can be seen.
    send(&w, {cmdEditpst, 'a', cmdEnter, 'b', cmdEnter, 'c', cmdAddBmrk, cmdFileStrt});
    ASSERT_EQ(w.document, pasteBuffer);

    send(&w, {cmdPrevBmrk});  // the file's: the window stays on the paste buffer
    EXPECT_EQ(w.document, pasteBuffer);
    EXPECT_EQ(rowIndex(pasteBuffer), 0);
    // The skipped visit still made record 0 current. Had it not, this Next would wrap from 1 to
    // the file's bookmark instead of reaching the paste buffer's.
    send(&w, {cmdNextBmrk});  // the paste buffer's own
    EXPECT_EQ(rowIndex(pasteBuffer), 2);
    EXPECT_EQ(textColumn(pasteBuffer), 1);
    expectPositionInvariant(w);

    send(&w, {cmdEditpst});
    ASSERT_EQ(w.document, d);
    placeCursor(&w, 0, 0);
    // Record 1 is current after the visit above, so Prev reaches the file's record 0, and the Next
    // after it comes to the paste buffer's again.
    send(&w, {cmdPrevBmrk});  // the file's
    EXPECT_EQ(rowIndex(d), 6);
    send(&w, {cmdNextBmrk});  // the paste buffer's: nothing happens
    EXPECT_EQ(w.document, d);
    EXPECT_EQ(rowIndex(d), 6);
    expectPositionInvariant(w);
}
