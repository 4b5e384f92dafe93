/*
 * Checks macro recording and replay by running the editor on scripted keys. Each test starts the
 * editor, queues its keys, and only then calls runScript to play them; queued steps look at the
 * screen and state between two keys, later checks at the final result.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/dispatcher.h"
#include "app/main_loop.h"
#include "edit/edit_window.h"
#include "support/editor_harness.h"

using namespace keys;
using harness::queueKey;
using harness::queueStep;
using harness::queueText;
using harness::screenText;

namespace {

void startWithMacroKeys() {
    // 0x3C and 0x3D are the BIOS scan codes of F2 and F3, the keys the tests press.
    harness::useConfiguration("statusON = 1\nRecord = 0 0x3C\nReplay = 0 0x3D\n");
    harness::startEditor();
}

std::string firstLine() { return editWindow->document->firstLine->text; }

}  // namespace

TEST(Macro, RecordTypeRecordReplayTypesTheLettersAgain) {
    startWithMacroKeys();
    queueKey(key(Key::F2));
    queueStep([] { EXPECT_EQ(screenText(44, 24, 6), "RECORD"); });
    queueText("abc");
    queueKey(key(Key::F2));
    queueStep([] {
        EXPECT_EQ(screenText(44, 24, 6), "      ");
        EXPECT_EQ(firstLine(), "abc");
        // Only the three letters count, not the F2 that ended the recording.
        EXPECT_EQ(macroState.macroLength, 3);
    });
    // Three letters typed plus two replays of three give nine.
    queueKey(key(Key::F3));
    queueKey(key(Key::F3));
    harness::runScript();
    EXPECT_EQ(firstLine(), "abcabcabc");
}

TEST(Macro, ReplayWhileRecordingStopsAndReplaysOnce) {
    startWithMacroKeys();
    queueKey(key(Key::F2));
    queueText("x");
    queueKey(key(Key::F3));
    harness::runScript();
    EXPECT_EQ(firstLine(), "xx");
    EXPECT_EQ(macroState.recording, 0);
    EXPECT_EQ(screenText(44, 24, 6), "      ");
}

TEST(Macro, RecordingAgainForgetsTheOldMacroAndAnEmptyOneReplaysNothing) {
    startWithMacroKeys();
    queueKey(key(Key::F2));
    queueText("ab");
    queueKey(key(Key::F2));
    // This F2 starts a second recording and the next ends it with nothing typed, so the length
    // falls from 2 to 0.
    queueKey(key(Key::F2));
    queueKey(key(Key::F2));
    queueKey(key(Key::F3));
    harness::runScript();
    EXPECT_EQ(firstLine(), "ab");
    EXPECT_EQ(macroState.macroLength, 0);
}
