// The editor with no configuration file: only the characters are bound, and a
// key that is not ends the editor, asking first about modified documents.
#include <gtest/gtest.h>

#include <string>

#include "app/main_loop.h"
#include "edit/edit_window.h"
#include "support/editor_harness.h"
#include "text/document.h"
#include "ui/message_boxes.h"
#include "vocabulary/commands.h"

using namespace keys;

namespace {

bool boxShown() { return harness::screenRow(9).find("File is not saved! Save it now?") != std::string::npos; }

void startOnTheDefaults() {
    harness::useNoConfiguration();
    harness::startEditor();
}

std::string firstLine() { return editWindow->document->firstLine->text; }

}  // namespace

TEST(BuiltInDefaults, AnUnboundKeyAsksBeforeItThrowsTypedTextAway) {
    startOnTheDefaults();
    harness::queueText("typed");
    harness::queueKey(key(Key::Enter));  // no binding
    harness::queueStep([] { EXPECT_TRUE(boxShown()) << harness::screenRow(9); });
    harness::queueBoxAnswer(boxNotSaved, answerCancel);
    harness::queueStep([] {
        EXPECT_FALSE(boxShown());
        EXPECT_EQ(firstLine(), "typed");
        EXPECT_TRUE(editWindow->document->modified);
    });
    harness::queueText("!");
    EXPECT_TRUE(harness::runScript());
    EXPECT_EQ(firstLine(), "typed!");

    // Asked again, "No" ends the editor and leaves the document unsaved.
    harness::queueKey(key(Key::Up));  // a modifier byte, no binding either
    harness::queueBoxAnswer(boxNotSaved, 0);
    EXPECT_FALSE(harness::runScript());
    EXPECT_EQ(firstLine(), "typed!");
}

// With nothing to lose the key ends the editor at once, as it always has (a
// configuration of the user's own keeps that for modified documents too:
// MainLoop.AnUnboundKeyEndsTheEditorLikeExit).
TEST(BuiltInDefaults, AnUnboundKeyEndsAtOnceWithNothingModified) {
    startOnTheDefaults();
    harness::queueKey(key(Key::Escape));
    EXPECT_FALSE(harness::runScript());
    EXPECT_FALSE(boxShown());
}
