/*
 * Checks the cursor, paging, line, file, tab, word and scroll motions on small documents by
 * comparing the view they leave with positions worked out by hand. A test lays out the screen,
 * builds a document and a window on it, places the cursor and calls the motion, then reads the
 * result from the document's fields, the status line or the headless screen. The tab and word
 * functions do not move the cursor: they return a signed column distance, which the caller hands
 * to moveCursor. The view lives in the document and not in the window, so the helpers that read it
 * take a Document.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>

#include "edit/motion.h"
#include "edit_fixture.h"
#include "text/line_index.h"

using editfix::expectPositionInvariant;
using editfix::expectScreenShowsDocument;
using editfix::makeDocument;
using editfix::makeWindow;
using editfix::placeCursor;
using editfix::rowIndex;

namespace {

std::vector<std::string> numberedLines(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

// The expected values keep line = topLine + cursorRow, for example 25 = 20 + 5; keep that sum when
// adding cases. On the past-end row the line equals the number of lines, one more than the last
// index.
struct View {
    int line, topLine, cursorRow, column;
    bool pastEnd;
};

// Comparing pastEnd with 0 turns whatever nonzero value the flag holds into true, so views compare
// by meaning.
View viewOf(const Document* d) {
    return View{editfix::rowIndex(d), d->topLine, d->cursorRow, textColumn(d), d->pastEnd != 0};
}

// The fields are compared one by one so that a failure names the field that is off, with the
// case's text beside it.
void expectView(const Document* d, View expected, const std::string& what) {
    View v = viewOf(d);
    EXPECT_EQ(v.line, expected.line) << what;
    EXPECT_EQ(v.topLine, expected.topLine) << what;
    EXPECT_EQ(v.cursorRow, expected.cursorRow) << what;
    EXPECT_EQ(v.column, expected.column) << what;
    EXPECT_EQ(v.pastEnd, expected.pastEnd) << what;
}

}  // namespace

// Both steps have nowhere to go, but they must still write the position field: a motion that
// returned early on a zero delta would leave the filler text standing.
TEST(Motion, AtTheStartTheDeltasAreClampedButCursorAndPositionAreRefreshed) {
    editfix::layOutScreen();
    Document* d = makeDocument({"abc", "def"});
    EditWindow w = makeWindow(d);
    redrawWindow(&w);
    // Nine characters cover the field's full width, so the "00001:001" expected below can come
    // only from the call to moveCursor.
    putStatus(statusPositionColumn(), pageColorBot, "xxxxxxxxx");
    setCursorPos(40, 10);
    EXPECT_EQ(moveCursor(&w, -1, 0), 0xFF);
    EXPECT_EQ(editfix::positionField(), "00001:001");
    EXPECT_EQ(moveCursor(&w, 0, -1), 0xFF);
    expectView(d, {0, 0, 0, 0, false}, "still at the start");
    expectScreenShowsDocument(w);
}

// The return value tells whether the view scrolled: 0 after a scroll, 0xFF when the cursor moved
// inside the window. The window is 20 columns by 10 rows, so the edges are column 19 and row 9.
TEST(Motion, CursorStepsScrollTheViewByJustEnough) {
    editfix::layOutScreen();
    Document* d = makeDocument(numberedLines(40));
    EditWindow w = makeWindow(d, 20, 10);
    redrawWindow(&w);

    // Column 19 is the last visible one. The step to text column 20 raises leftColumn to 1 and
    // leaves the cursor at window column 19, since 1 + 19 = 20.
    placeCursor(&w, 0, 19);
    EXPECT_EQ(moveCursor(&w, 1, 0), 0) << "a scroll repaints the window";
    EXPECT_EQ(d->leftColumn, 1);
    EXPECT_EQ(d->cursorColumn, 19);
    expectScreenShowsDocument(w);

    // Set by hand to put the cursor on the left edge of a view that is already scrolled: text
    // column 5. One step left can then be met only by lowering leftColumn to 4.
    d->leftColumn = 5;
    d->cursorColumn = 0;
    EXPECT_EQ(moveCursor(&w, -1, 0), 0);
    EXPECT_EQ(d->leftColumn, 4);
    EXPECT_EQ(d->cursorColumn, 0);

    placeCursor(&w, 9, 3);
    EXPECT_EQ(moveCursor(&w, 0, 1), 0);
    expectView(d, {10, 1, 9, 3, false}, "down from the bottom row");
    expectScreenShowsDocument(w);
    EXPECT_EQ(moveCursor(&w, 0, -3), 0xFF);
    expectView(d, {7, 1, 6, 3, false}, "up inside the window");
    EXPECT_EQ(moveCursor(&w, 0, -100), 0);
    expectView(d, {0, 0, 0, 3, false}, "clamped at line 0");
    EXPECT_EQ(moveCursor(&w, 1000, 0), 0) << "no clamp to the right";
    EXPECT_EQ(textColumn(d), 1003);
    expectPositionInvariant(w);
}

// The past-end row is a cursor position with no line of its own. It is the lowest place a downward
// step can reach, and the column survives the trip there and back.
TEST(Motion, DownFromTheLastLineReachesThePastEndRowOnce) {
    editfix::layOutScreen();
    Document* d = makeDocument({"one", "two", "three"});
    EditWindow w = makeWindow(d, 20, 10);
    placeCursor(&w, 2, 4);
    moveCursor(&w, 0, 1);
    expectView(d, {3, 0, 3, 4, true}, "onto the past-end row");
    // No node exists for the past-end row, so currentLine stays on the last line and pastEnd alone
    // tells the two positions apart.
    EXPECT_EQ(d->currentLine, editfix::nthLine(d, 2));
    EXPECT_EQ(editfix::positionField(), "00004:005");
    moveCursor(&w, 0, 1);
    expectView(d, {3, 0, 3, 4, true}, "a second step does nothing");
    moveCursor(&w, 0, -1);
    expectView(d, {2, 0, 2, 4, false}, "back on the last line, same column");
    moveCursor(&w, 0, 5);
    expectView(d, {3, 0, 3, 4, true}, "a long step stops on the past-end row");
    expectPositionInvariant(w);
}

TEST(Motion, PagingMovesByOneWindowHeightOrNotAtAll) {
    struct Case {
        const char* what;
        int lines;
        int fromLine, fromTop;
        int direction;
        View expected;
    } cases[] = {
        {"down from line 5", 30, 5, 0, +1, {25, 20, 5, 2, false}},
        {"down with fewer than 20 lines below", 30, 25, 20, +1, {25, 20, 5, 2, false}},
        {"up with fewer than 20 lines above", 30, 10, 0, -1, {10, 0, 10, 2, false}},
        {"up, clamped at the top", 30, 25, 7, -1, {5, 0, 5, 2, false}},
        {"up from the past-end row", 30, 30, 15, -1, {10, 0, 10, 2, false}},
        {"down from the past-end row", 30, 30, 15, +1, {30, 15, 15, 2, true}},
        {"down onto the last line", 21, 0, 0, +1, {20, 20, 0, 2, false}},
    };
    for (const Case& c : cases) {
        editfix::layOutScreen();
        Document* d = makeDocument(numberedLines(c.lines));
        EditWindow w = makeWindow(d, 40, 20);
        placeCursor(&w, c.fromLine, 2);
        // Replaces the view that placeCursor chose. The row must be set with topLine, or the two
        // would no longer add up to the cursor's line.
        d->topLine = c.fromTop;
        d->cursorRow = c.fromLine - c.fromTop;
        movePage(&w, c.direction);
        expectView(d, c.expected, c.what);
        expectPositionInvariant(w);
    }
}

TEST(Motion, LineStartAndLineEnd) {
    struct Case {
        const char* line;
        int from;
        // The start is the first nonblank column, or 0 when the line has none; the end is the
        // text's length. "   abc" gives 3 and 6, whether the cursor comes from inside the text or
        // from beyond it.
        int start, end;
    } cases[] = {
        {"   abc", 10, 3, 6},
        {"   abc", 4, 3, 6},
        {"    ", 2, 0, 4},
        {"", 7, 0, 0},
        {"x", 0, 0, 1},
    };
    for (const Case& c : cases) {
        editfix::layOutScreen();
        Document* d = makeDocument({c.line});
        EditWindow w = makeWindow(d);
        placeCursor(&w, 0, c.from);
        lineStart(&w);
        EXPECT_EQ(textColumn(d), c.start) << '"' << c.line << '"';
        // The second call starts on the first nonblank column and has to stay there.
        lineStart(&w);
        EXPECT_EQ(textColumn(d), c.start) << "no toggle to column 0";
        lineEnd(&w);
        EXPECT_EQ(textColumn(d), c.end) << '"' << c.line << '"';
    }
    Document* d = makeDocument({"abc"});
    EditWindow w = makeWindow(d);
    placeCursor(&w, 1, 5);
    lineEnd(&w);
    EXPECT_EQ(textColumn(d), 0) << "the past-end row ends at column 0";
    placeCursor(&w, 1, 5);
    lineStart(&w);
    EXPECT_EQ(textColumn(d), 0);
}

TEST(Motion, FileEndByTheLineIndexMatchesTheWalk) {
    // The jump to the end takes the last line from the line index; it must
    // leave the view exactly as walking there does, also after lines were
    // created and deleted, in lists of one section and of many.
    editfix::layOutScreen();
    struct Case {
        int lines, line;
        // A null pointer leaves the document as built. The lambdas capture nothing, which is what
        // lets them convert to a plain function pointer.
        void (*change)(Document*);
    } cases[] = {
        {40, 0, nullptr}, {40, 1, nullptr}, {40, 7, nullptr}, {40, 25, nullptr}, {40, 39, nullptr},
        {40, 3, [](Document* d) { createLine(d->firstLine, 0); }},
        {40, 3, [](Document* d) { deleteLine(d->firstLine->next); }},
        {40, 3, [](Document* d) { deleteLine(d->firstLine); }},
        {40, 3, [](Document* d) { createLine(editfix::nthLine(d, 39), 0); }},
        {40, 3, [](Document* d) { deleteLine(editfix::nthLine(d, 39)); }},
        {2000, 0, [](Document* d) { createLine(d->firstLine, 0); }},
        {2000, 900, [](Document* d) {
             for (int i = 0; i < 700; ++i) deleteLine(editfix::nthLine(d, 600));
         }},
        {2000, 1999, [](Document* d) {
             for (int i = 0; i < 900; ++i) createLine(editfix::nthLine(d, 1000), 0);
         }},
    };
    for (const Case& c : cases) {
        View views[2];
        // The first pass walks the list and fills views[0]; the second uses the index and fills
        // views[1], which is then held against the first.
        for (int indexed = 0; indexed < 2; ++indexed) {
            // The optional keeps the index switched off until the end of this pass, so the
            // document is built, changed and traversed under the same mode.
            std::optional<editfix::WithoutLineIndex> walking;
            if (!indexed) walking.emplace();
            Document* d = makeDocument(numberedLines(c.lines));
            EditWindow w = makeWindow(d, 40, 20);
            // The change comes before the cursor is placed, so c.line counts lines of the changed
            // document and the cursor cannot stand on a deleted node.
            if (c.change) c.change(d);
            placeCursor(&w, c.line, 2);
            // The counter keeps running through the whole test, so the difference is taken tightly
            // around fileEnd and leaves out the steps of the helpers.
            uint64_t before = lineLinkSteps;
            fileEnd(&w);
            uint64_t steps = lineLinkSteps - before;
            EXPECT_EQ(d->currentLine->next, nullptr) << c.line;
            expectPositionInvariant(w);
            views[indexed] = viewOf(d);
            if (indexed) {
                // The limit is the window's height of 20 rows. In the case with 2001 lines,
                // walking from the first line to the last would follow 2000 links.
                EXPECT_LE(steps, 20u) << "no walk to the end, only the repaint's";
            }
        }
        std::string what = "from line " + std::to_string(c.line) + " of " + std::to_string(c.lines) +
                           (c.change ? " after a change" : "");
        EXPECT_EQ(views[1].line, views[0].line) << what;
        EXPECT_EQ(views[1].topLine, views[0].topLine) << what;
        EXPECT_EQ(views[1].cursorRow, views[0].cursorRow) << what;
        EXPECT_EQ(views[1].column, 0) << what;
        EXPECT_TRUE(views[1].pastEnd) << what;
    }
}

// The cursor keeps its row if it can: from row 5 the top line becomes 10 - 5 = 5. From row 0 it
// goes to row 1 instead, which leaves the last line visible above it; without that the window
// would show no text.
TEST(Motion, FileEndLandsOnThePastEndRowBelowTheLastLines) {
    editfix::layOutScreen();
    Document* d = makeDocument(numberedLines(10));
    EditWindow w = makeWindow(d, 40, 20);
    placeCursor(&w, 0, 7);
    fileEnd(&w);
    expectView(d, {10, 9, 1, 0, true}, "from row 0");
    expectScreenShowsDocument(w);
    EXPECT_EQ(harness::screenText(0, 0, 6), "line 9");
    fileEnd(&w);
    expectView(d, {10, 9, 1, 0, true}, "again: no change");

    placeCursor(&w, 5, 3);
    fileEnd(&w);
    expectView(d, {10, 5, 5, 0, true}, "from row 5 it keeps its row");
    expectPositionInvariant(w);

    fileStart(&w);
    expectView(d, {0, 0, 0, 0, false}, "file start");
    EXPECT_EQ(d->currentLine, d->firstLine);
    expectScreenShowsDocument(w);
}

TEST(Motion, TabStops) {
    editfix::layOutScreen();
    Document* d = makeDocument({"text"});
    EditWindow w = makeWindow(d);
    // The 0 ends the list, so column 0 cannot be a stop; going back reaches it as the fallback
    // when no stop lies to the left.
    int32_t stops[] = {8, 16, 24, 0};
    struct Case {
        int from;
        // Target columns, not distances. Both directions look strictly past the cursor: from 16
        // they give 24 and 8. Beyond the last stop forward stays put, so 30 gives 30, while
        // backward finds 24.
        int forward, backward;
    } cases[] = {{3, 8, 0}, {8, 16, 0}, {17, 24, 16}, {16, 24, 8}, {5, 8, 0}, {24, 24, 16}, {30, 30, 24}, {0, 8, 0}};
    tabStops = stops;
    for (const Case& c : cases) {
        placeCursor(&w, 0, c.from);
        EXPECT_EQ(c.from + tabForward(&w), c.forward) << "TabFwd from " << c.from;
        EXPECT_EQ(c.from + tabBackward(&w), c.backward) << "TabBak from " << c.from;
    }
    tabStops = nullptr;
    placeCursor(&w, 0, 12);
    // A missing list and an empty one differ: with null neither direction moves, while an empty
    // list still sends backward to column 0, a distance of -12 from column 12.
    EXPECT_EQ(tabForward(&w), 0) << "no list, no move";
    EXPECT_EQ(tabBackward(&w), 0);
    int32_t empty[] = {0};
    tabStops = empty;
    EXPECT_EQ(tabForward(&w), 0);
    EXPECT_EQ(12 + tabBackward(&w), 0) << "an empty list goes back to column 0";
    // The pointer refers to an array on this function's stack and must be cleared before the array
    // goes away.
    tabStops = nullptr;
}

// Words start at 0, 4 and 8 and end at 3, 7 and 11, an end being the column after the last
// character. Moving back to a word start skips the word the cursor is in: from 5, inside "def", it
// goes to 0 and not to 4. When no target is left on the line the distance is 0, as from 8 forward
// or from 1 back.
TEST(Motion, WordMotionsStayOnTheLine) {
    editfix::layOutScreen();
    Document* d = makeDocument({"abc def ghi"});
    EditWindow w = makeWindow(d);
    using Motion = int32_t (*)(EditWindow*);
    struct Case {
        const char* name;
        Motion motion;
        int from, to;
    } cases[] = {
        {"FwdSword", wordStartForward, 0, 4},  {"FwdSword", wordStartForward, 4, 8},
        {"FwdSword", wordStartForward, 8, 8},  {"FwdSword", wordStartForward, 3, 4},
        {"FwdEword", wordEndForward, 0, 3},    {"FwdEword", wordEndForward, 3, 7},
        {"FwdEword", wordEndForward, 8, 11},   {"BakSword", wordStartBackward, 9, 4},
        {"BakSword", wordStartBackward, 5, 0}, {"BakSword", wordStartBackward, 1, 1},
        {"BakEword", wordEndBackward, 9, 7},   {"BakEword", wordEndBackward, 5, 3},
        {"BakEword", wordEndBackward, 3, 3},
    };
    for (const Case& c : cases) {
        placeCursor(&w, 0, c.from);
        EXPECT_EQ(c.from + c.motion(&w), c.to) << c.name << " from " << c.from;
    }
    for (Motion motion : {wordStartForward, wordEndForward, wordStartBackward, wordEndBackward}) {
        // Column 11 is the text's length, the first column without a character. From there even
        // the backward motions give 0.
        placeCursor(&w, 0, 11);
        EXPECT_EQ(motion(&w), 0) << "at or beyond the end of the line";
        placeCursor(&w, 1, 0);
        EXPECT_EQ(motion(&w), 0) << "on the past-end row";
    }
    // "yy" fills columns 4 and 5. From column 1, the end of "x", the motion crosses three blanks
    // and stops at 6; from 6 just two blanks follow, so there is no further end.
    Document* spaced = makeDocument({"x   yy  "});
    w.document = spaced;
    placeCursor(&w, 0, 0);
    EXPECT_EQ(wordEndForward(&w), 1);
    placeCursor(&w, 0, 1);
    EXPECT_EQ(1 + wordEndForward(&w), 6);
    placeCursor(&w, 0, 6);
    EXPECT_EQ(wordEndForward(&w), 0) << "only blanks up to the end";
}

// Whatever the motions do, the position fields stay consistent and the screen
// shows the document.
TEST(Motion, ThePositionInvariantHoldsAfterEveryMotion) {
    editfix::layOutScreen();
    std::vector<std::string> lines = numberedLines(57);
    lines[3] = "   indented words here";
    lines[56] = "last line";
    Document* d = makeDocument(lines);
    EditWindow w = makeWindow(d, 30, 12);
    // The stop at 40 lies outside the 30 columns of the window, so tabbing also scrolls sideways.
    int32_t stops[] = {4, 8, 40, 0};
    tabStops = stops;
    // The lambdas share one window and document by reference, so each motion starts from wherever
    // the one before it ended.
    std::vector<std::pair<const char*, std::function<void()>>> motions = {
        {"left", [&] { moveCursor(&w, -1, 0); }},
        {"right", [&] { moveCursor(&w, 1, 0); }},
        {"up", [&] { moveCursor(&w, 0, -1); }},
        {"down", [&] { moveCursor(&w, 0, 1); }},
        {"far", [&] { moveCursor(&w, 17, 13); }},
        {"page up", [&] { movePage(&w, -1); }},
        {"page down", [&] { movePage(&w, 1); }},
        {"line start", [&] { lineStart(&w); }},
        {"line end", [&] { lineEnd(&w); }},
        {"file start", [&] { fileStart(&w); }},
        {"file end", [&] { fileEnd(&w); }},
        {"tab", [&] { moveCursor(&w, tabForward(&w), 0); }},
        {"back tab", [&] { moveCursor(&w, tabBackward(&w), 0); }},
        {"word", [&] { moveCursor(&w, wordStartForward(&w), 0); }},
        {"back word", [&] { moveCursor(&w, wordStartBackward(&w), 0); }},
    };
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a reported
    // step number leads to the same motion on the next run.
    std::mt19937 random(7);
    for (int step = 0; step < 3000; ++step) {
        auto& [name, motion] = motions[random() % motions.size()];
        motion();
        expectPositionInvariant(w);
        // Stops at the first broken step; later steps would start from the bad position and bury
        // the motion that caused it.
        if (::testing::Test::HasFailure()) FAIL() << "after " << name << " at step " << step;
    }
    expectScreenShowsDocument(w);
    tabStops = nullptr;
}

// The wheel's scroll: the view moves, from the first line at the top to the
// past-end row at the bottom and never back; the cursor keeps its line while
// the line stays in the window, else the row nearest to it.
TEST(Motion, ScrollViewMovesTheViewAndKeepsTheCursorInside) {
    struct Case {
        const char* what;
        int lines;
        int topLine, line;  // before; line 30 is the past-end row
        int scroll;
        View after;
        bool repainted;
    } cases[] = {
        {"down, the cursor stays on its line", 30, 0, 5, 3, {5, 3, 2, 4, false}, true},
        {"down past the cursor: it goes to the top row", 30, 0, 1, 3, {3, 3, 0, 4, false}, true},
        {"up past the cursor: it goes to the bottom row", 30, 10, 19, -3, {16, 7, 9, 4, false}, true},
        {"up to the first line and no further", 30, 2, 5, -5, {5, 0, 5, 4, false}, true},
        {"up at the top: nothing", 30, 0, 0, -1, {0, 0, 0, 4, false}, false},
        {"down to the past-end row on the bottom row", 30, 18, 20, 5, {21, 21, 0, 4, false}, true},
        {"down with the past-end row on the bottom row: nothing", 30, 21, 25, 1, {25, 21, 4, 4, false}, false},
        {"down from a view beyond that (after fileEnd): nothing", 30, 25, 30, 3, {30, 25, 5, 4, true}, false},
        {"up from the past-end row", 30, 21, 30, -3, {27, 18, 9, 4, false}, true},
        {"up, the past-end row stays on the bottom row", 30, 25, 30, -4, {30, 21, 9, 4, true}, true},
        {"a text shorter than the window: nothing", 5, 0, 2, 3, {2, 0, 2, 4, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editfix::layOutScreen();
        Document* d = makeDocument(numberedLines(c.lines));
        EditWindow w = makeWindow(d, 20, 10);
        placeCursor(&w, c.line, 4);
        d->cursorRow = c.line - c.topLine;
        d->topLine = c.topLine;
        // A marker in the window's first cell. A repaint writes document text over it, so if it is
        // still there afterwards, nothing was drawn.
        putText(w.x, w.y, pageColor, "#");
        scrollView(&w, c.scroll);
        expectView(d, c.after, c.what);
        expectPositionInvariant(w);
        if (c.repainted) {
            expectScreenShowsDocument(w);
        } else {
            EXPECT_EQ(harness::characterAt(w.x, w.y), '#') << "nothing repainted";
        }
    }
}

TEST(Motion, AMarkingFollowsTheCursorTheScrollMoves) {
    editfix::layOutScreen();
    Document* d = makeDocument(numberedLines(30));
    EditWindow w = makeWindow(d, 20, 10);
    placeCursor(&w, 1, 2);
    startSelection(d, 2);  // a box, from line 1
    placeCursor(&w, 3, 4);
    extendSelection(d);
    selectionActive = 0xFF;
    scrollView(&w, 6);  // the cursor goes from line 3 to line 6, the top row
    EXPECT_EQ(rowIndex(d), 6);
    EXPECT_EQ(selectionActive, 0xFF);
    EXPECT_EQ(selFirstLine, 1);
    EXPECT_EQ(selLastLine, 6);
    EXPECT_EQ(selLastColumn, 4);
    expectScreenShowsDocument(w);
    // The flag is global and would otherwise carry the marking into the next test.
    selectionActive = 0;
}
