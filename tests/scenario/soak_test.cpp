// A long random session on the headless backend: keys, mouse clicks and
// drags, menus and dialogs, macros, and file commands on files in a temporary
// directory, with a fixed seed. After every main-loop pass each document must
// keep its position invariant and well-formed lines, and the heap walk must
// report nothing.
//
// KOB_SOAK_STEPS sets the number of input events (default 20000),
// KOB_SOAK_SEED the seed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "config/settings.h"
#include "edit/edit_window.h"
#include "input/mouse.h"
#include "platform/dos.h"
#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "support/editor_harness.h"
#include "support/random_session.h"
#include "text/document.h"
#include "ui/dialog.h"
#include "ui/file_dialogs.h"
#include "ui/widgets.h"
#include "vocabulary/commands.h"

namespace {

const char* const fileNames[] = {
    "plain.txt", "crlf.txt", "long.txt", "empty.txt", "new1.txt", "new2.txt", "sub", "missing\\x.txt",
};

struct Soak {
    std::mt19937 random;
    long steps = 0;
    long limit = 0;
    CommandCode pendingFileCommand = 0;
    bool pendingAsked = false;
    std::string hostDirectory;
    std::string directory;  // as a DOS path
    std::string failure;
    long exits = 0;
};
Soak soak;
const randomsession::Options everything;

int below(int n) { return randomsession::below(soak.random, n); }

void chooseFileCommand() {
    static constexpr CommandCode commands[] = {cmdFileOpen,   cmdFileOpen,  cmdFileSave, cmdFileSaveAs,
                                               cmdFileClose,  cmdFileNew,   cmdNextFile, cmdFileReopen};
    CommandCode command = commands[below(8)];
    std::string name = soak.directory + fileNames[below(8)];
    std::snprintf(fileNameText, sizeof fileNameText, "%s", name.c_str());
    listSelection = below(6) - 1;
    soak.pendingFileCommand = command;
}

// The editor waits for input: the next random event. A file command is run
// by the driver between passes: the first wait after choosing one gives no
// input, so that a pass at the top level returns; a nested loop waiting again
// gets input until it closes.
bool nextEvent() {
    ++soak.steps;
    if (soak.pendingFileCommand) {
        if (!soak.pendingAsked) {
            soak.pendingAsked = true;
            return true;
        }
    } else if (below(100) < 3) {
        chooseFileCommand();
        soak.pendingAsked = false;
        return nextEvent();
    }
    randomsession::pushInput(soak.random, everything);
    return true;
}

void fail(const std::string& what) {
    if (soak.failure.empty()) soak.failure = "step " + std::to_string(soak.steps) + ": " + what;
}

void checkEverything() {
    std::string failure = randomsession::soundnessFailure();
    if (!failure.empty()) fail(failure);
}

long stepsWanted() {
    const char* text = std::getenv("KOB_SOAK_STEPS");
    return text ? std::atol(text) : 20000;
}

unsigned seedWanted() {
    const char* text = std::getenv("KOB_SOAK_SEED");
    return text ? static_cast<unsigned>(std::strtoul(text, nullptr, 0)) : 20261222u;
}

void writeStartFiles() {
    soak.hostDirectory = harness::makeTempDir();
    // A drive of its own, and the only one offered: the file dialogs the
    // session clicks through cannot take it out of its directory.
    setenv("KOB_DRIVE_D", soak.hostDirectory.c_str(), 1);
    soak.directory = "D:\\";
    harness::writeFile(soak.hostDirectory + "plain.txt", "alpha beta\ngamma\n\n  delta  \nepsilon\n");
    harness::writeFile(soak.hostDirectory + "crlf.txt", "one\r\ntwo\r\n\tthree\r\nfour\r\n");
    std::string longText;
    for (int i = 0; i < 300; ++i) longText += "line " + std::to_string(i) + std::string(i % 270, 'x') + "\n";
    harness::writeFile(soak.hostDirectory + "long.txt", longText);
    harness::writeFile(soak.hostDirectory + "empty.txt", "");
    std::system(("mkdir -p '" + soak.hostDirectory + "sub'").c_str());
}

void runSoak(const std::string& settings) {
    soak = Soak{};
    headlessReset();
    documentTable = DocumentTable{};  // a session before this one in the same run left its documents
    soak.random.seed(seedWanted());
    soak.limit = stepsWanted();
    writeStartFiles();
    // New documents are saved in the current directory: keep them in the test's own.
    ASSERT_EQ(chdir(soak.hostDirectory.c_str()), 0);
    setenv("COMSPEC", "/bin/true", 1);  // a menu's shell must not wait for a user
    harness::useConfiguration(randomsession::configuration(everything) + settings);
    ASSERT_TRUE(dosChangeDirectory(("C:" + soak.hostDirectory).c_str()));  // for a name such as C:X.TXT
    harness::startEditor({soak.directory + "plain.txt"});
    ASSERT_TRUE(dosSetDrive(4));  // after start-up, which reads EPATH on drive C:
    mouseDriverSetAvailable(true);
    resetMouse();
    headlessSetIdleHook(nextEvent);
    while (soak.steps < soak.limit && soak.failure.empty()) {
        if (soak.pendingFileCommand) {
            CommandCode command = soak.pendingFileCommand;
            soak.pendingFileCommand = 0;
            runLoopCode(command);
        } else if (!mainLoopPass()) {
            ++soak.exits;  // a menu's exit: carry on as if started again
            mainLoopState.running = 0xFF;
        }
        checkEverything();
    }
    EXPECT_EQ(soak.failure, "") << "seed " << seedWanted();
    EXPECT_GE(soak.steps, soak.limit);
    std::printf("soak: %ld input events, %d documents open, %ld exits, first line \"%s\"\n", soak.steps,
                documentTable.documentCount, soak.exits, editWindow->document->firstLine->text);
}

}  // namespace

TEST(Soak, RandomSessionKeepsEveryDocumentAndTheHeapSound) { runSoak(""); }

// The same with the files' own form kept and long names: the side blocks of
// the lines go through every edit, paste, flip, close and save.
TEST(Soak, TheSameWithFilesKeptAsReadAndLongNames) { runSoak("keepFormat = 1\nlongNames = 1\n"); }
