// The mouse wheel (mouseWheel): the edit window, the lists of the file
// dialogs and the help screen scroll with it; with 0 it does nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "app/main_loop.h"
#include "config/settings.h"
#include "edit/selection.h"
#include "platform/headless/headless.h"
#include "scenario/ui_scenario.h"
#include "ui/file_dialogs.h"

using namespace uiscenario;

namespace {

std::string numbered(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

// The scenario's bindings and these lines; a directory of its own as the
// current one, with the files given, the editor started on the first.
std::string startWithLines(const std::string& lines, const std::vector<std::pair<std::string, std::string>>& files) {
    harness::useConfiguration(std::string(bindings) + lines);
    std::string dir = harness::makeTempDir();
    for (const auto& [file, bytes] : files) harness::writeFile(dir + file, bytes);
    EXPECT_TRUE(dosChangeDirectory(dir.c_str()));
    documentTable = DocumentTable{};
    mouseDriverSetAvailable(true);
    harness::startEditor({files[0].first});
    return dir;
}

void wheel(int notches, int column, int row) {
    harness::queueStep([=] { headlessPushWheel(notches, column, row); });
}

}  // namespace

TEST(MouseWheel, EachNotchScrollsTheWindowByTheSettingsLines) {
    struct Case {
        const char* setting;
        std::vector<int> notches;
        int topLine, cursorLine;
    } cases[] = {
        {"mouseWheel = 3\n", {1}, 3, 3},
        {"mouseWheel = 3\n", {2, 1, -1}, 6, 9},  // back up, the cursor stays on its line
        {"mouseWheel = 1\n", {5}, 5, 5},
        {"mouseWheel = 3\n", {-1}, 0, 0},
        {"mouseWheel = 0\n", {1, 2}, 0, 0},
        {"", {3}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + std::to_string(c.notches.size()));
        startWithLines(c.setting, {{"a.txt", numbered(100)}});
        for (int n : c.notches) wheel(n, 20, 5);
        harness::queueStep([&] {
            EXPECT_EQ(shown()->topLine, c.topLine);
            EXPECT_EQ(shown()->topLine + shown()->cursorRow, c.cursorLine);
            EXPECT_EQ(harness::screenText(0, editWindow->y, 7), "line " + std::to_string(c.topLine) + " ");
        });
        EXPECT_TRUE(harness::runScript());
    }
}

TEST(MouseWheel, AMarkingStaysAndTheCursorItFollowsIsKeptInside) {
    startWithLines("mouseWheel = 3\n", {{"a.txt", numbered(100)}});
    queueKey(key(Key::Down, Shift));  // marks line 0
    wheel(2, 20, 5);
    harness::queueStep([] {
        EXPECT_EQ(selectionActive, 0xFF);
        EXPECT_EQ(shown()->topLine, 6);
        EXPECT_EQ(selFirstLine, 0);
        EXPECT_EQ(selLastLine, 5) << "the cursor went to line 6, column 0";
    });
    EXPECT_TRUE(harness::runScript());
}

// The directory list scrolls by rows, mouseWheel of them a notch; the file
// list by columns, one a notch; the wheel elsewhere in the dialog does nothing.
TEST(MouseWheel, TheOpenDialogsListsScrollUnderThePointer) {
    std::vector<std::pair<std::string, std::string>> files = {{"a.txt", "a\n"}};
    for (int i = 0; i < 50; ++i) files.push_back({"f" + std::to_string(100 + i) + ".txt", ""});
    std::string dir = startWithLines("mouseWheel = 3\n", files);
    for (int i = 0; i < 20; ++i) mkdir((dir + "d" + std::to_string(10 + i)).c_str(), 0755);
    queueKey(key(Key::F5));  // menu1: the File menu
    queueKey(key(Key::Down));
    queueKey(key(Key::Enter));  // Open...
    harness::queueStep([] {
        ASSERT_TRUE(inDialog(&openDialog));
        EXPECT_EQ(directoryGrid.firstRow, 0);
        EXPECT_EQ(fileGrid.firstColumn, 0);
    });
    wheel(1, 60, 10);  // over the directory list
    harness::queueStep([] { EXPECT_EQ(directoryGrid.firstRow, 3); });
    wheel(2, 20, 10);  // over the file list
    harness::queueStep([] {
        EXPECT_EQ(fileGrid.firstColumn, 2);
        EXPECT_EQ(directoryGrid.firstRow, 3);
    });
    wheel(-1, 60, 10);
    wheel(1, 30, 4);  // over the name field
    harness::queueStep([] {
        EXPECT_EQ(directoryGrid.firstRow, 0);
        EXPECT_EQ(fileGrid.firstColumn, 2);
        EXPECT_TRUE(inDialog(&openDialog));
    });
    click(35, 20);  // Cancel
    harness::queueStep([] { EXPECT_FALSE(inDialog(&openDialog)); });
    EXPECT_TRUE(harness::runScript());
}

// The focused list's caret stays in its cell, on the entry scrolled there.
TEST(MouseWheel, AFocusedListsSelectionFollowsTheScroll) {
    std::vector<std::pair<std::string, std::string>> files = {{"a.txt", "a\n"}};
    std::string dir = startWithLines("mouseWheel = 2\n", files);
    for (int i = 0; i < 20; ++i) mkdir((dir + "d" + std::to_string(10 + i)).c_str(), 0755);
    queueKey(key(Key::F5));
    queueKey(key(Key::Down));
    queueKey(key(Key::Enter));
    queueKey(key(Key::Tab));
    queueKey(key(Key::Tab));  // the directory list: the caret on its first cell, ".."
    harness::queueStep([] { EXPECT_EQ(listSelection, 0); });
    wheel(1, 60, 12);
    harness::queueStep([] {
        EXPECT_EQ(directoryGrid.firstRow, 2);
        EXPECT_EQ(listSelection, 2);
    });
    click(35, 20);
    EXPECT_TRUE(harness::runScript());
}

TEST(MouseWheel, TheHelpScreenScrollsWithTheWheel) {
    startWithLines("mouseWheel = 3\n", {{"a.txt", numbered(5)}});
    click(75, 0);  // " Help "
    harness::queueStep([] { EXPECT_NE(harness::screenRow(2).find("KOB-Editor V1.01"), std::string::npos); });
    wheel(1, 20, 10);
    harness::queueStep([] {
        // Its fifth line, the introduction's first, is on the window's second row.
        EXPECT_NE(harness::screenRow(editWindow->y + 1).find("full-screen text editor"), std::string::npos)
            << harness::screenRow(editWindow->y + 1);
    });
    wheel(-5, 20, 10);
    harness::queueStep([] { EXPECT_NE(harness::screenRow(2).find("KOB-Editor V1.01"), std::string::npos); });
    queueKey(key(Key::Escape));
    harness::queueStep([] { EXPECT_EQ(harness::screenText(0, editWindow->y, 6), "line 0"); });
    EXPECT_TRUE(harness::runScript());
}
