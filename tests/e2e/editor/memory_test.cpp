// The real editor with too little memory: a file it cannot hold opens
// nothing and a message box says so; the editor goes on, the file untouched.
// Memory that runs out otherwise ends the run with a message and status 3,
// the terminal back as it was.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <vterm.h>

#include "e2e/editor/editor_terminal.h"

TEST(EditorMemory, AFileTooLargeForTheMemoryOpensNothingAndTheEditorGoesOn) {
    std::string dir = e2e::makeTempDir();
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "line " + std::to_string(i) + "\r\n";
    e2e::writeFile(dir + "big.txt", text);
    e2e::writeFile(dir + "e_config.dat", std::string(e2e::screenSettings) + "Enter = 0x0D\nTabFwd = 0x09\n");
    PtyTerminal t;
    std::string script = "cd '" + dir + "' && exec \"$0\" big.txt";
    ASSERT_TRUE(t.start({"/bin/sh", "-c", script, KOB_BINARY}, {"EPATH=" + dir, "KOB_DPMI_LIMIT=1048576"}));
    ASSERT_TRUE(t.waitForText("Not enough memory !")) << t.screenText();
    EXPECT_TRUE(t.shows("File not opened."));
    t.send("\r");
    ASSERT_TRUE(t.waitFor([&] { return !t.shows("Not enough memory !") && t.shows("UNTITLED"); })) << t.screenText();
    t.send("abc");
    ASSERT_TRUE(t.waitForText("abc")) << t.screenText();
    t.send("\x1bx");  // Alt+X, then No in the "not saved" box
    ASSERT_TRUE(t.waitForText("File is not saved!")) << t.screenText();
    t.send("\t\r");
    int status = -1;
    ASSERT_TRUE(t.waitForExit(&status)) << t.screenText();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(e2e::readFile(dir + "big.txt"), text);
}

TEST(EditorMemory, TooLittleMemoryToStartEndsTheRunCleanly) {
    std::string dir = e2e::makeTempDir();
    PtyTerminal t;
    std::string script = "printf 'USER SCREEN\\n'; cd '" + dir + "' && exec \"$0\" new.txt";
    ASSERT_TRUE(t.start({"/bin/sh", "-c", script, KOB_BINARY}, {"EPATH=" + dir, "KOB_DPMI_LIMIT=4096"}));
    int status = -1;
    ASSERT_TRUE(t.waitForExit(&status)) << t.screenText();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    EXPECT_TRUE(t.waitForText("out of memory")) << t.screenText();
    EXPECT_TRUE(t.shows("USER SCREEN"));
    EXPECT_FALSE(t.altScreen());
    EXPECT_TRUE(t.modes().c_lflag & ICANON);
}

// Under an address-space limit too small for the whole 4 GiB space the editor
// takes the largest it can have and says so in the memory field.
TEST(EditorMemory, StartsUnderAnAddressSpaceLimitAndShowsWhatItHas) {
#ifdef KOB_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under the limit";
#endif
    std::string dir = e2e::makeTempDir();
    e2e::writeFile(dir + "e_config.dat", e2e::screenSettings);
    PtyTerminal t;
    std::string script = "ulimit -v 2000000 && cd '" + dir + "' && exec \"$0\"";
    ASSERT_TRUE(t.start({"/bin/sh", "-c", script, KOB_BINARY}, {"EPATH=" + dir}));
    ASSERT_TRUE(t.waitForText("KOB-Editor V1.01")) << t.screenText();
    std::string status = t.rowText(24);
    size_t field = status.find("Mem:");
    ASSERT_NE(field, std::string::npos) << status;
    long kilobytes = std::stol(status.substr(field + 4));
    EXPECT_LT(kilobytes, 2000000L * 1024 / 1000) << status;  // the field counts thousands of bytes
    EXPECT_GT(kilobytes, 64L * 1024 * 1024 / 1000) << status;
    t.send("\x1bx");  // Alt+X: ConfExit, nothing modified
    int exitStatus = -1;
    ASSERT_TRUE(t.waitForExit(&exitStatus)) << t.screenText();
    EXPECT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0) << exitStatus;
}
