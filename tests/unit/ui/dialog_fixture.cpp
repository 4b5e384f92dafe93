/*
 * Drives real dialogs without a person at the keyboard. A test queues steps first and then runs a
 * dialog; the headless platform's idle hook takes the steps from the queue one by one, and each
 * pushes input or checks the state at that moment. SetUp puts the shared input, dialog and screen
 * state back to a known start and paints a pattern over the screen, which the snapshot and
 * comparison helpers use to find cells that were not given back. TearDown fails a test whose steps
 * were not used up.
 */
#include "unit/ui/dialog_fixture.h"

#include <cstdlib>
#include <deque>
#include <fstream>

#include "config/config_file.h"
#include "config/settings.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/headless/headless.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "screen/screen.h"
#include "support/scratch_dir.h"
#include "ui/dialog.h"
#include "ui/menus.h"
#include "ui/message_boxes.h"
#include "ui/widgets.h"

namespace uitest {

namespace {

// Steps not yet run, oldest first. It is shared by the static helpers and the idle hook, so SetUp
// and TearDown empty it between tests.
std::deque<std::function<void()>> script;

// Takes the step off the queue before running it, so an action may queue further steps itself. The
// result tells whether there was a step to run.
bool runNextStep() {
    if (script.empty()) return false;
    std::function<void()> action = std::move(script.front());
    script.pop_front();
    action();
    return true;
}

const char bindings[] =
    "TabFwd = 9\n"
    "Enter = 13\n"
    "BackSpc = 8\n"
    "escape = 27\n"
    "curLeft = 0 0x4B\n"
    "curRight = 0 0x4D\n"
    "curUp = 0 0x48\n"
    "curDown = 0 0x50\n"
    "lineStrt = 0 0x47\n"
    "lineEnd = 0 0x4F\n"
    "Delete = 0 0x53\n"
    "Insert = 0 0x52\n"
    "TabBak = 1 0x0F\n";

// Writes the bindings to a scratch directory and points EPATH there before loading, so the keys do
// not depend on the user's own configuration. The file name is joined without a separator, so the
// path must end in one. The stream is a temporary, closed at the end of its statement, so the file
// is complete when loadConfiguration reads it.
void loadTestBindings() {
    std::string path = scratch::makeDir("kobui");
    if (path.empty()) return;
    std::ofstream(path + "e_config.dat") << bindings;
    setenv("EPATH", path.c_str(), 1);
    loadConfiguration();
}

Cell cellAt(int column, int row) { return *screenCell(column, row); }

}  // namespace

void DialogTest::SetUp() {
    headlessReset();
    script.clear();
    headlessSetIdleHook(runNextStep);
    mouseState = MouseState{};
    keyboardState = KeyboardState{};
    dialogLoop = DialogLoopState{};
    fieldState = FieldState{};
    mouseDriverSetAvailable(true);
    loadTestBindings();
    setupScreen(menuBarLine);
    resetMouse();
    menuTopLeft = testTopLeft;
    menuTopRight = testTopRight;
    menuBotLeft = testBotLeft;
    menuBotRight = testBotRight;
    menuTop = testTop;
    menuSide = testSide;
    menuSideLint = testLint;
    menuSideRint = testRint;
    paintBackground();
}

void DialogTest::TearDown() {
    // A step left over may hold a check that did not run, and without this the test would pass all
    // the same.
    EXPECT_TRUE(script.empty()) << "the dialog closed before the script was used up";
    script.clear();
    restoreStartScreen();
}

void DialogTest::step(std::function<void()> action) {
    // A test may run several dialogs in turn and queue steps after the earlier ones are used up;
    // the hook is then set again.
    if (headlessScriptDone()) headlessSetIdleHook(runNextStep);
    script.push_back(std::move(action));
}

void DialogTest::queueKey(BiosKey key) {
    // The key is captured by value, because the step runs after this function has returned.
    step([=] { headlessPushKey(key.character, key.scan, key.shift); });
}

void DialogTest::type(const std::string& characters) {
    for (char c : characters) step([=] { headlessPushKey(static_cast<uint8_t>(c), 0, 0); });
}

void DialogTest::click(int column, int row, uint8_t button) {
    // The release in a step of its own: the step after it sees the hit done.
    step([=] { headlessPushMouse(button, column, row); });
    step([=] { headlessPushMouse(0, column, row); });
}

void DialogTest::answer(int box, int code) {
    // The check is queued ahead of the click, so a wrong box is reported before it is answered. A
    // failed ASSERT leaves only this lambda; the click steps still follow.
    step([=] { ASSERT_EQ(dialogLoop.currentDialog, &messageBoxTable[box]) << "box " << box; });
    const Dialog& d = messageBoxTable[box];
    for (int i = 0; i < d.count; ++i) {
        // Testing focusable keeps a widget that cannot be pressed from matching by its code, which
        // matters for acknowledge, where the code is 0.
        if (d.widgets[i].focusable && d.widgets[i].code == code) {
            click(d.x + d.widgets[i].x, d.y + d.widgets[i].y);
            return;
        }
    }
    ADD_FAILURE() << "no such button";
}

// Pushes both events at once, because steps queued by click() from inside a step would go behind
// those already waiting.
void DialogTest::pushClick(int column, int row) {
    headlessPushMouse(1, column, row);
    headlessPushMouse(0, column, row);
}

void DialogTest::press(int column, int row, uint8_t button) {
    step([=] { headlessPushMouse(button, column, row); });
}

void DialogTest::release(int column, int row) {
    step([=] { headlessPushMouse(0, column, row); });
}

void DialogTest::paintBackground() {
    for (int row = 0; row < videoRows; ++row) {
        for (int column = 0; column < videoColumns; ++column) {
            Cell* cell = screenCell(column, row);
            // Neighbouring cells differ in both bytes. Column 2, row 1 gets 'd' and 0x10 + 17 =
            // 0x21; the attributes stay within 0x10 to 0x6F.
            cell->character = static_cast<uint8_t>('a' + (column + row) % 26);
            cell->attribute = static_cast<uint8_t>(0x10 + (column * 7 + row * 3) % 0x60);
        }
    }
}

std::vector<uint8_t> DialogTest::snapshot() { return std::vector<uint8_t>(videoMemory, videoMemory + size_t(videoColumns) * videoRows * 2); }

void DialogTest::expectScreen(const std::vector<uint8_t>& cells) {
    for (int row = 0; row < videoRows; ++row) {
        for (int column = 0; column < videoColumns; ++column) {
            // Two bytes a cell, character then attribute: with 80 columns, row 2, column 3 starts
            // at (160 + 3) * 2 = 326.
            size_t i = static_cast<size_t>((row * videoColumns + column) * 2);
            Cell now = cellAt(column, row);
            ASSERT_EQ(now.character, cells[i]) << "character at column " << column << ", row " << row;
            ASSERT_EQ(now.attribute, cells[i + 1]) << "attribute at column " << column << ", row " << row;
        }
    }
}

// The picture needs at least one row, and its first row sets the width for the rest. Characters
// are compared a row at a time, so that a failure shows the whole line; attributes and the cells
// outside are then compared cell by cell.
void DialogTest::expectPicture(const Picture& picture, const std::vector<uint8_t>& outside) {
    int width = static_cast<int>(picture.rows[0].size());
    int height = static_cast<int>(picture.rows.size());
    for (int r = 0; r < height; ++r) {
        ASSERT_EQ(static_cast<int>(picture.rows[r].size()), width) << "picture row " << r;
        EXPECT_EQ(text(picture.x, picture.y + r, width), picture.rows[r]) << "screen row " << picture.y + r;
    }
    auto highlighted = [&](int column, int row) {
        // Runs are in screen coordinates, not relative to the picture: x 10 with length 3 covers
        // columns 10 to 12.
        for (const uitest::CellRun& run : picture.highlighted) {
            if (row == run.y && column >= run.x && column < run.x + run.length) return true;
        }
        return false;
    };
    for (int row = 0; row < videoRows; ++row) {
        for (int column = 0; column < videoColumns; ++column) {
            bool inside = column >= picture.x && column < picture.x + width && row >= picture.y &&
                          row < picture.y + height;
            size_t i = static_cast<size_t>((row * videoColumns + column) * 2);
            Cell now = cellAt(column, row);
            if (!inside) {
                ASSERT_EQ(now.character, outside[i]) << "outside the frame: column " << column << ", row " << row;
                ASSERT_EQ(now.attribute, outside[i + 1]) << "outside the frame: column " << column << ", row " << row;
                continue;
            }
            uint8_t expected = highlighted(column, row) ? menuColorSelect : menuColorText;
            ASSERT_EQ(now.attribute, expected) << "attribute at column " << column << ", row " << row;
        }
    }
}

std::string DialogTest::text(int column, int row, int length) {
    std::string s;
    for (int i = 0; i < length; ++i) s += static_cast<char>(cellAt(column + i, row).character);
    return s;
}

uint8_t DialogTest::attr(int column, int row) { return cellAt(column, row).attribute; }

void DialogTest::cursor(int* column, int* row) {
    uint8_t c, r;
    biosReadCursor(&c, &r, nullptr, nullptr);
    *column = c;
    *row = r;
}

bool DialogTest::cursorHidden() {
    uint8_t first, last;
    biosReadCursor(nullptr, nullptr, &first, &last);
    // Bit 5 of the cursor's start line is the BIOS way of turning the cursor off.
    return (first & 0x20) != 0;
}

}  // namespace uitest
