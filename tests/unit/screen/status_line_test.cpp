// The position field of the status row.
#include <gtest/gtest.h>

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
        EXPECT_EQ(harness::screenText(statusPositionColumn, statusRow, static_cast<int>(std::strlen(c.shown))), c.shown);
    }
    showPosition(2147483000, 2147483000);
    EXPECT_EQ(harness::screenText(statusPositionColumn, statusRow, 10), "2147483001") << "cut at the row's end";
    EXPECT_EQ(harness::screenRow(0), std::string(80, ' ')) << "nothing wrapped around";

    statusON = 0;
    std::string row = harness::screenRow(statusRow);
    showPosition(5, 5);
    EXPECT_EQ(harness::screenRow(statusRow), row);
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
        EXPECT_EQ(harness::screenText(statusPositionColumn, statusRow, static_cast<int>(std::strlen(c.shown))), c.shown)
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
        EXPECT_EQ(harness::screenText(statusPositionColumn, statusRow, 9), s.field) << s.line;
    }

    statusON = 0;
    std::string row = harness::screenRow(statusRow);
    uint32_t before = videoDrawCalls;
    EXPECT_EQ(showLoadingPosition(99, 0), 0xFF);
    EXPECT_EQ(videoDrawCalls, before) << "no status row, no drawing";
    EXPECT_EQ(harness::screenRow(statusRow), row);
}
