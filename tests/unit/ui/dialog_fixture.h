#pragma once
// Runs dialogs on the headless screen: a script of keys, clicks and checks
// that the dialog loop takes one step at a time while it waits for input.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "support/keys.h"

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
    // One key, named by keys::key.
    static void queueKey(BiosKey key);
    static void type(const std::string& text);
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
