// Copy and Cut of the real kob put the copied text on the terminal's
// clipboard with OSC 52 when clipboard is on (the shipped configuration):
// the pty sees the control with the text in base64. Nothing is read back.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "e2e/editor/editor_terminal.h"

namespace {

const std::string selDown = "\x1b[1;2B", selRight = "\x1b[1;2C", ctrlIns = "\x1b[2;5~", shiftDel = "\x1b[3;2~";

std::string osc52(const std::string& base64) { return "\x1b]52;c;" + base64 + "\a"; }

// Runs kob on a file with the shipped configuration and these lines after
// it; the keys are sent once the screen is up; returns what the terminal
// received for them.
std::string outputFor(const std::string& lines, const std::string& keys, std::string* dirOut = nullptr) {
    std::string dir = e2e::makeTempDir();
    e2e::writeFile(dir + "a.txt", "caf\x82 one\ntwo\n");  // 0x82: é in the PC's code page
    PtyTerminal t;
    // The file in the DOS code page, whatever the shipped file says of UTF-8.
    std::string config = e2e::readFile(KOB_SOURCE_DIR "/config/e_config.dat") + "utf8 = 0\n" + lines;
    EXPECT_TRUE(e2e::startKob(t, dir, config, {"a.txt"}));
    EXPECT_TRUE(t.waitFor([&] { return t.rowText(24).find("00001:001") != std::string::npos; })) << t.screenText();
    EXPECT_TRUE(t.waitForQuiet());
    t.takeOutput();
    t.send(keys);
    EXPECT_TRUE(t.waitForQuiet(300));
    std::string output = t.takeOutput();
    t.send("\x1bx");
    if (t.waitForText("File is not saved!", 500)) {
        t.send("\x1b[C\r");  // "< No >"
    }
    int status = -1;
    EXPECT_TRUE(t.waitForExit(&status)) << t.screenText();
    if (dirOut) *dirOut = dir;
    return output;
}

}  // namespace

TEST(Clipboard, CopyWritesOsc52WithTheLinesInBase64) {
    // "café one\n" in UTF-8 is Y2Fmw6kgb25lCg==: the code page's é as UTF-8.
    std::string output = outputFor("", selDown + ctrlIns);
    EXPECT_NE(output.find(osc52("Y2Fmw6kgb25lCg==")), std::string::npos) << output;
}

TEST(Clipboard, CutOfABoxWritesItsRowsAndNoQueryIsSent) {
    // Columns 1 and 2 of both lines: "af\nwo" is YWYKd28=.
    std::string output = outputFor("", "\x1b[C" + selRight + selDown + shiftDel);
    EXPECT_NE(output.find(osc52("YWYKd28=")), std::string::npos) << output;
    EXPECT_EQ(output.find("\x1b]52;c;?"), std::string::npos) << "the clipboard is never asked for";
}

TEST(Clipboard, WithoutTheSettingNothingGoesToTheClipboard) {
    std::string output = outputFor("clipboard = 0\n", selDown + ctrlIns);
    EXPECT_EQ(output.find("\x1b]52"), std::string::npos) << output;
}
