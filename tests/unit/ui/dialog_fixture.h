#pragma once
// Runs dialogs on the headless screen: a script of keys, clicks and checks
// that the dialog loop takes one step at a time while it waits for input.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace uitest {

struct CellRun {
    int x, y, length;
};

// What a dialog looks like on the screen: its frame rectangle's characters,
// row by row from the top-left frame cell, and the cells that show the focus.
struct Picture {
    int x, y;
    std::vector<std::string> rows;
    std::vector<CellRun> highlighted;
};

// Frame characters that tell the corners and edges apart.
constexpr uint8_t testTopLeft = 'A', testTopRight = 'B', testBotLeft = 'C', testBotRight = 'D';
constexpr uint8_t testTop = '-', testSide = '|', testLint = '>', testRint = '<';

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // Script steps, run in order whenever the dialog loop waits for input.
    static void step(std::function<void()> action);
    static void key(uint8_t character, uint8_t scan = 0);
    static void type(const std::string& text);
    static void tab() { key(9); }
    static void enter() { key(13); }
    static void left() { key(0, 0x4B); }
    static void right() { key(0, 0x4D); }
    static void up() { key(0, 0x48); }
    static void down() { key(0, 0x50); }
    static void home() { key(0, 0x47); }
    static void end() { key(0, 0x4F); }
    static void del() { key(0, 0x53); }
    static void backspace() { key(8); }
    static void insertKey() { key(0, 0x52); }
    static void shiftTab() { key(0, 0x0F); }
    static void escapeKey() { key(27); }
    static void click(int column, int row, uint8_t button = 1);
    static void press(int column, int row, uint8_t button = 1);
    static void release(int column, int row);
    // The next box shown must be message box `box`; it is answered with the
    // button that gives `code`.
    static void answer(int box, int code);
    static void acknowledge(int box) { answer(box, 0); }
    // A click queued at once, from inside a step.
    static void pushClick(int column, int row);

    // A pattern in every cell, so that any cell a dialog fails to give back shows.
    static void paintBackground();
    static std::vector<uint8_t> snapshot();
    static void expectScreen(const std::vector<uint8_t>& cells);
    // The picture's cells in menuColorText except the highlighted runs; every
    // cell outside the frame as in the snapshot.
    static void expectPicture(const Picture& picture, const std::vector<uint8_t>& outside);
    static std::string text(int column, int row, int length);
    static uint8_t attr(int column, int row);
    static void cursor(int* column, int* row);
    static bool cursorHidden();
};

}  // namespace uitest
