// After the editor ends, whichever way, the user's terminal is as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <vterm.h>

#include "e2e/editor/editor_terminal.h"
#include "e2e/support/user_terminal.h"

namespace {

// Starts the editor from a shell that has printed a marker on the normal screen, ends it by a key
// or a signal, and checks that the marker's screen returns. Both tests need startAfterMarker
// first.
const char* const marker = "USER SCREEN MARKER";

class EditorRestore : public testing::Test {
protected:
    PtyTerminal t;

    void startAfterMarker() {
        std::string dir = e2e::makeTempDir();
        e2e::writeFile(dir + "e_config.dat", e2e::screenSettings);
        // "$0" is KOB_BINARY, the argument after the script; exec keeps the process id, so signals
        // and exit status are the editor's own.
        std::string script = std::string("printf '") + marker + "\\n'; cd '" + dir + "' && exec \"$0\"";
        // A sanitizer build would take the crash signal before the editor does.
        ASSERT_TRUE(t.start({"/bin/sh", "-c", script, KOB_BINARY},
                            {"EPATH=" + dir, "ASAN_OPTIONS=handle_segv=0:detect_leaks=0"}));
        // Row 24 counts from 0; its position display shows the editor has painted before a test
        // ends it.
        ASSERT_TRUE(t.waitFor([&] { return t.rowText(24).find("00001:001") != std::string::npos; }))
            << t.screenText();
        EXPECT_TRUE(t.altScreen());
        EXPECT_FALSE(t.shows(marker));
    }

};

}  // namespace

TEST_F(EditorRestore, AfterANormalExit) {
    startAfterMarker();
    // Alt+X; nothing was typed, so no save question holds up the exit.
    t.send("\x1bx");
    int status = -1;
    ASSERT_TRUE(t.waitForExit(&status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    e2e::expectUserTerminalBack(t, marker);
}

TEST_F(EditorRestore, AfterACrashSignal) {
    startAfterMarker();
    t.signal(SIGSEGV);
    int status = -1;
    ASSERT_TRUE(t.waitForExit(&status));
    // Death by a signal is required, whichever its number; an ordinary exit fails.
    EXPECT_TRUE(WIFSIGNALED(status));
    e2e::expectUserTerminalBack(t, marker);
}
