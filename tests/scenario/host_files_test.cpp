// Ordinary Unix files edited with keys and saved with keepFormat: the tools
// that read them afterwards still take them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "app/dispatcher.h"
#include "app/main_loop.h"
#include "edit/edit_window.h"
#include "support/editor_harness.h"
#include "unit/edit/edit_fixture.h"
#include "vocabulary/commands.h"

using namespace keys;
using harness::queueKey;

namespace {

const char* const bindings =
    "keepFormat = 1\n"
    "tabpos = 8.16.24.32\n"
    "curDown = 0 0x50\n"
    "lineStrt = 0 0x47\n"
    "lineEnd = 0 0x4F\n"
    "Enter = 13\n"
    "BackSpc = 8\n"
    "TabChar = 2 0x94\n";

void startOn(const std::string& dir, const std::string& name) {
    harness::useConfiguration(bindings);
    editfix::enterHostDirectory(dir);
    harness::startEditor({name});
}

void run() {
    harness::runScript();
    dispatchCommand(cmdFileSave, editWindow);
}

// The command's exit status and what it printed.
int shell(const std::string& command, std::string* output) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[256];
    output->clear();
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output->append(buffer, n);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// A recipe line edited, and one added with TabChar: make still takes the
// file, and the lines nobody touched are as they were.
TEST(HostFiles, AMakefileStaysAMakefile) {
    std::string dir = harness::makeTempDir();
    const std::string makefile =
        "# built with make\n"
        "all: hello\n"
        "hello:\n"
        "\techo hello > out.txt\n"
        "clean:\n"
        "\trm -f out.txt\n";
    harness::writeFile(dir + "Makefile", makefile);
    startOn(dir, "Makefile");
    for (int i = 0; i < 3; ++i) queueKey(key(Key::Down));
    queueKey(key(Key::End));
    harness::queueText("; echo again");
    queueKey(key(Key::Enter));
    queueKey(key(Key::Home));
    queueKey(key(Key::Tab, Ctrl));  // TabChar
    harness::queueText("touch done");
    run();
    std::string saved = harness::readFile(dir + "Makefile");
    EXPECT_EQ(saved,
              "# built with make\n"
              "all: hello\n"
              "hello:\n"
              "\techo hello > out.txt; echo again\n"
              "\ttouch done\n"
              "clean:\n"
              "\trm -f out.txt\n");
    std::string output;
    EXPECT_EQ(shell("make -n -C '" + dir + "'", &output), 0) << output;
    EXPECT_NE(output.find("echo hello > out.txt; echo again\ntouch done"), std::string::npos) << output;
}

// A line added to a script: it still runs, with the mode it had.
TEST(HostFiles, AShellScriptStillRuns) {
    std::string dir = harness::makeTempDir();
    harness::writeFile(dir + "greet.sh", "#!/bin/sh\nif true; then\n\techo one\nfi\n");
    ASSERT_EQ(chmod((dir + "greet.sh").c_str(), 0755), 0);
    startOn(dir, "greet.sh");
    for (int i = 0; i < 2; ++i) queueKey(key(Key::Down));
    queueKey(key(Key::End));
    queueKey(key(Key::Enter));
    harness::queueText("echo two");
    run();
    EXPECT_EQ(harness::readFile(dir + "greet.sh"), "#!/bin/sh\nif true; then\n\techo one\n\techo two\nfi\n");
    std::string output;
    EXPECT_EQ(shell("'" + dir + "greet.sh'", &output), 0) << output;
    EXPECT_EQ(output, "one\ntwo\n");
}
