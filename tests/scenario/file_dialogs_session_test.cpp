// The file dialogs in a whole editing session: the File menu opened with the
// mouse, files chosen in the lists, edited, saved under new names, reopened.
#include <gtest/gtest.h>

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "../unit/edit/edit_fixture.h"
#include "app/main_loop.h"
#include "platform/dos.h"
#include "platform/mouse.h"
#include "support/editor_harness.h"
#include "support/shipped_config.h"
#include "text/document.h"
#include "ui/dialog.h"
#include "ui/file_dialogs.h"
#include "ui/message_boxes.h"
#include "unit/ui/file_dialogs_fixture.h"

using namespace keys;
using filedialogs::entries;
using Names = std::vector<std::string>;

namespace {

// Screen cells: the File menu's entries, the open dialog (interior at 5, 3),
// the save-as dialog (20, 3), the reopen dialog (30, 6), message box 6.
constexpr int fileTitle = 2;
constexpr int openEntry = 3, openSourceEntry = 4, reopenEntry = 8, saveEntry = 10, saveAsEntry = 11;
struct Spot {
    int column, row;
};
Spot fileCell(int c, int r) { return {8 + 16 * c, 9 + r}; }
Spot openDirectoryCell(int r) { return {58, 9 + r}; }
Spot reopenCell(int r) { return {33, 8 + r}; }
constexpr Spot saveAsField = {34, 4}, saveAsOk = {23, 20};
constexpr Spot overwriteOk = {32, 14}, overwriteCancel = {39, 14};
constexpr Spot fileListRightArrow = {52, 17};

// Press, release, and a pass of the loops with the button at rest, as
// between any two clicks of a hand.
void clickAt(Spot s) {
    harness::queueMouse(mouseLeft, s.column, s.row);
    harness::queueMouse(0, s.column, s.row);
    harness::queueStep([] {});
}
void doubleClickAt(Spot s) {
    clickAt(s);
    clickAt(s);
}
void chooseFromFileMenu(int entryRow) {
    clickAt({fileTitle, 0});
    clickAt({5, entryRow});
}
void expectDialog(const Dialog* dialog) {
    harness::queueStep([=] { EXPECT_EQ(dialogLoop.currentDialog, dialog); });
}

std::string titleRow() { return harness::screenRow(editWindow->y - 1); }
std::string firstTextRow() { return harness::screenText(editWindow->x, editWindow->y, 20); }

Names hostNames(const std::string& dir) {
    Names names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.emplace_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    std::remove(path);
    return 0;
}

// A fresh directory, removed with all it holds when the test ends.
struct TestDirectory {
    std::string path = harness::makeTempDir();
    ~TestDirectory() { nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }
};

// The shipped configuration (menu bar, border, status row, its keys) with
// the DOS names these sessions are about; made before any test drops its
// privileges.
const std::string dosNamesConfig = shipped::configDirectoryWith("longNames = 0\n");

// That configuration, the mouse on, and the editor started in the directory.
void startIn(const std::string& dir, const std::vector<std::string>& args = {}) {
    setenv("EPATH", dosNamesConfig.c_str(), 1);
    mouseDriverSetAvailable(true);
    editfix::resetDocuments();
    editfix::enterHostDirectory(dir);
    harness::startEditor(args);
}

}  // namespace

TEST(FileDialogSession, OpenAFileFromASubdirectoryEditItAndSaveItUnderNewNames) {
    TestDirectory scratch;
    const std::string& dir = scratch.path;
    mkdir((dir + "src").c_str(), 0755);
    harness::writeFile(dir + "src/main.c", "int main;\r\n");
    harness::writeFile(dir + "src/other.c", "other\r\n");
    startIn(dir);

    chooseFromFileMenu(openSourceEntry);
    expectDialog(&openDialog);
    clickAt(openDirectoryCell(1));  // "SRC", after ".."
    harness::queueStep([] { EXPECT_EQ(entries(fileGrid), (Names{"MAIN.C", "OTHER.C"})); });
    doubleClickAt(fileCell(0, 0));
    harness::queueStep([] {
        EXPECT_NE(titleRow().find("[MAIN.C]"), std::string::npos);
        EXPECT_EQ(firstTextRow(), "int main;           ");
    });
    harness::queueText("x");

    chooseFromFileMenu(saveAsEntry);
    expectDialog(&saveAsDialog);
    harness::queueStep([] { EXPECT_STREQ(fileNameText, "MAIN.C"); });
    harness::queueText("other.c");  // replaces the marked name
    clickAt(saveAsOk);
    expectDialog(&messageBoxTable[boxFileExists]);
    clickAt(overwriteCancel);
    expectDialog(&saveAsDialog);
    clickAt(saveAsField);
    harness::queueText("copy.c");
    clickAt(saveAsOk);
    harness::queueStep([&] {
        EXPECT_EQ(harness::readFile(dir + "src/copy.c"), "xint main;\r\n");
        EXPECT_EQ(harness::readFile(dir + "src/other.c"), "other\r\n");
        EXPECT_NE(titleRow().find("[copy.c]"), std::string::npos);
    });

    chooseFromFileMenu(saveAsEntry);
    harness::queueText("OTHER.C");
    clickAt(saveAsOk);
    clickAt(overwriteOk);
    ASSERT_TRUE(harness::runScript());
    EXPECT_EQ(harness::readFile(dir + "src/other.c"), "xint main;\r\n");
    EXPECT_EQ(harness::readFile(dir + "src/main.c"), "int main;\r\n");
    EXPECT_EQ(hostNames(dir + "src"), (Names{"copy.c", "main.c", "other.c"}));
    EXPECT_EQ(editWindow->document->modified, 0);
}

// Host names in an order that makes each partition of the sort split off
// only its pivot; the list still comes out whole and in order, and scrolls
// to its last column.
TEST(FileDialogSession, ADirectoryOfFiveThousandFilesListsSortsAndScrolls) {
    const int n = 5000;
    TestDirectory scratch;
    const std::string& dir = scratch.path;
    std::vector<int> rank = filedialogs::middleIsLargestOrder(n);
    Names sorted(n);
    for (int p = 0; p < n; ++p) {
        // Listed in the order of the host names, sorted by the extension.
        std::string ext = filedialogs::base36(rank[static_cast<size_t>(p)]);
        char name[16];
        std::snprintf(name, sizeof name, "f%04d.%s", p, ext.c_str());
        harness::writeFile(dir + name, "");
        std::string shown = name;
        for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        sorted[static_cast<size_t>(rank[static_cast<size_t>(p)])] = shown;
    }
    startIn(dir);

    chooseFromFileMenu(openEntry);
    harness::queueStep([&] {
        ASSERT_EQ(dialogLoop.currentDialog, &openDialog);
        EXPECT_EQ(entries(fileGrid), sorted);
        EXPECT_EQ(harness::screenText(8, 9, 12), sorted[0] + "   ");
        EXPECT_EQ(harness::screenText(40, 16, 12), sorted[23] + "   ");
    });
    for (int i = 0; i < 3; ++i) clickAt(fileListRightArrow);
    harness::queueStep([&] {
        EXPECT_EQ(fileGrid.firstColumn, 3);
        EXPECT_EQ(harness::screenText(8, 9, 12), sorted[24] + "   ");
    });
    harness::queueKey(key(Key::Tab));  // the file list takes the keys
    for (int i = 0; i < 700; ++i) harness::queueKey(key(Key::Right));
    harness::queueStep([&] {
        EXPECT_EQ(fileGrid.firstColumn, n / 8 - 3);
        EXPECT_EQ(harness::screenText(40, 16, 12), sorted[n - 1] + "   ");
        // The thumb has reached the right end of the bar.
        EXPECT_EQ(harness::attributeAt(51, 17), menuColorSelect);
    });
    harness::queueKey(key(Key::Enter));  // the last visible entry of the first row
    harness::queueKey(key(Key::Enter));
    ASSERT_TRUE(harness::runScript());
    EXPECT_NE(titleRow().find("[" + sorted[n - 8] + "]"), std::string::npos);
}

TEST(FileDialogSession, LongAndMixedCaseNamesShowTheirAliasesWhichEditTheRightHostFiles) {
    TestDirectory scratch;
    const std::string& dir = scratch.path;
    harness::writeFile(dir + "Long File Name.txt", "long\r\n");
    harness::writeFile(dir + "Notes.txt", "upper\r\n");
    harness::writeFile(dir + "notes.TXT", "lower\r\n");
    harness::writeFile(dir + "README", "readme\r\n");
    startIn(dir);

    chooseFromFileMenu(openEntry);
    harness::queueStep([] { EXPECT_EQ(entries(fileGrid), (Names{"README", "LONGFI~1.TXT", "NOTES~1.TXT", "NOTES~2.TXT"})); });
    doubleClickAt(fileCell(0, 3));
    harness::queueStep([] {
        EXPECT_NE(titleRow().find("[NOTES~2.TXT]"), std::string::npos);
        EXPECT_EQ(firstTextRow().substr(0, 6), "lower ");
    });
    harness::queueText("X");
    chooseFromFileMenu(saveEntry);

    chooseFromFileMenu(openEntry);
    doubleClickAt(fileCell(0, 1));
    harness::queueStep([] { EXPECT_EQ(firstTextRow().substr(0, 5), "long "); });
    harness::queueText("Y");
    chooseFromFileMenu(saveAsEntry);  // under the name it is shown by
    harness::queueStep([] { EXPECT_STREQ(fileNameText, "LONGFI~1.TXT"); });
    clickAt(saveAsOk);
    clickAt(overwriteOk);
    ASSERT_TRUE(harness::runScript());

    EXPECT_EQ(harness::readFile(dir + "notes.TXT"), "Xlower\r\n");
    EXPECT_EQ(harness::readFile(dir + "Notes.txt"), "upper\r\n");
    EXPECT_EQ(harness::readFile(dir + "Long File Name.txt"), "Ylong\r\n");
    EXPECT_EQ(hostNames(dir), (Names{"Long File Name.txt", "Notes.txt", "README", "notes.TXT"}));
}

TEST(FileDialogSession, ReopenListsTheOpenFilesMostRecentFirstAndSwitchesToTheChosenOne) {
    TestDirectory scratch;
    const std::string& dir = scratch.path;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) harness::writeFile(dir + name, std::string(name) + " text\r\n");
    startIn(dir, {"a.txt"});
    for (int file : {1, 2}) {  // B.TXT and C.TXT, listed after A.TXT
        chooseFromFileMenu(openEntry);
        doubleClickAt(fileCell(0, file));
    }
    chooseFromFileMenu(reopenEntry);
    expectDialog(&reopenDialog);
    harness::queueStep([] {
        EXPECT_EQ(harness::screenText(33, 8, 5), "C.TXT");
        EXPECT_EQ(harness::screenText(33, 9, 5), "B.TXT");
        EXPECT_EQ(harness::screenText(33, 10, 5), "A.TXT");
        EXPECT_EQ(harness::screenText(33, 11, 12), std::string(12, ' '));
    });
    doubleClickAt(reopenCell(2));
    harness::queueStep([] {
        EXPECT_NE(titleRow().find("[A.TXT]"), std::string::npos);
        EXPECT_EQ(firstTextRow().substr(0, 11), "a.txt text ");
    });
    chooseFromFileMenu(reopenEntry);
    harness::queueStep([] {
        EXPECT_EQ(harness::screenText(33, 8, 5), "A.TXT");
        EXPECT_EQ(harness::screenText(33, 9, 5), "C.TXT");
        EXPECT_EQ(harness::screenText(33, 10, 5), "B.TXT");
    });
    harness::queueKey(key(Key::Down));  // C.TXT
    clickAt({31, 18});           // OK
    ASSERT_TRUE(harness::runScript());
    EXPECT_NE(titleRow().find("[C.TXT]"), std::string::npos);
    EXPECT_EQ(documentTable.documentCount, 3);
    EXPECT_EQ(editWindow->document, documentTable.documents[0]);
}

// A list's first click only selects, also on the entry the last dialog, or
// the list before it was rebuilt, had selected: it never opens what the name
// field holds then (the pattern list).
TEST(FileDialogSession, TheFirstClickInAFreshDialogOrARebuiltListOnlySelects) {
    TestDirectory scratch;
    const std::string& dir = scratch.path;
    mkdir((dir + "sub").c_str(), 0755);
    harness::writeFile(dir + "b.asm", "top asm\r\n");
    harness::writeFile(dir + "sub/b.asm", "sub asm\r\n");
    startIn(dir);
    auto expectOnlySelected = [](int documents) {
        harness::queueStep([=] {
            EXPECT_EQ(dialogLoop.currentDialog, &openDialog);
            EXPECT_STREQ(fileNameText, "B.ASM");
            EXPECT_EQ(documentTable.documentCount, documents);
        });
    };

    chooseFromFileMenu(openEntry);
    doubleClickAt(fileCell(0, 0));
    harness::queueStep([] { EXPECT_NE(titleRow().find("[B.ASM]"), std::string::npos); });
    chooseFromFileMenu(openSourceEntry);
    clickAt(fileCell(0, 0));
    expectOnlySelected(2);
    clickAt(openDirectoryCell(1));  // "SUB", after ".."
    clickAt(fileCell(0, 0));
    expectOnlySelected(2);
    clickAt(fileCell(0, 0));
    ASSERT_TRUE(harness::runScript());
    EXPECT_EQ(documentTable.documentCount, 3);
    EXPECT_EQ(firstTextRow(), "sub asm             ");
}

// An empty name, or one of a directory, would open that directory as a
// document, or save into nothing: refused like a wildcard, in both dialogs.
TEST(FileDialogSession, OkWithAnEmptyNameOrADirectorysIsRefusedLikeAWildcard) {
    struct Case {
        const char* name;
        int entry;
        Spot ok, cancel;
    } cases[] = {
        {"", openEntry, {12, 20}, {33, 20}},    {".", openEntry, {12, 20}, {33, 20}},
        {"..", openEntry, {12, 20}, {33, 20}},  {"SUB", openEntry, {12, 20}, {33, 20}},
        {"..", saveAsEntry, saveAsOk, {35, 20}}, {"sub", saveAsEntry, saveAsOk, {35, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.entry == openEntry ? " open" : " save as"));
        TestDirectory scratch;
        harness::writeFile(scratch.path + "a.txt", "a\r\n");
        ASSERT_EQ(mkdir((scratch.path + "sub").c_str(), 0755), 0);
        startIn(scratch.path, {"a.txt"});
        harness::queueText("x");
        chooseFromFileMenu(c.entry);
        harness::queueKey(key(Key::Delete));  // the marked name goes
        harness::queueText(c.name);
        clickAt(c.ok);
        expectDialog(&messageBoxTable[boxInvalidName]);
        harness::queueKey(key(Key::Enter));
        expectDialog(c.entry == openEntry ? &openDialog : &saveAsDialog);
        clickAt(c.cancel);
        ASSERT_TRUE(harness::runScript());
        EXPECT_EQ(documentTable.documentCount, 1);
        EXPECT_NE(titleRow().find("[A.TXT]*"), std::string::npos) << titleRow();
        EXPECT_EQ(harness::readFile(scratch.path + "a.txt"), "a\r\n");
        EXPECT_EQ(hostNames(scratch.path), (Names{"a.txt", "sub"}));
        harness::shutDownEditor();
    }
}

namespace {

// Permissions do not bind root: the editor runs as nobody (real and
// effective), root kept as the saved user to come back to.
struct AsNobody {
    bool dropped = geteuid() == 0 && setresuid(65534, 65534, 0) == 0;
    ~AsNobody() {
        if (dropped) {
            EXPECT_EQ(setresuid(0, 0, 0), 0);
        }
    }
};

std::string currentDirectory() {
    char directory[dosPathSize];
    return dosGetCurrentDirectory(directory, dosPathSize) ? directory : "";
}

}  // namespace

// A directory that can be entered but not listed (mode 111): choosing it
// leaves the dialog where it was, and a dialog that starts in one still
// offers ".." to leave it by.
TEST(FileDialogSession, ADirectoryThatCannotBeListedIsNotEnteredAndTheWayUpIsAlwaysOffered) {
    TestDirectory scratch;
    const std::string& dir = scratch.path;
    ASSERT_EQ(mkdir((dir + "locked").c_str(), 0755), 0);
    harness::writeFile(dir + "locked/inside.txt", "inside\r\n");
    harness::writeFile(dir + "a.txt", "a\r\n");
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir + "locked").c_str(), 0111), 0);
    {
        AsNobody nobody;
        startIn(dir);
        std::string start = currentDirectory();
        chooseFromFileMenu(openEntry);
        clickAt(openDirectoryCell(1));  // "LOCKED", after ".."
        harness::queueStep([&] {
            EXPECT_EQ(currentDirectory(), start);
            EXPECT_EQ(entries(directoryGrid), (Names{"..", "LOCKED", "[-C-]"}));
            EXPECT_EQ(entries(fileGrid), (Names{"A.TXT"}));
        });
        clickAt({33, 20});  // Cancel
        chooseFromFileMenu(openEntry);
        harness::queueStep([&] { EXPECT_EQ(currentDirectory(), start); });
        clickAt({33, 20});
        ASSERT_TRUE(harness::runScript());
        harness::shutDownEditor();

        startIn(dir + "locked");
        chooseFromFileMenu(openEntry);
        harness::queueStep([] { EXPECT_EQ(entries(directoryGrid), (Names{"..", "[-C-]"})); });
        clickAt(openDirectoryCell(0));  // ".."
        harness::queueStep([&] {
            EXPECT_EQ(currentDirectory(), start);
            EXPECT_EQ(entries(directoryGrid), (Names{"..", "LOCKED", "[-C-]"}));
        });
        clickAt({33, 20});
        ASSERT_TRUE(harness::runScript());
        harness::shutDownEditor();
    }
    ASSERT_EQ(chmod((dir + "locked").c_str(), 0755), 0);
}

// The title of a long name replaced by a shorter one leaves nothing of it.
TEST(FileDialogSession, AShortTitleAfterALongOneLeavesOnlyTheBorder) {
    TestDirectory scratch;
    harness::writeFile(scratch.path + "averyverylongname.txt", "long\r\n");
    harness::writeFile(scratch.path + "a.txt", "a\r\n");
    startIn(scratch.path, {"averyverylongname.txt"});
    harness::queueStep([] { EXPECT_NE(titleRow().find("[AVERYVERYLONGNAME.TXT]"), std::string::npos); });
    chooseFromFileMenu(openEntry);
    doubleClickAt(fileCell(0, 0));  // A.TXT, before the long name's alias
    ASSERT_TRUE(harness::runScript());
    std::string title = titleRow();
    size_t at = title.find("[A.TXT]");
    ASSERT_NE(at, std::string::npos) << title;
    title.erase(at, 7);
    // The border and, at its right end, how the file was read (utf8).
    EXPECT_EQ(title, "\xC9" + std::string(78 - 7 - 8, '\xCD') + "[UTF-8]\xCD\xBB");
}
