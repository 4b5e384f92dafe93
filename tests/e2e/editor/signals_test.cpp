// Signals from outside: hang-up, termination and every other signal whose
// default would end the process keep the modified text in a recovery file
// and give the terminal back; an outside SIGINT, SIGPIPE or SIGXFSZ does not
// end the editor, and a save past the file-size limit fails as a save; a
// stop and a continue, and a resize, leave the screen right.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <vterm.h>

#include <algorithm>
#include <sstream>

#include "e2e/editor/editor_terminal.h"
#include "e2e/support/user_terminal.h"

namespace {

const char* const marker = "USER SCREEN MARKER";

class EditorSignals : public testing::Test {
protected:
    PtyTerminal t;
    std::string dir;

    // The editor on notes.txt ("old text"), with "abc" typed in front of it;
    // launch is the shell's command that runs the editor ("$0").
    void startWithTypedText(const std::string& launch = "exec \"$0\"", const std::string& text = "old text\r\n") {
        dir = e2e::makeTempDir();
        e2e::writeFile(dir + "e_config.dat", e2e::screenSettings);
        e2e::writeFile(dir + "notes.txt", text);
        std::string script = std::string("printf '") + marker + "\\n'; cd '" + dir + "' && " + launch + " notes.txt";
        // A sanitizer build would take the fault signals before the editor does.
        ASSERT_TRUE(t.start({"/bin/sh", "-c", script, KOB_BINARY},
                            {"EPATH=" + dir, "HOME=" + dir,
                             "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:detect_leaks=0"}));
        std::string firstLine = text.substr(0, std::min(text.find('\r'), size_t(40)));
        ASSERT_TRUE(t.waitForText(firstLine)) << t.screenText();
        t.send("abc");
        ASSERT_TRUE(t.waitForText("abc" + firstLine)) << t.screenText();
    }

    int endsBy(int signalNumber) {
        t.signal(signalNumber);
        int status = -1;
        EXPECT_TRUE(t.waitForExit(&status));
        return status;
    }

    // The process state from /proc: 'T' once it has stopped.
    char processState() const {
        std::string stat = e2e::readFile("/proc/" + std::to_string(t.pid()) + "/stat");
        size_t close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
    }

};

class EndingSignal : public EditorSignals, public testing::WithParamInterface<int> {};
class IgnoredSignal : public EditorSignals, public testing::WithParamInterface<int> {};
class TerminalHangUp : public EditorSignals, public testing::WithParamInterface<const char*> {};

std::string signalName(const testing::TestParamInfo<int>& info) {
    const char* name = sigabbrev_np(info.param);
    return name ? std::string("SIG") + name : "Signal" + std::to_string(info.param);
}

// The names in dir that begin with prefix.
std::vector<std::string> namesBeginningWith(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> names;
    DIR* listing = opendir(dir.c_str());
    if (!listing) return names;
    while (dirent* entry = readdir(listing))
        if (std::string(entry->d_name).rfind(prefix, 0) == 0) names.push_back(entry->d_name);
    closedir(listing);
    return names;
}

}  // namespace

// The file itself is untouched, the text is beside it, the user is told.
TEST_P(EndingSignal, WritesTheModifiedTextToARecoveryFileAndGivesTheTerminalBack) {
    startWithTypedText();
    int status = endsBy(GetParam());
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << status;
    EXPECT_EQ(e2e::readFile(dir + "notes.txt"), "old text\r\n");
    EXPECT_EQ(e2e::readFile(dir + "notes.txt.kob-recovered"), "abcold text\r\n");
    e2e::expectUserTerminalBack(t, marker);
    EXPECT_TRUE(t.shows("its text is in")) << t.screenText();
}

INSTANTIATE_TEST_SUITE_P(HangUpAndTerminate, EndingSignal, testing::Values(SIGHUP, SIGTERM),
                         [](const auto& param) { return std::string(param.param == SIGHUP ? "SIGHUP" : "SIGTERM"); });
// The fault signals too, when another process sends them: the editor's data
// is sound then.
INSTANTIATE_TEST_SUITE_P(EveryOtherEndingSignal, EndingSignal,
                         testing::Values(SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
                                         SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMAX, SIGSEGV, SIGBUS, SIGFPE, SIGILL,
                                         SIGABRT, SIGTRAP, SIGSYS),
                         signalName);

TEST_P(IgnoredSignal, LeavesTheEditorRunning) {
    startWithTypedText();
    t.signal(GetParam());
    t.send("d");
    EXPECT_TRUE(t.waitForText("abcdold text")) << t.screenText();
    int status = endsBy(SIGTERM);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

INSTANTIATE_TEST_SUITE_P(WritesFailInstead, IgnoredSignal, testing::Values(SIGPIPE, SIGXFSZ), signalName);

// File > Save of a file larger than the limit: the write fails, the editor
// says so and runs on, the file and its directory are as they were.
TEST_F(EditorSignals, ASavePastTheFileSizeLimitIsNotSavedAndTheEditorRunsOn) {
    std::string text;
    for (int i = 0; text.size() < 400000; ++i) text += "line " + std::to_string(i) + "\r\n";
    startWithTypedText("exec prlimit --fsize=300000 \"$0\"", text);
    t.send("\x1b[<0;3;1M\x1b[<0;3;1m");  // " File "
    ASSERT_TRUE(t.waitForText("Save As...")) << t.screenText();
    t.send("\x1b[<0;6;11M\x1b[<0;6;11m");  // "Save"
    ASSERT_TRUE(t.waitForText("Not saved: NOTES.TXT")) << t.screenText();
    EXPECT_EQ(e2e::readFile(dir + "notes.txt"), text);
    EXPECT_EQ(namesBeginningWith(dir, ".kob-save-"), std::vector<std::string>{});
    t.send("d");
    EXPECT_TRUE(t.waitForText("abcdline 0")) << t.screenText();
    int status = endsBy(SIGTERM);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    e2e::expectUserTerminalBack(t, marker);
}

// The terminal itself goes away (its window closed, the connection lost)
// while the text is modified: the text is kept beside the file and the
// editor ends.
TEST_P(TerminalHangUp, LeavesTheTextInARecoveryFileAndEndsTheEditor) {
    startWithTypedText(GetParam());
    // The editor's process, which setsid runs as its child.
    std::string children = e2e::readFile("/proc/" + std::to_string(t.pid()) + "/task/" + std::to_string(t.pid()) + "/children");
    pid_t editor = children.empty() ? t.pid() : static_cast<pid_t>(std::stoi(children));
    t.hangUp();
    int status = -1;
    bool ended = t.waitForExit(&status);
    if (!ended) kill(editor, SIGKILL);  // an editor that missed the hang-up would run on
    ASSERT_TRUE(ended);
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(e2e::readFile(dir + "notes.txt"), "old text\r\n");
    EXPECT_EQ(e2e::readFile(dir + "notes.txt.kob-recovered"), "abcold text\r\n");
}

// As the terminal's session the editor gets the kernel's SIGHUP; in a session
// of its own it hears of the hang-up only as the end of its input (setsid
// waits for it, and ignores the hang-up itself).
INSTANTIATE_TEST_SUITE_P(HowTheEditorHears, TerminalHangUp,
                         testing::Values("exec \"$0\"", "trap '' HUP; exec setsid -w \"$0\""),
                         [](const auto& param) { return std::string(param.index == 0 ? "BySignal" : "ByItsInput"); });

TEST_F(EditorSignals, ARecoveryFileNeverReplacesAnExistingFile) {
    startWithTypedText();
    e2e::writeFile(dir + "notes.txt.kob-recovered", "the user's own file\n");
    e2e::writeFile(dir + "notes.txt.kob-recovered.1", "another\n");
    endsBy(SIGTERM);
    EXPECT_EQ(e2e::readFile(dir + "notes.txt.kob-recovered"), "the user's own file\n");
    EXPECT_EQ(e2e::readFile(dir + "notes.txt.kob-recovered.1"), "another\n");
    EXPECT_EQ(e2e::readFile(dir + "notes.txt.kob-recovered.2"), "abcold text\r\n");
}

TEST_F(EditorSignals, NothingIsWrittenWhenNothingWasModified) {
    dir = e2e::makeTempDir();
    e2e::writeFile(dir + "notes.txt", "old text\r\n");
    ASSERT_TRUE(e2e::startKob(t, dir, e2e::screenSettings, {"notes.txt"}));
    ASSERT_TRUE(t.waitForText("old text")) << t.screenText();
    endsBy(SIGTERM);
    EXPECT_EQ(e2e::readFile(dir + "notes.txt"), "old text\r\n");
    EXPECT_EQ(e2e::readFile(dir + "notes.txt.kob-recovered"), "");
}

TEST_F(EditorSignals, AnOutsideInterruptDoesNotEndTheEditor) {
    startWithTypedText();
    t.signal(SIGINT);
    t.send("d");
    EXPECT_TRUE(t.waitForText("abcdold text")) << t.screenText();
    int status = endsBy(SIGTERM);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

TEST_F(EditorSignals, StopAndContinueGiveTheTerminalBackAndRepaint) {
    startWithTypedText();
    t.signal(SIGTSTP);
    EXPECT_TRUE(t.waitFor([&] { return !t.altScreen() && t.shows(marker) && processState() == 'T'; }))
        << t.screenText();
    EXPECT_TRUE(t.modes().c_lflag & ICANON);
    t.signal(SIGCONT);
    EXPECT_TRUE(t.waitFor([&] { return t.altScreen() && t.shows("abcold text"); })) << t.screenText();
    EXPECT_EQ(t.mouseMode(), VTERM_PROP_MOUSE_DRAG);
    t.send("d");
    EXPECT_TRUE(t.waitForText("abcdold text")) << t.screenText();
}

TEST_F(EditorSignals, AContinueAfterAnOutsideStopRepaints) {
    startWithTypedText();
    t.signal(SIGSTOP);
    EXPECT_TRUE(t.waitFor([&] { return processState() == 'T'; }));
    t.signal(SIGCONT);
    t.send("d");
    EXPECT_TRUE(t.waitForText("abcdold text")) << t.screenText();
    EXPECT_TRUE(t.altScreen());
}

TEST_F(EditorSignals, ResizingShowsWhatFitsAndComesBack) {
    startWithTypedText();
    t.resize(20, 60);
    EXPECT_TRUE(t.waitForText("Terminal too small: 80x25 needed, 60x20 here")) << t.screenText();
    EXPECT_TRUE(t.shows("abcold text"));
    t.resize(25, 80);
    EXPECT_TRUE(t.waitFor([&] { return !t.shows("too small") && t.rowText(24).find("00001:004") != std::string::npos; }))
        << t.screenText();
    t.send("d");
    EXPECT_TRUE(t.waitForText("abcdold text")) << t.screenText();
}

namespace {

// Processor time the process has used, in clock ticks.
long cpuTicks(pid_t pid) {
    std::string stat = e2e::readFile("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

// The hand rests between press and release, and after the release unless
// the click starts work that shows its progress.
void click(PtyTerminal& t, int column, int row, bool rest = true) {
    std::string cell = std::to_string(column + 1) + ";" + std::to_string(row + 1);
    t.send("\x1b[<0;" + cell + "M");
    t.waitForQuiet(60);
    t.send("\x1b[<0;" + cell + "m");
    if (rest) t.waitForQuiet(60);
}

}  // namespace

// Change All over 25 million characters takes the editor a second or more: a
// termination request that comes once it has started ends it between two
// replacements, and the recovery file holds the text as far as it came.
TEST_F(EditorSignals, ATerminationRequestDuringChangeAllEndsItBetweenTwoReplacements) {
    constexpr int lines = 100000, width = 250;
    std::string text;
    for (int i = 0; i < lines; ++i) text += std::string(width, 'a') + "\r\n";
    startWithTypedText("exec \"$0\"", text);
    click(t, 14, 0);  // " Search "
    ASSERT_TRUE(t.waitForText("Change...")) << t.screenText();
    click(t, 16, 4);
    ASSERT_TRUE(t.waitForText("Change To:")) << t.screenText();
    click(t, 30, 5);
    t.send("a");
    click(t, 30, 8);
    t.send("b");
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(8).find("Change To:  b") != std::string::npos; }))
        << t.screenText();
    long idle = cpuTicks(t.pid());
    click(t, 36, 14, false);  // "< Change All >"
    ASSERT_TRUE(t.waitFor([&] { return cpuTicks(t.pid()) >= idle + 5; }));
    int status = endsBy(SIGTERM);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(e2e::readFile(dir + "notes.txt"), text);
    std::string recovered = e2e::readFile(dir + "notes.txt.kob-recovered");
    ASSERT_EQ(recovered.size(), text.size() + 3);
    // The search starts after the cursor (after "abc"): the replacements
    // before the end run from there, none after it.
    EXPECT_EQ(recovered.substr(0, 4), "abca");
    size_t firstA = recovered.find('a', 4);
    ASSERT_NE(firstA, std::string::npos) << "Change All ran to its end";
    EXPECT_GT(firstA, 4u) << "no replacement was made";
    EXPECT_EQ(recovered.find('b', firstA), std::string::npos);
}

// SIGQUIT takes its default action (a core dump) after the terminal is back.
TEST_F(EditorSignals, AQuitSignalGivesTheTerminalBackFirst) {
    startWithTypedText();
    int status = endsBy(SIGQUIT);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGQUIT) << status;
    e2e::expectUserTerminalBack(t, marker);
    EXPECT_EQ(e2e::readFile(dir + "notes.txt"), "old text\r\n");
}
