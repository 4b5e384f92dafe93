// Input still waiting when the editor ends (the rest of a paste, keys typed
// ahead) is dropped, whichever way the editor ends: the shell that reads the
// terminal next would run it as commands.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "e2e/editor/editor_terminal.h"

namespace {

// Lines a shell would run; each makes leak.txt longer.
std::string pastedCommands(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += "echo leaked >> leak.txt\r";
    return text;
}

const char* const typingConfig = "statusON = 1\nEnter = 13\n";

class PendingInput : public testing::Test {
protected:
    PtyTerminal t;
    std::string dir;

    // The editor on notes.txt, then a shell reading the same terminal, as the
    // user's shell would after the editor; no configuration means the
    // built-in defaults.
    void start(const char* config, const std::string& text, std::vector<std::string> environment = {}) {
        dir = e2e::makeTempDir();
        if (config) e2e::writeFile(dir + "e_config.dat", config);
        e2e::writeFile(dir + "notes.txt", text);
        std::string script = "cd '" + dir + "' && \"$0\" notes.txt; echo EDITOR ENDED $?; exec sh";
        environment.push_back("EPATH=" + dir);
        environment.push_back("HOME=" + dir);
        ASSERT_TRUE(t.start({"/bin/sh", "-c", script, KOB_BINARY}, environment));
    }

    // Once the shell answers, whatever it was given before has run.
    void expectNothingRanAfter(const std::string& ending) {
        ASSERT_TRUE(t.waitForText("EDITOR ENDED " + ending, 20000)) << t.screenText();
        t.send("echo SHELL''READY\r");
        ASSERT_TRUE(t.waitForText("SHELLREADY")) << t.screenText();
        struct stat status;
        EXPECT_NE(stat((dir + "leak.txt").c_str(), &status), 0) << e2e::readFile(dir + "leak.txt").size();
        t.send("exit\r");
        EXPECT_TRUE(t.waitForExit(nullptr));
    }

    // The editor's process: the shell's child while it runs.
    pid_t editorPid() const {
        std::string children =
            e2e::readFile("/proc/" + std::to_string(t.pid()) + "/task/" + std::to_string(t.pid()) + "/children");
        return children.empty() ? -1 : static_cast<pid_t>(std::stoi(children));
    }
};

}  // namespace

// On the built-in defaults Enter is unbound and ends the editor while
// nothing is modified: a pasted text that begins with a line end ends it at
// once. The paste is far larger than what the terminal holds for its
// reader, so that most of it is still on its way then, as a large paste is.
TEST_F(PendingInput, TheRestOfAPasteThatEndedTheEditorIsDropped) {
    start(nullptr, "old text\r\n");
    ASSERT_TRUE(t.waitForText("old text")) << t.screenText();
    std::atomic<bool> sent{false};
    std::thread paste([&] {
        t.send("\r" + pastedCommands(4000));
        sent = true;
    });
    bool allSent = t.waitFor([&] { return sent.load(); }, 30000);
    paste.join();
    ASSERT_TRUE(allSent);
    expectNothingRanAfter("0");
    EXPECT_EQ(e2e::readFile(dir + "notes.txt"), "old text\r\n");
}

// Keys that arrived while the editor was stopped, when a termination request
// comes with the continue.
TEST_F(PendingInput, InputWaitingAtATerminationRequestIsDropped) {
    start(typingConfig, "old text\r\n");
    ASSERT_TRUE(t.waitForText("old text")) << t.screenText();
    pid_t editor = editorPid();
    ASSERT_GT(editor, 0);
    kill(editor, SIGSTOP);
    t.send(pastedCommands(100));
    kill(editor, SIGTERM);
    kill(editor, SIGCONT);
    expectNothingRanAfter(std::to_string(128 + SIGTERM));
}

// The memory runs out while typed lines wait: a file that leaves little of
// 1 MiB, then far more lines than fit.
TEST_F(PendingInput, InputWaitingWhenMemoryRunsOutIsDropped) {
    std::string text;
    for (int i = 0; i < 12000; ++i) text += "line " + std::to_string(i) + "\r\n";
    start(typingConfig, text, {"KOB_DPMI_LIMIT=1048576"});
    ASSERT_TRUE(t.waitForText("line 0")) << t.screenText();
    std::atomic<bool> sent{false};
    std::thread typing([&] {
        t.send(pastedCommands(8000));
        sent = true;
    });
    bool allSent = t.waitFor([&] { return sent.load(); }, 30000);
    typing.join();
    ASSERT_TRUE(allSent);
    expectNothingRanAfter("3");
}
