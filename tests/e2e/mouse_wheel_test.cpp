// The wheel of the real kob in a terminal: SGR reports of buttons 64 (up)
// and 65 (down) scroll the window by mouseWheel lines a notch (3 in the
// shipped configuration); with 0 they do nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "e2e/editor/editor_terminal.h"

namespace {

const std::string wheelUp = "\x1b[<64;30;10M", wheelDown = "\x1b[<65;30;10M";

std::string numbered(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\n";
    return text;
}

// The first text row (row 2, inside the border) shows this line.
bool topShows(const PtyTerminal& t, int line) {
    return t.rowText(2).find("║line " + std::to_string(line) + " ") == 0;
}

void startOnText(PtyTerminal& t, const std::string& lines) {
    std::string dir = e2e::makeTempDir();
    e2e::writeFile(dir + "a.txt", numbered(100));
    ASSERT_TRUE(e2e::startKob(t, dir, e2e::readFile(KOB_SOURCE_DIR "/config/e_config.dat") + lines, {"a.txt"}));
    ASSERT_TRUE(t.waitFor([&] { return topShows(t, 0); })) << t.screenText();
    ASSERT_TRUE(t.waitForQuiet());
}

void quit(PtyTerminal& t) {
    t.send("\x1bx");
    int status = -1;
    EXPECT_TRUE(t.waitForExit(&status)) << t.screenText();
}

}  // namespace

TEST(MouseWheelInATerminal, EachNotchScrollsByTheSetting) {
    struct Case {
        const char* setting;
        int perNotch;
    } cases[] = {{"", 3}, {"mouseWheel = 5\n", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perNotch);
        PtyTerminal t;
        startOnText(t, c.setting);
        t.send(wheelDown);
        ASSERT_TRUE(t.waitFor([&] { return topShows(t, c.perNotch); })) << t.screenText();
        t.send(wheelDown + wheelDown);
        ASSERT_TRUE(t.waitFor([&] { return topShows(t, 3 * c.perNotch); })) << t.screenText();
        EXPECT_NE(t.rowText(24).find(std::to_string(3 * c.perNotch + 1) + ":001"), std::string::npos)
            << "the cursor came along to the top row: " << t.rowText(24);
        t.send(wheelUp);
        ASSERT_TRUE(t.waitFor([&] { return topShows(t, 2 * c.perNotch); })) << t.screenText();
        quit(t);
    }
}

TEST(MouseWheelInATerminal, WithZeroTheWheelDoesNothing) {
    PtyTerminal t;
    startOnText(t, "mouseWheel = 0\n");
    std::string before = t.screenText();
    t.send(wheelDown + wheelDown + wheelUp + wheelDown);
    ASSERT_TRUE(t.waitForQuiet(300));
    EXPECT_EQ(t.screenText(), before);
    quit(t);
}
