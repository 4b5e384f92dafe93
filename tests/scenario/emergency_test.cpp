// Memory running out: the modified documents go to recovery files, the files
// themselves stay as they were, and the run ends with a message and a status.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/dispatcher.h"
#include "app/emergency.h"
#include "app/main_loop.h"
#include "edit/edit_window.h"
#include "heap/heap_diagnostics.h"
#include "support/editor_harness.h"
#include "ui/file_dialogs.h"
#include "vocabulary/commands.h"

namespace {

// other.txt open and untouched; "abc" typed into notes.txt, then Enter
// until the heap can grow no more:
// KOB_DPMI_LIMIT is read at every request, so lowering it after start-up
// leaves only the memory the heap already has.
[[noreturn]] void exhaustMemoryAfterTyping(const std::string& dir) {
    harness::useConfiguration("statusON = 1\n");
    harness::startEditor({"C:" + dir + "other.txt"});
    std::snprintf(fileNameText, sizeof fileNameText, "C:%snotes.txt", dir.c_str());
    dispatchCommand(cmdFileOpen, editWindow);
    harness::queueText("abc");
    harness::runScript();
    setenv("KOB_DPMI_LIMIT", "4096", 1);
    for (;;) dispatchCommand(cmdEnter, editWindow);
}

}  // namespace

TEST(OutOfMemory, ModifiedTextGoesToARecoveryFileAndTheRunEndsWithAStatus) {
    if (heapOptions.system) GTEST_SKIP() << "the system allocator does not run out here";
    std::string dir = harness::makeTempDir();
    harness::writeFile(dir + "notes.txt", "old\r\n");
    harness::writeFile(dir + "other.txt", "unchanged\r\n");
    EXPECT_EXIT(exhaustMemoryAfterTyping(dir), testing::ExitedWithCode(outOfMemoryStatus), "out of memory");
    EXPECT_EQ(harness::readFile(dir + "notes.txt"), "old\r\n");
    std::string recovered = harness::readFile(dir + "notes.txt.kob-recovered");
    ASSERT_GT(recovered.size(), 10u);
    EXPECT_EQ(recovered.substr(0, 5), "abc\r\n");
    EXPECT_EQ(recovered.substr(recovered.size() - 5), "old\r\n");
    // Every line the Enters made is there, empty: nothing half written.
    EXPECT_EQ(recovered.substr(5, recovered.size() - 10).find_first_not_of("\r\n"), std::string::npos);
    EXPECT_EQ(harness::readFile(dir + "other.txt"), "unchanged\r\n");
    EXPECT_EQ(harness::readFile(dir + "other.txt.kob-recovered"), "");  // nothing to recover
}
