// The editing commands as the dispatcher runs them: which of them count as a
// change, and how motions treat a selection.
#include <gtest/gtest.h>

#include "../unit/edit/edit_fixture.h"
#include "app/dispatcher.h"
#include "edit/selection.h"
#include "edit/document_files.h"
#include "vocabulary/commands.h"

using editfix::linesOf;
using editfix::makeDocument;
using editfix::makeWindow;
using editfix::placeCursor;
using Lines = std::vector<std::string>;

namespace {

struct TwoDocuments {
    Document* older;
    Document* newer;
    EditWindow window;
};

// The older document shown from table index 1.
TwoDocuments showOlderOfTwo() {
    editfix::layOutScreen();
    Document* older = makeDocument({"older", "text"}, "C:\\T\\OLDER.TXT");
    Document* newer = makeDocument({"newer"}, "C:\\T\\NEWER.TXT");
    // The window is made on newer and then turned to older by hand, so the table index and the
    // window's document are set together and redrawn before a test dispatches anything.
    TwoDocuments two{older, newer, makeWindow(newer)};
    documentTable.currentIndex = 1;
    two.window.document = older;
    redrawWindow(&two.window);
    return two;
}

}  // namespace

// Being modified and moving to the front are checked apart, because BackSpc at column 3 changes
// the text yet leaves the table order alone. The other document must stay unmodified throughout.
TEST(EditingCommands, ChangesMoveTheDocumentToTheFrontExceptPlainBackSpc) {
    struct Case {
        const char* what;
        uint16_t code;
        // A column in the four-character "text": 5 and 9 lie past its end, so Delete finds nothing
        // to remove there and BackSpc only moves the cursor.
        int column;
        bool movesToFront;
        bool modified;
    } cases[] = {
        {"typing", 'x', 0, true, true},
        {"Enter", cmdEnter, 2, true, true},
        {"Delete", cmdDelete, 1, true, true},
        {"Delete that deletes nothing", cmdDelete, 5, false, false},
        {"BackSpc", cmdBackSpc, 3, false, true},
        {"BackSpc that only moves", cmdBackSpc, 9, false, false},
        {"a motion", cmdCurRight, 0, false, false},
    };
    for (const Case& c : cases) {
        TwoDocuments two = showOlderOfTwo();
        placeCursor(&two.window, 1, c.column);
        dispatchCommand(c.code, &two.window);
        EXPECT_EQ(documentTable.documents[0] == two.older, c.movesToFront) << c.what;
        EXPECT_EQ(two.older->modified != 0, c.modified) << c.what;
        EXPECT_EQ(two.newer->modified, 0) << c.what;
    }
}

// Cut, Paste and Clear with nothing to act on change nothing, so they neither
// mark the document modified nor move it to the front of the table.
TEST(EditingCommands, BlockCommandsThatChangeNothingDoNotCountAsAChange) {
    constexpr CommandCode cmdFileEnd = 0x010A;
    struct Case {
        const char* what;
        std::vector<CommandCode> codes;
        bool withPasteBuffer;
        // One expectation for three checks: the text differs, older is marked modified, and older
        // stands at index 0. They must agree once the last code has run.
        bool changes;
    } cases[] = {
        {"Paste with no paste buffer", {cmdPaste}, false, false},
        {"Cut with nothing marked", {cmdCut}, false, false},
        {"Clear with nothing marked", {cmdClear}, false, false},
        {"Cut of a marking moved back to its start", {cmdSelDown, cmdSelUp, cmdCut}, false, false},
        {"Clear of a mark on the past-end row", {cmdFileEnd, cmdSelUp, cmdClear}, false, false},
        {"Paste of a paste buffer", {cmdPaste}, true, true},
        {"Cut of a marked line", {cmdSelDown, cmdCut}, false, true},
        {"Paste over a marked line with no paste buffer", {cmdSelDown, cmdPaste}, false, true},
    };
    for (const Case& c : cases) {
        TwoDocuments two = showOlderOfTwo();
        selectionActive = 0;
        // The selection and paste buffer are globals that outlast a case. Without this reset, the
        // line taken by "Cut of a marked line" could be pasted by the next case, which needs no
        // paste buffer.
        pasteBuffer = nullptr;
        if (c.withPasteBuffer) pasteBuffer = createPasteBuffer();
        placeCursor(&two.window, 0, 0);
        for (CommandCode code : c.codes) dispatchCommand(code, &two.window);
        EXPECT_EQ(linesOf(two.older) != (Lines{"older", "text"}), c.changes) << c.what;
        EXPECT_EQ(two.older->modified != 0, c.changes) << c.what;
        EXPECT_EQ(documentTable.documents[0] == two.older, c.changes) << c.what;
    }
    pasteBuffer = nullptr;
}

TEST(EditingCommands, WhileThePasteBufferIsEditedNothingIsMarkedAndNoFileCommandRuns) {
    TwoDocuments two = showOlderOfTwo();
    editingPasteBuffer = 0xFF;
    dispatchCommand('x', &two.window);
    EXPECT_EQ(linesOf(two.older), (Lines{"xolder", "text"}));
    EXPECT_EQ(two.older->modified, 0);
    EXPECT_EQ(documentTable.documents[1], two.older);
    // Runs the whole range of codes from cmdFileReopen to cmdNextFile, so a command given a code
    // in between is covered too.
    for (uint16_t code = cmdFileReopen; code <= cmdNextFile; ++code) dispatchCommand(code, &two.window);
    EXPECT_EQ(documentTable.documentCount, 2);
    EXPECT_EQ(two.window.document, two.older);
    editingPasteBuffer = 0;
    // The counter-check: with the flag cleared, the last command of that range does switch the
    // window, so it was the flag that held it back.
    dispatchCommand(cmdNextFile, &two.window);
    EXPECT_EQ(two.window.document, two.newer);
}

TEST(EditingCommands, PlainMotionsEndASelectionAndSelectingMotionsKeepItsKind) {
    editfix::layOutScreen();
    Document* d = makeDocument({"abcdef", "ghijkl", "mnopqr"});
    EditWindow w = makeWindow(d);
    redrawWindow(&w);
    placeCursor(&w, 0, 1);
    dispatchCommand(cmdSelRight, &w);
    dispatchCommand(cmdSelDown, &w);
    EXPECT_EQ(selectionActive, 0xFF);
    EXPECT_EQ(selectionIsBox, 0xFF) << "the first Sel command chose the kind";
    EXPECT_EQ(selFirstLine, 0);
    EXPECT_EQ(selLastLine, 1);
    EXPECT_EQ(selFirstColumn, 1);
    EXPECT_EQ(selLastColumn, 2);
    EXPECT_EQ(harness::attributeAt(w.x + 2, w.y + 1), pageColorTag);
    EXPECT_EQ(harness::attributeAt(w.x + 3, w.y + 1), pageColor);

    for (uint16_t code : {cmdDummy, cmdInsert}) {
        // The command before this has ended the selection, so it is switched on and painted again;
        // otherwise the colour check would pass with nothing to clear.
        selectionActive = 0xFF;
        paintSelection(&w, pageColor, pageColorTag);
        dispatchCommand(code, &w);
        EXPECT_EQ(selectionActive, 0) << std::hex << code;
        EXPECT_EQ(harness::attributeAt(w.x + 2, w.y + 1), pageColor) << "the colours are gone";
    }
    dispatchCommand(cmdInsert, &w);
    EXPECT_EQ(textColumn(d), 2) << "the motions did not move the cursor";
    EXPECT_EQ(editfix::rowIndex(d), 1);
}

TEST(EditingCommands, DeleteAndBackSpcRemoveAMarkedSelection) {
    for (uint16_t code : {cmdDelete, cmdBackSpc}) {
        editfix::layOutScreen();
        Document* d = makeDocument({"keep", "drop", "  next"});
        EditWindow w = makeWindow(d);
        // SelDown from column 0 marks "drop" alone: the cursor reaches column 0 of "  next", but
        // that line stays out of the marking and survives the removal.
        placeCursor(&w, 1, 0);
        dispatchCommand(cmdSelDown, &w);
        dispatchCommand(code, &w);
        EXPECT_EQ(linesOf(d), (Lines{"keep", "  next"})) << std::hex << code;
        EXPECT_EQ(textColumn(d), 2) << "on the first non-blank character of the next line";
        EXPECT_EQ(d->modified, 0xFF);
        editfix::expectScreenShowsDocument(w);
    }
}
