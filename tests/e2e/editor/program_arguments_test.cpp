// The real kob started from the shell: --help and --version answer on the
// standard output without taking the terminal; several files open as several
// documents; +N opens the next file at that line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "e2e/editor/editor_terminal.h"

namespace {

const std::string nextFile = "\x1b[17~";  // F6 in the shipped configuration
const std::string exitKey = "\x1bx";      // Alt+X: nothing is modified

std::string positionField(const PtyTerminal& t) {
    std::string row = t.rowText(24);
    return row.size() >= 79 ? row.substr(70, 9) : std::string();
}

}  // namespace

TEST(ProgramArguments, HelpAndVersionPrintAndEndWithoutTheScreen) {
    struct Case {
        std::vector<std::string> arguments;
        // Text looked for in the raw output. The line ends are CR LF because the terminal adds the
        // carriage return to each newline written.
        std::string expected;
    } cases[] = {
        {{"--help"}, "Usage: kob [+LINE] [FILE]..."},
        {{"a.txt", "--version"}, "kob " KOB_VERSION "\r\n"},
        {{"--version", "--help"}, "kob " KOB_VERSION "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        std::string dir = e2e::makeTempDir();
        PtyTerminal t;
        ASSERT_TRUE(e2e::startKob(t, dir, e2e::screenSettings, c.arguments));
        int status = -1;
        ASSERT_TRUE(t.waitForExit(&status)) << t.screenText();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        std::string output = t.takeOutput();
        EXPECT_NE(output.find(c.expected), std::string::npos) << output;
        // Searches the bytes themselves: a sequence sent and undone before the exit would leave no
        // trace in altScreen().
        EXPECT_EQ(output.find("\x1b["), std::string::npos) << "the terminal was set up";
        EXPECT_FALSE(t.altScreen());
    }
    std::string dir = e2e::makeTempDir();
    PtyTerminal t;
    ASSERT_TRUE(e2e::startKob(t, dir, e2e::screenSettings, {"--help"}));
    int status = -1;
    ASSERT_TRUE(t.waitForExit(&status));
    for (const char* line : {"+LINE", "--version", "Alt+X", "~/.config/kob/"})
        EXPECT_TRUE(t.shows(line)) << line << "\n" << t.screenText();
}

TEST(ProgramArguments, SeveralFilesTheFirstShownAndPlusNOpensAtThatLine) {
    std::string dir = e2e::makeTempDir();
    std::string lines;
    for (int i = 1; i <= 60; ++i) lines += "line " + std::to_string(i) + "\n";
    e2e::writeFile(dir + "a.txt", lines);
    e2e::writeFile(dir + "b.txt", "bee\n");
    e2e::writeFile(dir + "c.txt", lines);
    PtyTerminal t;
    std::string script = "cd '" + dir + "' && exec \"$0\" \"$@\"";
    // startKob would write a configuration of its own; here EPATH names the shipped one, which
    // binds F6. Each +N stands right before its file, and "-x" and "/S" stand between files to
    // show that they open nothing.
    ASSERT_TRUE(t.start({"/bin/sh", "-c", script, KOB_BINARY, "+40", "a.txt", "-x", "b.txt", "/S", "+7", "c.txt"},
                        {"EPATH=" KOB_SOURCE_DIR "/config/"}));
    ASSERT_TRUE(t.waitFor([&] { return t.shows("[a.txt]") && positionField(t) == "00040:001"; })) << t.screenText();
    EXPECT_TRUE(t.shows("line 40"));
    EXPECT_FALSE(t.shows("line 1 "));
    t.send(nextFile);
    ASSERT_TRUE(t.waitFor([&] { return t.shows("[b.txt]") && t.shows("bee"); })) << t.screenText();
    t.send(nextFile);
    ASSERT_TRUE(t.waitFor([&] { return t.shows("[c.txt]") && positionField(t) == "00007:001"; })) << t.screenText();
    // The third F6 comes back round to a.txt, so exactly three documents are open.
    t.send(nextFile);
    ASSERT_TRUE(t.waitFor([&] { return t.shows("[a.txt]"); })) << t.screenText();
    t.send(exitKey);
    int status = -1;
    ASSERT_TRUE(t.waitForExit(&status)) << t.screenText();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
