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
#include <set>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "config/settings.h"
#include "edit/edit_window.h"
#include "edit/selection.h"
#include "heap/heap_diagnostics.h"
#include "input/mouse.h"
#include "platform/dos.h"
#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "support/bindable_commands.h"
#include "support/editor_harness.h"
#include "text/document.h"
#include "text/file_format.h"
#include "ui/dialog.h"
#include "ui/file_dialogs.h"
#include "ui/widgets.h"
#include "vocabulary/commands.h"

namespace {

// Every command gets the extended key (0, firstScan + its index in the name
// table); the session never ends itself and never starts a shell.
constexpr uint8_t firstScan = 0x80;

bool drivenCommand(const Command* command) {
    return !isExitCode(command->code) && std::strcmp(command->name, "shell") != 0;
}

std::string soakConfiguration() {
    std::string text = "menuON = 1\nstatusON = 1\nborderON = 1\ntabpos = 5.9.17.33\ndrives = D\n"
                       "Enter = 13\nBackSpc = 8\nTabFwd = 9\nescape = 27\n";
    const std::vector<const Command*>& commands = bindableCommands();
    for (size_t i = 0; i < commands.size(); ++i) {
        if (!drivenCommand(commands[i])) continue;
        text += std::string(commands[i]->name) + " = 0 " + std::to_string(firstScan + i) + "\n";
    }
    return text;
}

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

int below(int n) { return static_cast<int>(soak.random() % static_cast<unsigned>(n)); }

void pushCommandKey() {
    int i;
    do i = below(static_cast<int>(bindableCommands().size()));
    while (!drivenCommand(bindableCommands()[static_cast<size_t>(i)]));
    headlessPushKey(0, static_cast<uint8_t>(firstScan + i), 0);
}

void pushMouse() {
    int column = below(80), row = below(25);
    headlessPushMouse(mouseLeft, column, row);
    if (below(3) == 0) headlessPushMouse(mouseLeft, below(80), below(25));  // a drag
    headlessPushMouse(0, column, row);
}

// Escape and Enter come often enough to close the dialogs the keys open.
void pushInput() {
    int roll = below(100);
    if (roll < 8) headlessPushKey(27, 0, 0);
    else if (roll < 12) headlessPushKey(13, 0, 0);
    else if (roll < 45) headlessPushKey(static_cast<uint8_t>(32 + below(95)), 0, 0);
    else if (roll < 50) headlessPushKey(static_cast<uint8_t>(128 + below(128)), 0, 0);
    else if (roll < 85) pushCommandKey();
    else if (roll < 90) headlessPushKey("\b\t"[below(2)], 0, 0);
    else pushMouse();
}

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
    pushInput();
    return true;
}

void fail(const std::string& what) {
    if (soak.failure.empty()) soak.failure = "step " + std::to_string(soak.steps) + ": " + what;
}

void checkDocument(const Document* document, const char* which) {
    std::string name = which;
    const LineNode* line = document->firstLine;
    if (!line || line->prev) return fail(name + ": no first line");
    int32_t index = 0, currentIndex = -1;
    for (; line; line = line->next, ++index) {
        if (line == document->currentLine) currentIndex = index;
        if (line->capacity % 8 != 0 || line->length < 0 || line->length >= line->capacity)
            return fail(name + ": line " + std::to_string(index) + " does not fit its block");
        if (line->text[line->length] != 0) return fail(name + ": line " + std::to_string(index) + " not terminated");
        if (line->next && line->next->prev != line) return fail(name + ": broken link at " + std::to_string(index));
    }
    if (currentIndex < 0) return fail(name + ": current line not in the document");
    int32_t expected = document->topLine + document->cursorRow - (document->pastEnd ? 1 : 0);
    if (currentIndex != expected)
        return fail(name + ": current line " + std::to_string(currentIndex) + " but topLine + cursorRow gives " +
                    std::to_string(expected));
    if (document->topLine < 0 || document->cursorRow < 0 || document->cursorRow >= editWindow->height ||
        document->cursorColumn < 0 || document->leftColumn < 0)
        return fail(name + ": position fields out of range");
}

// What the lines kept of their files belongs to lines that are still there:
// every way a line goes takes its block with it.
void checkKeptLines() {
    std::set<const LineNode*> lines;
    auto add = [&](const Document* document) {
        for (const LineNode* line = document ? document->firstLine : nullptr; line; line = line->next) lines.insert(line);
    };
    for (int32_t i = 0; i < documentTable.documentCount; ++i) add(documentTable.documents[i]);
    add(pasteBuffer);
    uint32_t found = 0;
    for (uint32_t slot = 0; slot < keptLines.slotCount; ++slot) {
        const KeptLine* kept = keptLines.slots[slot];
        if (!kept) continue;
        ++found;
        if (!lines.count(kept->line)) return fail("a kept line's block outlived its line");
        if (keptLineOf(kept->line) != kept) return fail("a kept line's block is not found by its line");
    }
    if (found != keptLines.count) fail("the kept lines' count is off");
}

void checkEverything() {
    for (int32_t i = 0; i < documentTable.documentCount; ++i) checkDocument(documentTable.documents[i], "document");
    if (editWindow->document) checkDocument(editWindow->document, "shown document");
    checkKeptLines();
    size_t reported = headlessStdout().size();
    checkHeap(heapList(), nullptr);
    if (headlessStdout().size() != reported) fail("heap walk: " + headlessStdout().substr(reported));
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
    harness::useConfiguration(soakConfiguration() + settings);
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
