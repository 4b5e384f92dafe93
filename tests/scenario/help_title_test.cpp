/*
 * Clicks Help in the top row and looks at the screen from a step queued between the click and
 * Escape, while help is still up; afterwards the text row and the title must be back.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/headless/headless.h"
#include "platform/mouse.h"
#include "support/editor_harness.h"

using namespace keys;
using harness::queueMouse;
using harness::queueStep;
using harness::screenRow;

TEST(HelpTitle, AClickOnHelpShowsTheHelpScreenUntilEscape) {
    setenv("EPATH", KOB_SOURCE_DIR "/config/", 1);
    mouseDriverSetAvailable(true);
    harness::startEditor();
    std::string before = screenRow(2);
    queueMouse(mouseLeft, 75, 0);
    // No buttons at the same cell: the release that ends the click.
    queueMouse(0, 75, 0);
    queueStep([] {
        EXPECT_NE(screenRow(1).find("[Help]"), std::string::npos) << screenRow(1);
        EXPECT_NE(screenRow(3).find("KOB-Editor V1.01"), std::string::npos) << screenRow(3);
    });
    harness::queueKey(key(Key::Escape));
    harness::runScript();
    EXPECT_EQ(screenRow(2), before);
    EXPECT_NE(screenRow(1).find("[UNTITLED]"), std::string::npos);
}
