// The editor's screen as a terminal shows it: characters and colours.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "e2e/editor/editor_terminal.h"

namespace {

// Palette indexes of the PC colours in an xterm-256color terminal.
constexpr int black = 0, blue = 4, cyan = 6, lightGrey = 7;

void expectColours(const PtyTerminal& t, int row, int from, int to, int foreground, int background) {
    for (int x = from; x <= to; ++x) {
        TerminalCell cell = t.cell(x, row);
        EXPECT_EQ(cell.foreground, foreground) << x << "," << row;
        EXPECT_EQ(cell.background, background) << x << "," << row;
    }
}

}  // namespace

TEST(EditorScreen, MenuBarBorderTextAreaAndStatusRow) {
    std::string dir = e2e::makeTempDir();
    e2e::writeFile(dir + "a.txt", "first line\n");
    PtyTerminal t;
    ASSERT_TRUE(e2e::startKob(t, dir, e2e::screenSettings, {"a.txt"}));
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(24).find("00001:001") != std::string::npos; }))
        << t.screenText();

    EXPECT_EQ(t.rowText(0), "  File  Edit  Search  Options" + std::string(43, ' ') + "  Help");
    expectColours(t, 0, 0, 79, black, lightGrey);

    EXPECT_EQ(t.cell(0, 1).text, "╔");
    EXPECT_EQ(t.cell(10, 1).text, "═");
    EXPECT_EQ(t.cell(79, 1).text, "╗");
    EXPECT_NE(t.rowText(1).find("[A.TXT]"), std::string::npos);
    for (int y = 2; y <= 23; ++y) {
        EXPECT_EQ(t.cell(0, y).text, "║") << y;
        EXPECT_EQ(t.cell(79, y).text, "║") << y;
    }
    EXPECT_EQ(t.rowText(2).substr(0, 3 + 10), "║first line");
    expectColours(t, 2, 1, 78, lightGrey, blue);
    expectColours(t, 23, 0, 79, lightGrey, blue);

    EXPECT_EQ(t.rowText(24).substr(0, 17), " KOB-Editor V1.01");
    expectColours(t, 24, 0, 79, black, cyan);
    EXPECT_EQ(t.cursorColumn(), 1);
    EXPECT_EQ(t.cursorRow(), 2);

    t.send("\x1bx");  // Alt+X: nothing is modified, so the editor ends at once
    int status = -1;
    ASSERT_TRUE(t.waitForExit(&status));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(t.altScreen());
}

TEST(EditorScreen, KeyCodeDisplayShowsF1) {
    std::string dir = e2e::makeTempDir();
    PtyTerminal t;
    ASSERT_TRUE(e2e::startKob(t, dir, std::string(e2e::screenSettings) + "keyCode = 1\nFind = 0 0x3B\n"));
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(24).find("00001:001") != std::string::npos; }));
    t.send("\x1bOP");
    ASSERT_TRUE(t.waitForText("0x0601")) << t.screenText();
    std::string status = t.rowText(24);
    EXPECT_EQ(status.substr(1, 4), "0x00");
    EXPECT_EQ(status.substr(6, 4), "0x3B");
    EXPECT_EQ(status.substr(11, 6), "0x0601");
    t.send("\x1bx");
    int exitStatus;
    EXPECT_TRUE(t.waitForExit(&exitStatus));
}

// Without the border the text rows are blank from edge to edge, and still in
// pageColor: with only the border off, with nothing around the text, and with
// no configuration at all (whose pageColor is the same light grey on blue).
TEST(EditorScreen, WithoutTheBorderTheTextRowsAreInPageColor) {
    struct Case {
        const char* what;
        const char* config;  // null: no e_config.dat at all
        int firstRow, lastRow;
    } cases[] = {
        {"only the border off", "menuON = 1\nstatusON = 1\nborderON = 0\nConfExit = 4 0x2D\n", 1, 23},
        {"menu bar, status row and border off", "menuON = 0\nstatusON = 0\nborderON = 0\nConfExit = 4 0x2D\n", 0,
         24},
        {"no configuration", nullptr, 0, 24},
    };
    for (const Case& c : cases) {
        std::string dir = e2e::makeTempDir();
        e2e::writeFile(dir + "a.txt", "first line\nsecond\n");
        PtyTerminal t;
        if (c.config) {
            ASSERT_TRUE(e2e::startKob(t, dir, c.config, {"a.txt"})) << c.what;
        } else {
            std::string script = "cd '" + dir + "' && exec \"$0\" \"$@\"";
            ASSERT_TRUE(t.start({"/bin/sh", "-c", script, KOB_BINARY, "a.txt"}, {"EPATH=" + dir})) << c.what;
        }
        ASSERT_TRUE(t.waitForText("second")) << c.what << "\n" << t.screenText();
        ASSERT_TRUE(t.waitForQuiet()) << c.what;
        for (int y = c.firstRow; y <= c.lastRow; ++y) {
            SCOPED_TRACE(c.what);
            expectColours(t, y, 0, 79, lightGrey, blue);
        }
        t.send(c.config ? "\x1bx" : "\x01");  // without a configuration an unbound key ends the editor
        int status = -1;
        EXPECT_TRUE(t.waitForExit(&status)) << c.what;
    }
}
