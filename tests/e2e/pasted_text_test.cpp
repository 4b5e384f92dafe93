// Pasting into the real kob in a terminal: with pasteLiteral (the shipped
// configuration) it turns bracketed paste on and takes a paste as text,
// into the document or into the focused field; with 0 it asks for nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "e2e/editor/editor_terminal.h"

namespace {

// Private mode 2004 of the terminal: "h" turns bracketed paste on, "l" turns it off.
const std::string pasteOn = "\x1b[?2004h", pasteOff = "\x1b[?2004l";

// The markers a terminal puts around pasted text in this mode; they alone tell a paste from typed
// keys.
std::string paste(const std::string& text) { return "\x1b[200~" + text + "\x1b[201~"; }

class PastedTextInATerminal : public ::testing::Test {
protected:
    // `lines` goes after the shipped configuration, so a test that changes a setting counts on the
    // later line taking effect.
    void start(const std::string& lines, const std::string& text) {
        dir = e2e::makeTempDir();
        e2e::writeFile(dir + "a.txt", text);
        ASSERT_TRUE(e2e::startKob(t, dir, e2e::readFile(KOB_SOURCE_DIR "/config/e_config.dat") + lines, {"a.txt"}));
        ASSERT_TRUE(t.waitFor([&] { return t.rowText(24).find("00001:001") != std::string::npos; })) << t.screenText();
        ASSERT_TRUE(t.waitForQuiet());
        // Taken once the screen is quiet, so `started` holds the whole start-up output and `ended`
        // only what follows it.
        started = t.takeOutput();
    }
    void saveAndQuit() {
        t.send("\x13");  // Ctrl+S
        // The "]*" after the file name must go before Alt+X is sent, so that the editor is left
        // with the text already saved.
        ASSERT_TRUE(t.waitFor([&] { return t.rowText(1).find("]*") == std::string::npos; })) << t.screenText();
        t.send("\x1bx");
        int status = -1;
        EXPECT_TRUE(t.waitForExit(&status)) << t.screenText();
        ended = t.takeOutput();
    }

    PtyTerminal t;
    std::string dir, started, ended;
};

}  // namespace

TEST_F(PastedTextInATerminal, IndentedCodeComesOutExactlyAsPastedWithAutoIndentOn) {
    start("", "    start\n");
    EXPECT_NE(started.find(pasteOn), std::string::npos) << "bracketed paste asked for at the start";
    t.send("\x1b[F");  // End: after "start"
    // Lines in the paste end with a carriage return, as Enter sends it, and reach the file as
    // "\n". Indenting added to the pasted blanks would put "if" at column 9 instead of 5.
    t.send(paste("\r    if (a) {\r        b();\r    }\r\tdone"));
    ASSERT_TRUE(t.waitForText("done")) << t.screenText();
    EXPECT_EQ(t.rowText(3).find("║    if (a) {"), 0u) << t.screenText();
    saveAndQuit();
    EXPECT_EQ(e2e::readFile(dir + "a.txt"), "    start\n    if (a) {\n        b();\n    }\n\tdone\n");
    EXPECT_NE(ended.find(pasteOff), std::string::npos) << "and given back at the end";
}

TEST_F(PastedTextInATerminal, APasteIntoTheFindFieldFindsIt) {
    start("", "alpha\nbeta gamma\n");
    t.send("\x1b" "s\r");  // Search, Find...
    ASSERT_TRUE(t.waitForText("Find What:")) << t.screenText();
    // The line end in the paste must neither close the dialog nor stay in the field: the next
    // check finds "gamma" followed by a blank.
    t.send(paste("gamma\r\n"));
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(7).find("│gamma ") != std::string::npos; })) << t.screenText();
    t.send("\t\t\r");  // over the check box to OK
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(24).find("00002:006") != std::string::npos; })) << t.screenText();
    EXPECT_EQ(e2e::readFile(dir + "a.txt"), "alpha\nbeta gamma\n") << "nothing went into the text";
    t.send("\x1bx");
    int status = -1;
    EXPECT_TRUE(t.waitForExit(&status)) << t.screenText();
}

TEST_F(PastedTextInATerminal, WithoutTheSettingBracketedPasteIsNotAskedFor) {
    start("pasteLiteral = 0\n", "text\n");
    EXPECT_EQ(started.find(pasteOn), std::string::npos);
    t.send("\x1bx");
    int status = -1;
    EXPECT_TRUE(t.waitForExit(&status)) << t.screenText();
    // Nothing was taken since the start, so this output runs through to the exit.
    EXPECT_EQ(t.takeOutput().find(pasteOff), std::string::npos);
}
