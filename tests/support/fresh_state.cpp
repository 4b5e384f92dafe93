/*
 * Brings process-wide state back between tests that share one process. The start of the program is
 * noted once, and a listener then restores it before each test, going from the process to the
 * editor's modules, the heap, the platform and the harness script. The order matters: modules let
 * go of their heap blocks before the heap is reset, and the heap options are read only after the
 * environment is back.
 */
#include "support/fresh_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/dispatcher.h"
#include "app/main_loop.h"
#include "config/config_file.h"
#include "config/key_bindings.h"
#include "config/settings.h"
#include "edit/bookmarks.h"
#include "edit/document_files.h"
#include "edit/edit_window.h"
#include "edit/selection.h"
#include "edit/text_changes.h"
#include "heap/heap.h"
#include "heap/heap_diagnostics.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/clipboard.h"
#include "platform/dos.h"
#include "platform/dos_names.h"
#include "platform/dpmi.h"
#include "platform/headless/headless.h"
#include "platform/key_strings.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/paste.h"
#include "platform/session_table.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "screen/screen.h"
#include "screen/status_line.h"
#include "search/find_change.h"
#include "support/editor_harness.h"
#include "text/document.h"
#include "text/file_format.h"
#include "text/line_index.h"
#include "text/line_store.h"
#include "text/recovery.h"
#include "text/undo_history.h"
#include "ui/dialog.h"
#include "ui/file_dialogs.h"
#include "ui/help_screen.h"
#include "ui/find_dialogs.h"
#include "ui/menus.h"
#include "ui/message_boxes.h"
#include "ui/widgets.h"
#include "vocabulary/questions.h"
#include "vocabulary/shared_texts.h"

// POSIX leaves this declaration to the program.
extern char** environ;

namespace fresh {

namespace {

// The environment is kept as whole "NAME=value" entries. An empty directory means that none was
// noted, and restoring then leaves the working directory alone.
struct ProcessStart {
    std::string directory;
    std::vector<std::string> environment;
    mode_t mask = 022;
};
ProcessStart processStart;

void restoreProcess() {
    if (!processStart.directory.empty() && chdir(processStart.directory.c_str()) != 0) {
        ADD_FAILURE() << "the test program's directory is gone: " << processStart.directory;
    }
    // Clearing first removes the variables a test has added; setting the noted ones alone would
    // leave those behind.
    clearenv();
    for (const std::string& entry : processStart.environment) {
        // The split is at the first equals sign, so a value may hold more of them: "A=b=c" sets A
        // to "b=c".
        size_t equals = entry.find('=');
        if (equals != std::string::npos) setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
    }
    umask(processStart.mask);
}

// Each holds blocks of the editor's heap, or points at what does: all of
// them forget before the heap starts over.
void resetEditor() {
    resetFileDialogs();
    resetSharedTexts();
    resetQuestions();
    resetFindDialogs();
    resetMenus();
    resetMessageBoxes();
    resetDialogLoop();
    resetHelpScreen();
    resetWidgets();
    resetCommandLine();
    resetDispatcher();
    resetKeyboardState();
    resetPastedText();
    resetMouseState();
    resetMainLoop();
    resetFindChange();
    resetBookmarks();
    resetSelection();
    resetTitleState();
    resetInsertMode();
    resetDocumentTable();
    resetDocumentFiles();
    resetUndoHistory();
    resetKeptLines();
    resetLineStore();
    resetLineIndex();
    resetRecovery();
    resetScreen();
    resetStatusLine();
    resetKeyBindings();
    resetConfigFile();
    resetSettings();
}

// Runs after resetEditor, while no module holds a block any more. The DPMI memory goes last
// because the heap lies in it.
void resetHeapAndMemory() {
    resetHeapOptions();
    resetHeap();
    dpmiReset();
}

void resetPlatform() {
    dosResetSearches();
    dosResetDrives();
    resetDosNames();
    biosKeyboardReset();
    biosTickReset();
    mouseDriverResetState();
    clipboardReset();
    pasteReset();
    sessionTableReset();
    videoReset();
    keyStringsClear();
    headlessReset();  // stops the key decoder too: its start clears the rest
}

// KOB_HEAP holds heap option words ("system", "walk walk", "walk,log" ...),
// applied before the test allocates.
void applyHeapOptions() {
    // The environment has been restored by now, so this is the value the test program was started
    // with, whatever an earlier test set.
    const char* words = std::getenv("KOB_HEAP");
    if (!words) return;
    std::string word;
    // Anything but a letter ends a word, the closing zero included, so the last word is applied
    // before the loop breaks. "walk,log" gives "walk" at the comma and "log" at the zero;
    // separators in a row leave the word empty and apply nothing.
    for (const char* p = words;; ++p) {
        if (std::isalpha(static_cast<unsigned char>(*p))) {
            word += *p;
            continue;
        }
        if (!word.empty()) heapOption(word.c_str());
        word.clear();
        if (!*p) break;
    }
}

// GoogleTest reports a test's start before it constructs the fixture, so constructors and SetUp
// already see the fresh state.
class FreshStateListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { startFresh(); }
};

}  // namespace

// The entries are copied, since later changes to the environment may replace the strings behind
// environ.
void noteProcessStart() {
    char directory[4096];
    if (getcwd(directory, sizeof directory)) processStart.directory = directory;
    for (char** entry = environ; entry && *entry; ++entry) processStart.environment.emplace_back(*entry);
    // The mask can be read only by setting it, so the second call puts the old one back.
    processStart.mask = umask(022);
    umask(processStart.mask);
}

void startFresh() {
    restoreProcess();
    resetEditor();
    resetHeapAndMemory();
    resetPlatform();
    harness::resetScript();
    applyHeapOptions();
    connectLowerLayers();  // as the test program's start does
}

// The listener list takes ownership of the object and deletes it.
void installListener() { testing::UnitTest::GetInstance()->listeners().Append(new FreshStateListener); }

}  // namespace fresh
