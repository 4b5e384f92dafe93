// The Open, Save As and Reopen dialogs on the screen: their records, the name
// checks, clicks on files, directories and drives, and the keys of the lists.
#include <gtest/gtest.h>

#include <ftw.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "platform/dos.h"
#include "support/scratch_dir.h"
#include "text/document.h"
#include "ui/file_dialogs.h"
#include "ui/message_boxes.h"
#include "unit/ui/dialog_fixture.h"
#include "unit/ui/file_dialogs_fixture.h"
#include "vocabulary/commands.h"

using namespace keys;
using filedialogs::entries;
using filedialogs::useDrives;
using Names = std::vector<std::string>;

namespace {

// Where things are on the screen: the open dialog's interior starts at
// column 5, row 3; the save-as dialog's at 20, 3; the reopen dialog's at 30, 6.
struct Spot {
    int column, row;
};
// The list fills downwards, eight names to a column, and the columns lie 16 cells apart.
// fileCell(0, 1) is the second name, at 8, 10. This holds for short names; the list of long names
// has wider columns, and its test gives the cells directly.
Spot fileCell(int c, int r) { return {8 + 16 * c, 9 + r}; }
// Rows count from the top of the visible list, so the row of a drive depends on the directories
// before it: with "..", one directory and two drives, the second drive is row 3.
Spot openDirectoryCell(int r) { return {58, 9 + r}; }
Spot saveAsDirectoryCell(int r) { return {34, 9 + r}; }
Spot reopenCell(int r) { return {33, 8 + r}; }
// Taken from the pictures in the first test. The open frame starts at 4, 2 and its Cancel button
// begins 29 characters in, 18 rows below the top, which gives 33, 20.
constexpr Spot openField = {19, 4}, openOk = {12, 20}, openCancel = {33, 20};
constexpr Spot saveAsOk = {23, 20}, saveAsCancel = {35, 20};
constexpr Spot fileListRightArrow = {52, 17};
// A cell in the row of the text "File exists !", off both buttons.
constexpr Spot fileExistsText = {31, 11};

std::string currentDirectory() {
    char directory[dosPathSize];
    // Either branch is copied into the returned string before the local buffer is gone. A failed
    // call gives an empty string, so the buffer is not read when it was not filled.
    return dosGetCurrentDirectory(directory, dosPathSize) ? directory : "";
}

// Callback for nftw. It returns 0 even when the removal fails, because another value would stop
// the walk and leave the remaining entries behind. std::remove takes a directory only when it is
// empty, so the walk has to deliver the contents first.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    std::remove(path);
    return 0;
}

// Gives each test a scratch directory that is also the DOS current directory. A test creates its
// files, calls prepare to fill the lists, queues steps, clicks and keys, and then calls runDialog
// or a name check, which works through the queue.
class FileDialog : public uitest::DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        base = makeDirectory();
        // The directory is entered by its host path and then read back in DOS form, in this order.
        // base serves for creating files, baseDos for comparing with what the dialogs show.
        ASSERT_TRUE(dosChangeDirectory(base.c_str()));
        baseDos = currentDirectory();
        // No drives and no documents unless a test adds them, so the lists do not depend on what
        // an earlier test left in these globals.
        useDrives({});
        selectionText[0] = 0;
        documentTable = DocumentTable{};
    }

    void TearDown() override {
        DialogTest::TearDown();
        // A test may map D: or end on another drive, so both are undone here. Drives are numbered
        // from A: as 1, which makes 3 drive C:.
        unsetenv("KOB_DRIVE_D");
        dosSetDrive(3);
        // FTW_DEPTH delivers a directory after its contents, as removeEntry needs. FTW_PHYS keeps
        // the walk from following symbolic links out of the scratch directory. 16 limits the
        // directories held open at once.
        for (const std::string& dir : made) nftw(dir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    std::string makeDirectory() {
        std::string dir = scratch::makeDir("kfd");
        // The failure has to be returned before pop_back, which is undefined on an empty string.
        // Otherwise the last character is dropped, callers put their own "/" behind the path, and
        // made keeps it for TearDown.
        if (dir.empty()) return "";
        dir.pop_back();
        made.push_back(dir);
        return dir;
    }

    static void writeFile(const std::string& path) {
        FILE* file = std::fopen(path.c_str(), "w");
        // A failed ASSERT leaves this helper but not the test that called it: the test counts as
        // failed and still goes on, without the file.
        ASSERT_NE(file, nullptr) << path;
        std::fclose(file);
    }

    void files(const Names& names) const {
        // A name may lead into a subdirectory, such as "src/inner.c", provided that directories()
        // has made it before; fopen creates none.
        for (const std::string& name : names) writeFile(base + "/" + name);
    }

    void directories(const Names& names) const {
        for (const std::string& name : names) ASSERT_EQ(mkdir((base + "/" + name).c_str(), 0755), 0);
    }

    // As the File menu prepares the dialog.
    static void prepare(const char* text) {
        // setFileFilter takes over the patterns and fills the lists at once, before a dialog runs.
        // Files, directories, drives and the long names setting therefore have to be in place
        // before prepare is called.
        std::snprintf(fileNameText, sizeof fileNameText, "%s", text);
        setFileFilter(fileNameText);
    }

    static void clickAt(Spot s) { click(s.column, s.row); }

    std::string base, baseDos;
    std::vector<std::string> made;
};

// Picture rows with stand-ins for the characters of code page 437 that the
// scroll bars use, and "@" for the cells of the current directory line.
std::vector<std::string> pictureRows(std::vector<std::string> rows, const std::string& directory) {
    for (std::string& row : rows) {
        size_t line = row.find('@');
        if (line != std::string::npos) {
            size_t width = row.find_last_of('@') - line + 1;
            std::string text = directory.substr(0, width);
            text.resize(width, ' ');
            row.replace(line, width, text);
        }
        // Codes 24, 25, 26 and 27 are the arrows up, down, right and left, and 176 is the light
        // shade. 176 is beyond the range of a signed char, hence its cast.
        for (char& c : row) {
            switch (c) {
            case '{': c = 27; break;
            case '}': c = 26; break;
            case '^': c = 24; break;
            case '_': c = 25; break;
            case '#': c = static_cast<char>(176); break;
            default: break;
            }
        }
    }
    return rows;
}

// A thumb down a vertical bar: one highlighted cell per row.
void addColumnRun(uitest::Picture& p, int column, int firstRow, int rows) {
    // A highlighted run extends along a row, so a thumb six cells high takes six runs of length 1.
    // For the open dialog, column 72 from row 10 gives rows 10 to 15, the cells between the arrows
    // at rows 9 and 16.
    for (int r = 0; r < rows; ++r) p.highlighted.push_back({column, firstRow + r, 1});
}

}  // namespace

// The directory line depends on the scratch directory, so these pictures are put together inside
// the test, from baseDos. NOTES.TXT is absent from the open picture because neither "*.c" nor
// "*.asm" matches it.
TEST_F(FileDialog, EachDialogShowsItsRecordsAndGivesBackTheCellsItCovered) {
    directories({"src", "docs"});
    files({"main.c", "util.c", "start.asm", "notes.txt"});
    useDrives({"[-C-]", "[-D-]"});

    // Of the two highlighted runs, the first is the selected field text "*.c;*.asm", nine
    // characters. The second is the horizontal thumb: it fills the whole track of 44 cells,
    // because the three names fit into one column.
    uitest::Picture open = {4, 2, pictureRows({
        "A---------------------------------------------------------------------B",
        "|             A-------------------------------------------------B     |",
        "| File Name : |*.c;*.asm                                        |     |",
        "|             C-------------------------------------------------D     |",
        "| @@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@|",
        "|                    Files                             Dirs/Drives    |",
        "| A----------------------------------------------B  A---------------B |",
        "| | START.ASM                                    |  | ..            ^ |",
        "| | MAIN.C                                       |  | DOCS          # |",
        "| | UTIL.C                                       |  | SRC           # |",
        "| |                                              |  | [-C-]         # |",
        "| |                                              |  | [-D-]         # |",
        "| |                                              |  |               # |",
        "| |                                              |  |               # |",
        "| |                                              |  |               _ |",
        "| C{############################################}D  C---------------D |",
        "|                                                                     |",
        ">---------------------------------------------------------------------<",
        "|       < OK >               < Cancel >            < Help >           |",
        "C---------------------------------------------------------------------D",
    }, baseDos), {{19, 4, 9}, {8, 17, 44}}};
    addColumnRun(open, 72, 10, 6);

    uitest::Picture saveAs = {19, 2, pictureRows({
        "A-----------------------------------------B",
        "|             A---------------B           |",
        "| File Name : |NOTES.TXT      |           |",
        "|             C---------------D           |",
        "| @@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@|",
        "|            Dirs/Drives                  |",
        "|            A---------------B            |",
        "|            | ..            ^            |",
        "|            | DOCS          #            |",
        "|            | SRC           #            |",
        "|            | [-C-]         #            |",
        "|            | [-D-]         #            |",
        "|            |               #            |",
        "|            |               #            |",
        "|            |               _            |",
        "|            C---------------D            |",
        "|                                         |",
        ">-----------------------------------------<",
        "|   < OK >      < Cancel >     < Help >   |",
        "C-----------------------------------------D",
    }, baseDos), {{34, 4, 9}}};
    addColumnRun(saveAs, 48, 10, 6);

    // The list shows the documents in the reverse of the order in which they are added below, so
    // C.TXT stands first. Its cell is highlighted over 12 columns, as the list has the focus from
    // the start. No row has an "@", so the directory is empty.
    uitest::Picture reopen = {29, 5, pictureRows({
        "A-------------------B",
        "|  Files            |",
        "| A---------------B |",
        "| | C.TXT         ^ |",
        "| | B.TXT         # |",
        "| | A.TXT         # |",
        "| |               # |",
        "| |               # |",
        "| |               # |",
        "| |               # |",
        "| |               _ |",
        "| C---------------D |",
        ">-------------------<",
        "| < OK > < Cancel > |",
        "C-------------------D",
    }, ""), {{33, 8, 12}}};
    addColumnRun(reopen, 47, 9, 6);
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) addDocument(name);

    struct Case {
        const char* name;
        const Dialog* dialog;
        const char* prepared;
        const uitest::Picture* picture;
        Spot cancel;
    } cases[] = {
        {"open", &openDialog, "*.c;*.asm", &open, openCancel},
        {"save as", &saveAsDialog, "NOTES.TXT", &saveAs, saveAsCancel},
        {"reopen", &reopenDialog, nullptr, &reopen, {40, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paintBackground();
        // The reopen dialog has nothing to prepare; its list comes from the documents added above.
        if (c.prepared) prepare(c.prepared);
        std::vector<uint8_t> before = snapshot();
        step([&] { expectPicture(*c.picture, before); });
        clickAt(c.cancel);
        EXPECT_EQ(runDialog(c.dialog, 0, 0), 0);
        expectScreen(before);
    }
}

TEST_F(FileDialog, CheckOpenNameTakesDosNamesAndRefusesTheRestWithBoxFive) {
    directories({"SUB"});
    struct Case {
        const char* name;
        bool accepted;
    } cases[] = {
        {"", false},         {"A.C", true},      {"ABCDEFGH.TXT", true}, {"ABCDEFGH", true},
        {"A:X.C", true},     {"LONGNA~1.TXT", true},
        {"LONGNAME9.TXT", false}, {"A.TEXT", false}, {"ABCDEFGHI", false}, {"*.C", false},
        {"A?.C", false},     {"A;B", false},     {"SRC\\A.C", false}, {"SRC/A.C", false},
        // Names of a directory: it would open as a document never read nor written.
        {".", false},        {"..", false},      {"SUB", false},         {"sub", false},
        {"C:", false},       {"C:..", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::snprintf(fileNameText, sizeof fileNameText, "%s", c.name);
        bool boxShown = false;
        // A refused name opens a box that waits for input, so the look at the box and the Enter
        // that closes it are queued before the check is called. For an accepted name nothing is
        // queued.
        if (!c.accepted) {
            step([&] { boxShown = dialogLoop.currentDialog == &messageBoxTable[boxInvalidName]; });
            queueKey(key(Key::Enter));
        }
        EXPECT_EQ(checkOpenName(nullptr, 0, 0), c.accepted ? cmdFileOpen : 0);
        EXPECT_EQ(boxShown, !c.accepted);
        // The check leaves the field as it was typed, "sub" in lower case included.
        EXPECT_STREQ(fileNameText, c.name);
    }
    // In a root directory ".." would open that root.
    ASSERT_TRUE(dosChangeDirectory("C:\\"));
    // A root has no ".." entry that a lookup could find, so these names are tried there as well as
    // in the scratch directory.
    for (const char* name : {"..", "C:.."}) {
        SCOPED_TRACE(name);
        std::snprintf(fileNameText, sizeof fileNameText, "%s", name);
        bool boxShown = false;
        step([&] { boxShown = dialogLoop.currentDialog == &messageBoxTable[boxInvalidName]; });
        queueKey(key(Key::Enter));
        EXPECT_EQ(checkOpenName(nullptr, 0, 0), 0);
        EXPECT_TRUE(boxShown);
    }
}

TEST_F(FileDialog, CheckSaveNameAsksBeforeOverwritingAndHonoursTheAnswer) {
    // On disk the name is in lower case; the table asks for it in both cases, and either spelling
    // has to find it.
    files({"old.txt"});
    directories({"SUB"});
    enum class Box { none, invalid, exists };
    struct Case {
        const char* name;
        Box box;
        Spot answer;  // where the box is clicked
        int result;
    } cases[] = {
        {"NEW.TXT", Box::none, {}, cmdFileSaveAs},
        {"OLD.TXT", Box::exists, {32, 14}, cmdFileSaveAs},  // "< OK >"
        {"old.txt", Box::exists, {39, 14}, 0},              // "< Cancel >"
        {"OLD.TXT", Box::exists, fileExistsText, 0},        // the text: like Cancel
        {"A.TEXT", Box::invalid, {32, 14}, 0},
        {"", Box::invalid, {32, 14}, 0},  // no name to save under
        {"..", Box::invalid, {32, 14}, 0},  // a directory: no file to save as
        {"SUB", Box::invalid, {32, 14}, 0},
    };
    for (const Case& c : cases) {
        // OLD.TXT stands in the table twice, so the column of the click is added to tell the
        // rounds apart: 32 for "< OK >", 31 for the text.
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.answer.column));
        std::snprintf(fileNameText, sizeof fileNameText, "%s", c.name);
        const Dialog* shown = nullptr;
        if (c.box != Box::none) {
            // Records which box came up. The result 0 alone would not tell an invalid name from a
            // refused overwrite.
            step([&] { shown = dialogLoop.currentDialog; });
            clickAt(c.answer);
        }
        EXPECT_EQ(checkSaveName(nullptr, 0, 0), c.result);
        const Dialog* expected = c.box == Box::exists    ? &messageBoxTable[boxFileExists]
                                 : c.box == Box::invalid ? &messageBoxTable[boxInvalidName]
                                                         : nullptr;
        EXPECT_EQ(shown, expected);
    }
}

TEST_F(FileDialog, TheSameFileClickedTwiceOpensTheNameTheFirstClickPutIntoTheField) {
    files({"main.c", "util.c", "notes.txt"});
    prepare("*.c");
    // The matching names sort to MAIN.C and UTIL.C, so row 1 is UTIL.C. The first click chooses it
    // and leaves the dialog open; the second one on the same cell ends it with cmdFileOpen.
    clickAt(fileCell(0, 1));
    step([] {
        EXPECT_EQ(dialogLoop.currentDialog, &openDialog);
        EXPECT_STREQ(fileNameText, "UTIL.C");
        EXPECT_EQ(text(19, 4, 9), "UTIL.C   ");
    });
    clickAt(fileCell(0, 1));
    EXPECT_EQ(runDialog(&openDialog, 0, 0), cmdFileOpen);
    EXPECT_STREQ(fileNameText, "UTIL.C");
}

// Enter in the name field only rebuilds the lists from it; OK checks the name.
TEST_F(FileDialog, ANameTypedIntoTheFieldIsUsedAsPatternsAndOpenedOnlyThroughOk) {
    files({"main.c", "start.asm", "long.text"});
    prepare("*.c");
    // The field has the focus and its text is selected when the dialog opens, so the typing
    // replaces "*.c" and the filter becomes "*.asm" instead of both strung together.
    type("*.asm");
    queueKey(key(Key::Enter));
    step([] {
        EXPECT_EQ(dialogLoop.currentDialog, &openDialog);
        EXPECT_EQ(entries(fileGrid), (Names{"START.ASM"}));
        EXPECT_STREQ(currentFilter, "*.asm");
        EXPECT_EQ(text(8, 9, 12), "START.ASM   ");
    });
    clickAt(openField);  // the field keeps the focus: this only places the caret
    step([] { EXPECT_EQ(entries(fileGrid), (Names{"START.ASM"})); });
    clickAt(openOk);  // "*.asm" is no name
    step([] { EXPECT_EQ(dialogLoop.currentDialog, &messageBoxTable[boxInvalidName]); });
    queueKey(key(Key::Enter));
    step([] { EXPECT_EQ(dialogLoop.currentDialog, &openDialog); });
    clickAt(openField);
    type("main.c");
    clickAt(openOk);
    // What stands above is only queued; this one call works through it in order, including the
    // message box that opens over the dialog and closes again.
    EXPECT_EQ(runDialog(&openDialog, 0, 0), cmdFileOpen);
    EXPECT_STREQ(fileNameText, "main.c");
}

TEST_F(FileDialog, OneClickOnADirectoryEntersItAndTheChangeStaysAfterCancel) {
    directories({"src"});
    files({"top.c", "src/inner.c", "src/inner.h"});
    prepare("*.c");
    std::string srcDos = baseDos + "\\SRC";
    std::snprintf(fileNameText, sizeof fileNameText, "typed");  // put back to the patterns by the change
    // Row 0 is ".." and row 1 is SRC. Inside SRC the list shrinks to "..", since there are no
    // subdirectories and no drives, and row 1 has to become blank.
    clickAt(openDirectoryCell(1));
    step([&] {
        EXPECT_EQ(currentDirectory(), srcDos);
        EXPECT_EQ(entries(directoryGrid), (Names{".."}));
        EXPECT_EQ(entries(fileGrid), (Names{"INNER.C"}));
        EXPECT_STREQ(fileNameText, "*.c");
        EXPECT_EQ(text(6, 6, static_cast<int>(srcDos.size()) + 1), srcDos + " ");
        EXPECT_EQ(text(58, 10, 12), std::string(12, ' ')) << "the entry that was there is wiped";
    });
    clickAt(openDirectoryCell(0));
    step([&] {
        EXPECT_EQ(currentDirectory(), baseDos);
        EXPECT_EQ(entries(fileGrid), (Names{"TOP.C"}));
        // The line of the shorter directory leaves nothing of the longer one.
        EXPECT_EQ(text(6, 6, static_cast<int>(srcDos.size())), baseDos + std::string(4, ' '));
    });
    clickAt(openDirectoryCell(1));
    clickAt(openCancel);
    EXPECT_EQ(runDialog(&openDialog, 0, 0), 0);
    EXPECT_EQ(currentDirectory(), srcDos);
}

TEST_F(FileDialog, ADriveThatIsNotReadyLeavesBothListsEmptyAndTheDriveAsItWas) {
    directories({"src"});
    files({"top.c"});
    useDrives({"[-C-]", "[-Q-]"});
    // A mapping inherited from the environment would make Q: ready. The list holds "..", SRC,
    // [-C-] and [-Q-], so the click on row 3 below hits Q:.
    unsetenv("KOB_DRIVE_Q");
    prepare("*.c");
    clickAt(openDirectoryCell(3));
    step([&] {
        EXPECT_EQ(dialogLoop.currentDialog, &openDialog) << "nothing is reported";
        EXPECT_EQ(entries(directoryGrid), (Names{"[-C-]", "[-Q-]"}));
        EXPECT_EQ(fileGrid.count, 0);
        EXPECT_EQ(text(8, 9, 12), std::string(12, ' '));
        EXPECT_EQ(dosGetDrive(), 3);
        EXPECT_EQ(currentDirectory(), baseDos);
    });
    // The failed change has cut the list down to the two drives, so [-C-] is now in row 0, where
    // ".." stood before.
    clickAt(openDirectoryCell(0));  // back to C:, where it was
    step([] {
        EXPECT_EQ(entries(directoryGrid), (Names{"..", "SRC", "[-C-]", "[-Q-]"}));
        EXPECT_EQ(entries(fileGrid), (Names{"TOP.C"}));
    });
    clickAt(openCancel);
    EXPECT_EQ(runDialog(&openDialog, 0, 0), 0);
}

TEST_F(FileDialog, AMappedDriveBecomesTheCurrentDriveAndStaysSoAfterCancel) {
    std::string other = makeDirectory();
    writeFile(other + "/d.c");
    // The mapping has to exist before the click on the drive is handled. The directory becomes the
    // root of D:, which is why the list has no ".." after the change.
    setenv("KOB_DRIVE_D", other.c_str(), 1);
    useDrives({"[-C-]", "[-D-]"});
    files({"top.c"});
    prepare("*.c");
    clickAt(saveAsDirectoryCell(2));
    step([] {
        EXPECT_EQ(dosGetDrive(), 4);
        EXPECT_EQ(entries(directoryGrid), (Names{"[-C-]", "[-D-]"}));
        // The save-as dialog shows no files, yet a change of drive fills fileGrid by the patterns
        // here too.
        EXPECT_EQ(entries(fileGrid), (Names{"D.C"}));
        EXPECT_EQ(text(21, 6, 4), "D:\\ ");
    });
    clickAt(saveAsCancel);
    EXPECT_EQ(runDialog(&saveAsDialog, 0, 0), 0);
    EXPECT_EQ(dosGetDrive(), 4);
    EXPECT_EQ(currentDirectory(), "D:\\");
}

TEST_F(FileDialog, TheListsWorkFromTheKeyboard) {
    directories({"src"});
    files({"a.c", "b.c"});
    prepare("*.c");
    // Tab goes from the name field to the file list, the directory list, OK, Cancel and Help, then
    // round to the field. Four Tabs from OK therefore end on the file list.
    queueKey(key(Key::Tab));  // to the file list, caret on its first cell
    queueKey(key(Key::Down));
    queueKey(key(Key::Enter));
    step([] {
        EXPECT_STREQ(fileNameText, "B.C");
        EXPECT_EQ(attr(8, 10), menuColorSelect);
    });
    queueKey(key(Key::Tab));  // to the directory list
    queueKey(key(Key::Down));
    queueKey(key(Key::Enter));
    step([&] {
        EXPECT_EQ(currentDirectory(), baseDos + "\\SRC");
        EXPECT_EQ(fileGrid.count, 0);
    });
    queueKey(key(Key::Up));
    queueKey(key(Key::Enter));  // ".."
    queueKey(key(Key::Tab));  // OK: "*.c" is put back by the directory change
    queueKey(key(Key::Enter));
    step([] { EXPECT_EQ(dialogLoop.currentDialog, &messageBoxTable[boxInvalidName]); });
    queueKey(key(Key::Enter));
    queueKey(key(Key::Tab));
    queueKey(key(Key::Tab));
    queueKey(key(Key::Tab));
    queueKey(key(Key::Tab));  // round to the file list again
    // The first Enter puts A.C into the field, the second one on the same entry opens it, just as
    // two clicks do.
    queueKey(key(Key::Enter));
    queueKey(key(Key::Enter));
    EXPECT_EQ(runDialog(&openDialog, 0, 0), cmdFileOpen);
    EXPECT_STREQ(fileNameText, "A.C");
}

// Names of different lengths: a column scrolled into view shows each entry
// alone in its cell.
TEST_F(FileDialog, TheFileListScrollsByColumnsAndShowsTheNewEntriesWhole) {
    Names names;
    // i / 8 is the column and i % 8 the row: 8 gives b0.t, 31 gives d7.t. The names of the first
    // column are longer than the rest, so characters left over from them would show behind the b
    // names after scrolling.
    for (int i = 0; i < 8 * 4; ++i) {
        char name[16];
        if (i < 8) std::snprintf(name, sizeof name, "a%07d.t", i);
        else std::snprintf(name, sizeof name, "%c%d.t", 'a' + i / 8, i % 8);
        names.emplace_back(name);
    }
    files(names);
    prepare("*.t");
    ASSERT_EQ(fileGrid.count, 32);
    step([] { EXPECT_EQ(text(8, 9, 12), "A0000000.T  "); });
    clickAt(fileListRightArrow);
    step([] {
        EXPECT_EQ(fileGrid.firstColumn, 1);
        EXPECT_EQ(text(8, 9, 12), "B0.T        ");
        EXPECT_EQ(text(40, 16, 12), "D7.T        ");
    });
    // Three of the four columns are visible, at 8, 24 and 40, so firstColumn goes no further than
    // 4 - 3 = 1.
    clickAt(fileListRightArrow);  // the last column is in view already
    step([] { EXPECT_EQ(fileGrid.firstColumn, 1); });
    clickAt(openCancel);
    EXPECT_EQ(runDialog(&openDialog, 0, 0), 0);
}

TEST_F(FileDialog, TheReopenListShowsTheTableAndGivesTheChosenEntry) {
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) addDocument(name);
    // Row 2 is A.TXT, the document added first. listSelection is the row in the list, not the
    // order of adding.
    clickAt(reopenCell(2));
    step([] {
        EXPECT_EQ(listSelection, 2);
        EXPECT_STREQ(selectionText, "A.TXT");
    });
    clickAt(reopenCell(2));
    EXPECT_EQ(runDialog(&reopenDialog, 0, 0), cmdFileReopen);
    EXPECT_EQ(listSelection, 2);

    // A new run starts with the caret on the first row again, although listSelection is still 2,
    // so one Down leads to row 1.
    queueKey(key(Key::Down));
    queueKey(key(Key::Enter));  // OK is not focused: Enter is a hit on the list's caret
    clickAt({31, 18});
    EXPECT_EQ(runDialog(&reopenDialog, 0, 0), cmdFileReopen);
    EXPECT_EQ(listSelection, 1);
}

namespace {

// longNames on, in the setting and in the DOS services, while alive.
struct LongNames {
    // The setting and the DOS services are switched together, so that dialogs and listings agree
    // on the form of a name. The destructor also runs when a failed ASSERT leaves the test early.
    // It switches both off instead of restoring earlier values, so two of these objects must not
    // overlap.
    LongNames() {
        longNames = 0xFF;
        dosUseLongNames(true);
    }
    ~LongNames() {
        longNames = 0;
        dosUseLongNames(false);
    }
};

}  // namespace

// With long names the name checks refuse only what the host or the dialog
// cannot take: no name, patterns, directories.
TEST_F(FileDialog, WithLongNamesAnyNameTheHostTakesPasses) {
    directories({"Sub Dir"});
    LongNames on;
    struct Case {
        const char* name;
        bool accepted;
    } cases[] = {
        {"my-long-name.cpp", true}, {"Makefile", true}, {".hidden", true}, {"two.dots.tar.gz", true},
        {"a name with blanks", true}, {"A.TEXT", true}, {"LONGNAME9.TXT", true},
        {"", false}, {"*.cpp", false}, {"a?.c", false}, {"a;b", false}, {"src\\a.c", false}, {"src/a.c", false},
        {".", false}, {"..", false}, {"Sub Dir", false}, {"sub dir", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both checks can share the table because the test creates no files: an accepted name that
        // existed would make checkSaveName ask about overwriting, and no answer is queued for
        // that.
        for (auto check : {checkOpenName, checkSaveName}) {
            std::snprintf(fileNameText, sizeof fileNameText, "%s", c.name);
            bool boxShown = false;
            if (!c.accepted) {
                step([&] { boxShown = dialogLoop.currentDialog == &messageBoxTable[boxInvalidName]; });
                queueKey(key(Key::Enter));
            }
            int expected = !c.accepted ? 0 : check == checkOpenName ? cmdFileOpen : cmdFileSaveAs;
            EXPECT_EQ(check(nullptr, 0, 0), expected);
            EXPECT_EQ(boxShown, !c.accepted);
        }
    }
}

// The file list shows the names as they are on disk, two columns of 20
// characters; a longer name ends in "»" on the screen and is taken whole.
TEST_F(FileDialog, WithLongNamesTheListsShowTheNamesOnDisk) {
    const std::string tooLong(90, 'x');
    files({"my-long-name.cpp", "Makefile", "a-very-long-file-name-indeed.txt", tooLong});
    directories({"Source Files"});
    // Has to come before prepare, which fills the lists with names in the form that is valid at
    // that moment.
    LongNames on;
    prepare("*.*");
    // The name of 90 characters is left out, the one of 32 is kept. The order is the usual one: no
    // extension first, then .cpp before .txt.
    EXPECT_EQ(entries(fileGrid), (Names{"Makefile", "my-long-name.cpp", "a-very-long-file-name-indeed.txt"}));
    EXPECT_EQ(entries(directoryGrid), (Names{"..", "Source Files"}));
    step([] {
        EXPECT_EQ(text(8, 9, 20), "Makefile            ");
        EXPECT_EQ(text(8, 10, 20), "my-long-name.cpp    ");
        // 19 characters of the name and the code 0xAF fill the 20 cells. The cut is made on the
        // screen alone; the grid entry and the name field keep the 32 characters.
        EXPECT_EQ(text(8, 11, 20), "a-very-long-file-na\xaf");
        EXPECT_EQ(text(30, 9, 20), std::string(20, ' '));
        EXPECT_EQ(text(58, 10, 12), "Source Files");
    });
    clickAt({8, 11});
    step([] { EXPECT_STREQ(fileNameText, "a-very-long-file-name-indeed.txt"); });
    clickAt({8, 11});
    EXPECT_EQ(runDialog(&openDialog, 0, 0), cmdFileOpen);
    EXPECT_STREQ(fileNameText, "a-very-long-file-name-indeed.txt");
}
