/*
 * Runs command lines through dosRunCommand and checks the exit code, the working directory and the
 * arguments that reach the interpreter. The fixture writes a small script that records its
 * arguments in a file; tests point COMSPEC or SHELL at it, and both variables are put back
 * afterwards.
 */
#include <sys/stat.h>

#include <string>

#include "platform/headless/headless.h"
#include "unit/platform/dos_test_dir.h"

namespace {

class DosCommand : public DosTestDir {
protected:
    void SetUp() override {
        DosTestDir::SetUp();
        headlessReset();
        keep("COMSPEC", comspec);
        keep("SHELL", shell);
        // An interpreter that writes down how it was called.
        writeFile("recorder", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" + host("args") + "\"\n");
        chmod(host("recorder").c_str(), 0755);
    }
    void TearDown() override {
        restore("COMSPEC", comspec);
        restore("SHELL", shell);
        DosTestDir::TearDown();
    }

private:
    // "\x01" marks a variable that was not set, so restore can tell it from one set to an empty
    // string.
    static void keep(const char* name, std::string& value) {
        const char* current = getenv(name);
        value = current ? current : "\x01";
    }
    static void restore(const char* name, const std::string& value) {
        if (value == "\x01")
            unsetenv(name);
        else
            setenv(name, value.c_str(), 1);
    }
    std::string comspec, shell;
};

TEST_F(DosCommand, RunsInTheCurrentDirectoryAndGivesItsExitCode) {
    unsetenv("COMSPEC");
    unsetenv("SHELL");
    makeDir("Work");
    ASSERT_TRUE(dosChangeDirectory("WORK"));
    EXPECT_EQ(dosRunCommand("pwd > where.txt; exit 3"), 3);
    EXPECT_EQ(readFile("Work/where.txt"), host("Work") + "\n");
    EXPECT_EQ(headlessSuspendCount(), 1);
}

TEST_F(DosCommand, TheLineGoesToTheInterpreterAsOneArgument) {
    setenv("COMSPEC", host("recorder").c_str(), 1);
    // /bin/false would give a failing exit code, so the 0 below shows that COMSPEC is preferred to
    // SHELL.
    setenv("SHELL", "/bin/false", 1);
    EXPECT_EQ(dosRunCommand("a 'b' ; c > x $HOME"), 0);
    EXPECT_EQ(readFile("args"), "2|-c|a 'b' ; c > x $HOME|");
    // An empty line starts the interpreter with no arguments at all, not with "-c" and an empty
    // string.
    EXPECT_EQ(dosRunCommand(""), 0);
    EXPECT_EQ(readFile("args"), "0|");

    unsetenv("COMSPEC");
    setenv("SHELL", host("recorder").c_str(), 1);
    EXPECT_EQ(dosRunCommand("dir"), 0);
    EXPECT_EQ(readFile("args"), "2|-c|dir|");
    setenv("SHELL", host("missing").c_str(), 1);
    EXPECT_EQ(dosRunCommand("dir"), 127);
    // The run whose interpreter is missing counts too: three recorded runs and the failed one.
    EXPECT_EQ(headlessSuspendCount(), 4);
}

}  // namespace
