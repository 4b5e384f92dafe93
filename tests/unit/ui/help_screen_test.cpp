/*
 * Checks the editor's help twice over: as a list of text lines, and as the window that shows it.
 * The text tests set up a configuration, let buildHelpText work from it and compare plain strings;
 * the expected layout is 22 fixed lines, one line per listed key binding, then a closing block of
 * 22. The window tests start the editor on the shipped configuration and queue keys and checks as
 * a script, because showHelp keeps taking input until Escape. A check queued between two keys
 * therefore runs while the help is open.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "config/settings.h"
#include "edit/edit_window.h"
#include "edit/selection.h"
#include "heap/heap.h"
#include "platform/headless/headless.h"
#include "platform/video.h"
#include "support/editor_harness.h"
#include "support/shipped_config.h"
#include "ui/help_screen.h"

using namespace keys;
using harness::queueKey;
using harness::queueStep;

namespace {

// Copies the texts into strings before freeing the list, so the result does not depend on the
// nodes. The caller of buildHelpText owns both the nodes and their texts, and a null list gives an
// empty vector.
std::vector<std::string> helpLines() {
    std::vector<std::string> lines;
    LineNode* first = buildHelpText();
    for (LineNode* line = first; line; line = line->next) lines.push_back(line->text);
    while (first) {
        // The link has to be read before memFree releases the node that holds it.
        LineNode* next = first->next;
        memFree(first->text);
        memFree(first);
        first = next;
    }
    return lines;
}

// The text may have at most 73 characters: the subtraction is unsigned, so a longer one would wrap
// to a huge count.
std::string padded(const std::string& text) { return text + std::string(73 - text.size(), ' '); }

const std::string underline(16, '\xCD');

// Two bytes per cell, so comparing two snapshots catches a changed colour as well as a changed
// character.
std::vector<uint8_t> screenCells() {
    return std::vector<uint8_t>(videoMemory, videoMemory + videoColumns * videoRows * 2);
}

}  // namespace

TEST(HelpText, FixedLinesStandAtTheirPlaces) {
    harness::useNoConfiguration();
    std::vector<std::string> lines = helpLines();
    // With no bindings only the fixed parts remain, 22 + 22 lines. A wrong count ends the test
    // here, before the indexing below can run past the end.
    ASSERT_EQ(lines.size(), 44u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "KOB-Editor V1.01");
    EXPECT_EQ(lines[2], underline);
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8], padded("  1. Files larger than 300K can be edited."));
    EXPECT_EQ(lines[9], padded("  2. Better file switching."));
    EXPECT_EQ(lines[10], padded("  3. Edit paste buffer."));
    EXPECT_EQ(lines[11], padded("  4. Improved cut and paste."));
    EXPECT_EQ(lines[12], "");
    // Blank lines come in two kinds, 73 spaces here and an empty string at 12 and 21, and the test
    // keeps them apart.
    EXPECT_EQ(lines[15], std::string(73, ' '));
    EXPECT_EQ(lines[16], padded("  Below is a breif summary of the commands and there associated key"));
    EXPECT_EQ(lines[17], padded("  assignements. The key assignments can be changed by editing the"));
    EXPECT_EQ(lines[18], padded("  configuration file E_CONFIG.DAT located in directory pointed to by the"));
    EXPECT_EQ(lines[19], padded("  EPATH environment. For further details see the documentation supplied."));
    EXPECT_EQ(lines[20], std::string(73, ' '));
    EXPECT_EQ(lines[21], "");
    // The closing block: empty, text, blank, text, blank, empty, contact, empty.
    const char* shape = "e" "ttt" "b" "tt" "b" "eee" "LLLSS" "eeeeee";
    // The joined literals give one letter per line, 1+3+1+2+1+3+5+6 = 22. For 't' only the width
    // and some visible text are checked, for 'L' and 'S' only the length.
    for (int i = 0; i < 22; ++i) {
        const std::string& line = lines[22 + i];
        SCOPED_TRACE(i + 1);
        switch (shape[i]) {
        case 'e': EXPECT_EQ(line, ""); break;
        case 'b': EXPECT_EQ(line, std::string(73, ' ')); break;
        case 't': EXPECT_EQ(line.size(), 73u); EXPECT_NE(line.find_first_not_of(' '), std::string::npos); break;
        case 'L': EXPECT_EQ(line.size(), 59u); break;
        case 'S': EXPECT_EQ(line.size(), 22u); break;
        }
    }
    for (int i : {4, 5, 6, 13, 14}) {
        EXPECT_EQ(lines[i].size(), 73u) << i;
        EXPECT_NE(lines[i].find_first_not_of(' '), std::string::npos) << i;
    }
    // Index 12 in the closing block is the second 'L' of the shape.
    EXPECT_NE(lines[22 + 12].find("README"), std::string::npos);
    // The terms: the licence, and the file that holds them.
    EXPECT_NE(lines[13].find("MIT licence"), std::string::npos);
    EXPECT_NE(lines[14].find("LICENSE"), std::string::npos);
}

TEST(HelpText, BindingCommentsInFileOrder) {
    harness::useConfiguration(
        "* curUp = 0 72 ! a comment line\n"
        "Find = 0 0x3D !  F3           Repeat last find\n"
        "menuON = 1 ! a setting\n"
        "dummy = 0 0x3B ! F1\n"
        "DUMMY = 0 0x3B ! F1 again\n"
        " curUp = 0 72 ! begins with a blank\n"
        "=curUp = 0 72 ! begins with =\n"
        "curup = 0 72 ! no command name\n"
        "curDown = 0 80\n"
        "Exit\n"
        "Cut=1 0x53!Shift+Del\n"
        "Copy = 2 0x92 ! Ctrl+Ins ! the rest\n");
    // Three of the twelve lines survive: Find, Cut and Copy. The help text is whatever follows the
    // first '!', leading blanks included, so a second '!' stays in Copy's text. Both spellings of
    // dummy are dropped, as are settings, unknown names and bindings without a comment.
    std::vector<std::string> lines = helpLines();
    ASSERT_EQ(lines.size(), 47u);
    EXPECT_EQ(lines[22], "  F3           Repeat last find");
    EXPECT_EQ(lines[23], "Shift+Del");
    EXPECT_EQ(lines[24], " Ctrl+Ins ! the rest");
    EXPECT_EQ(lines[25], "");  // the closing block follows
}

// The help screen reads the file the start-up read, wherever it was found.
TEST(HelpText, ReadsTheConfigurationFromTheUsersDirectory) {
    harness::useNoConfiguration();
    std::string dir = harness::makeTempDir();
    // The names are appended to dir without a separator, so dir has to end in a slash.
    ASSERT_EQ(system(("mkdir " + dir + "kob").c_str()), 0);
    harness::writeFile(dir + "kob/e_config.dat", "Find = 0 0x3D !  F3  Find again\n");
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    std::vector<std::string> lines = helpLines();
    ASSERT_EQ(lines.size(), 45u);
    EXPECT_EQ(lines[22], "  F3  Find again");
}

TEST(HelpText, ListsTheShippedKeyChart) {
    setenv("EPATH", shipped::configDirectory().c_str(), 1);
    std::vector<std::string> expected;
    for (const shipped::BindingLine& line : shipped::bindingLines())
        if (line.name != "dummy") expected.push_back(line.comment);
    // Keeps the comparison from passing on a nearly empty chart, and makes front() below valid.
    ASSERT_GE(expected.size(), 56u);
    std::vector<std::string> lines = helpLines();
    ASSERT_EQ(lines.size(), 44 + expected.size());
    std::vector<std::string> chart(lines.begin() + 22, lines.begin() + 22 + static_cast<long>(expected.size()));
    EXPECT_EQ(chart, expected);
    EXPECT_EQ(chart.front(), "  Left         Cursor left");
}

class HelpScreen : public testing::Test {
protected:
    void SetUp() override {
        setenv("EPATH", shipped::configDirectory().c_str(), 1);
        harness::startEditor();
        window = editWindow;
        // Worked out from the shipped file and not from the help text, so the scroll test can
        // check one against the other.
        lineCount = 44 + countChartLines();
    }

    static int countChartLines() {
        int count = 0;
        for (const shipped::BindingLine& line : shipped::bindingLines()) count += line.name != "dummy";
        return count;
    }

    // The text the help window shows on its row r, as far as the window reaches.
    std::string windowRow(int r) const { return harness::screenText(window->x, window->y + r, window->width); }

    // Cuts or fills to the window width: at width 5, "ab" gains three spaces and "abcdefg" becomes
    // "abcde". After the cut the subtraction cannot go below zero.
    static std::string windowText(const std::string& line, int width) {
        std::string text = line.substr(0, static_cast<size_t>(width));
        return text + std::string(static_cast<size_t>(width) - text.size(), ' ');
    }

    // Returns only once the help has been left, so an Escape must already be queued behind it.
    void runHelp() { EXPECT_EQ(showHelp(window, 0, 0), 0); }

    EditWindow* window = nullptr;
    int lineCount = 0;
};

TEST_F(HelpScreen, ScrollStopsWithTheLastLineOnTheLastRow) {
    std::vector<std::string> lines = helpLines();
    ASSERT_EQ(static_cast<int>(lines.size()), lineCount);
    int height = window->height;
    // The returned step holds its own copies of lines and top, since it runs later, when the queue
    // reaches it.
    auto showsFrom = [this, lines](int top) {
        return [this, lines, top] {
            for (int r = 0; r < window->height; ++r)
                EXPECT_EQ(windowRow(r), windowText(lines[top + r], window->width)) << "top " << top << " row " << r;
        };
    };
    queueStep(showsFrom(0));
    queueKey(key(Key::Down));
    queueStep(showsFrom(1));
    queueKey(key(Key::Up));
    queueKey(key(Key::Up));  // Up at the top
    queueStep(showsFrom(0));
    queueKey(key(Key::PageDown));
    queueStep(showsFrom(height));
    // Far more presses than needed, so the surplus ones test the stop. With 100 lines and 23 rows
    // the top line would stay at 77, and one PageUp would then lead to 54.
    for (int i = 0; i < lineCount; ++i) queueKey(key(Key::PageDown));
    queueStep(showsFrom(lineCount - height));
    queueKey(key(Key::PageUp));
    queueStep(showsFrom(lineCount - 2 * height));
    for (int i = 0; i < lineCount; ++i) queueKey(key(Key::Down));
    queueStep(showsFrom(lineCount - height));
    for (int i = 0; i < lineCount; ++i) queueKey(key(Key::PageUp));
    queueStep(showsFrom(0));
    queueKey(key(Key::Escape));
    runHelp();
    EXPECT_TRUE(harness::screenRow(0).find(" File ") != std::string::npos);
}

TEST_F(HelpScreen, OnlyEscapeLeavesAndEverythingIsAsBefore) {
    harness::queueText("some text");
    queueKey(key(Key::Home));
    // One character in, the cursor is at neither end of the text, so a reset to either would show
    // up afterwards.
    queueKey(key(Key::Right));
    Document before{};
    std::string textBefore;
    std::vector<uint8_t> screenBefore, helpScreen;
    int column = 0, row = 0;
    queueStep([&] {
        // Copies the structure but not the lines it points to, which is why the text is saved
        // separately as a string.
        before = *window->document;
        textBefore = window->document->firstLine->text;
        screenBefore = screenCells();
        harness::cursorPosition(&column, &row);
    });
    // This step does not finish until the help closes; the steps and keys queued after it are
    // consumed inside it, up to the Escape.
    queueStep([this] { runHelp(); });
    queueStep([&] { helpScreen = screenCells(); });
    harness::queueText("xyz");
    queueKey(key(Key::Enter));
    queueKey(key(Key::Delete));
    queueKey(key(Key::Backspace));
    queueKey(key(Key::End, Ctrl | Alt));
    queueKey(key('x', Alt));
    queueKey(key('f', Alt));  // the File menu
    queueStep([&] { EXPECT_EQ(screenCells(), helpScreen); });
    queueKey(key(Key::Escape));
    queueStep([&] {
        EXPECT_EQ(screenCells(), screenBefore);
        int columnAfter = 0, rowAfter = 0;
        harness::cursorPosition(&columnAfter, &rowAfter);
        EXPECT_EQ(columnAfter, column);
        EXPECT_EQ(rowAfter, row);
        const Document& after = *window->document;
        EXPECT_EQ(after.currentLine, before.currentLine);
        EXPECT_EQ(after.topLine, before.topLine);
        EXPECT_EQ(after.cursorColumn, before.cursorColumn);
        EXPECT_EQ(after.cursorRow, before.cursorRow);
        EXPECT_EQ(after.leftColumn, before.leftColumn);
        EXPECT_EQ(after.modified, before.modified);
        EXPECT_EQ(std::string(after.firstLine->text), textBefore);
    });
    EXPECT_TRUE(harness::runScript());
    // Shows that the step inside the help really ran; checks in a step that is never reached would
    // fail silently.
    EXPECT_FALSE(helpScreen.empty());
    EXPECT_EQ(std::string(window->document->firstLine->text), "some text");
}

TEST_F(HelpScreen, ShowsItsNameInTheBorderAndNoMarking) {
    harness::queueText("marked");
    queueKey(key(Key::Left, Shift));  // marks a box
    // A failed ASSERT inside a lambda leaves only that step, not the whole test.
    queueStep([] { ASSERT_TRUE(selectionActive); });
    queueStep([this] { runHelp(); });
    queueStep([this] {
        EXPECT_NE(harness::screenRow(window->y - 1).find("[Help]"), std::string::npos);
        // A marking showing through would give its cells another attribute, so the whole inside of
        // the window must have the page colour.
        for (int r = 0; r < window->height; ++r)
            for (int c = 0; c < window->width; ++c)
                EXPECT_EQ(harness::attributeAt(window->x + c, window->y + r), pageColor) << c << "," << r;
    });
    queueKey(key(Key::Escape));
    // The marking is only hidden while the help is open and must still be active afterwards.
    queueStep([] { EXPECT_TRUE(selectionActive); });
    EXPECT_TRUE(harness::runScript());
}
