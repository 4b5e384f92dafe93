// The status row's fields through start-up and the main loop: each field
// writes its whole width, so a shorter value leaves nothing of a longer one,
// and the key-code display keeps off the memory and position fields.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "edit/edit_window.h"
#include "screen/screen.h"
#include "screen/status_line.h"
#include "support/editor_harness.h"
#include "unit/edit/edit_fixture.h"

using namespace keys;

namespace {

constexpr int memoryWidth = statusFieldsWidth - statusMemoryColumn;
constexpr int positionWidth = 10;  // to the row's end

std::string memoryField() { return harness::screenText(statusMemoryColumn, statusRow, memoryWidth); }
std::string positionField() { return harness::screenText(statusPositionColumn(), statusRow, positionWidth); }

void startOn(const std::string& configuration, const std::string& name, const std::string& bytes) {
    harness::useConfiguration(configuration);
    std::string dir = harness::makeTempDir();
    harness::writeFile(dir + name, bytes);
    editfix::resetDocuments();
    editfix::enterHostDirectory(dir);
    harness::startEditor({name});
}

// What the field must show for a text: the text, then blanks to the width.
std::string padded(const std::string& text, int width) { return text + std::string(width - text.size(), ' '); }

}  // namespace

// The memory figure shrinks by digits once the memory the editor may use is
// limited; the field then shows the new figure alone.
TEST(StatusRow, TheMemoryFieldShowsAShorterFigureWithoutTheEndOfTheLongerOne) {
    startOn("statusON = 1\nNextFile = 0 0x40\n", "a.txt", "a\r\n");
    std::string before = memoryField();
    ASSERT_EQ(before.substr(0, 4), "Mem:");
    setenv("KOB_DPMI_LIMIT", "50000000", 1);
    harness::queueKey(key(Key::F6));  // NextFile: the one document again, and the memory figure
    harness::queueStep([] {
        int32_t largest = largestFreeBlock();
        ASSERT_LT(largest, 50000000);
        EXPECT_EQ(memoryField(), padded("Mem:" + std::to_string(largest / 1000) + "k", memoryWidth));
    });
    harness::runScript();
    unsetenv("KOB_DPMI_LIMIT");
    EXPECT_GT(before.find_last_not_of(' '), memoryField().find_last_not_of(' ')) << "the figure did get shorter";
    EXPECT_EQ(positionField(), "00001:001 ");
    harness::shutDownEditor();
}

// While a file of a hundred thousand lines loads, the field counts up to
// "100000:001"; the start of the document then shows as "00001:001" alone.
TEST(StatusRow, ThePositionFieldAfterASixDigitLineNumberKeepsNoStaleDigit) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "x\n";
    startOn("statusON = 1\ncurRight = 0 0x4D\nfileEnd = 2 0x75\nfileStrt = 2 0x77\n", "big.txt", text);
    EXPECT_EQ(positionField(), "00001:001 ");
    harness::queueKey(key(Key::End, Ctrl));  // the past-end row, line 100001
    harness::queueStep([] { EXPECT_EQ(positionField(), "100001:001"); });
    harness::queueKey(key(Key::Home, Ctrl));
    harness::queueKey(key(Key::Right));
    harness::queueKey(key(Key::Right));
    harness::queueStep([] { EXPECT_EQ(positionField(), "00001:003 "); });
    harness::runScript();
    harness::shutDownEditor();
}

// A line of ten thousand characters kept whole: at its end the position
// "00001:10001" takes the cell before its column, the memory figure (ten
// characters here) stays whole beside it, and Home brings the field back.
TEST(StatusRow, APositionPastColumnNineThousandNineHundredNinetyNineIsShownWhole) {
    setenv("KOB_DPMI_LIMIT", "50000000", 1);
    startOn("statusON = 1\nkeepFormat = 1\nlineStrt = 0 0x47\nlineEnd = 0 0x4F\n", "long.txt",
            std::string(10000, 'x') + "\n");
    harness::queueKey(key(Key::End));
    harness::queueStep([] {
        std::string memory = "Mem:" + std::to_string(largestFreeBlock() / 1000) + "k";
        ASSERT_EQ(memory.size(), 10u);
        EXPECT_EQ(harness::screenText(statusMemoryColumn, statusRow, 22), memory + " 00001:10001");
    });
    harness::queueKey(key(Key::Home));
    harness::queueStep([] {
        std::string memory = "Mem:" + std::to_string(largestFreeBlock() / 1000) + "k";
        EXPECT_EQ(memoryField(), padded(memory, memoryWidth));
        EXPECT_EQ(positionField(), "00001:001 ");
    });
    harness::runScript();
    unsetenv("KOB_DPMI_LIMIT");
    harness::shutDownEditor();
}

// Key bytes that begin a binding and then break off it keep the display
// growing to the right; it stops before the memory field.
TEST(StatusRow, TheKeyCodeDisplayStopsBeforeTheMemoryField) {
    startOn("statusON = 1\nkeyCode = 1\ncurUp = 0 0x48\n", "a.txt", "a\r\n");
    std::string fieldsBefore = harness::screenText(statusMemoryColumn, statusRow, 80 - statusMemoryColumn);
    for (int i = 0; i < 12; ++i) harness::queueKey(key(Key::Down));  // no binding
    harness::queueStep([&] {
        EXPECT_EQ(harness::screenText(statusMemoryColumn, statusRow, 80 - statusMemoryColumn), fieldsBefore);
        EXPECT_EQ(harness::screenText(1, statusRow, 4), "0x00");
        EXPECT_EQ(harness::screenText(51, statusRow, 4), "0x00") << "the last that fits before the memory field";
    });
    harness::runScript();
    harness::shutDownEditor();
}
