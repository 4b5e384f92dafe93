// The real kob in terminals larger than 80x25: with screenFit (the shipped
// configuration) the layout takes the whole terminal and follows a resize,
// keeping the document and the cursor; without it the 80x25 layout stays.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "e2e/editor/editor_terminal.h"

namespace {

std::string numbered(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

// Searching backwards from position 0 can match only at the start of the row.
bool rowStartsWith(const PtyTerminal& t, int row, const std::string& text) { return t.rowText(row).rfind(text, 0) == 0; }

// The layout on the whole terminal: the menu bar with Help at its right end,
// the border, the status row last with the cursor's position at its right
// end, the side borders in the first and last columns.
void expectLayout(const PtyTerminal& t, int rows, int columns, const std::string& position) {
    // The row's text comes without its trailing blanks, so its size tells where Help ends: 130 for
    // 132 columns.
    std::string bar = t.rowText(0);
    EXPECT_EQ(bar.rfind("  File  Edit  Search  Options", 0), 0u) << bar;
    EXPECT_EQ(bar.size(), static_cast<size_t>(columns - 2)) << "Help ends two columns from the right: " << bar;
    EXPECT_EQ(bar.substr(bar.size() - 4), "Help");
    // Borders are checked by cell, since a frame character takes several bytes in a row's string
    // and offsets there would not be columns.
    EXPECT_EQ(t.cell(0, 1).text, "╔");
    EXPECT_EQ(t.cell(columns - 1, 1).text, "╗");
    EXPECT_EQ(t.cell(0, rows - 2).text, "║");
    EXPECT_EQ(t.cell(columns - 1, rows - 2).text, "║");
    std::string status = t.rowText(rows - 1);
    EXPECT_EQ(status.rfind(" KOB-Editor V1.01", 0), 0u) << status;
    // The position ends one column before the edge: with 132 columns the text is 131 long and its
    // last nine characters fill columns 122 to 130.
    EXPECT_EQ(status.size(), static_cast<size_t>(columns - 1)) << status;
    EXPECT_EQ(status.substr(status.size() - 9), position) << status;
}

void quit(PtyTerminal& t) {
    t.send("\x1bx");
    // The question comes only if the text was changed. Otherwise this wait runs out after half a
    // second and the editor is already ending.
    if (t.waitForText("File is not saved!", 500)) {
        t.send("\x1b[C\r");  // "< No >"
    }
    int status = -1;
    EXPECT_TRUE(t.waitForExit(&status)) << t.screenText();
}

}  // namespace

TEST(ScreenFitInATerminal, TheLayoutTakesTheWholeTerminalAndFollowsAResize) {
    std::string dir = e2e::makeTempDir();
    e2e::writeFile(dir + "a.txt", numbered(100));
    // Rows come first, then columns.
    PtyTerminal t(43, 132);
    ASSERT_TRUE(e2e::startKob(t, dir, e2e::readFile(KOB_SOURCE_DIR "/config/e_config.dat"), {"a.txt"}));
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(42).find("00001:001") != std::string::npos; })) << t.screenText();
    expectLayout(t, 43, 132, "00001:001");
    EXPECT_TRUE(rowStartsWith(t, 41, "║line 39 ")) << "the last text row";
    std::string down;
    for (int i = 0; i < 35; ++i) down += "\x1b[B";
    // From 1:1, 35 steps down and two right give 36:3. Row 37 is still inside the window, so
    // nothing scrolls yet.
    t.send(down + "\x1b[C\x1b[C");
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(42).find("00036:003") != std::string::npos; })) << t.screenText();
    EXPECT_EQ(t.cursorRow(), 2 + 35);

    t.resize(30, 100);
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(29).find("00036:003") != std::string::npos; })) << t.screenText();
    ASSERT_TRUE(t.waitForQuiet());
    expectLayout(t, 30, 100, "00036:003");
    EXPECT_EQ(t.cursorRow(), 2 + 26) << "the cursor on the last text row, on its line";
    EXPECT_EQ(t.cursorColumn(), 1 + 2);
    EXPECT_TRUE(rowStartsWith(t, 28, "║line 35 ")) << t.screenText();
    EXPECT_TRUE(rowStartsWith(t, 2, "║line 9 ")) << t.screenText();

    t.resize(43, 132);
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(42).find("00036:003") != std::string::npos; })) << t.screenText();
    ASSERT_TRUE(t.waitForQuiet());
    expectLayout(t, 43, 132, "00036:003");
    EXPECT_EQ(t.cursorRow(), 2 + 26) << "the view as it was left, the cursor on its line";
    EXPECT_TRUE(rowStartsWith(t, 2, "║line 9 ")) << t.screenText();
    EXPECT_TRUE(rowStartsWith(t, 41, "║line 48 ")) << t.screenText();
    // Typing at column 3 splits "line" after "li", which shows that the cursor still points into
    // the right place of the document. It also leaves the text changed, so quit() has to answer
    // the question.
    t.send("x");
    ASSERT_TRUE(t.waitFor([&] { return rowStartsWith(t, 28, "║lixne 35"); })) << t.screenText();
    quit(t);
}

TEST(ScreenFitInATerminal, WithoutItThe80By25LayoutStays) {
    std::string dir = e2e::makeTempDir();
    e2e::writeFile(dir + "a.txt", numbered(100));
    PtyTerminal t(43, 132);
    ASSERT_TRUE(e2e::startKob(t, dir, e2e::readFile(KOB_SOURCE_DIR "/config/e_config.dat") + "screenFit = 0\n", {"a.txt"}));
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(24).find("00001:001") != std::string::npos; })) << t.screenText();
    ASSERT_TRUE(t.waitForQuiet());
    // 29 characters of menus, 43 blanks and 6 for Help make 78, two short of the 80 columns, not
    // of the terminal's 132.
    EXPECT_EQ(t.rowText(0), "  File  Edit  Search  Options" + std::string(43, ' ') + "  Help");
    EXPECT_EQ(t.cell(79, 1).text, "╗");
    EXPECT_EQ(t.rowText(24).substr(70, 9), "00001:001") << t.rowText(24);
    // The rows below the 25 of the layout stay blank.
    for (int row = 25; row < 43; ++row) EXPECT_EQ(t.rowText(row), "") << row;
    t.resize(30, 100);
    // No change is expected that could be waited for, so the test gives the editor 300 ms of
    // silence in which a wrong redraw would show.
    ASSERT_TRUE(t.waitForQuiet(300));
    EXPECT_EQ(t.cell(79, 1).text, "╗");
    EXPECT_NE(t.rowText(24).find("00001:001"), std::string::npos);
    quit(t);
}
