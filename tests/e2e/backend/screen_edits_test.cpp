// Updates after the first paint take shortcuts (rows moved by insert and
// delete character, blanks erased, colours kept from one update to the
// next, short cursor motions): whatever road an update took, the terminal
// must show the probe's own cells, in every kind of terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/support/pty_terminal.h"
#include "support/scratch_dir.h"

namespace {

struct Cell {
    char32_t glyph;
    int attribute;
};

// The probe's screen as it wrote it after its last change.
struct Dump {
    int edit = -1, cursorColumn = 0, cursorRow = 0;
    std::vector<Cell> cells;
};

Dump readDump(const std::string& path) {
    Dump dump;
    std::ifstream in(path);
    if (!(in >> dump.edit >> dump.cursorColumn >> dump.cursorRow)) return Dump{};
    std::string glyph, attribute;
    while (in >> glyph >> attribute)
        dump.cells.push_back({static_cast<char32_t>(std::stoul(glyph, nullptr, 16)),
                              static_cast<int>(std::stoul(attribute, nullptr, 16))});
    if (dump.cells.size() != 80u * 25u) return Dump{};
    return dump;
}

// PC colour order is not ANSI order.
constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The first cell the terminal shows otherwise than the probe's cells say,
// described; "" when none. A blank's bold and blink cannot be seen, nor is
// it told whether it was written or erased.
std::string firstDifference(const PtyTerminal& t, const Dump& dump, int colours) {
    for (int i = 0; i < 80 * 25; ++i) {
        const Cell& want = dump.cells[static_cast<size_t>(i)];
        TerminalCell got = t.cell(i % 80, i / 80);
        bool blank = want.glyph == U' ';
        int fg = want.attribute & 0x0F, bg = want.attribute >> 4 & 0x07;
        int wantForeground = colours == 16 ? ansi[fg & 7] + (fg & 8) : ansi[fg & 7];
        bool wantBold = colours == 8 && (fg & 8);
        bool same = (blank ? got.text.empty() || got.text == " " : got.text == utf8(want.glyph)) &&
                    got.foreground == wantForeground && got.background == ansi[bg] && !got.reverse &&
                    (blank || (got.bold == wantBold && got.blink == ((want.attribute & 0x80) != 0)));
        if (!same) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "cell %d,%d: want U+%04X attribute %02X, shows '%s' fg %d bg %d bold %d blink %d reverse %d",
                          i % 80, i / 80, static_cast<unsigned>(want.glyph), want.attribute, got.text.c_str(),
                          got.foreground, got.background, got.bold, got.blink, got.reverse);
            return text;
        }
    }
    return "";
}

// Waits until the probe has written its cells after change `edit` and the
// terminal shows them, the cursor too, then for the rest of the update;
// returns what still differs ("" when nothing).
std::string waitForScreen(PtyTerminal& t, const std::string& path, int edit, int colours) {
    std::string difference = "the probe wrote no change " + std::to_string(edit);
    t.waitFor([&] {
        Dump dump = readDump(path);
        if (dump.edit != edit) return false;
        difference = firstDifference(t, dump, colours);
        if (difference.empty() && (t.cursorColumn() != dump.cursorColumn || t.cursorRow() != dump.cursorRow))
            difference = "the cursor at " + std::to_string(t.cursorColumn()) + "," + std::to_string(t.cursorRow()) +
                         ", not " + std::to_string(dump.cursorColumn) + "," + std::to_string(dump.cursorRow);
        return difference.empty();
    });
    t.waitForQuiet(50);
    return difference;
}

struct TerminalKind {
    const char* term;
    int colours;  // as the backend shows the PC's: 16, or 8 with bright as bold
};

// Terminals whose controls the emulator in the test understands; they
// differ in what they have: insert and delete character, scrolling a region
// by a count, erasing in the current colour (bce), the colours.
const TerminalKind kinds[] = {
    {"xterm-256color", 16}, {"xterm", 8}, {"screen", 8}, {"tmux-256color", 16}, {"linux", 8}, {"rxvt", 8},
};

void PrintTo(const TerminalKind& kind, std::ostream* out) { *out << "TERM=" << kind.term; }

class ScreenEdits : public testing::TestWithParam<TerminalKind> {
protected:
    PtyTerminal terminal;
    std::string dumpPath = scratch::makeDir("edits") + "screen.txt";
    int edits = 0;

    void start() {
        ASSERT_TRUE(terminal.start({KOB_BACKEND_PROBE, "--edits=" + dumpPath}, {std::string("TERM=") + GetParam().term}));
        ASSERT_EQ(waitForScreen(terminal, dumpPath, edits, GetParam().colours), "") << terminal.screenText();
    }

    // Each key one change; after each the terminal shows the probe's cells.
    void expectEdits(const std::string& keys) {
        for (char key : keys) {
            terminal.send(std::string(1, key));
            ++edits;
            ASSERT_EQ(waitForScreen(terminal, dumpPath, edits, GetParam().colours), "")
                << "after '" << key << "' (change " << edits << ")\n"
                << terminal.screenText();
        }
    }

    // The first cell of the text, as the terminal shows it.
    TerminalCell cellOf(const std::string& text) const {
        for (int row = 0; row < terminal.rows(); ++row) {
            size_t at = terminal.rowText(row).find(text);
            if (at != std::string::npos) return terminal.cell(static_cast<int>(at), row);
        }
        return TerminalCell{"not shown", -2, -2, false, false, false};
    }

    void repaintByResize() {
        for (int rows : {26, 25}) {
            size_t before = terminal.bytesReceived();
            terminal.resize(rows, 80);
            ASSERT_TRUE(terminal.waitFor([&] { return terminal.bytesReceived() > before; })) << "no repaint";
            ASSERT_TRUE(terminal.waitForQuiet(100));
        }
    }
};

}  // namespace

TEST_P(ScreenEdits, InsertedAndDeletedCharactersShowAsTheCellsSay) {
    start();
    expectEdits("iiiIdddDDiDdIIdd");
}

TEST_P(ScreenEdits, ColoursChangedAndKeptFromOneUpdateToTheNext) {
    start();
    // Spans in bright, blinking, light and black colours, lines blanked in
    // them; then changes in the text colour, which the terminal may still
    // have in force, and the status row.
    expectEdits("aaaaaaaabbbbbbbbisisdsbsas");
}

TEST_P(ScreenEdits, RowsScrolledInBothWays) {
    start();
    expectEdits("uuuunnnnubnubiuudn");
}

// After a full paint (a resize) and after the shell escape the backend no
// longer knows the terminal's colours or cursor: the next change must still
// come out right. The colours kept in force are the backend's own: the shell
// and whatever runs after the probe write in the terminal's own.
TEST_P(ScreenEdits, ChangesAfterAFullPaintAndAfterTheShell) {
    start();
    expectEdits("aIi");
    repaintByResize();
    expectEdits("iaIdbu");
    terminal.send("\x0f");  // Ctrl+O: the shell, which waits for a line
    ASSERT_TRUE(terminal.waitForText("IN SHELL")) << terminal.screenText();
    TerminalCell shell = cellOf("IN SHELL");
    EXPECT_EQ(shell.foreground, -1);
    EXPECT_EQ(shell.background, -1);
    terminal.send("\r");
    ASSERT_TRUE(terminal.waitFor([&] { return !terminal.shows("IN SHELL") && terminal.shows("File  Edit  Search"); }))
        << terminal.screenText();
    ASSERT_TRUE(terminal.waitForQuiet(200));
    expectEdits("Iaidnbs");
    terminal.send("\x11");  // Ctrl+Q ends the probe
    ASSERT_TRUE(terminal.waitForText("probe stdout after exit")) << terminal.screenText();
    TerminalCell after = cellOf("probe stdout after exit");
    EXPECT_EQ(after.foreground, -1);
    EXPECT_EQ(after.background, -1);
}

INSTANTIATE_TEST_SUITE_P(TerminalKinds, ScreenEdits, testing::ValuesIn(kinds),
                         [](const testing::TestParamInfo<TerminalKind>& kind) {
                             std::string name = kind.param.term;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// A terminal larger than the screen: the rows and columns beyond it stay
// blank in the terminal's own colours, whatever moved inside the screen.
TEST(ScreenEditsLargerTerminal, CellsBeyondTheScreenStayBlank) {
    const struct {
        int rows, columns;
    } sizes[] = {{25, 100}, {30, 100}};
    for (const auto& size : sizes) {
        std::string dumpPath = scratch::makeDir("edits") + "screen.txt";
        PtyTerminal terminal(size.rows, size.columns);
        ASSERT_TRUE(terminal.start({KOB_BACKEND_PROBE, "--edits=" + dumpPath}));
        int edit = 0;
        for (char key : std::string(" iiIdDbaunsibuu")) {  // the blank, not sent, stands for the first paint
            std::string where = "after '" + std::string(1, key) + "' in " + std::to_string(size.columns) + "x" +
                                std::to_string(size.rows);
            if (edit > 0) terminal.send(std::string(1, key));
            ASSERT_EQ(waitForScreen(terminal, dumpPath, edit, 16), "") << where;
            for (int row = 0; row < terminal.rows(); ++row) {
                for (int column = row < 25 ? 80 : 0; column < terminal.columns(); ++column) {
                    TerminalCell cell = terminal.cell(column, row);
                    ASSERT_TRUE((cell.text.empty() || cell.text == " ") && cell.background == -1)
                        << where << ": cell " << column << "," << row << " '" << cell.text << "' bg "
                        << cell.background;
                }
            }
            ++edit;
        }
    }
}

// An insert or a delete in a line costs about its character, not the rest of
// the line (20 to 50 cells here), and colours already in force are not sent
// again.
TEST(ScreenEditBytes, AnInsertOrDeleteIsSentAsAMoveOfTheRow) {
    std::string dumpPath = scratch::makeDir("edits") + "screen.txt";
    PtyTerminal terminal;
    ASSERT_TRUE(terminal.start({KOB_BACKEND_PROBE, "--edits=" + dumpPath}));
    ASSERT_EQ(waitForScreen(terminal, dumpPath, 0, 16), "");
    const struct {
        char key;
        const char* what;
    } cases[] = {{'i', "insert"}, {'D', "delete with the row's end"}, {'i', "insert"}};
    int edit = 0;
    for (const auto& c : cases) {
        terminal.takeOutput();
        terminal.send(std::string(1, c.key));
        ++edit;
        ASSERT_EQ(waitForScreen(terminal, dumpPath, edit, 16), "") << c.what;
        // The row change, the status field (nine cells, one of them a new
        // colour) and the cursor.
        std::string sent = terminal.takeOutput();
        EXPECT_LT(sent.size(), 60u) << c.what << ": " << testing::PrintToString(sent);
    }
}
