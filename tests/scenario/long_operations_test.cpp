// A request to end (a hang-up, a termination request) that comes while a long
// operation runs is acted on between two of its steps, not once it is done:
// the recovery file holds the text as the last finished step left it. Here
// the request is already there when the operation starts, so its first look
// ends the run.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/dispatcher.h"
#include "app/main_loop.h"
#include "edit/edit_window.h"
#include "platform/console.h"
#include "platform/headless/headless.h"
#include "search/find_change.h"
#include "support/editor_harness.h"
#include "text/recovery.h"
#include "ui/file_dialogs.h"
#include "unit/edit/edit_fixture.h"
#include "vocabulary/commands.h"

using namespace keys;

namespace {

constexpr int endedByRequest = 128 + SIGTERM;

std::string numberedLines(const std::string& prefix, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += prefix + std::to_string(i) + "\r\n";
    return text;
}

void startOn(const std::string& dir, const std::string& name, const std::string& text) {
    harness::writeFile(dir + name, text);
    harness::useConfiguration("statusON = 1\n");
    editfix::enterHostDirectory(dir);
    harness::startEditor({name});
}

void run(const editfix::Codes& codes) { editfix::send(editWindow, codes); }

[[noreturn]] void requestEndThenRun(const editfix::Codes& codes) {
    headlessRequestEnd(SIGTERM);
    run(codes);
    std::fputs("the operation ran to its end\n", stderr);
    std::_Exit(0);
}

int32_t lineCount(const Document* document) {
    int32_t count = 0;
    for (const LineNode* line = document->firstLine; line; line = line->next) ++count;
    return count;
}

// Says how far the loading came before the recovery files are written.
void reportLoadingThenRecover() {
    std::fprintf(stderr, "the new document has %d lines\n", lineCount(documentTable.documents[0]));
    writeRecoveryFiles();
}

}  // namespace

// Change All finishes the replacement it made and stops: one line changed.
TEST(LongOperations, ChangeAllStopsAfterItsStepAndItsChangeIsKept) {
    std::string dir = harness::makeTempDir();
    startOn(dir, "notes.txt", numberedLines("a word ", 200));
    std::strcpy(changeFindText, "word");
    std::strcpy(changeToText, "w");
    EXPECT_EXIT(requestEndThenRun({cmdChangeAll}), testing::ExitedWithCode(endedByRequest), "");
    std::string recovered = harness::readFile(dir + "notes.txt.kob-recovered");
    EXPECT_EQ(recovered, "a w 0\r\n" + numberedLines("a word ", 200).substr(std::strlen("a word 0\r\n")));
}

// Blocks of many lines: the paste stops after its first line, the deletion
// before its first.
TEST(LongOperations, ABlockOperationStopsBetweenTwoLines) {
    struct Case {
        const char* what;
        editfix::Codes before, operation;
        std::string expected;
    } cases[] = {
        {"Paste", {cmdSelDown, cmdSelDown, cmdSelDown, cmdCopy, cmdFileStrt}, {cmdPaste},
         "line 0\r\n" + numberedLines("line ", 100)},
        {"Clear", {cmdSelDown, cmdSelDown, cmdSelDown}, {cmdClear}, numberedLines("line ", 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = harness::makeTempDir();
        startOn(dir, "notes.txt", numberedLines("line ", 100));
        run(c.before);
        EXPECT_EXIT(requestEndThenRun(c.operation), testing::ExitedWithCode(endedByRequest), "");
        EXPECT_EQ(harness::readFile(dir + "notes.txt.kob-recovered"), c.expected);
    }
}

// The replay stops between two commands; what the ones before changed is kept.
TEST(LongOperations, AMacroReplayStopsBetweenTwoCommands) {
    std::string dir = harness::makeTempDir();
    startOn(dir, "notes.txt", "old\r\n");
    run({cmdRecord, 'a', 'b', 'c', cmdRecord});
    EXPECT_EXIT(requestEndThenRun({cmdReplay}), testing::ExitedWithCode(endedByRequest), "");
    EXPECT_EQ(harness::readFile(dir + "notes.txt.kob-recovered"), "abcold\r\n");
}

// Opening a large file stops between two batches of lines; the modified
// document beside it is kept.
TEST(LongOperations, LoadingStopsBetweenTwoBatchesOfLines) {
    std::string dir = harness::makeTempDir();
    startOn(dir, "notes.txt", "old\r\n");
    harness::writeFile(dir + "large.txt", numberedLines("line ", 10000));
    run({'a'});
    consoleSetEndAction(reportLoadingThenRecover);
    std::snprintf(fileNameText, sizeof fileNameText, "large.txt");
    EXPECT_EXIT(requestEndThenRun({cmdFileOpen}), testing::ExitedWithCode(endedByRequest),
                "the new document has 0 lines");
    EXPECT_EQ(harness::readFile(dir + "notes.txt.kob-recovered"), "aold\r\n");
}

// A tab stop far beyond the longest line is refused when the configuration
// is read: Tab does not move, and the typed character lands in column 0.
TEST(LongOperations, ACraftedTabStopSendsTheCursorNowhere) {
    harness::useConfiguration("statusON = 1\ntabpos = 100000\nTabFwd = 9\n");
    harness::startEditor();
    harness::queueKey(key(Key::Tab));
    harness::queueText("x");
    harness::runScript();
    EXPECT_STREQ(editWindow->document->firstLine->text, "x");
}
