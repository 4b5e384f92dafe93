// The menu bar and its menus in the running editor, from keys and the mouse.
#include <gtest/gtest.h>

#include <cstring>

#include "app/dispatcher.h"
#include "app/main_loop.h"
#include "config/settings.h"
#include "edit/document_files.h"
#include "edit/selection.h"
#include "scenario/ui_scenario.h"
#include "search/find_change.h"
#include "text/document.h"
#include "ui/file_dialogs.h"
#include "ui/find_dialogs.h"
#include "ui/menus.h"
#include "ui/message_boxes.h"

using namespace uiscenario;

namespace {

const char* const someText = "first line\nsecond needle\nthird\nneedle four\n";

}  // namespace

// All four rounds are queued first and played by the one runScript at the end, each starting from
// the screen the round before gave back.
TEST(UiMenus, EachMenuOpensFromItsKeyOverTheDocumentAndGivesBackTheScreen) {
    startWith({{"a.txt", someText}}, "a.txt");
    struct Case {
        Key menuKey;
        const Dialog* dialog;
    };
    const Case cases[] = {
        {Key::F5, &fileMenu}, {Key::F6, &editMenu}, {Key::F7, &searchMenu}, {Key::F8, &optionsDialog}};
    for (const Case& c : cases) {
        // One step fills the snapshot and a later one reads it, both after this loop body has
        // ended. The shared pointer keeps the vector alive; a vector captured by value would be
        // copied while still empty.
        auto before = std::make_shared<std::vector<uint8_t>>();
        harness::queueStep([=] { *before = cells(); });
        queueKey(key(c.menuKey));
        // Capturing by value copies the case itself, though c is a reference, so the step does not
        // depend on the loop variable when it runs.
        harness::queueStep([=] {
            EXPECT_TRUE(inDialog(c.dialog));
            // The frame's top-left corner one cell outside the interior.
            EXPECT_EQ(harness::characterAt(c.dialog->x - 1, c.dialog->y - 1), '+');
        });
        click(60, 22);  // outside: the menu closes with nothing chosen
        harness::queueStep([=] { expectCells(*before); });
    }
    EXPECT_TRUE(harness::runScript());
    EXPECT_EQ(shownLine(), 0) << "nothing was done";
}

// A title takes in the blank on either side of its word. With the bar reading "  File  Edit
// Search  Options ", Edit covers columns 7 to 12 and Search begins at 13.
TEST(UiMenus, TheMouseOpensTheMenusFromTheirTitles) {
    startWith({{"a.txt", someText}}, "a.txt");
    struct Case {
        int column;
        const Dialog* dialog;
    };
    // These are edge cells: the blank before File, the last cell of Edit, the first cell of Search
    // right beside it, and the blank after Options.
    const Case cases[] = {{1, &fileMenu}, {12, &editMenu}, {13, &searchMenu}, {29, &optionsDialog}};
    for (const Case& c : cases) {
        click(c.column, 0);
        harness::queueStep([=] { EXPECT_TRUE(inDialog(c.dialog)) << c.column; });
        click(60, 22);  // the next title is clicked at once
    }
    // Between titles, and on a title with the right button as well.
    click(40, 0);
    // A dialog holds the cells it covers in savedArea while it is open, so a null pointer here
    // means that the click opened no File menu.
    harness::queueStep([] { EXPECT_EQ(fileMenu.savedArea, nullptr); });
    click(3, 0, mouseRight);
    harness::queueStep([] { EXPECT_TRUE(inDialog(&fileMenu)); });
    click(5, 2);  // New
    // A new document goes to the front of the table, so UNTITLED is at index 0 and a.txt has moved
    // behind it.
    harness::queueStep([] {
        EXPECT_EQ(documentTable.documentCount, 2);
        EXPECT_STREQ(documentTable.shortNames[0], "UNTITLED");
    });
    EXPECT_TRUE(harness::runScript());
}

// runScript returns false once the editor has ended, which is how both halves tell an exit from a
// script that merely ran out.
TEST(UiMenus, ExitChosenInAMenuEndsTheEditorFromTheKeyboardAndFromTheMouse) {
    startWith({{"a.txt", someText}}, "a.txt");
    queueKey(key(Key::F5));
    // The menu opens on its first entry, and a single Up from there goes round to Exit.
    queueKey(key(Key::Up));  // Exit
    queueKey(key(Key::Enter));
    EXPECT_FALSE(harness::runScript());
    // The first session has to be shut down before startWith begins the second one in the same
    // test.
    harness::shutDownEditor();

    std::string dir = startWith({{"b.txt", "b\n"}}, "b.txt");
    // The typed character makes the document modified. No box answer is queued, because Save &
    // Exit writes the file without asking; the line then ends in CR LF although it was read with a
    // bare LF.
    harness::queueText("x");
    click(3, 0);
    click(5, 15);  // Save & Exit
    EXPECT_FALSE(harness::runScript());
    EXPECT_EQ(harness::readFile(dir + "b.txt"), "xb\r\n");
}

// The "y" typed after Cancel is the proof that the editor still takes input: it lands behind the
// "x", giving "xyfirst line".
TEST(UiMenus, ACancelledExitFromAMenuKeepsTheEditorRunning) {
    startWith({{"a.txt", someText}}, "a.txt");
    harness::queueText("x");
    queueKey(key(Key::F5));
    queueKey(key(Key::Up));
    queueKey(key(Key::Enter));
    // This check is queued ahead of the answer so that it runs while the box is still waiting.
    harness::queueStep([] { EXPECT_TRUE(inDialog(&messageBoxTable[boxNotSaved])); });
    harness::queueBoxAnswer(boxNotSaved, answerCancel);
    harness::queueText("y");
    EXPECT_TRUE(harness::runScript());
    EXPECT_EQ(std::string(shown()->firstLine->text), "xyfirst line");
}

// Three layers come and go here: the menu, the Find dialog in its place, then a message box. The
// final comparison holds only if each of them put back what it had covered.
TEST(UiMenus, NestedDialogsGiveBackExactlyTheCellsTheyCovered) {
    startWith({{"a.txt", someText}}, "a.txt");
    auto before = std::make_shared<std::vector<uint8_t>>();
    harness::queueStep([=] { *before = cells(); });
    queueKey(key(Key::F7));
    queueKey(key(Key::Enter));  // Find...: the menu vanishes, the Find dialog takes its place
    harness::queueStep([] {
        EXPECT_TRUE(inDialog(&findDialog));
        // The Search menu's frame starts under its title, at column 13 of row 1. A blank there
        // shows that the menu was removed before the Find dialog was drawn.
        EXPECT_EQ(harness::characterAt(13, 1), ' ') << "the menu's corner is gone";
    });
    harness::queueText("zzz");
    queueKey(key(Key::Tab));
    queueKey(key(Key::Tab));
    queueKey(key(Key::Enter));  // OK: Find runs and finds nothing
    auto withFindClosed = std::make_shared<std::vector<uint8_t>>();
    harness::queueStep([=] {
        EXPECT_TRUE(inDialog(&messageBoxTable[boxMatchNotFound]));
        // The Find dialog is closed before the search runs, so the box lies over the document
        // alone and closing it must bring back the first snapshot.
        EXPECT_EQ(findDialog.savedArea, nullptr);
    });
    queueKey(key(Key::Enter));
    harness::queueStep([=] { expectCells(*before); });
    EXPECT_TRUE(harness::runScript());
    EXPECT_STREQ(findText, "zzz");
}

// The text is typed in capitals and still matches "needle", so this search ignores case.
TEST(UiMenus, FindFromTheMenuThenRepeatWithTheKey) {
    startWith({{"a.txt", someText}}, "a.txt");
    queueKey(key(Key::F7));
    queueKey(key(Key::Enter));
    harness::queueText("NEEDLE");
    queueKey(key(Key::Tab));
    queueKey(key(Key::Tab));
    queueKey(key(Key::Enter));
    harness::queueStep([] {
        EXPECT_EQ(shownLine(), 1);
        EXPECT_EQ(shownColumn(), 7);
        EXPECT_EQ(harness::attributeAt(7, 2), pageColorTag);
    });
    queueKey(key(Key::F3));
    harness::queueStep([] {
        EXPECT_EQ(shownLine(), 3);
        EXPECT_EQ(shownColumn(), 0);
    });
    click(15, 0);
    click(16, 3);  // Repeat Last Find
    harness::queueStep([] { EXPECT_EQ(shownLine(), 1); });
    EXPECT_TRUE(harness::runScript());
}

// The two matches differ in place, one at the end of its line and one at the start, and both have
// to be replaced in a single run.
TEST(UiMenus, ChangeAllFromTheMenuMarksTheDocumentModified) {
    startWith({{"a.txt", someText}}, "a.txt");
    queueKey(key(Key::F7));
    queueKey(key(Key::Down));
    queueKey(key(Key::Down));
    queueKey(key(Key::Enter));  // Change...
    harness::queueText("needle");
    queueKey(key(Key::Tab));
    harness::queueText("pin");
    // From the replacement field it takes three Tabs to reach Change All; a control added between
    // them would shift this count.
    queueKey(key(Key::Tab));
    queueKey(key(Key::Tab));
    queueKey(key(Key::Tab));  // Change All
    queueKey(key(Key::Enter));
    harness::queueStep([] { EXPECT_TRUE(inDialog(&messageBoxTable[boxChangeComplete])); });
    queueKey(key(Key::Enter));
    EXPECT_TRUE(harness::runScript());
    EXPECT_EQ(std::string(shown()->firstLine->next->text), "second pin");
    EXPECT_EQ(std::string(shown()->firstLine->next->next->next->text), "pin four");
    // 0xFF is the value of a set modified flag, so the comparison is with that and not with 1.
    EXPECT_EQ(shown()->modified, 0xFF);
    EXPECT_EQ(shownLine(), 0);
}

// F9 starts and ends the recording and F10 replays it. The macro holds commands, not keys: the
// Down and Enter pressed inside the menu leave only the Copy they chose.
TEST(UiMenus, AMacroRecordsTheMenuAndTheChoiceAndReplaysBoth) {
    startWith({{"a.txt", "first line\nsecond line\n"}}, "a.txt");
    // Four steps to the right mark five characters, because the cell under the cursor belongs to
    // the marking: from column 0 to column 4 is "first".
    auto markFour = [] {
        for (int i = 0; i < 4; ++i) queueKey(key(Key::Right, Shift));
    };
    markFour();
    queueKey(key(Key::F9));
    queueKey(key(Key::F6));
    queueKey(key(Key::Down));
    queueKey(key(Key::Enter));  // Copy
    queueKey(key(Key::F9));
    harness::queueStep([] {
        ASSERT_EQ(macroState.macroLength, 2);
        EXPECT_EQ(macroState.macroBuffer[0], cmdMenu2);
        EXPECT_EQ(macroState.macroBuffer[1], cmdCopy);
        ASSERT_NE(pasteBuffer, nullptr);
        EXPECT_STREQ(pasteBuffer->firstLine->text, "first");  // columns 0 to 4
        EXPECT_EQ(selectionActive, 0);
    });
    // The cursor was left at column 4 after the first marking, so Down puts it at column 4 of the
    // second line and the next marking covers columns 4 to 8.
    queueKey(key(Key::Down));
    markFour();
    queueKey(key(Key::F10));
    // The menu opens again for a new choice; none is made, and the recorded
    // Copy runs after it.
    harness::queueStep([] { EXPECT_TRUE(inDialog(&editMenu)); });
    click(60, 20);
    harness::queueStep([] {
        EXPECT_STREQ(pasteBuffer->firstLine->text, "nd li");  // columns 4 to 8 of the second line
        EXPECT_EQ(selectionActive, 0);
    });
    EXPECT_TRUE(harness::runScript());
}

TEST(UiMenus, AReplayedMenuRunsTheNewChoiceAndThenTheRecordedOne) {
    startWith({{"a.txt", "x\nneedle\nneedle\nneedle\n"}}, "a.txt");
    // Repeat Last Find takes its text from findText, so filling it here saves going through the
    // Find dialog.
    std::strcpy(findText, "needle");
    queueKey(key(Key::F9));
    queueKey(key(Key::F7));
    queueKey(key(Key::Down));
    queueKey(key(Key::Enter));  // Repeat Last Find
    queueKey(key(Key::F9));
    harness::queueStep([] {
        EXPECT_EQ(shownLine(), 1);
        ASSERT_EQ(macroState.macroLength, 2);
        EXPECT_EQ(macroState.macroBuffer[0], cmdMenu3);
        EXPECT_EQ(macroState.macroBuffer[1], cmdFind);
    });
    queueKey(key(Key::F10));
    harness::queueStep([] { EXPECT_TRUE(inDialog(&searchMenu)); });
    queueKey(key(Key::Down));
    queueKey(key(Key::Enter));
    harness::queueStep([] { EXPECT_EQ(shownLine(), 3) << "the new choice, then the recorded Find"; });
    EXPECT_TRUE(harness::runScript());
}

// Yes writes the file and closes it, No (answer 0) closes it and leaves the disk alone, and Cancel
// leaves both the file and the open document as they were.
TEST(UiMenus, CloseOverAModifiedDocumentHonoursYesNoAndCancel) {
    struct Case {
        int answer;
        const char* onDisk;
        int documents;
    };
    const Case cases[] = {{answerYes, "xa\r\n", 1}, {0, "a\n", 1}, {answerCancel, "a\n", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        std::string dir = startWith({{"a.txt", "a\n"}, {"b.txt", "b\n"}}, "b.txt");
        std::string copy = "a.txt";
        // Opening a.txt second makes it the shown document, so the "x" and the Close go to it
        // while b.txt stays open behind it.
        openDocument(editWindow, copy.data());
        harness::queueText("x");
        queueKey(key(Key::F5));
        for (int i = 0; i < 8; ++i) queueKey(key(Key::Down));  // Close
        queueKey(key(Key::Enter));
        harness::queueStep([] {
            EXPECT_TRUE(inDialog(&messageBoxTable[boxNotSaved]));
            EXPECT_NE(std::string(fileNameText).find("\\A.TXT"), std::string::npos) << fileNameText;
            EXPECT_NE(harness::screenText(8, 11, 60).find("A.TXT"), std::string::npos);
        });
        harness::queueBoxAnswer(boxNotSaved, c.answer);
        EXPECT_TRUE(harness::runScript());
        EXPECT_EQ(harness::readFile(dir + "a.txt"), c.onDisk);
        EXPECT_EQ(documentTable.documentCount, c.documents);
        harness::shutDownEditor();
    }
}

TEST(UiMenus, ExitOverModifiedDocumentsAsksForEachUntilCancel) {
    std::string dir = startWith({{"a.txt", "a\n"}, {"b.txt", "b\n"}, {"c.txt", "c\n"}}, "a.txt");
    for (const char* name : {"b.txt", "c.txt"}) {
        std::string copy = name;
        openDocument(editWindow, copy.data());
    }
    // The table holds c, b, a: Yes saves c, Cancel stops at b, a is not asked.
    for (int i = 0; i < 3; ++i) {
        // The text is changed directly, past the editing commands, so the modified flag has to be
        // set by hand; Exit asks only about documents that carry it.
        appendChar(documentTable.documents[i]->firstLine, '!');
        documentTable.documents[i]->modified = 0xFF;
    }
    queueKey(key('x', Alt));
    harness::queueBoxAnswer(boxNotSaved, answerYes);
    harness::queueBoxAnswer(boxNotSaved, answerCancel);
    EXPECT_TRUE(harness::runScript());
    EXPECT_EQ(harness::readFile(dir + "c.txt"), "c!\r\n");
    EXPECT_EQ(harness::readFile(dir + "b.txt"), "b\n");
    EXPECT_EQ(harness::readFile(dir + "a.txt"), "a\n");

    queueKey(key('x', Alt));
    // Two answers are enough for three documents: c was saved by the first attempt and is no
    // longer modified, so only b and a are asked about.
    harness::queueBoxAnswer(boxNotSaved, 0);
    harness::queueBoxAnswer(boxNotSaved, 0);
    EXPECT_FALSE(harness::runScript()) << "No for every document: the editor ends";
    EXPECT_EQ(harness::readFile(dir + "b.txt"), "b\n");
    EXPECT_EQ(harness::readFile(dir + "a.txt"), "a\n");
}

// The command reads the wanted name from fileNameText. The steps and answers are queued before
// dispatchCommand because the box waits for input inside that call.
TEST(UiMenus, OpeningAFileThatIsAlreadyOpenAsksWithTheReopenBox) {
    startWith({{"a.txt", "a\n"}, {"b.txt", "b\n"}}, "a.txt");
    Document* a = shown();
    std::string copy = "b.txt";
    openDocument(editWindow, copy.data());
    Document* b = shown();

    std::strcpy(fileNameText, "a.txt");
    harness::queueStep([] { EXPECT_TRUE(inDialog(&messageBoxTable[boxAlreadyOpen])); });
    harness::queueBoxAnswer(boxAlreadyOpen, answerCancel);
    dispatchCommand(cmdFileOpen, editWindow);
    EXPECT_EQ(shown(), b);
    EXPECT_EQ(documentTable.documentCount, 2);

    // The name in capitals still finds the open document, so names are matched without regard to
    // case. Yes shows the same Document object again and adds no second one to the table.
    std::strcpy(fileNameText, "A.TXT");
    harness::queueBoxAnswer(boxAlreadyOpen, answerYes);
    dispatchCommand(cmdFileOpen, editWindow);
    EXPECT_EQ(shown(), a);
    EXPECT_EQ(documentTable.documentCount, 2);
}

TEST(UiMenus, WithoutTheMenuBarTheKeysStillOpenTheMenusInTheirPlaces) {
    // The bar is switched off in the configuration, so this test sets up the editor itself instead
    // of going through startWith.
    harness::useConfiguration(std::string(bindings) + "menuON = 0\n");
    mouseDriverSetAvailable(true);
    harness::startEditor();
    queueKey(key(Key::F5));
    harness::queueStep([] {
        EXPECT_TRUE(inDialog(&fileMenu));
        // The corner is at column 1 of row 1, directly below where the bar would be, though row 0
        // now belongs to the window.
        EXPECT_EQ(harness::characterAt(1, 1), '+');
    });
    click(60, 22);
    idle();
    click(3, 0);  // row 0 is the window's now: no menu
    harness::queueStep([] { EXPECT_EQ(fileMenu.savedArea, nullptr); });
    EXPECT_TRUE(harness::runScript());
}

// The click on Help must leave no event behind: Escape has to give back the exact screen, and the
// following click has to open the File menu by itself.
TEST(UiMenus, HelpOpensFromItsTitleAndTheNextClickIsAClickOfItsOwn) {
    startWith({{"a.txt", someText}}, "a.txt");
    auto before = std::make_shared<std::vector<uint8_t>>();
    harness::queueStep([=] { *before = cells(); });
    click(76, 0);
    harness::queueStep([] { EXPECT_NE(harness::screenRow(2).find("KOB-Editor V1.01"), std::string::npos); });
    queueKey(key(Key::Escape));
    harness::queueStep([=] { expectCells(*before); });
    click(3, 0);
    harness::queueStep([] { EXPECT_TRUE(inDialog(&fileMenu)); });
    click(60, 22);
    EXPECT_TRUE(harness::runScript());
}

TEST(UiMenus, AfterAMenuClosedByAClickTheNextClickOnATitleOpensIt) {
    startWith({{"a.txt", someText}}, "a.txt");
    queueKey(key(Key::F5));
    click(60, 22);
    // Had the release that closed the menu stayed an event, this press would
    // open the Edit menu at once and its own release would close it again.
    click(9, 0);
    harness::queueStep([] { EXPECT_TRUE(inDialog(&editMenu)); });
    click(60, 22);
    EXPECT_TRUE(harness::runScript());
}

// Without a file the document is called UNTITLED; with one, the dialog offers the name in
// capitals, as the editor holds it.
TEST(UiMenus, SaveAsStartsWithTheDocumentsFileName) {
    struct Case {
        const char* file;
        const char* name;
    };
    const Case cases[] = {{nullptr, "UNTITLED"}, {"notes.txt", "NOTES.TXT"}};
    for (const Case& c : cases) {
        startWith({{"notes.txt", "n\n"}}, c.file);
        queueKey(key(Key::F5));
        for (int i = 0; i < 7; ++i) queueKey(key(Key::Down));  // Save As...
        queueKey(key(Key::Enter));
        harness::queueStep([=] {
            EXPECT_TRUE(inDialog(&saveAsDialog));
            EXPECT_STREQ(fileNameText, c.name);
            // The Cancel button is looked up by its label, so the test does not depend on its
            // position. The content pointer is tested before strcmp because a widget may have
            // none.
            for (int i = 0; i < saveAsDialog.count; ++i) {
                const Widget& w = saveAsDialog.widgets[i];
                if (w.focusable && w.draw && w.content && std::strcmp(static_cast<const char*>(w.content), "< Cancel >") == 0) {
                    // Widget positions are relative to the dialog, so its origin is added. The
                    // press and the release are queued as two events, which makes a full click
                    // that closes the dialog and lets the script end.
                    harness::queueMouse(mouseLeft, saveAsDialog.x + w.x, saveAsDialog.y + w.y);
                    harness::queueMouse(0, saveAsDialog.x + w.x, saveAsDialog.y + w.y);
                }
            }
        });
        EXPECT_TRUE(harness::runScript());
        harness::shutDownEditor();
    }
}
