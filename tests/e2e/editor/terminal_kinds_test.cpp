// Terminals the editor cannot use end it with a message before it touches
// them; one without colours still gives a usable screen.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>

#include "e2e/editor/editor_terminal.h"

namespace {

struct UnusableTerminal {
    const char* setting;  // as PtyTerminal::start takes it: "TERM" alone removes TERM
    const char* reason;
};

const UnusableTerminal unusable[] = {
    {"TERM", "TERM is not set"},
    {"TERM=", "TERM is not set"},
    {"TERM=dumb", "cannot place the cursor"},
};

}  // namespace

TEST(EditorTerminalKinds, ATerminalWithoutCursorAddressingEndsWithAMessage) {
    for (const UnusableTerminal& kind : unusable) {
        std::string dir = e2e::makeTempDir();
        e2e::writeFile(dir + "notes.txt", "kept\r\n");
        PtyTerminal t;
        ASSERT_TRUE(t.start({KOB_BINARY, dir + "notes.txt"}, {kind.setting, "EPATH=" + dir}));
        int status = -1;
        ASSERT_TRUE(t.waitForExit(&status)) << kind.setting;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << kind.setting << " " << status;
        EXPECT_TRUE(t.waitForText(kind.reason)) << kind.setting << "\n" << t.screenText();
        EXPECT_FALSE(t.altScreen()) << kind.setting;
        EXPECT_TRUE(t.modes().c_lflag & ICANON) << kind.setting;
        EXPECT_EQ(e2e::readFile(dir + "notes.txt"), "kept\r\n");
    }
}

TEST(EditorTerminalKinds, ATerminalWithoutColoursShowsTheTextAndTheFrame) {
    std::string dir = e2e::makeTempDir();
    e2e::writeFile(dir + "notes.txt", "some text\r\n");
    PtyTerminal t;
    e2e::writeFile(dir + "e_config.dat", e2e::screenSettings);
    std::string script = "cd '" + dir + "' && exec \"$0\" notes.txt";
    ASSERT_TRUE(t.start({"/bin/sh", "-c", script, KOB_BINARY}, {"EPATH=" + dir, "TERM=vt100"}));
    ASSERT_TRUE(t.waitForText("some text")) << t.screenText();
    EXPECT_TRUE(t.waitForText("00001:001")) << t.screenText();
    EXPECT_EQ(t.cell(0, 1).text, "\u2554") << t.screenText();  // the frame's corner
    t.send("x");
    EXPECT_TRUE(t.waitForText("xsome text")) << t.screenText();
}

// A locale of another character set says the terminal has no UTF-8: the frame
// comes in ASCII, the text as it is.
TEST(EditorTerminalKinds, ATerminalWithoutUtf8ShowsTheFrameInAscii) {
    std::string dir = e2e::makeTempDir();
    std::string build = "localedef -i en_US -f ISO-8859-1 '" + dir + "en_US.ISO-8859-1' >/dev/null 2>&1";
    if (std::system(build.c_str()) != 0) GTEST_SKIP() << "no locale of another character set can be made here";
    e2e::writeFile(dir + "notes.txt", "some text\r\n");
    e2e::writeFile(dir + "e_config.dat", e2e::screenSettings);
    PtyTerminal t;
    std::string script = "cd '" + dir + "' && exec \"$0\" notes.txt";
    ASSERT_TRUE(t.start({"/bin/sh", "-c", script, KOB_BINARY},
                        {"EPATH=" + dir, "LOCPATH=" + dir, "LC_ALL=en_US.ISO-8859-1"}));
    ASSERT_TRUE(t.waitForText("some text")) << t.screenText();
    // The frame's corner, top and side.
    EXPECT_TRUE(t.waitFor([&] {
        return t.cell(0, 1).text == "+" && t.cell(5, 1).text == "=" && t.cell(0, 3).text == "|";
    })) << t.screenText();
    t.send("x");
    EXPECT_TRUE(t.waitForText("xsome text")) << t.screenText();
}
