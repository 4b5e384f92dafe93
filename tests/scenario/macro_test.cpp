#include <gtest/gtest.h>

#include <string>

#include "app/dispatcher.h"
#include "app/main_loop.h"
#include "edit/edit_window.h"
#include "support/editor_harness.h"

using harness::queueKey;
using harness::queueStep;
using harness::queueText;
using harness::screenText;

namespace {

constexpr uint8_t f2 = 0x3C, f3 = 0x3D;

void startWithMacroKeys() {
    harness::useConfiguration("statusON = 1\nRecord = 0 0x3C\nReplay = 0 0x3D\n");
    harness::startEditor();
}

std::string firstLine() { return editWindow->document->firstLine->text; }

}  // namespace

TEST(Macro, RecordTypeRecordReplayTypesTheLettersAgain) {
    startWithMacroKeys();
    queueKey(0, f2);
    queueStep([] { EXPECT_EQ(screenText(44, 24, 6), "RECORD"); });
    queueText("abc");
    queueKey(0, f2);
    queueStep([] {
        EXPECT_EQ(screenText(44, 24, 6), "      ");
        EXPECT_EQ(firstLine(), "abc");
        EXPECT_EQ(macroState.macroLength, 3);
    });
    queueKey(0, f3);
    queueKey(0, f3);
    harness::runScript();
    EXPECT_EQ(firstLine(), "abcabcabc");
}

TEST(Macro, ReplayWhileRecordingStopsAndReplaysOnce) {
    startWithMacroKeys();
    queueKey(0, f2);
    queueText("x");
    queueKey(0, f3);
    harness::runScript();
    EXPECT_EQ(firstLine(), "xx");
    EXPECT_EQ(macroState.recording, 0);
    EXPECT_EQ(screenText(44, 24, 6), "      ");
}

TEST(Macro, RecordingAgainForgetsTheOldMacroAndAnEmptyOneReplaysNothing) {
    startWithMacroKeys();
    queueKey(0, f2);
    queueText("ab");
    queueKey(0, f2);
    queueKey(0, f2);
    queueKey(0, f2);
    queueKey(0, f3);
    harness::runScript();
    EXPECT_EQ(firstLine(), "ab");
    EXPECT_EQ(macroState.macroLength, 0);
}
