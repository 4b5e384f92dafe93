// After the first paint the backend sends only what changed, a window
// scrolled by one line is moved by the terminal, a line that moved by a
// character is moved by insert or delete character, and colours stay in
// force from one update to the next: whatever road an update took, the
// terminal must end up showing what a full repaint shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/editor/editor_terminal.h"

namespace {

const std::string down = "\033[B", up = "\033[A", left = "\033[D", right = "\033[C";
const std::string del = "\033[3~", backspace = "\x7f", shiftRight = "\033[1;2C", shiftDown = "\033[1;2B";

std::string keysFor(const std::vector<std::string>& keys) {
    std::string bytes;
    for (const std::string& key : keys) bytes += key;
    return bytes;
}

// A blank written and a blank erased look the same.
std::vector<TerminalCell> allCells(const PtyTerminal& t) {
    std::vector<TerminalCell> cells;
    for (int row = 0; row < t.rows(); ++row) {
        for (int column = 0; column < t.columns(); ++column) {
            TerminalCell cell = t.cell(column, row);
            if (cell.text.empty()) cell.text.push_back(' ');  // not an assignment: GCC 12 warns about one
            cells.push_back(cell);
        }
    }
    return cells;
}

// The first cell, "column,row", where the two screens differ; "" when none.
std::string firstDifference(const std::vector<TerminalCell>& a, const std::vector<TerminalCell>& b, int columns) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const TerminalCell &x = a[i], &y = b[i];
        if (x.text != y.text || x.foreground != y.foreground || x.background != y.background || x.bold != y.bold ||
            x.blink != y.blink || x.reverse != y.reverse)
            return std::to_string(i % columns) + "," + std::to_string(i / columns) + ": '" + x.text + "' / '" +
                   y.text + "'";
    }
    return "";
}

}  // namespace

// Terminals with and without insert character, a count for scrolling,
// erasing in the current colour (bce) and 16 colours.
class ScreenUpdates : public testing::TestWithParam<const char*> {};

TEST_P(ScreenUpdates, TheTerminalShowsWhatAFullRepaintShows) {
    std::string dir = e2e::makeTempDir();
    std::string text;
    for (int i = 0; i < 200; ++i) text += "line " + std::to_string(1000 + i) + " of the text\r\n";
    e2e::writeFile(dir + "lines.txt", text);
    std::string config = std::string(e2e::screenSettings) +
                         "curDown = 0 0x50\ncurUp = 0 0x48\ncurLeft = 0 0x4B\ncurRight = 0 0x4D\n"
                         "Delete = 0 0x53\nBackSpc = 0x08\nSelRight = 1 0x4D\nSelDown = 1 0x50\n";
    struct Step {
        const char* what;
        std::string keys;
    };
    const Step steps[] = {
        {"scrolled up line by line", keysFor(std::vector<std::string>(40, down))},
        {"scrolled down line by line", keysFor(std::vector<std::string>(45, up))},
        {"typed in the middle of lines", keysFor({right, right, right, "ab", down, "cd", left, down, "e"})},
        {"scrolled again, then typed", keysFor(std::vector<std::string>(30, down)) + "xyz"},
        {"deleted in the middle of lines", keysFor({del, del, down, backspace, left, del, down, backspace})},
        {"typed and deleted in turn", keysFor({"q", del, down, "r", backspace, down, "s", left, del})},
        {"marked, moved and typed in the marked colours",
         keysFor({shiftRight, shiftRight, shiftRight, shiftDown, "t", right, "u", down, del})},
    };
    PtyTerminal t;
    ASSERT_TRUE(e2e::startKob(t, dir, config, {"lines.txt"}, {std::string("TERM=") + GetParam()}));
    ASSERT_TRUE(t.waitForText("line 1000 of the text")) << t.screenText();
    for (const Step& step : steps) {
        t.send(step.keys);
        ASSERT_TRUE(t.waitForQuiet(300)) << step.what;
        std::vector<TerminalCell> updated = allCells(t);
        // A resize repaints everything; back at 80x25 the screen is painted whole.
        t.resize(26, 80);
        ASSERT_TRUE(t.waitForQuiet(300)) << step.what;
        t.resize(25, 80);
        ASSERT_TRUE(t.waitForQuiet(300)) << step.what;
        std::vector<TerminalCell> repainted = allCells(t);
        EXPECT_EQ(firstDifference(updated, repainted, t.columns()), "") << step.what << "\n" << t.screenText();
    }
    t.send("\033x");  // ConfExit: the text was changed, so the box asks
    ASSERT_TRUE(t.waitForText("File is not saved")) << t.screenText();
}

INSTANTIATE_TEST_SUITE_P(TerminalKinds, ScreenUpdates, testing::Values("xterm-256color", "xterm", "screen", "linux"),
                         [](const testing::TestParamInfo<const char*>& kind) {
                             std::string name = kind.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });
