// Files that fail the editor: a directory as the file name, a file without
// read permission, a disk that fills up during a save, a file deleted or
// replaced while it is open. The bytes on disk are checked every time: the
// old file stays as it was, the document keeps its text, the user is told.
#include <gtest/gtest.h>
#include <signal.h>
#include <dirent.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "app/main_loop.h"
#include "edit/edit_window.h"
#include "heap/heap.h"
#include "heap/heap_diagnostics.h"
#include "heap/mini_heap.h"
#include "support/editor_harness.h"
#include "support/fresh_state.h"
#include "text/document.h"
#include "ui/file_dialogs.h"
#include "unit/edit/edit_fixture.h"
#include "vocabulary/commands.h"
#include "vocabulary/questions.h"

namespace {

std::string statusField() { return harness::screenText(19, 24, 24); }

// What the 24-cell field shows for a message.
std::string field(const std::string& text) { return text + std::string(24 - text.size(), ' '); }

Document* shown() { return editWindow->document; }

void startOn(const std::string& dir, const std::string& name) {
    harness::useConfiguration("statusON = 1\n");
    editfix::enterHostDirectory(dir);
    harness::startEditor({name});
}

void type(const std::string& text) {
    harness::queueText(text);
    harness::runScript();
}

void save() { dispatchCommand(cmdFileSave, editWindow); }

// Names in the directory other than the test's own files: a save must leave
// no temporary file behind.
int entriesIn(const std::string& dir) {
    int count = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* entry = readdir(d)) count += entry->d_name[0] != '.' || std::string(entry->d_name).size() > 2;
        closedir(d);
    }
    return count;
}

std::string manyLines() {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
}

}  // namespace

TEST(FileFaults, ADirectoryAsTheFileNameIsReportedAndNeverSavedOver) {
    std::string dir = harness::makeTempDir();
    ASSERT_EQ(mkdir((dir + "sub").c_str(), 0755), 0);
    harness::writeFile(dir + "sub/inside.txt", "kept\n");
    startOn(dir, "sub");
    EXPECT_EQ(statusField(), field("Not read: SUB"));
    type("text");
    save();
    EXPECT_EQ(statusField(), field("Not saved: SUB"));
    EXPECT_EQ(shown()->modified, 0xFF);
    EXPECT_EQ(std::string(shown()->firstLine->text), "text");
    struct stat status;
    ASSERT_EQ(stat((dir + "sub").c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(harness::readFile(dir + "sub/inside.txt"), "kept\n");
}

// Mode 0 and write-only: neither is read, neither is replaced by a save.
void expectUnreadableFileReportedAndKept(mode_t mode) {
    std::string dir = harness::makeTempDir();
    harness::writeFile(dir + "secret.txt", "not for you\r\n");
    ASSERT_EQ(chown((dir + "secret.txt").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod((dir + "secret.txt").c_str(), mode), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    std::string config = harness::useConfiguration("statusON = 1\n");
    ASSERT_EQ(chmod(config.c_str(), 0755), 0);
    // Permissions do not bind root: run the editor as nobody (real and
    // effective, as access() checks the real one), keeping root as saved.
    bool dropped = geteuid() == 0 && setresuid(65534, 65534, 0) == 0;
    editfix::enterHostDirectory(dir);
    harness::startEditor({"secret.txt"});
    EXPECT_EQ(statusField(), field("Not read: SECRET.TXT"));
    type("mine");
    save();
    EXPECT_EQ(statusField(), field("Not saved: SECRET.TXT"));
    EXPECT_EQ(shown()->modified, 0xFF);
    if (dropped) {
        ASSERT_EQ(setresuid(0, 0, 0), 0);
    }
    EXPECT_EQ(harness::readFile(dir + "secret.txt"), "not for you\r\n");
}

// Names that are there but are no file to read: each is said to be unread,
// nothing is read from it (a pipe without a writer would hang, /dev/zero
// never ends), and saving does not replace it. A link that leads nowhere and
// a new name are new files.
TEST(FileFaults, APipeADeviceOrALoopOfLinksIsReportedAndNotRead) {
    struct Case {
        const char* what;
        std::string name;  // as given on the command line
        const char* field;
    } cases[] = {
        {"a pipe", "pipe", "Not read: PIPE"},
        {"/dev/zero", "/dev/zero", "Not read: ZERO"},
        {"/dev/urandom", "/dev/urandom", "Not read: URANDOM"},
        {"a loop of links", "loop", "Not read: LOOP"},
        {"a link that leads nowhere", "dangling", ""},
        {"a new name", "new.txt", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = harness::makeTempDir();
        ASSERT_EQ(mkfifo((dir + "pipe").c_str(), 0644), 0);
        ASSERT_EQ(symlink("loop2", (dir + "loop").c_str()), 0);
        ASSERT_EQ(symlink("loop", (dir + "loop2").c_str()), 0);
        ASSERT_EQ(symlink("nowhere.txt", (dir + "dangling").c_str()), 0);
        std::string name = c.name[0] == '/' ? "C:" + c.name : c.name;
        startOn(dir, name);
        EXPECT_EQ(statusField(), field(c.field));
        EXPECT_EQ(shown()->firstLine->length, 0);
        EXPECT_EQ(shown()->firstLine->next, nullptr);
    }
}

TEST(FileFaults, AFileWithoutPermissionsIsReportedAndKeptAsItWas) { expectUnreadableFileReportedAndKept(0); }

TEST(FileFaults, AWriteOnlyFileIsReportedAndKeptAsItWas) { expectUnreadableFileReportedAndKept(0200); }

// The file-size limit makes the save's writes fail as on a full disk.
TEST(FileFaults, ASaveThatRunsOutOfSpaceLeavesTheOldFileAndKeepsTheDocument) {
    std::string dir = harness::makeTempDir();
    std::string old = manyLines();
    harness::writeFile(dir + "notes.txt", old);
    startOn(dir, "notes.txt");
    type("more ");
    int entries = entriesIn(dir);
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, RLIM_INFINITY};
    rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    save();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &unlimited), 0);
    EXPECT_EQ(statusField(), field("Not saved: NOTES.TXT"));
    EXPECT_EQ(shown()->modified, 0xFF);
    EXPECT_EQ(harness::readFile(dir + "notes.txt"), old);
    EXPECT_EQ(entriesIn(dir), entries);
    save();
    EXPECT_EQ(shown()->modified, 0);
    EXPECT_EQ(harness::readFile(dir + "notes.txt"), "more " + old);
}

// A real full disk where the test may mount a small one.
TEST(FileFaults, ASaveOnAFullDiskLeavesTheOldFileAndKeepsTheDocument) {
    std::string dir = harness::makeTempDir();
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=32k") != 0) GTEST_SKIP() << "cannot mount a small disk here";
    std::string old = manyLines().substr(0, 12000);
    harness::writeFile(dir + "notes.txt", old);
    harness::writeFile(dir + "filler", std::string(16000, 'f'));
    startOn(dir, "notes.txt");
    type("more ");
    save();
    EXPECT_EQ(statusField(), field("Not saved: NOTES.TXT"));
    EXPECT_EQ(shown()->modified, 0xFF);
    EXPECT_EQ(harness::readFile(dir + "notes.txt"), old);
    EXPECT_EQ(entriesIn(dir), 2);
    ASSERT_EQ(unlink((dir + "filler").c_str()), 0);
    save();
    EXPECT_EQ(shown()->modified, 0);
    EXPECT_EQ(harness::readFile(dir + "notes.txt").substr(0, 10), "more line ");
    editfix::enterHostDirectory("/");
    umount(dir.c_str());
}

// The whole file is in memory: what happens to it on disk changes nothing in
// the document. A file deleted meanwhile is written again by a save; one that
// another program changed is not replaced unseen: the first save says so and
// leaves it, a second save writes the document.
std::string changeUnderneath(bool replaced) {
    std::string dir = harness::makeTempDir();
    harness::writeFile(dir + "notes.txt", "first\r\nsecond\r\n");
    startOn(dir, "notes.txt");
    if (replaced) harness::writeFile(dir + "notes.txt", "someone else's\n");
    else unlink((dir + "notes.txt").c_str());
    type("my ");
    EXPECT_EQ(std::string(shown()->firstLine->next->text), "second");
    return dir;
}

TEST(FileFaults, AFileDeletedWhileOpenIsWrittenAgain) {
    std::string dir = changeUnderneath(false);
    save();
    EXPECT_EQ(shown()->modified, 0);
    EXPECT_EQ(harness::readFile(dir + "notes.txt"), "my first\r\nsecond\r\n");
}

TEST(FileFaults, AFileChangedWhileOpenIsNotReplacedUnseen) {
    std::string dir = changeUnderneath(true);
    save();
    EXPECT_EQ(statusField(), field("Changed: NOTES.TXT"));
    EXPECT_EQ(shown()->modified, 0xFF);
    EXPECT_EQ(harness::readFile(dir + "notes.txt"), "someone else's\n");
    save();
    EXPECT_EQ(shown()->modified, 0);
    EXPECT_EQ(harness::readFile(dir + "notes.txt"), "my first\r\nsecond\r\n");
    // A save of the editor's own is no change from outside.
    type("x");
    save();
    EXPECT_EQ(shown()->modified, 0);
    EXPECT_EQ(harness::readFile(dir + "notes.txt"), "my xfirst\r\nsecond\r\n");
}

// Save As into a directory that takes no new file: the document keeps its
// name and path, so the next Save goes where it went before.
TEST(FileFaults, ASaveAsThatFailsKeepsTheNameAndThePath) {
    std::string dir = harness::makeTempDir();
    harness::writeFile(dir + "notes.txt", "old\r\n");
    startOn(dir, "notes.txt");
    type("new ");
    std::string path = shown()->path;
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    bool dropped = geteuid() == 0 && setresuid(65534, 65534, 0) == 0;  // permissions do not bind root
    std::snprintf(fileNameText, sizeof fileNameText, "%s", "other.txt");
    dispatchCommand(cmdFileSaveAs, editWindow);
    if (dropped) {
        ASSERT_EQ(setresuid(0, 0, 0), 0);
    }
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    EXPECT_EQ(statusField(), field("Not saved: other.txt"));
    EXPECT_EQ(std::string(shown()->path), path);
    EXPECT_STREQ(documentTable.shortNames[0], "NOTES.TXT");
    EXPECT_EQ(shown()->modified, 0xFF);
    save();
    EXPECT_EQ(shown()->modified, 0);
    EXPECT_EQ(harness::readFile(dir + "notes.txt"), "new old\r\n");
    EXPECT_EQ(access((dir + "other.txt").c_str(), F_OK), -1);
}

namespace {

// Blocks in use in the editor's heap, over every Mini-Heap.
uint32_t liveBlocks() {
    uint32_t count = 0;
    for (const MiniHeapEntry& entry : heap.index.chain) count += loadWord(entry.header + miniHeapActive);
    return count;
}

bool heapWalksClean() {
    testing::internal::CaptureStdout();
    checkHeap(heapList(), nullptr);
    return testing::internal::GetCapturedStdout().empty();
}

std::string shownBox() { return harness::screenText(31, 11, 21) + "|" + harness::screenText(31, 12, 18); }

struct TooLarge {
    const char* what;
    const char* config;
    std::string text;
    bool partWay;  // read until the memory ran out, not refused by its size
};

std::vector<TooLarge> tooLargeFiles() {
    std::string lines;
    for (int i = 0; i < 100000; ++i) lines += "line " + std::to_string(i) + "\t \r\n";
    return {
        {"lines, read until memory ran out", "statusON = 1\nundoLimit = 64\n", lines, true},
        {"the same kept in the file's form, as UTF-8", "statusON = 1\nkeepFormat = 1\nutf8 = 1\nundoLimit = 64\n", lines, true},
        {"one long line, kept in the file's form", "statusON = 1\nkeepFormat = 1\nundoLimit = 64\n", std::string(1500000, 'x'), true},
        {"a file far larger than the memory", "statusON = 1\nundoLimit = 64\n", std::string(8 << 20, 'x'), false},
    };
}

// Each start as in a fresh process, with 1 MiB of memory.
void startInOneMebibyte(const std::string& dir, const char* config, const std::vector<std::string>& args,
                        std::string* box) {
    fresh::startFresh();
    harness::useConfiguration(config);
    editfix::enterHostDirectory(dir);
    setenv("KOB_DPMI_LIMIT", "1048576", 1);
    if (box) {
        harness::queueStep([box] { *box = shownBox(); });
        harness::queueBoxAnswer(boxTooLarge, 0);
    }
    harness::startEditor(args);
}

}  // namespace

// 1 MiB of memory: the file opens nothing and the box says so, whether it is
// opened from the File menu beside other documents or from the shell; the
// other documents are as they were, the heap as whole as before, and the
// editor goes on.
TEST(FileFaults, AFileTheMemoryCannotHoldOpensNothingAndSaysSo) {
    if (heapOptions.system) GTEST_SKIP() << "the system allocator does not run out here";
    for (const TooLarge& c : tooLargeFiles()) {
        SCOPED_TRACE(c.what);
        std::string dir = harness::makeTempDir();
        harness::writeFile(dir + "big.txt", c.text);
        harness::writeFile(dir + "one.txt", "first file\r\n");
        harness::writeFile(dir + "two.txt", "second file\r\n");
        startInOneMebibyte(dir, c.config, {"one.txt", "two.txt"}, nullptr);
        type("typed ");
        uint32_t blocks = liveBlocks(), failures = memFailureCount();
        std::string box;
        harness::queueStep([&] { box = shownBox(); });
        harness::queueBoxAnswer(boxTooLarge, 0);
        std::snprintf(fileNameText, sizeof fileNameText, "%s", "big.txt");
        dispatchCommand(cmdFileOpen, editWindow);
        EXPECT_EQ(box, " Not enough memory ! | File not opened. ");
        EXPECT_EQ(memFailureCount() != failures, c.partWay);
        ASSERT_EQ(documentTable.documentCount, 2);
        EXPECT_EQ(shown(), documentTable.documents[documentTable.currentIndex]);
        EXPECT_EQ(std::string(shown()->firstLine->text), "typed first file");
        EXPECT_EQ(shown()->modified, 0xFF);
        EXPECT_EQ(std::string(documentTable.shortNames[1]), "TWO.TXT");
        EXPECT_EQ(std::string(documentTable.documents[1]->firstLine->text), "second file");
        EXPECT_EQ(harness::screenText(editWindow->x, editWindow->y, 20), "typed first file    ");
        EXPECT_EQ(liveBlocks(), blocks);
        EXPECT_TRUE(heapWalksClean());
        type("more ");
        EXPECT_EQ(std::string(shown()->firstLine->text), "typed more first file");
        // Its undo history was kept too: the typing undoes.
        dispatchCommand(cmdUndo, editWindow);
        dispatchCommand(cmdUndo, editWindow);
        EXPECT_EQ(std::string(shown()->firstLine->text), "first file");
        harness::shutDownEditor();

        // From the shell, alone: a new document instead.
        box.clear();
        startInOneMebibyte(dir, c.config, {"big.txt"}, &box);
        EXPECT_EQ(box, " Not enough memory ! | File not opened. ");
        ASSERT_EQ(documentTable.documentCount, 1);
        EXPECT_EQ(std::string(documentTable.shortNames[0]), "UNTITLED");
        type("new");
        EXPECT_EQ(std::string(shown()->firstLine->text), "new");
        EXPECT_TRUE(heapWalksClean());
        harness::shutDownEditor();
        EXPECT_EQ(harness::readFile(dir + "big.txt"), c.text);
    }
}
