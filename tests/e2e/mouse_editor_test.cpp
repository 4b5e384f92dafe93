// The mouse in the real editor: SGR reports typed into the pty, the screen
// read back. The shipped configuration: menu bar, border, status row.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "e2e/editor/editor_terminal.h"

namespace {

// Palette indexes of the PC colours in an xterm-256color terminal.
constexpr int blue = 4, lightGrey = 7;

// The window lies inside the border: columns 1 to 78, rows 2 to 23.
constexpr int windowLeft = 1, windowTop = 2, statusRow = 24;

std::string numbered(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + " of the text\n";
    return text;
}

// SGR mouse reports, cells counted from 0 as the editor does.
std::string report(int button, int column, int row, bool release = false) {
    return "\x1b[<" + std::to_string(button) + ";" + std::to_string(column + 1) + ";" + std::to_string(row + 1) +
           (release ? "m" : "M");
}
std::string press(int column, int row, int button = 0) { return report(button, column, row); }
std::string dragTo(int column, int row) { return report(32, column, row); }
std::string release(int column, int row, int button = 0) { return report(button, column, row, true); }
std::string click(int column, int row, int button = 0) {
    return press(column, row, button) + release(column, row, button);
}

class Mouse : public ::testing::Test {
protected:
    void start(int lines) {
        dir = e2e::makeTempDir();
        e2e::writeFile(dir + "a.txt", numbered(lines));
        std::string config = e2e::readFile(std::string(KOB_SOURCE_DIR) + "/config/e_config.dat");
        ASSERT_FALSE(config.empty());
        ASSERT_TRUE(e2e::startKob(t, dir, config, {"a.txt"}));
        ASSERT_TRUE(waitForPosition("00001:001")) << t.screenText();
        ASSERT_NE(t.mouseMode(), 0) << "the editor asks for mouse reports";
    }
    void TearDown() override {
        if (exited) return;
        t.send("\x1bx");  // Alt+X; nothing was changed
        int status = -1;
        EXPECT_TRUE(t.waitForExit(&status)) << t.screenText();
    }
    bool waitForPosition(const std::string& position) {
        return t.waitFor([&] { return t.rowText(statusRow).find(position) != std::string::npos; });
    }
    std::string position() { return t.rowText(statusRow).substr(70, 9); }
    bool tagged(int column, int row) {
        TerminalCell c = t.cell(column, row);
        return c.foreground == blue && c.background == lightGrey;
    }
    bool normal(int column, int row) {
        TerminalCell c = t.cell(column, row);
        return c.foreground == lightGrey && c.background == blue;
    }

    std::string dir;
    PtyTerminal t;
    bool exited = false;
};

}  // namespace

TEST_F(Mouse, AClickPutsTheCursorThere) {
    start(50);
    t.send(click(windowLeft + 10, windowTop + 4));
    ASSERT_TRUE(waitForPosition("00005:011")) << t.rowText(statusRow);
    ASSERT_TRUE(t.waitForQuiet());
    EXPECT_EQ(t.cursorColumn(), windowLeft + 10);
    EXPECT_EQ(t.cursorRow(), windowTop + 4);
}

TEST_F(Mouse, DraggingRightMarksABoxAndDraggingDownMarksLines) {
    start(50);
    t.send(press(5, 4) + dragTo(9, 4) + release(9, 4));
    ASSERT_TRUE(t.waitFor([&] { return tagged(5, 4) && tagged(9, 4); })) << t.screenText();
    ASSERT_TRUE(t.waitForQuiet());
    EXPECT_TRUE(normal(4, 4));
    EXPECT_TRUE(normal(10, 4));
    EXPECT_TRUE(normal(7, 5));

    t.send(click(30, 10));  // a click ends the marking
    ASSERT_TRUE(t.waitFor([&] { return normal(7, 4); }));
    t.send(press(5, 4) + dragTo(5, 5) + dragTo(5, 7) + release(5, 7));
    ASSERT_TRUE(t.waitFor([&] { return tagged(60, 5) && tagged(2, 7); })) << t.screenText();
    ASSERT_TRUE(t.waitForQuiet());
    EXPECT_TRUE(tagged(60, 4));
    EXPECT_TRUE(normal(60, 8));
}

TEST_F(Mouse, RestingJustBelowTheWindowScrollsAndExtendsUntilTheRelease) {
    start(300);
    t.send(press(5, windowTop + 8) + dragTo(5, statusRow));
    // The marking goes on growing by itself, one line per timer tick, and
    // the window scrolls with it.
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(windowTop).find("line 40 ") != std::string::npos; }, 15000))
        << t.screenText();
    EXPECT_TRUE(tagged(30, windowTop + 10));
    t.send(release(5, statusRow));
    ASSERT_TRUE(t.waitForQuiet(400));
    std::string stopped = position();
    ASSERT_TRUE(t.waitForQuiet(400));
    EXPECT_EQ(position(), stopped);
}

TEST_F(Mouse, ClicksOnFileAndHelpOpenThem) {
    start(5);
    t.send(click(3, 0));
    // The frame from column 1, row 1 to column 19, row 17.
    ASSERT_TRUE(t.waitFor([&] { return t.cell(1, 1).text == "┌" && t.cell(19, 17).text == "┘"; }))
        << t.screenText();
    EXPECT_TRUE(t.shows(" Open Source...  "));
    t.send(click(60, 20));
    ASSERT_TRUE(t.waitFor([&] { return !t.shows("Open Source"); })) << t.screenText();

    t.send(click(75, 0));
    ASSERT_TRUE(t.waitForText("Below is a breif summary")) << t.screenText();
    t.send("\x1b");
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(windowTop).find("line 0 of the text") != std::string::npos; }))
        << t.screenText();
}

TEST_F(Mouse, TheRightButtonPressedWhileTheLeftIsHeldGivesNoEvents) {
    start(20);
    t.send(press(5, 4) + press(3, 0, 2) + release(3, 0, 2));
    ASSERT_TRUE(t.waitForQuiet(300));
    EXPECT_FALSE(t.shows("Open Source")) << "the right button's release was not seen";
    t.send(release(3, 0));
    ASSERT_TRUE(t.waitForText(" Open Source...  ")) << "the left button's release over File opens it";
    t.send(click(60, 20));
    ASSERT_TRUE(t.waitFor([&] { return !t.shows("Open Source"); }));
}

TEST_F(Mouse, WhileThePasteBufferIsEditedClicksDoNothing) {
    start(20);
    t.send("\x1bOS");  // F4: edit the paste buffer
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(windowTop).find("line 0") == std::string::npos; })) << t.screenText();
    t.send(click(windowLeft + 10, windowTop + 4) + click(3, 0));
    ASSERT_TRUE(t.waitForQuiet(300));
    EXPECT_FALSE(t.shows("Open Source"));
    EXPECT_EQ(position(), "00001:001");
    t.send("\x1bOS");  // back to the file: the clicks are not taken up now either
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(windowTop).find("line 0") != std::string::npos; }));
    ASSERT_TRUE(t.waitForQuiet(300));
    EXPECT_FALSE(t.shows("Open Source"));
    EXPECT_EQ(position(), "00001:001");
}

TEST_F(Mouse, ExitChosenInTheFileMenuEndsTheEditorFromKeysAsFromTheMouse) {
    start(5);
    t.send("\x1b" "f");  // Alt+F
    ASSERT_TRUE(t.waitForText(" Open Source...  ")) << t.screenText();
    t.send("\x1b[A\r");  // Up to Exit, Enter
    int status = -1;
    ASSERT_TRUE(t.waitForExit(&status)) << t.screenText();
    EXPECT_TRUE(WIFEXITED(status));
    exited = true;
}

// Clicking has no effect while the help screen is shown, also after it has
// closed: the clicks are not kept for the edit window.
TEST_F(Mouse, AClickOnTheHelpScreenDoesNothingAfterItCloses) {
    start(50);
    t.send(click(75, 0));  // " Help "
    ASSERT_TRUE(t.waitForText("[Help]")) << t.screenText();
    t.send(click(windowLeft + 10, windowTop + 4));
    t.send(press(windowLeft + 20, windowTop + 6) + release(windowLeft + 20, windowTop + 6));
    ASSERT_TRUE(t.waitForQuiet());
    t.send("\x1b");  // Esc
    ASSERT_TRUE(t.waitForText("[a.txt]")) << t.screenText();  // the name on disk: longNames
    ASSERT_TRUE(t.waitForQuiet(300));
    EXPECT_EQ(position(), "00001:001");
    EXPECT_EQ(t.cursorColumn(), windowLeft);
    EXPECT_EQ(t.cursorRow(), windowTop);
}
