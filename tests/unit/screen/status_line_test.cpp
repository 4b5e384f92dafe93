// The position field of the status row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "config/settings.h"
#include "platform/video.h"
#include "screen/screen.h"
#include "screen/status_line.h"
#include "support/editor_harness.h"
#include "unit/edit/edit_fixture.h"

TEST(StatusLine, ThePositionFieldCountsFromOne) {
    editfix::layOutScreen();
    struct Case {
        int32_t column, line;
        const char* shown;
    } cases[] = {{0, 0, "00001:001"}, {39, 11, "00012:040"}, {4, 11, "00012:005"}, {0, 123455, "123456:001"}};
    for (const Case& c : cases) {
        showPosition(c.column, c.line);
        EXPECT_EQ(harness::screenText(statusPositionColumn(), statusRow, static_cast<int>(std::strlen(c.shown))), c.shown);
    }
    showPosition(2147483000, 2147483000);
    EXPECT_EQ(harness::screenText(59, statusRow, 21), "2147483001:2147483001") << "whole, to the row's end";
    EXPECT_EQ(harness::screenRow(0), std::string(80, ' ')) << "nothing wrapped around";

    statusON = 0;
    std::string row = harness::screenRow(statusRow);
    showPosition(5, 5);
    EXPECT_EQ(harness::screenRow(statusRow), row);
}

// A position too long for the ten cells to the row's end starts further
// left, over the end of the memory field, and is never cut; the memory
// figure is shown only whole, and comes back once the position is short
// again. The cells from the memory field to the row's end, step by step.
TEST(StatusLine, APositionTooLongForTheFieldStartsFurtherLeftAndIsNeverCut) {
    editfix::layOutScreen();
    setenv("KOB_DPMI_LIMIT", "50000000", 1);  // a figure of ten characters
    showMemory();
    std::string memory = "Mem:" + std::to_string(largestFreeBlock() / 1000) + "k";
    ASSERT_EQ(memory.size(), 10u) << memory;
    struct Case {
        int32_t column, line;
        std::string cells;  // columns 58 to 79
    } cases[] = {
        {0, 0, memory + "  00001:001 "},
        {999, 0, memory + "  00001:1000"},
        {10000, 0, memory + " 00001:10001"},
        {10000, 12344, memory + " 12345:10001"},
        {0, 123455, memory + "  123456:001"},
        {99999, 99998, memory + "99999:100000"},  // the figure just fits
        {5000000, 0, "         00001:5000001"},  // the figure would be cut: not shown
        {2147483000, 2147483000, " 2147483001:2147483001"},
        {5000000, 0, "         00001:5000001"},
        {10000, 0, memory + " 00001:10001"},
        {0, 0, memory + "  00001:001 "},
    };
    for (const Case& c : cases) {
        showPosition(c.column, c.line);
        EXPECT_EQ(harness::screenText(statusMemoryColumn, statusRow, 80 - statusMemoryColumn), c.cells)
            << c.column << " " << c.line;
    }
    showMemory();  // while the position is short, the figure has its whole field
    EXPECT_EQ(harness::screenText(statusMemoryColumn, statusRow, 12), memory + "  ");
    unsetenv("KOB_DPMI_LIMIT");
}

// Line after line, through carries and a digit more, the field reads as if
// written anew.
TEST(StatusLine, ThePositionFieldCountsOnLineByLine) {
    editfix::layOutScreen();
    const struct Case {
        int32_t column, line;
        const char* shown;
    } cases[] = {{0, 98, "00099:001"}, {0, 99, "00100:001"},  {0, 99998, "99999:001"}, {0, 99999, "100000:001"},
                 {0, 100000, "100001:001"}, {1, 100001, "100002:002"}, {1, 100001, "100002:002"},
                 {1, 100002, "100003:002"}, {1, 8, "00009:002"}, {1, 9, "00010:002"}};
    for (const Case& c : cases) {
        showPosition(c.column, c.line);
        EXPECT_EQ(harness::screenText(statusPositionColumn(), statusRow, static_cast<int>(std::strlen(c.shown))), c.shown)
            << c.line;
    }
}

// While a file loads the field is painted when asked or when the drawing call
// is the one at which the screen may be sent; every other call only counts.
TEST(StatusLine, TheLoadingPositionIsPaintedWhenTheScreenMayBeSent) {
    editfix::layOutScreen();
    showPosition(0, 0);
    videoDrawCalls = 2 * (videoDrawCheckMask + 1) - 3;
    struct Step {
        int32_t line;
        uint8_t paint, shown;
        const char* field;
    } steps[] = {{40, 0, 0, "00001:001"}, {41, 0, 0, "00001:001"}, {42, 0, 0xFF, "00043:001"},
                 {43, 0, 0, "00043:001"}, {44, 0xFF, 0xFF, "00045:001"}};
    for (const Step& s : steps) {
        uint32_t before = videoDrawCalls;
        EXPECT_EQ(showLoadingPosition(s.line, s.paint), s.shown) << s.line;
        EXPECT_EQ(videoDrawCalls, before + 1) << "one drawing call per line, painted or not";
        EXPECT_EQ(harness::screenText(statusPositionColumn(), statusRow, 9), s.field) << s.line;
    }

    statusON = 0;
    std::string row = harness::screenRow(statusRow);
    uint32_t before = videoDrawCalls;
    EXPECT_EQ(showLoadingPosition(99, 0), 0xFF);
    EXPECT_EQ(videoDrawCalls, before) << "no status row, no drawing";
    EXPECT_EQ(harness::screenRow(statusRow), row);
}
