// The shell escape in a real terminal: the interpreter gets the terminal in
// its normal modes and the start directory, and the editor comes back as it
// was.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <vterm.h>

#include "e2e/editor/editor_terminal.h"

namespace {

// Opens a shell from the running editor with Shift+F9 and compares the terminal before and after
// it. viewOf snapshots what the emulator holds: text, cursor, mouse mode and the bottom row's
// colours. The first snapshot is taken once output has settled, the second after the shell has
// exited; in between, the pty's termios and the emulator's state are checked while the prompt is
// up. Every send is followed by a wait for its effect, so the steps can't overtake the editor.
const char* const shiftF9 = "\x1b[20;2~";
const char* const prompt = "SHELL-PROMPT>";

struct EditorView {
    std::string screen;
    int cursorColumn, cursorRow;
    bool cursorVisible;
    int cursorShape, mouseMode;
    std::vector<TerminalCell> statusCells;
};

// kob in dir with the shipped configuration; the interpreter is /bin/sh with
// a prompt of its own.
bool startKob(PtyTerminal& t, const std::string& dir, const std::string& file) {
    e2e::writeFile(dir + "e_config.dat", e2e::readFile(std::string(KOB_SOURCE_DIR) + "/config/e_config.dat"));
    // sh -c takes the words after the script as $0 and $@, here the editor and its file. exec
    // makes the editor replace sh, so the exit status waited for is the editor's own. A quote in
    // dir would break the cd.
    std::string script = "cd '" + dir + "' && exec \"$0\" \"$@\"";
    // COMSPEC and ENV have no "=", so they are removed; an inherited ENV could make the
    // interactive sh run a startup file that changes the prompt.
    return t.start({"/bin/sh", "-c", script, KOB_BINARY, file},
                   {"EPATH=" + dir, "COMSPEC", "SHELL=/bin/sh", std::string("PS1=") + prompt, "ENV"});
}

EditorView viewOf(const PtyTerminal& t) {
    EditorView v{t.screenText(), t.cursorColumn(), t.cursorRow(), t.cursorVisible(), t.cursorShape(),
                 t.mouseMode(), {}};
    for (int x = 0; x < t.columns(); ++x) v.statusCells.push_back(t.cell(x, t.rows() - 1));
    return v;
}

}  // namespace

TEST(ShellEscape, ShellRunsPwdAndTheEditorComesBackExactly) {
    std::string dir = e2e::makeTempDir();
    std::string lines;
    for (int i = 0; i < 40; ++i) lines += "line " + std::to_string(i) + " of the file\n";
    e2e::writeFile(dir + "notes.txt", lines);
    PtyTerminal t;
    ASSERT_TRUE(startKob(t, dir, "notes.txt"));
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(24).find("00001:001") != std::string::npos; }))
        << t.screenText();
    t.send("\x1b[B\x1b[B\x1b[B\x1b[F");  // Down three times, End
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(24).find("00004:019") != std::string::npos; }))
        << t.screenText();
    // The position may show before the rest of the redraw arrives; a snapshot taken then would be
    // incomplete.
    ASSERT_TRUE(t.waitForQuiet());
    EditorView before = viewOf(t);
    ASSERT_TRUE(t.altScreen());
    termios editorModes = t.modes();
    EXPECT_FALSE(editorModes.c_lflag & ICANON);

    t.send(shiftF9);
    ASSERT_TRUE(t.waitForText(prompt)) << t.screenText();
    EXPECT_FALSE(t.altScreen());
    EXPECT_TRUE(t.cursorVisible());
    EXPECT_EQ(t.mouseMode(), VTERM_PROP_MOUSE_NONE);
    termios shellModes = t.modes();
    EXPECT_TRUE(shellModes.c_lflag & ICANON);
    EXPECT_TRUE(shellModes.c_lflag & ECHO);
    EXPECT_TRUE(shellModes.c_lflag & ISIG);
    // Discards the output up to the prompt, so the search below sees just what follows.
    t.takeOutput();

    t.send("pwd; exit\r");
    ASSERT_TRUE(t.waitFor([&] { return t.altScreen() && t.screenText() == before.screen; })) << t.screenText();
    ASSERT_TRUE(t.waitForQuiet());
    std::string output = t.takeOutput();
    // dir ends in a slash that pwd doesn't print, and the terminal turns its newline into CR LF.
    EXPECT_NE(output.find(dir.substr(0, dir.size() - 1) + "\r\n"), std::string::npos) << output;

    EditorView after = viewOf(t);
    EXPECT_EQ(after.screen, before.screen);
    EXPECT_EQ(after.cursorColumn, before.cursorColumn);
    EXPECT_EQ(after.cursorRow, before.cursorRow);
    EXPECT_EQ(after.cursorVisible, before.cursorVisible);
    EXPECT_EQ(after.cursorShape, before.cursorShape);
    EXPECT_EQ(after.mouseMode, before.mouseMode);
    for (size_t x = 0; x < before.statusCells.size(); ++x) {
        EXPECT_EQ(after.statusCells[x].foreground, before.statusCells[x].foreground) << x;
        EXPECT_EQ(after.statusCells[x].background, before.statusCells[x].background) << x;
    }
    EXPECT_FALSE(t.modes().c_lflag & ICANON);

    // The editor still takes keys: the cursor moves on.
    t.send("\x1b[A");
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(24).find("00003:019") != std::string::npos; }))
        << t.screenText();
    t.send("\x1bx");  // Alt+X: nothing is modified
    int status = -1;
    ASSERT_TRUE(t.waitForExit(&status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
