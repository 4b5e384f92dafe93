/*
 * Checks how mouse reports become the state the editor reads. Reports are pushed into the headless
 * platform, updateMouse takes them up to a button change, and the flags, position, motion and
 * wheel in the global mouseState are compared after each update. What an update reports as an
 * event holds for that update only, so a test must look before it calls the next.
 */
#include <gtest/gtest.h>

#include <vector>

#include "input/mouse.h"
#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"

namespace {

// The driver must be available before the reset, which sets mousePresent by it. The test without a
// driver leaves it switched off, so the others cannot rely on its state.
void startMouse() {
    mouseDriverSetAvailable(true);
    resetMouse();
}

struct Events {
    bool leftDown, leftUp, rightDown, rightUp;
};

// Each call is one update and uses up input, so a test keeps the result instead of calling again.
Events eventsAfterUpdate() {
    updateMouse();
    const MouseState& m = mouseState;
    return {m.leftWentDown != 0, m.leftWentUp != 0, m.rightWentDown != 0, m.rightWentUp != 0};
}

}  // namespace

TEST(Mouse, NoDriverMeansNoMouse) {
    mouseDriverSetAvailable(false);
    resetMouse();
    EXPECT_EQ(mouseState.mousePresent, 0);
    // Without a driver the report is ignored: the pointer stays at column 0, not 3.
    headlessPushMouse(mouseLeft, 3, 3);
    updateMouse();
    EXPECT_EQ(mouseState.leftWentDown, 0);
    EXPECT_EQ(mouseState.pointerColumn, 0);
}

TEST(Mouse, ResetShowsThePointerAndHidesNest) {
    startMouse();
    EXPECT_EQ(mouseState.mousePresent, 0xFF);
    EXPECT_EQ(mouseDriverShowCount(), 1);
    // The count goes from 1 to -1 with two hides, so one show brings it only to 0 and the second
    // back to 1.
    hideMouse();
    hideMouse();
    showMouse();
    EXPECT_EQ(mouseDriverShowCount(), 0);
    showMouse();
    EXPECT_EQ(mouseDriverShowCount(), 1);
}

TEST(Mouse, AQuickClickIsAPressInOneUpdateAndAReleaseInTheNext) {
    startMouse();
    headlessPushMouse(mouseLeft, 12, 7);
    // Both reports are waiting before the first update. It stops at the press, or the click would
    // be over before the editor saw it.
    headlessPushMouse(0, 12, 7);
    Events press = eventsAfterUpdate();
    EXPECT_TRUE(press.leftDown);
    EXPECT_FALSE(press.leftUp);
    EXPECT_EQ(mouseState.pointerColumn, 12);
    EXPECT_EQ(mouseState.pointerRow, 7);
    Events release = eventsAfterUpdate();
    EXPECT_TRUE(release.leftUp);
    Events quiet = eventsAfterUpdate();
    EXPECT_FALSE(quiet.leftDown || quiet.leftUp || quiet.rightDown || quiet.rightUp);
}

TEST(Mouse, MotionIsCollectedUntilADragStepTakesIt) {
    startMouse();
    headlessPushMouse(0, 5, 5);
    updateMouse();
    // The move to the starting cell may have left motion behind. Cleared here, the step from 5,5
    // to 7,4 alone gives 2 and -1.
    mouseState.pendingDx = mouseState.pendingDy = 0;
    headlessPushMouse(0, 7, 4);
    updateMouse();
    EXPECT_EQ(mouseState.moved, 0xFF);
    EXPECT_EQ(mouseState.pendingDx, 2);
    EXPECT_EQ(mouseState.pendingDy, -1);
    updateMouse();
    EXPECT_EQ(mouseState.moved, 0);
}

// While the left button is held, the right one gives neither a press nor a release, and letting go
// of the left does not bring them up later.
TEST(Mouse, AHeldLeftButtonMasksTheRightOne) {
    startMouse();
    headlessPushMouse(mouseLeft, 1, 1);
    EXPECT_TRUE(eventsAfterUpdate().leftDown);
    headlessPushMouse(mouseLeft | mouseRight, 1, 1);
    Events both = eventsAfterUpdate();
    EXPECT_FALSE(both.rightDown);
    headlessPushMouse(mouseLeft, 1, 1);
    Events rightReleased = eventsAfterUpdate();
    EXPECT_FALSE(rightReleased.rightUp);
    headlessPushMouse(0, 1, 1);
    Events leftReleased = eventsAfterUpdate();
    EXPECT_TRUE(leftReleased.leftUp);
    EXPECT_FALSE(leftReleased.rightUp);
}

TEST(Mouse, SetPositionMovesThePointerCell) {
    startMouse();
    setMousePosition(30, 10);
    readMouseStatus();
    EXPECT_EQ(mouseState.pointerColumn, 30);
    EXPECT_EQ(mouseState.pointerRow, 10);
}

TEST(Mouse, ReportsThatCameAtOnceAreAllReadBeforeTheIdleWait) {
    // Each read takes the reports up to a button change; the rest are input
    // the editor has still to take, as queued key bytes are: no wait first.
    startMouse();
    for (int buttons : {int(mouseLeft), 0, int(mouseRight), 0}) headlessPushMouse(uint8_t(buttons), 4, 4);
    std::vector<int> changes;
    uint32_t waits = 0;
    // The loop ends with the fourth change, before a pass that finds nothing could add a wait of
    // its own.
    for (int pass = 0; pass < 8 && changes.size() < 4; ++pass) {
        dosKeyWaiting();  // a pass of the main loop: the keyboard, then the mouse
        Events e = eventsAfterUpdate();
        if (e.leftDown || e.leftUp || e.rightDown || e.rightUp) changes.push_back(mouseState.buttons);
        if (pass == 0) waits = headlessFlushCount();  // the wait in which the reports came
    }
    EXPECT_EQ(changes, (std::vector<int>{1, 0, 2, 0}));
    EXPECT_EQ(headlessFlushCount(), waits) << "a wait with reports still queued";
    for (int pass = 0; pass < 3; ++pass) {
        dosKeyWaiting();
        updateMouse();
    }
    EXPECT_GT(headlessFlushCount(), waits) << "then the editor waits";
}

// The wheel's notches come with the update that takes their report, and go
// with the next; a full queue adds up what it cannot keep apart.
TEST(Mouse, TheWheelsNotchesComeWithOneUpdate) {
    startMouse();
    headlessPushWheel(-2, 30, 10);
    updateMouse();
    EXPECT_EQ(mouseState.wheel, -2);
    EXPECT_EQ(mouseState.pointerColumn, 30);
    EXPECT_EQ(mouseState.leftWentDown, 0);
    updateMouse();
    EXPECT_EQ(mouseState.wheel, 0);

    // The last of these is at column 63, so column 7 at the end shows that the wheel reports'
    // position was taken too.
    for (int i = 0; i < 1024; ++i) headlessPushMouse(0, i % 80, 3);
    for (int i = 0; i < 5; ++i) headlessPushWheel(1, 7, 3);
    int notches = 0;
    // 1029 reports were pushed, so 1030 updates are enough even at one report each. The notches
    // are summed because merged reports bring several in one update.
    for (int i = 0; i < 1030; ++i) {
        updateMouse();
        notches += mouseState.wheel;
    }
    EXPECT_EQ(notches, 5);
    EXPECT_EQ(mouseState.pointerColumn, 7);
}
