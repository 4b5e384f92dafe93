// The terminal backend end to end: the probe in a pty, read back through a
// terminal emulator.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <vterm.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/support/pty_terminal.h"
#include "e2e/support/user_terminal.h"

namespace {

// A shell prints this before it turns into the probe, so it lies on the normal screen: hidden
// while the probe runs, visible again once the terminal is given back. It goes into a
// single-quoted printf format, so it must hold no quote, percent sign or backslash.
const char* const marker = "USER SCREEN MARKER";

// The probe's first screen has arrived in full: the cursor is sent last.
bool firstPaintDone(const PtyTerminal& terminal) {
    // Cells are addressed by column, then row, from 0. The counter at column 70 of row 23 reads 0
    // until a '#' is typed.
    return terminal.shows("no key yet") && terminal.rowText(22).starts_with("mouse") &&
           terminal.cell(70, 23).text == "0" && terminal.cursorRow() == 12 && terminal.cursorColumn() == 10;
}

// Each test gets a fresh fixture, and so its own terminal and a key count of 0. A test calls
// startProbe first; expectKey then keeps the count in step with the number the probe shows.
class BackendProbe : public testing::Test {
protected:
    PtyTerminal terminal;
    // The number of the last key the probe has shown. Only expectKey counts; a test that sends a
    // key itself and then calls expectKey must set this by hand.
    int keys = 0;

    // With the marker the probe starts from a shell that has printed it, as
    // a user's screen would hold it.
    void startProbe(std::vector<std::string> arguments = {}, std::vector<std::string> environment = {},
                    bool withMarker = false) {
        std::vector<std::string> argv;
        // The first argument after the script becomes $0, here the probe's path, and the rest
        // become "$@". With exec the probe takes over the shell's process, so the exit status or
        // signal seen later is the probe's own.
        if (withMarker)
            argv = {"/bin/sh", "-c", std::string("printf '") + marker + "\\n'; exec \"$0\" \"$@\""};
        argv.push_back(KOB_BACKEND_PROBE);
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        ASSERT_TRUE(terminal.start(argv, environment));
        ASSERT_TRUE(terminal.waitFor([&] { return firstPaintDone(terminal); })) << terminal.screenText();
    }

    // The probe's key line, always 26 characters for byte-sized values, such as "key 0001 ch=15
    // sc=16 sh=04". The number stands in the four characters from offset 4, where expectKey reads
    // it back.
    static std::string keyText(int number, int character, int scan, int shift) {
        char text[64];
        std::snprintf(text, sizeof text, "key %04d ch=%02X sc=%02X sh=%02X", number, character, scan, shift);
        return text;
    }

    // Types the bytes and waits until the probe shows the key they make.
    void expectKey(const std::string& bytes, int character, int scan, int shift) {
        terminal.send(bytes);
        // The number makes a repeated key visible: without it, the second of two equal keys would
        // match the row left by the first, and the wait would end at once.
        std::string expected = keyText(++keys, character, scan, shift);
        EXPECT_TRUE(terminal.waitFor([&] { return terminal.rowText(12) == expected; }))
            << "typed " << testing::PrintToString(bytes) << ", expected \"" << expected << "\", the probe shows \""
            << terminal.rowText(12) << "\"";
        // After a mismatch the count follows the probe's own number, so one lost or extra key
        // fails one case and not all those after it. "key 0005 ..." sets it to 5.
        if (terminal.rowText(12) != expected) keys = std::stoi(terminal.rowText(12).substr(4, 4));
    }

    // Returns the raw wait status, to be taken apart with WIFEXITED or WIFSIGNALED. An ASSERT
    // cannot stand in a function that returns a value, hence the EXPECT.
    int exitStatus() {
        int status = -1;
        EXPECT_TRUE(terminal.waitForExit(&status)) << terminal.screenText();
        return status;
    }

};

TEST_F(BackendProbe, GlyphsOfTheCodePage) {
    startProbe();
    const struct {
        int byte;
        char32_t glyph;
    } cases[] = {
        {0x01, U'\u263A'}, {0x10, U'\u25BA'}, {0x1B, U'\u2190'}, {0x41, U'A'},     {0x7F, U'\u2302'},
        {0x82, U'\u00E9'}, {0xB3, U'\u2502'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xDB, U'\u2588'},
        {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'},
    };
    // The probe shows the code page 64 bytes to a row from row 2 on. Byte 0xC9 is 201: column 201
    // % 64 = 9, row 2 + 201 / 64 = 5.
    for (const auto& c : cases)
        EXPECT_EQ(terminal.cell(c.byte % 64, 2 + c.byte / 64).text, utf8(c.glyph)) << "byte " << c.byte;
    EXPECT_EQ(terminal.rowText(0), " KOB backend probe");
}

TEST_F(BackendProbe, PcColoursInAnsiOrder) {
    startProbe();
    // PC blue, green, cyan, red, magenta, brown, grey as ANSI palette entries.
    const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // Row 7 holds a letter in each foreground colour, A to P, in every second column.
    for (int colour = 0; colour < 16; ++colour) {
        TerminalCell cell = terminal.cell(2 * colour, 7);
        EXPECT_EQ(cell.text, std::string(1, static_cast<char>('A' + colour)));
        // Only the low three bits change order; the bright bit stays. PC colour 9, light blue, is
        // ansi[1] + 8 = 12.
        EXPECT_EQ(cell.foreground, ansi[colour & 7] + (colour & 8)) << "PC colour " << colour;
        EXPECT_EQ(cell.background, 0) << "PC colour " << colour;
        EXPECT_FALSE(cell.blink);
    }
    // Only eight backgrounds, as the top bit of a PC attribute means blink.
    for (int colour = 0; colour < 8; ++colour) {
        TerminalCell cell = terminal.cell(2 * colour, 8);
        EXPECT_EQ(cell.background, ansi[colour]) << "PC background " << colour;
        EXPECT_EQ(cell.foreground, 15);
    }
    TerminalCell blinking = terminal.cell(0, 9);
    EXPECT_TRUE(blinking.blink);
    // PC yellow is 14: ansi[6] + 8 = 11.
    EXPECT_EQ(blinking.foreground, 11);  // yellow
    EXPECT_EQ(blinking.background, 0);
    TerminalCell title = terminal.cell(1, 0);
    EXPECT_EQ(title.foreground, 15);
    EXPECT_EQ(title.background, 4);
}

// A terminal of 8 colours shows the bright foregrounds as bold; one without
// colours shows a background as reverse video.
TEST_F(BackendProbe, FewerColoursFallBack) {
    startProbe({}, {"TERM=xterm"});
    const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int colour = 0; colour < 16; ++colour) {
        TerminalCell cell = terminal.cell(2 * colour, 7);
        EXPECT_EQ(cell.foreground, ansi[colour & 7]) << "PC colour " << colour;
        // The bright bit moves from the colour number to bold: light red, PC 12, is palette entry
        // 1 in bold.
        EXPECT_EQ(cell.bold, (colour & 8) != 0) << "PC colour " << colour;
        EXPECT_EQ(cell.background, 0) << "PC colour " << colour;
    }
    EXPECT_EQ(terminal.cell(2 * 4, 8).background, 1);

    // The fixture's terminal already runs the xterm probe, so the other kind needs one of its own.
    PtyTerminal monochrome;
    ASSERT_TRUE(monochrome.start({KOB_BACKEND_PROBE}, {"TERM=vt100"}));
    ASSERT_TRUE(monochrome.waitForText("no key yet")) << monochrome.screenText();
    EXPECT_TRUE(monochrome.cell(1, 0).reverse);          // white on blue
    EXPECT_FALSE(monochrome.cell(0, 12).reverse);        // grey on black
    EXPECT_EQ(monochrome.cell(0xCD % 64, 2 + 0xCD / 64).text, utf8(U'\u2550'));
}

TEST_F(BackendProbe, ScreenIsUpInTheTerminalsOwnModes) {
    startProbe();
    EXPECT_TRUE(terminal.altScreen());
    // Drag mode: the terminal reports motion while a button is held.
    EXPECT_EQ(terminal.mouseMode(), VTERM_PROP_MOUSE_DRAG);
    // The line settings of the pty. With ISIG or IXON on, Ctrl+C and Ctrl+S would be acted on and
    // not arrive as keys; with ICRNL on, Enter would arrive as a line feed; with ICANON on, bytes
    // would wait for the end of a line.
    termios modes = terminal.modes();
    EXPECT_FALSE(modes.c_lflag & ICANON);
    EXPECT_FALSE(modes.c_lflag & ECHO);
    EXPECT_FALSE(modes.c_lflag & ISIG);
    EXPECT_FALSE(modes.c_iflag & IXON);
    EXPECT_FALSE(modes.c_iflag & ICRNL);
    // Kept for the exit, not written over the screen.
    EXPECT_FALSE(terminal.shows("probe stdout"));
}

TEST_F(BackendProbe, CursorPositionAndShape) {
    startProbe();
    EXPECT_EQ(terminal.cursorColumn(), 10);
    EXPECT_EQ(terminal.cursorRow(), 12);
    EXPECT_TRUE(terminal.cursorVisible());
    EXPECT_EQ(terminal.cursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);

    expectKey("\x15", 0x15, 0x16, 0x04);  // Ctrl+U: scan lines 12 to 13
    // expectKey waits only for the row's text; the control for the cursor's shape may come after
    // it, so the shape needs a wait of its own.
    EXPECT_TRUE(terminal.waitFor([&] { return terminal.cursorShape() == VTERM_PROP_CURSORSHAPE_UNDERLINE; }));
    EXPECT_TRUE(terminal.cursorBlinks());
    // The cursor stands just behind the key line; the line's length is the same for any values
    // here, so zeros do.
    EXPECT_EQ(terminal.cursorColumn(), static_cast<int>(keyText(1, 0, 0, 0).size()));

    expectKey("\x0e", 0x0E, 0x31, 0x04);  // Ctrl+N: first line with bit 5 set
    EXPECT_TRUE(terminal.waitFor([&] { return !terminal.cursorVisible(); }));

    expectKey("\x02", 0x02, 0x30, 0x04);  // Ctrl+B: scan lines 0 to 13
    EXPECT_TRUE(terminal.waitFor(
        [&] { return terminal.cursorVisible() && terminal.cursorShape() == VTERM_PROP_CURSORSHAPE_BLOCK; }));
}

TEST_F(BackendProbe, KeysAsTheTerminalSendsThem) {
    startProbe();
    // In xterm's sequences the modifier parameter is 1 plus Shift 1, Alt 2 and Ctrl 4; the probe
    // shows Shift as 02, Ctrl as 04 and Alt as 08. So 7 is 1 + 2 + 4, Ctrl+Alt, shown as 0C. The
    // literal for Alt+5 is split because a hex escape takes in every hex digit that follows.
    const struct {
        const char* bytes;
        int character, scan, shift;
    } cases[] = {
        {"a", 0x61, 0x1E, 0x00},          {"A", 0x41, 0x1E, 0x02},          {"\xC3\xA9", 0x82, 0x00, 0x00},
        {"\xE2\x95\x90", 0xCD, 0x00, 0x00}, {"\r", 0x0D, 0x1C, 0x00},       {"\t", 0x09, 0x0F, 0x00},
        {"\x7f", 0x08, 0x0E, 0x00},       {"\x08", 0x08, 0x0E, 0x00},
        // Ctrl+C, Ctrl+Z, Ctrl+\ and Ctrl+S are keys: no signals, no flow control.
        {"\x03", 0x03, 0x2E, 0x04},       {"\x1a", 0x1A, 0x2C, 0x04},       {"\x1c", 0x1C, 0x2B, 0x04},
        {"\x13", 0x13, 0x1F, 0x04},
        {"\x1bOP", 0x00, 0x3B, 0x00},     {"\x1b[1;2P", 0x00, 0x54, 0x02},  {"\x1b[1;5P", 0x00, 0x5E, 0x04},
        {"\x1b[1;7P", 0x00, 0x68, 0x0C},  {"\x1b[21~", 0x00, 0x44, 0x00},   {"\x1b[24;2~", 0x00, 0x88, 0x02},
        {"\x1b[1;5D", 0x00, 0x73, 0x04},  {"\x1b[1;3A", 0x00, 0x98, 0x08},  {"\x1b[A", 0x00, 0x48, 0x00},
        {"\x1b[1~", 0x00, 0x47, 0x00},    {"\x1b[4~", 0x00, 0x4F, 0x00},    {"\x1b[7~", 0x00, 0x47, 0x00},
        {"\x1b[8~", 0x00, 0x4F, 0x00},    {"\x1b[3~", 0x00, 0x53, 0x00},    {"\x1b[3;2~", 0x00, 0x53, 0x02},
        {"\x1b[Z", 0x00, 0x0F, 0x02},     {"\x1bx", 0x00, 0x2D, 0x08},      {"\x1b[97;5u", 0x01, 0x1E, 0x04},
        {"\x1b" "5", 0x00, 0x7C, 0x08},
    };
    for (const auto& c : cases) expectKey(c.bytes, c.character, c.scan, c.shift);
}

TEST_F(BackendProbe, LoneEscapeIsTheEscapeKey) {
    startProbe();
    // Escape also begins every key sequence. expectKey waits for the key to show before more is
    // sent, so the next bytes cannot join this one.
    expectKey("\x1b", 0x1B, 0x01, 0x00);
    // Escape and x sent together are one key, Alt+X, not two.
    expectKey("\x1bx", 0x00, 0x2D, 0x08);
    expectKey("\x1b", 0x1B, 0x01, 0x00);
    ASSERT_TRUE(terminal.waitForQuiet(200));
    // Three inputs must have made three keys; the quiet before this gives a late fourth the time
    // to show.
    EXPECT_FALSE(terminal.shows("key 0004")) << terminal.screenText();
}

TEST_F(BackendProbe, MouseClicksAndDrags) {
    startProbe();
    ASSERT_TRUE(terminal.waitForText("b=0 col=00 row=00")) << terminal.screenText();
    // A mouse report gives button, column and row, counted from 1, with M for a press and m for a
    // release: 11;6 is column 10, row 5.
    terminal.send("\x1b[<0;11;6M");
    EXPECT_TRUE(terminal.waitForText("b=1 col=10 row=05")) << terminal.screenText();
    terminal.send("\x1b[<0;11;6m");
    EXPECT_TRUE(terminal.waitForText("b=0 col=10 row=05")) << terminal.screenText();
    // Button 2 is the right one, and 34 is 2 + 32, motion with it held. Only the place of the
    // second report is waited for: 25;12 gives column 24, row 11.
    terminal.send("\x1b[<2;20;10M\x1b[<34;25;12M");
    EXPECT_TRUE(terminal.waitForText("b=2 col=24 row=11")) << terminal.screenText();
    // The screen shows what the probe has taken when it next waits: sent
    // together, the release would be taken with the wheel notch after it,
    // which moves the pointer as any report does.
    terminal.send("\x1b[<2;25;12m");
    EXPECT_TRUE(terminal.waitForText("b=0 col=24 row=11")) << terminal.screenText();
    // 64 is a wheel notch: no button goes down, but the pointer moves to its place.
    terminal.send("\x1b[<64;5;5M");
    EXPECT_TRUE(terminal.waitForText("b=0 col=04 row=04")) << terminal.screenText();
    EXPECT_TRUE(terminal.shows("no key yet"));  // reports are no keys
}

TEST_F(BackendProbe, NoMouseWhenTheUserTurnsItOff) {
    startProbe({}, {"KOB_NOMOUSE=1"});
    // The row still begins with "mouse", so the wait for the first paint holds here too.
    EXPECT_TRUE(terminal.shows("mouse: none"));
    EXPECT_EQ(terminal.mouseMode(), VTERM_PROP_MOUSE_NONE);
}

TEST_F(BackendProbe, ExitGivesTheUserScreenBack) {
    startProbe({}, {}, true);
    // The marker is on the normal screen, which the alternate one covers.
    EXPECT_FALSE(terminal.shows(marker));
    terminal.send("\x11");
    int status = exitStatus();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    e2e::expectUserTerminalBack(terminal, marker);
    // What the probe wrote to stdout while its screen was up must come out on the user's screen.
    EXPECT_TRUE(terminal.shows("probe stdout after exit")) << terminal.screenText();
    EXPECT_EQ(terminal.cursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);
}

// The parameter pairs the kind of crash, as passed to --crash, with the signal that must end the
// probe.
class BackendProbeCrash : public BackendProbe, public testing::WithParamInterface<std::pair<const char*, int>> {};

TEST_P(BackendProbeCrash, GivesTheUserScreenBack) {
    auto [kind, signalNumber] = GetParam();
    // In a sanitizer build the crash is to reach the backend's handler, not
    // the sanitizer's report.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    // Options from the environment are kept, and these come last because a later setting of the
    // same option wins.
    std::string options = std::string("ASAN_OPTIONS=") + (sanitizerOptions ? sanitizerOptions : "") +
                          ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
    startProbe({std::string("--crash=") + kind}, {options}, true);
    terminal.send("\x18");
    int status = exitStatus();
    // Restoring the screen must not swallow the crash: the process still has to die of the same
    // signal.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << status;
    e2e::expectUserTerminalBack(terminal, marker);
}

INSTANTIATE_TEST_SUITE_P(Signals, BackendProbeCrash,
                         testing::Values(std::pair{"segv", SIGSEGV}, std::pair{"abort", SIGABRT},
                                         std::pair{"fpe", SIGFPE}),
                         [](const auto& param) { return std::string(param.param.first); });

TEST_F(BackendProbe, TerminationSignalGivesTheUserScreenBack) {
    for (int signalNumber : {SIGTERM, SIGHUP}) {
        // Each signal ends its probe, so every round has a terminal of its own.
        PtyTerminal other;
        ASSERT_TRUE(other.start({"/bin/sh", "-c", std::string("printf '") + marker + "\\n'; exec \"$0\"",
                                 KOB_BACKEND_PROBE}));
        // Before the first paint the signal could hit the shell, or a probe that has not yet
        // changed the terminal, and the checks below would prove nothing.
        ASSERT_TRUE(other.waitFor([&] { return firstPaintDone(other); }));
        other.signal(signalNumber);
        int status = -1;
        ASSERT_TRUE(other.waitForExit(&status));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << status;
        EXPECT_TRUE(other.shows(marker)) << other.screenText();
        EXPECT_FALSE(other.altScreen());
        EXPECT_EQ(other.mouseMode(), VTERM_PROP_MOUSE_NONE);
        EXPECT_TRUE(other.modes().c_lflag & ICANON);
    }
}

TEST_F(BackendProbe, ShellEscapeGivesTheTerminalBackAndRepaints) {
    startProbe({}, {}, true);
    terminal.send("\x0f");  // Ctrl+O
    ASSERT_TRUE(terminal.waitForText("IN SHELL")) << terminal.screenText();
    EXPECT_TRUE(terminal.shows(marker));
    EXPECT_FALSE(terminal.altScreen());
    EXPECT_EQ(terminal.mouseMode(), VTERM_PROP_MOUSE_NONE);
    EXPECT_TRUE(terminal.modes().c_lflag & ICANON);
    EXPECT_TRUE(terminal.modes().c_lflag & ECHO);
    terminal.send("\r");
    // The screen, the mouse and the text come back one after another, so all are waited for
    // together. Ctrl+O itself shows as key 1.
    EXPECT_TRUE(terminal.waitFor([&] {
        return terminal.altScreen() && terminal.mouseMode() == VTERM_PROP_MOUSE_DRAG &&
               terminal.shows(keyText(1, 0x0F, 0x18, 0x04)) && terminal.shows("KOB backend probe");
    })) << terminal.screenText();
    // Ctrl+O went out without expectKey. The Enter went to the shell and is not counted, so the
    // next key is 2.
    keys = 1;
    expectKey("b", 0x62, 0x30, 0x00);
}

TEST_F(BackendProbe, SmallTerminalSaysHowLargeItMustBeAndResizeRepaints) {
    startProbe();
    // resize takes rows first, while the message gives columns first.
    terminal.resize(20, 60);
    EXPECT_TRUE(terminal.waitForText("Terminal too small: 80x25 needed, 60x20 here")) << terminal.screenText();
    EXPECT_EQ(terminal.rowText(0), " KOB backend probe");
    // Byte 0x0D is at column 13 of row 2, within the small terminal: what fits stays on show.
    EXPECT_EQ(terminal.cell(0x0D, 2).text, utf8(U'\u266A'));
    terminal.resize(25, 80);
    // Column 70 of row 23 lies outside 60x20, so its return shows that the lost part was painted
    // again.
    EXPECT_TRUE(terminal.waitFor([&] { return !terminal.shows("too small") && terminal.cell(70, 23).text == "0"; }))
        << terminal.screenText();
    EXPECT_TRUE(terminal.shows("mouse"));
    expectKey("c", 0x63, 0x2E, 0x00);
}

TEST_F(BackendProbe, OneChangedCellIsSentAlone) {
    startProbe();
    // The first paint must be over and its bytes taken away, or they would count as part of the
    // update.
    ASSERT_TRUE(terminal.waitForQuiet(200));
    terminal.takeOutput();
    terminal.send("#");
    ASSERT_TRUE(terminal.waitFor([&] { return terminal.cell(70, 23).text == "1"; }));
    // Bytes sent after the digit, such as the cursor's way back, belong to the update and must be
    // counted. A full row would take at least 80 bytes, so the limit of 64 rules one out.
    ASSERT_TRUE(terminal.waitForQuiet(100));
    // A cursor move, maybe a colour and the character: nowhere near a row.
    EXPECT_LT(terminal.takeOutput().size(), 64u);
}

}  // namespace
