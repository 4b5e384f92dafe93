// Blocks, the paste buffer, bookmarks and the command line in one session
// through start-up and the main loop, with the shipped key bindings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../unit/edit/edit_fixture.h"
#include "app/main_loop.h"
#include "edit/edit_window.h"
#include "edit/selection.h"
#include "screen/status_line.h"
#include "support/editor_harness.h"
#include "support/shipped_config.h"

using namespace keys;
using harness::queueKey;

namespace {

std::string modeField() { return harness::screenText(statusSelectionModeColumn, statusRow, 4); }
std::string commandField() { return harness::screenText(statusCommandLineColumn, statusRow, 24); }
Document* shown() { return editWindow->document; }

// The editor started in a fresh directory holding the file.
std::string startOn(const std::string& name, const std::string& bytes) {
    setenv("EPATH", shipped::configDirectory().c_str(), 1);
    std::string dir = harness::makeTempDir();
    harness::writeFile(dir + name, bytes);
    editfix::enterHostDirectory(dir);
    harness::startEditor({name});
    return dir;
}

}  // namespace

TEST(BlocksSession, CutPasteBoxesThePasteBufferBookmarksAndGoto) {
    std::string dir = startOn("blocks.txt", "alpha\r\nbravo\r\ncharlie\r\ndelta\r\necho\r\n");

    queueKey(key(Key::Down));
    queueKey(key(Key::Down, Shift));
    queueKey(key(Key::Down, Shift));    // bravo and charlie
    queueKey(key(Key::Delete, Shift));  // Cut
    harness::queueStep([] {
        EXPECT_EQ(editfix::linesOf(shown()), (std::vector<std::string>{"alpha", "delta", "echo"}));
        EXPECT_EQ(modeField(), "Line");
        EXPECT_EQ(editfix::positionField(), "00002:001");
        editfix::expectScreenShowsDocument(*editWindow);
    });
    queueKey(key(Key::Down));
    queueKey(key(Key::Down));           // the past-end row
    queueKey(key(Key::Insert, Shift));  // Paste
    queueKey(key(Key::Home, Ctrl));
    queueKey(key(Key::Right, Shift));
    queueKey(key(Key::Right, Shift));
    queueKey(key(Key::Down, Shift));  // a box of columns 0 to 2 on two lines
    harness::queueStep([] {
        EXPECT_EQ(harness::attributeAt(editWindow->x + 2, editWindow->y + 1), pageColorTag);
        EXPECT_EQ(harness::attributeAt(editWindow->x + 3, editWindow->y + 1), pageColor);
    });
    queueKey(key(Key::Insert, Ctrl));  // Copy
    harness::queueStep([] {
        EXPECT_EQ(modeField(), "Box ");
        EXPECT_FALSE(selectionActive);
        EXPECT_EQ(harness::attributeAt(editWindow->x + 2, editWindow->y + 1), pageColor);
    });
    queueKey(key(Key::End));
    queueKey(key(Key::Insert, Shift));  // the box goes in at column 5
    queueKey(key(Key::F4));             // the paste buffer in the window
    harness::queueStep([] {
        EXPECT_NE(harness::screenRow(editWindow->y - 1).find("[paste]"), std::string::npos);
        EXPECT_EQ(harness::screenText(editWindow->x, editWindow->y, 4), "alp ");
    });
    queueKey(key(Key::End, Ctrl));
    harness::queueText("zz");
    queueKey(key(Key::F4));
    harness::queueStep([] {
        EXPECT_NE(harness::screenRow(editWindow->y - 1).find("[blocks.txt]"), std::string::npos);
        EXPECT_EQ(editfix::positionField(), "00002:006");
    });
    queueKey(key(Key::F4, Ctrl));   // flip
    queueKey(key(Key::F4, Shift));  // box
    harness::queueStep([] { EXPECT_EQ(modeField(), "Line"); });
    queueKey(key(Key::Home, Ctrl));
    queueKey(key(Key::Insert, Shift));  // the reversed lines before the first line
    queueKey(key(Key::F2, Ctrl));       // a bookmark on the first line
    queueKey(key(Key::F5));
    harness::queueStep([] {
        EXPECT_EQ(commandField(), "CMD>goto                ");
        int column, row;
        harness::cursorPosition(&column, &row);
        EXPECT_EQ(column, statusCommandLineColumn + 9);
        EXPECT_EQ(row, statusRow);
    });
    harness::queueText("7");
    queueKey(key(Key::Enter));
    harness::queueStep([] {
        EXPECT_EQ(editfix::positionField(), "00007:001");
        EXPECT_EQ(commandField(), std::string(24, ' '));
    });
    queueKey(key(Key::F9));
    harness::queueText("goto 2");
    queueKey(key(Key::Escape));  // nothing runs
    harness::queueStep([] { EXPECT_EQ(editfix::positionField(), "00007:001"); });
    queueKey(key(Key::F2));  // back to the bookmark
    harness::queueStep([] {
        EXPECT_EQ(editfix::positionField(), "00001:001");
        editfix::expectScreenShowsDocument(*editWindow);
    });
    queueKey(key(Key::F12, Ctrl));  // SaveExit
    EXPECT_FALSE(harness::runScript());
    EXPECT_EQ(harness::readFile(dir + "blocks.txt"),
              "zz\r\ndel\r\nalp\r\nalpha\r\ndeltaalp\r\necho del\r\nbravo\r\ncharlie\r\n");
    harness::shutDownEditor();
}

// Shift+PgUp and Shift+PgDn where the page cannot turn (a file shorter than
// the window, or too near its start or end) move nothing. What they leave
// marked is what the window shows: in column 0 nothing, so the next key
// types as usual; mid-line the cursor's line, painted.
TEST(BlocksSession, APageThatCannotTurnLeavesNoMarkingTheWindowDoesNotShow) {
    struct Case {
        const char* what;
        int lines, line, column;
        Key page;
    } cases[] = {
        {"Shift+PgUp in column 0 of a short file", 2, 0, 0, Key::PageUp},
        {"Shift+PgDn in column 0 of a short file", 2, 0, 0, Key::PageDown},
        {"Shift+PgDn in column 0 near the end", 30, 25, 0, Key::PageDown},
        {"Shift+PgUp in column 0 near the start", 30, 5, 0, Key::PageUp},
        {"Shift+PgUp mid-line in a short file", 2, 1, 3, Key::PageUp},
        {"Shift+PgDn mid-line in a short file", 2, 0, 3, Key::PageDown},
        {"Shift+PgDn mid-line near the end", 30, 25, 4, Key::PageDown},
        {"Shift+PgUp mid-line near the start", 30, 5, 4, Key::PageUp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines;
        std::string bytes;
        for (int i = 0; i < c.lines; ++i) {
            lines.push_back("line " + std::to_string(i) + " text");
            bytes += lines.back() + "\r\n";
        }
        editfix::resetDocuments();
        selectionActive = 0;
        startOn("page.txt", bytes);
        for (int i = 0; i < c.line; ++i) queueKey(key(Key::Down));
        for (int i = 0; i < c.column; ++i) queueKey(key(Key::Right));
        queueKey(key(c.page, Shift));
        harness::queueStep([&] {
            int row = c.line - shown()->topLine;
            bool marked = c.column > 0;
            EXPECT_EQ(selectionActive != 0, marked);
            for (int r = 0; r < editWindow->height; ++r) {
                uint8_t expected = marked && r == row ? pageColorTag : pageColor;
                EXPECT_EQ(harness::attributeAt(editWindow->x, editWindow->y + r), expected) << "row " << r;
                EXPECT_EQ(harness::attributeAt(editWindow->x + editWindow->width - 1, editWindow->y + r), expected)
                    << "row " << r;
            }
        });
        if (c.column == 0) {
            harness::queueText("X");
            harness::queueStep([&] {
                std::vector<std::string> expected = lines;
                expected[static_cast<size_t>(c.line)] = "X" + expected[static_cast<size_t>(c.line)];
                EXPECT_EQ(editfix::linesOf(shown()), expected);
            });
        }
        harness::runScript();
        harness::shutDownEditor();
    }
}
