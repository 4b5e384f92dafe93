/*
 * Loads, saves, closes and switches documents against real files in a temporary directory and
 * checks the line list, the document table, the screen and the bytes on disk. A test first makes
 * its directory current, then lays out the screen, which empties the document table, and then
 * calls createEditWindow; later files go through open into that same window. The order matters,
 * because names are resolved in the current directory and drawing needs the screen. The global
 * editWindow and documentTable carry the state between the steps, with the document opened last at
 * table index 0.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../edit/edit_fixture.h"
#include "app/file_commands.h"
#include "app/main_loop.h"
#include "edit/document_files.h"
#include "edit/text_changes.h"
#include "platform/dos.h"
#include "screen/status_line.h"
#include "ui/file_dialogs.h"
#include "ui/message_boxes.h"

using editfix::linesOf;
using Lines = std::vector<std::string>;

namespace {

// A fresh directory as the current one, with these files in it.
std::string useDirectory(const std::vector<std::pair<std::string, std::string>>& files = {}) {
    // The returned path has to end in a separator, since here and in the tests file names are
    // appended to it directly.
    std::string dir = harness::makeTempDir();
    for (const auto& [name, bytes] : files) harness::writeFile(dir + name, bytes);
    EXPECT_TRUE(dosChangeDirectory(dir.c_str()));
    return dir;
}

// Loads into the existing editWindow, so createEditWindow must have run before. openDocument takes
// a mutable char pointer, hence the copy of the literal.
void open(const char* name) {
    std::string copy = name;
    openDocument(editWindow, copy.data());
}

// Reads the window afresh at each call: after open, nextDocument or a close it gives another
// document, so a test that needs the earlier one must keep the pointer.
Document* shown() { return editWindow->document; }

// The title stands in the border row just above the window, so this is of use only after
// layOutScreen(true).
std::string titleRow() { return harness::screenRow(editWindow->y - 1); }

std::string statusText(int column, int width) { return harness::screenText(column, statusRow, width); }

// Drops to an unprivileged user while alive, so that directory permissions
// bind even when the tests run as root.
struct Unprivileged {
    // Only the effective user id changes; the real one stays root, which is what lets the
    // destructor switch back. When the tests don't run as root, dropped stays false and nothing
    // has to be restored.
    bool dropped = geteuid() == 0 && seteuid(65534) == 0;
    ~Unprivileged() {
        if (dropped) {
            EXPECT_EQ(seteuid(0), 0);
        }
    }
};

}  // namespace

// indexedListEnd must agree with a plain walk of the list. A final CR LF ends the third line and
// doesn't open a fourth, a last line without a line end still counts, and an empty file has one
// line.
TEST(OpenDocument, TheLoadedListsLastLineAndLineCountAreKnown) {
    struct Case {
        const char* bytes;
        int32_t lineCount;
    } cases[] = {{"a\r\nb\r\nc\r\n", 3}, {"only", 1}, {"", 1}};
    editfix::layOutScreen(true);
    for (const Case& c : cases) {
        useDirectory({{"f.txt", c.bytes}});
        // The window is created only if there is none; after that the cases load into it. Every
        // case has its own directory, so f.txt is a different path each time and isn't taken for a
        // document already open.
        if (editWindow) open("f.txt");
        else createEditWindow("f.txt");
        LineNode* last = shown()->firstLine;
        while (last->next) last = last->next;
        // Start values that no right answer can equal, so a lookup that reports success without
        // filling them in still fails.
        LineNode* known = nullptr;
        int32_t count = -1;
        EXPECT_TRUE(indexedListEnd(shown()->firstLine, &known, &count)) << c.bytes;
        EXPECT_EQ(known, last) << c.bytes;
        EXPECT_EQ(count, c.lineCount) << c.bytes;
    }
}

// Blanks go only from the end of a line: "a  " becomes "a" while " b" keeps its first one. The
// three line ends give three lines, the last of them empty.
TEST(OpenDocument, LinesLoseTheirTrailingBlanksAndKeepTheirLeadingOnes) {
    useDirectory({{"three.txt", "a  \r\n b\r\n\r\n"}});
    editfix::layOutScreen(true);
    createEditWindow("three.txt");
    EXPECT_EQ(linesOf(shown()), (Lines{"a", " b", ""}));
    EXPECT_EQ(shown()->modified, 0);
    EXPECT_EQ(shown()->currentLine, shown()->firstLine);
    EXPECT_NE(titleRow().find("[THREE.TXT]"), std::string::npos);
    EXPECT_EQ(statusText(statusPositionColumn(), 9), "00001:001");
    EXPECT_EQ(std::string(documentTable.shortNames[0]), "THREE.TXT");
    editfix::expectScreenShowsDocument(*editWindow);
}

// The field shows the start of the document after loading; a six-digit line
// number shown on the way leaves nothing after it.
TEST(OpenDocument, AfterLoadingThePositionFieldShowsTheStartAlone) {
    // The counts lie on both sides of the step to six digits. A field such as 100000:001 takes ten
    // cells instead of nine, so ten are read and the tenth must be blank again.
    struct Case {
        int lines;
        const char* field;
    } cases[] = {{3, "00001:001 "}, {99999, "00001:001 "}, {100000, "00001:001 "}, {100999, "00001:001 "}};
    for (const Case& c : cases) {
        useDirectory({{"many.txt", std::string(static_cast<size_t>(c.lines), '\n')}});
        editfix::layOutScreen();
        createEditWindow("many.txt");
        EXPECT_EQ(statusText(statusPositionColumn(), 10), c.field) << c.lines;
        EXPECT_EQ(linesOf(shown()).size(), static_cast<size_t>(c.lines));
    }
}

TEST(OpenDocument, ALongLineBecomesTwoAndIsSavedAsTwo) {
    std::string longLine;
    // The letters repeat every 26, so a character lost or doubled at the cut would show. A line
    // holds 255 characters here: the first part ends at index 254, and the second has the
    // remaining 45, starting with V.
    for (int i = 0; i < 300; ++i) longLine += static_cast<char>('A' + i % 26);
    std::string dir = useDirectory({{"long.txt", longLine + "\n"}});
    editfix::layOutScreen();
    createEditWindow("long.txt");
    EXPECT_EQ(linesOf(shown()), (Lines{longLine.substr(0, 255), longLine.substr(255)}));
    EXPECT_EQ(saveDocument(shown()), 0xFF);
    EXPECT_EQ(harness::readFile(dir + "long.txt"), longLine.substr(0, 255) + "\r\n" + longLine.substr(255) + "\r\n");
}

TEST(OpenDocument, AMissingOrEmptyFileGivesOneEmptyLine) {
    std::string dir = useDirectory({{"empty.txt", ""}});
    editfix::layOutScreen(true);
    createEditWindow("empty.txt");
    EXPECT_EQ(linesOf(shown()), (Lines{""}));

    // No such file exists in the directory. The document still gets its name and its own place in
    // the table beside empty.txt, and nothing is reported as an error.
    open("new.txt");
    EXPECT_EQ(linesOf(shown()), (Lines{""}));
    EXPECT_NE(titleRow().find("[NEW.TXT]"), std::string::npos);
    EXPECT_EQ(documentTable.documentCount, 2);
    typeCommand(editWindow, 'h');
    typeCommand(editWindow, 'i');
    EXPECT_EQ(saveDocument(shown()), 0xFF);
    EXPECT_EQ(harness::readFile(dir + "new.txt"), "hi\r\n") << "the save creates the file";
}

// The comparison of paths ignores case: A.TXT is found to be the a.txt already loaded.
TEST(OpenDocument, TheSameFileIsNotLoadedTwice) {
    useDirectory({{"a.txt", "one\n"}, {"b.txt", "two\n"}});
    editfix::layOutScreen();
    createEditWindow("a.txt");
    Document* a = shown();
    open("b.txt");
    Document* b = shown();
    // The question is answered with Cancel: everything stays as it was.
    harness::queueBoxAnswer(boxAlreadyOpen, answerCancel);
    open("A.TXT");
    EXPECT_EQ(documentTable.documentCount, 2);
    EXPECT_EQ(shown(), b);
    EXPECT_EQ(documentTable.documents[1], a);
}

TEST(SaveDocument, WritesEveryLineWithCrLfAndClearsModified) {
    std::string dir = useDirectory({{"notes.txt", "old\n"}});
    editfix::layOutScreen();
    createEditWindow("notes.txt");
    Document* d = shown();
    // Column 3 is the end of "old". The blanks typed there come after loading, which would have
    // stripped them; the save does no such stripping.
    editfix::placeCursor(editWindow, 0, 3);
    typeCommand(editWindow, ' ');
    typeCommand(editWindow, ' ');
    enterCommand(editWindow);
    enterCommand(editWindow);
    typeCommand(editWindow, 'x');
    // Set by hand, so that the check below proves the save cleared the flag whatever the typing
    // commands did to it.
    d->modified = 0xFF;
    EXPECT_EQ(saveDocument(d), 0xFF);
    EXPECT_EQ(d->modified, 0);
    EXPECT_EQ(harness::readFile(dir + "notes.txt"), "old  \r\n\r\nx\r\n") << "trailing blanks are written as they are";
}

TEST(SaveDocument, AFailedSaveKeepsTheFileTheTextAndTheModifiedFlag) {
    std::string dir = useDirectory({{"keep.txt", "on disk\n"}});
    // Without write permission on the directory no entry can be created, renamed or removed in it,
    // yet keep.txt can still be read, so loading works and only the save fails.
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    editfix::layOutScreen();
    createEditWindow("keep.txt");
    Document* d = shown();
    typeCommand(editWindow, '!');
    d->modified = 0xFF;
    {
        // The block ends the unprivileged state right after the save. The later chmod needs the
        // directory's owner again, which is root when the tests run as root.
        Unprivileged user;
        EXPECT_EQ(saveDocument(d), 0);
    }
    EXPECT_EQ(harness::readFile(dir + "keep.txt"), "on disk\n");
    EXPECT_EQ(d->modified, 0xFF);
    EXPECT_EQ(linesOf(d), (Lines{"!on disk"}));
    // The message takes 19 cells; reading 24 also checks that blanks follow it.
    EXPECT_EQ(statusText(statusCommandLineColumn, 24), "Not saved: KEEP.TXT     ");
    EXPECT_EQ(harness::attributeAt(statusCommandLineColumn, statusRow), pageColorBotAct);
    EXPECT_EQ(statusText(statusPositionColumn(), 9), "00001:002") << "the position field is left alone";

    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    EXPECT_EQ(saveDocument(d), 0xFF);
    EXPECT_EQ(harness::readFile(dir + "keep.txt"), "!on disk\r\n");
    EXPECT_EQ(statusText(statusCommandLineColumn, 24), std::string(24, ' ')) << "the message goes once saved";
}

// A document without a file gets its path from the current directory and the name given. Unlike
// names taken over on loading, which appear in capitals, this one keeps its spelling in the path
// and the table.
TEST(SaveDocument, SaveAsTakesTheNameInTheCurrentDirectory) {
    std::string dir = useDirectory();
    editfix::layOutScreen(true);
    createEditWindow(nullptr);
    Document* d = shown();
    typeCommand(editWindow, 'z');
    EXPECT_EQ(saveDocumentAs(d, "Other.txt"), 0xFF);
    EXPECT_EQ(harness::readFile(dir + "other.txt"), "z\r\n");
    char here[dosPathSize];
    ASSERT_TRUE(dosGetCurrentDirectory(here, dosPathSize));
    EXPECT_EQ(std::string(d->path), std::string(here) + "\\Other.txt") << "not turned into capitals";
    EXPECT_EQ(std::string(documentTable.shortNames[0]), "Other.txt");
}

TEST(Documents, ClosingShowsTheMostRecentOtherDocumentOrANewOne) {
    std::string dir = useDirectory({{"a.txt", "a\n"}, {"b.txt", "b\n"}});
    ASSERT_EQ(mkdir((dir + "sub").c_str(), 0755), 0);
    harness::writeFile(dir + "sub/c.txt", "c\n");
    editfix::layOutScreen(true);
    createEditWindow("a.txt");
    open("sub\\c.txt");
    EXPECT_EQ(std::string(documentTable.shortNames[0]), "C.TXT");
    // b.txt exists only in the upper directory, so its text appearing below shows that opening
    // sub\c.txt left the current directory alone. The table now reads b, c, a.
    open("b.txt");
    EXPECT_EQ(linesOf(shown()), (Lines{"b"}));

    closeShownDocument(editWindow);
    EXPECT_EQ(documentTable.documentCount, 2);
    EXPECT_EQ(linesOf(shown()), (Lines{"c"}));
    char here[dosPathSize];
    ASSERT_TRUE(dosGetCurrentDirectory(here, dosPathSize));
    EXPECT_EQ(std::string(here).substr(std::string(here).size() - 4), "\\SUB") << "the directory follows";
    EXPECT_NE(titleRow().find("[C.TXT]"), std::string::npos);

    shown()->modified = 0xFF;
    // Queued before the call, because the box is answered while closeShownDocument is running.
    harness::queueBoxAnswer(boxNotSaved, answerCancel);
    closeShownDocument(editWindow);
    EXPECT_EQ(documentTable.documentCount, 2) << "a modified document is asked about; Cancel keeps it";
    shown()->modified = 0;
    // The first close leaves a.txt; the second removes the last document and puts an untitled one
    // in its place, so the window still has something to show.
    closeShownDocument(editWindow);
    closeShownDocument(editWindow);
    EXPECT_EQ(documentTable.documentCount, 1);
    EXPECT_EQ(std::string(documentTable.shortNames[0]), "UNTITLED");
    EXPECT_EQ(linesOf(shown()), (Lines{""}));
}

TEST(Documents, NextFileVisitsTheTableInOrderAndReopenMovesToTheFront) {
    useDirectory({{"a.txt", "a\n"}, {"b.txt", "b\n"}, {"c.txt", "c\n"}});
    editfix::layOutScreen();
    createEditWindow("a.txt");
    nextDocument(editWindow);
    EXPECT_EQ(linesOf(shown()), (Lines{"a"})) << "one document: shown again";
    open("b.txt");
    open("c.txt");
    // The table reads c, b, a with c shown at index 0. Each step goes one index on and wraps after
    // the last: b, a, c, b.
    std::string visited;
    for (int i = 0; i < 4; ++i) {
        nextDocument(editWindow);
        visited += shown()->firstLine->text;
    }
    EXPECT_EQ(visited, "bacb");
    EXPECT_EQ(std::string(documentTable.shortNames[0]), "C.TXT") << "viewing keeps the order";

    // Index 2 is a.txt, the oldest entry. Unlike nextDocument, reopening moves the entry to index
    // 0; with three documents, index 3 is the first one out of range.
    listSelection = 2;
    reopenDocument(editWindow, listSelection);
    EXPECT_EQ(linesOf(shown()), (Lines{"a"}));
    EXPECT_EQ(std::string(documentTable.shortNames[0]), "A.TXT");
    listSelection = 3;
    reopenDocument(editWindow, listSelection);
    EXPECT_EQ(linesOf(shown()), (Lines{"a"})) << "an index beyond the table does nothing";
}

TEST(Documents, ADocumentKeepsItsPositionWhileAnotherIsShown) {
    std::string many;
    for (int i = 0; i < 60; ++i) many += "line " + std::to_string(i) + "\n";
    useDirectory({{"many.txt", many}, {"b.txt", "b\n"}});
    editfix::layOutScreen();
    createEditWindow("many.txt");
    editfix::placeCursor(editWindow, 40, 3);
    redrawWindow(editWindow);
    open("b.txt");
    nextDocument(editWindow);
    EXPECT_EQ(editfix::rowIndex(shown()), 40);
    EXPECT_EQ(textColumn(shown()), 3);
    // The field counts from one: line index 40 and column 3 appear as 41 and 4.
    EXPECT_EQ(statusText(statusPositionColumn(), 9), "00041:004");
    editfix::expectScreenShowsDocument(*editWindow);
}
