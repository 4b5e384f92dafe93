// Random sessions of edits on one document and the paste buffer, with the
// soak test's input (Undo and Redo among the keys) and now and then a Change
// All or a Find & Verify of a random letter: undoing everything then gives
// the document as it was read, saved byte for byte as it was then (and as
// the file was, in the files' own form), and not modified; redoing everything gives the document the session left. The
// editor stays sound after every pass and every step undone or redone.
//
// KOB_UNDO_SESSIONS sets the number of seeds per setting (default 12),
// KOB_UNDO_EVENTS the input events of a session (default 1500), KOB_UNDO_SEED
// the first seed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/dispatcher.h"
#include "app/main_loop.h"
#include "edit/edit_window.h"
#include "edit/selection.h"
#include "platform/dos.h"
#include "platform/headless/headless.h"
#include "platform/mouse.h"
#include "input/mouse.h"
#include "screen/screen.h"
#include "search/find_change.h"
#include "support/editor_harness.h"
#include "support/random_session.h"
#include "text/document.h"
#include "text/file_format.h"
#include "text/line_store.h"
#include "text/undo_history.h"
#include "vocabulary/commands.h"

namespace {

// One document and the paste buffer, never saved: no command that opens,
// shows or writes a file, no menu (a click on the menu bar or the border is
// left out too).
const char* const leftOut[] = {"NextFile", "Open", "Save", "SaveAs", "menu1", "menu2", "menu3", "menu4"};

struct Session {
    std::mt19937 random;
    randomsession::Options options{leftOut, sizeof leftOut / sizeof *leftOut, 0, 24};
    long events = 0;
    long limit = 0;
    CommandCode pendingChange = 0;
    bool pendingAsked = false;
    long exits = 0;
    std::string failure;
};
Session session;

int below(int n) { return randomsession::below(session.random, n); }

// A random letter into a random text of up to two letters, changed in all
// the document or asked about at each match.
void chooseChange() {
    static const char letters[] = "aeiostx ";
    changeFindText[0] = letters[below(8)];
    changeFindText[1] = 0;
    int length = below(3);
    for (int k = 0; k < length; ++k) changeToText[k] = letters[below(8)];
    changeToText[length] = 0;
    session.pendingChange = below(2) ? cmdChangeAll : cmdFindVerify;
}

// As the soak test: a change chosen is run between two passes.
bool nextEvent() {
    ++session.events;
    if (session.pendingChange) {
        if (!session.pendingAsked) {
            session.pendingAsked = true;
            return true;
        }
    } else if (below(100) < 2) {
        chooseChange();
        session.pendingAsked = false;
        return nextEvent();
    }
    randomsession::pushInput(session.random, session.options);
    return true;
}

void check(const char* when) {
    std::string failure = randomsession::soundnessFailure();
    if (!failure.empty() && session.failure.empty())
        session.failure = std::string(when) + " " + std::to_string(session.events) + ": " + failure;
}

std::vector<std::string> linesOf(const Document* d) {
    std::vector<std::string> lines;
    for (const LineNode* line = d->firstLine; line; line = line->next) lines.emplace_back(line->text, line->length);
    return lines;
}

// The document written in its form into a file of its own.
std::string savedBytes(const Document* d, const std::string& hostDirectory) {
    std::string host = hostDirectory + "written.txt";
    DosFile* file = dosOpenWrite(("C:" + host).c_str());
    if (!file) return "(not written)";
    bool written = writeDocumentLines(file, d);
    dosClose(file);
    return written ? harness::readFile(host) : "(not written)";
}

void runSteps(CommandCode code, long count, const char* when) {
    for (long k = 0; k < count && session.failure.empty(); ++k) {
        dispatchCommand(code, editWindow);
        check(when);
    }
}

// The lines of every document and of the paste buffer, what they kept of
// their files and their histories go, for the next session.
void releaseDocuments() {
    for (int32_t i = 0; i < documentTable.documentCount; ++i) {
        freeLines(documentTable.documents[i]->firstLine);
        undoForget(documentTable.documents[i]);
    }
    documentTable = DocumentTable{};
    if (pasteBuffer) {
        freeLines(pasteBuffer->firstLine);
        undoForget(pasteBuffer);
        pasteBuffer = nullptr;
    }
}

struct Start {
    const char* settings;
    const char* bytes;
    bool keptForm;  // saved as read
};

void runSession(const Start& start, unsigned seed, long events) {
    session = Session{};
    session.random.seed(seed);
    session.limit = events;
    headlessReset();
    std::string directory = harness::makeTempDir();
    ASSERT_EQ(chdir(directory.c_str()), 0);
    harness::writeFile(directory + "start.txt", start.bytes);
    ASSERT_TRUE(dosSetDrive(3));  // EPATH and the file are read on drive C:
    harness::useConfiguration(randomsession::configuration(session.options) + start.settings);
    harness::startEditor({"C:" + directory + "start.txt"});
    mouseDriverSetAvailable(true);
    resetMouse();
    session.options.firstMouseRow = textArea.y;
    session.options.lastMouseRow = textArea.y + textArea.height - 1;
    Document* document = editWindow->document;
    const std::vector<std::string> original = linesOf(document);
    const std::string asRead = savedBytes(document, directory);
    if (start.keptForm) {
        EXPECT_EQ(asRead, start.bytes);
    }
    headlessSetIdleHook(nextEvent);
    while (session.events < session.limit && session.failure.empty()) {
        if (session.pendingChange) {
            CommandCode change = session.pendingChange;
            session.pendingChange = 0;
            runLoopCode(change);
        } else if (!mainLoopPass()) {
            ++session.exits;  // an exit that may have saved: carry on as if started again
            mainLoopState.running = 0xFF;
        }
        check("pass");
    }
    headlessSetIdleHook(nullptr);
    ASSERT_EQ(session.failure, "") << "seed " << seed;
    if (commandLineActive) dispatchCommand(cmdEscape, editWindow);
    if (editingPasteBuffer) dispatchCommand(cmdEditpst, editWindow);
    ASSERT_EQ(editWindow->document, document) << "seed " << seed;

    long enough = 3 * events + 3;  // more than the steps the session can have made
    runSteps(cmdRedo, enough, "redo to the newest");
    const std::vector<std::string> newest = linesOf(document);
    runSteps(cmdUndo, enough, "undo");
    EXPECT_EQ(linesOf(document), original) << "seed " << seed;
    if (session.exits == 0) {
        EXPECT_EQ(document->modified, 0) << "seed " << seed;  // never saved: back at the file as read
    }
    EXPECT_EQ(savedBytes(document, directory), asRead) << "seed " << seed;
    runSteps(cmdRedo, enough, "redo");
    EXPECT_EQ(linesOf(document), newest) << "seed " << seed;
    EXPECT_EQ(session.failure, "") << "seed " << seed;
    releaseDocuments();
}

long fromEnvironment(const char* name, long otherwise) {
    const char* text = std::getenv(name);
    return text ? std::atol(text) : otherwise;
}

void runSessions(const Start& start) {
    long sessions = fromEnvironment("KOB_UNDO_SESSIONS", 12), events = fromEnvironment("KOB_UNDO_EVENTS", 1500);
    auto first = static_cast<unsigned>(fromEnvironment("KOB_UNDO_SEED", 20261225));
    for (long k = 0; k < sessions && !testing::Test::HasFatalFailure(); ++k) runSession(start, first + static_cast<unsigned>(k), events);
}

}  // namespace

TEST(UndoProperty, UndoingEverythingGivesTheFileAsReadAndRedoingEverythingTheSessionsEnd) {
    runSessions({"", "alpha beta\ngamma\n\n  delta  \nepsilon\n", false});
}

// Saved as read: the side blocks of the lines (their own line ends, TABs,
// trailing blanks, a last line without a line end) come back with them.
TEST(UndoProperty, TheSameInTheFilesOwnFormUndoneToTheSameBytes) {
    runSessions({"keepFormat = 1\nlongNames = 1\n",
                 "one\r\n\ttwo  \r\nthree\n\tfour\tfive\r\n  six\rseven\r\n\r\n\t\teight", true});
}
