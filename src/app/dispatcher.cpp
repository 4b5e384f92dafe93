#include "app/dispatcher.h"

#include "app/command_line.h"
#include "app/main_loop.h"
#include "config/settings.h"
#include "edit/bookmarks.h"
#include "edit/motion.h"
#include "edit/selection.h"
#include "edit/text_changes.h"
#include "edit/undo.h"
#include "heap/heap.h"
#include "screen/status_line.h"
#include "search/find_change.h"
#include "text/document_files.h"
#include "text/recovery.h"
#include "text/undo_history.h"
#include "ui/file_dialogs.h"
#include "ui/menus.h"

MacroState macroState;

namespace {

constexpr uint8_t groupType = 0x00;
constexpr uint8_t groupMotion = 0x01;
constexpr uint8_t groupSelect = 0x02;
constexpr uint8_t groupDelete = 0x03;
constexpr uint8_t groupEnter = 0x04;
constexpr uint8_t groupBlock = 0x05;
constexpr uint8_t groupSearch = 0x06;
constexpr uint8_t groupMacro = 0x07;
constexpr uint8_t groupCommandLine = 0x08;
constexpr uint8_t groupUndo = 0x09;
constexpr uint8_t groupFile = 0x10;
constexpr uint8_t groupMouseColumn = 0xD1;
constexpr uint8_t groupMouseRow = 0xD2;
constexpr uint8_t groupMouseDragX = 0xD3;
constexpr uint8_t groupMouseDragY = 0xD4;
constexpr uint8_t groupMenu = 0xE0;
constexpr uint8_t lastMenuItem = 3;

void recordCode(CommandCode code) {
    MacroState& m = macroState;
    ++m.macroLength;
    m.macroBuffer = static_cast<CommandCode*>(
        memRealloc(m.macroBuffer, static_cast<uint32_t>(m.macroLength * sizeof(CommandCode))));
    m.macroBuffer[m.macroLength - 1] = code;
}

void stopRecording() {
    macroState.recording = 0;
    putStatus(statusRecordColumn, pageColorBot, "      ");
}

void toggleRecording() {
    if (macroState.recording) {
        stopRecording();
        return;
    }
    macroState.recording = 0xFF;
    macroState.macroLength = 0;
    putStatus(statusRecordColumn, pageColorBotAct, "RECORD");
}

// What the replay changes is one undo step.
void replayMacro(EditWindow* window) {
    if (macroState.recording) stopRecording();
    UndoGroup oneStep;
    for (int32_t i = 0; i < macroState.macroLength; ++i) {
        endIfRequested();  // each command has marked what it changed
        dispatchCommand(macroState.macroBuffer[i], window);
    }
}

void runMacroCommand(uint8_t item, EditWindow* window) {
    if (item == commandItem(cmdRecord)) toggleRecording();
    else if (item == commandItem(cmdReplay)) replayMacro(window);
}

// Items 1 to 10, shared by the plain and the selecting motions; false for
// any other item.
bool runMotion(uint8_t item, EditWindow* window) {
    switch (item) {
    case 1: moveCursor(window, -1, 0); break;
    case 2: moveCursor(window, 1, 0); break;
    case 3: moveCursor(window, 0, -1); break;
    case 4: moveCursor(window, 0, 1); break;
    case 5: movePage(window, -1); break;
    case 6: movePage(window, 1); break;
    case 7: lineStart(window); break;
    case 8: lineEnd(window); break;
    case 9: fileStart(window); break;
    case 10: fileEnd(window); break;
    default: return false;
    }
    return true;
}

void runPlainMotion(uint8_t item, EditWindow* window) {
    if (selectionActive) endSelection(window);
    if (runMotion(item, window)) return;
    switch (item) {
    case commandItem(cmdInsert): toggleInsert(); break;
    case commandItem(cmdTabFwd): moveCursor(window, tabForward(window), 0); break;
    case commandItem(cmdTabBak): moveCursor(window, tabBackward(window), 0); break;
    case commandItem(cmdFwdSword): moveCursor(window, wordStartForward(window), 0); break;
    case commandItem(cmdFwdEword): moveCursor(window, wordEndForward(window), 0); break;
    case commandItem(cmdBakSword): moveCursor(window, wordStartBackward(window), 0); break;
    case commandItem(cmdBakEword): moveCursor(window, wordEndBackward(window), 0); break;
    case commandItem(cmdAddBmrk): addBookmark(window); break;
    case commandItem(cmdDelBmrk): deleteBookmark(); break;
    case commandItem(cmdNextBmrk): nextBookmark(window); break;
    case commandItem(cmdPrevBmrk): prevBookmark(window); break;
    default: break;
    }
}

// A marking that the key began and that holds no line (the cursor stayed in
// column 0 of its line) shows nothing, so it is not kept: the next key types
// or deletes as it would without one.
void runSelectingMotion(uint8_t item, EditWindow* window) {
    bool begins = !selectionActive;
    if (begins) startSelection(window->document, item);
    runMotion(item, window);
    selectionActive = begins && selFirstLine > selLastLine ? 0 : 0xFF;
}

// Returns whether the command counts as a change.
uint8_t runDeletion(uint8_t item, EditWindow* window) {
    if (item == commandItem(cmdDelete)) return deleteCommand(window);
    if (item == commandItem(cmdBackSpc)) return backspaceCommand(window);
    return 0;
}

// Returns whether the command changed the text: with nothing marked or
// nothing to paste it did not, and the document is not marked modified.
// While the paste buffer is edited only Clear works.
uint8_t runBlockCommand(uint8_t item, EditWindow* window) {
    if (item == commandItem(cmdClear)) return deleteSelection(window);
    if (editingPasteBuffer) return 0;
    switch (item) {
    case commandItem(cmdCut):
        copySelection(window);
        return deleteSelection(window);
    case commandItem(cmdPaste): {
        uint8_t removed = deleteSelection(window);  // the paste replaces a marked selection
        return pasteFromBuffer(window) | removed;
    }
    case commandItem(cmdCopy):
        copySelection(window);
        endSelection(window);
        return 0;
    default:
        return 0;
    }
}

uint8_t openAndRunCommandLine(const char* text, EditWindow* window) {
    openCommandLine(text);
    return commandLineKey(cmdEnter, window);
}

// Returns whether the command counts as a change.
uint8_t runCommandLineCommand(uint8_t item, EditWindow* window) {
    switch (item) {
    case commandItem(cmdCommand): openCommandLine(nullptr); break;
    case commandItem(cmdShell): return openAndRunCommandLine("shell", window);
    case commandItem(cmdGoto): openCommandLine("goto "); break;
    case commandItem(cmdCmdFind): openCommandLine("find "); break;
    case commandItem(cmdCmdChang): openCommandLine("change "); break;
    case commandItem(cmdCmdBox): return openAndRunCommandLine("box", window);
    case commandItem(cmdCmdFlip): return openAndRunCommandLine("flip", window);
    case commandItem(cmdEditpst):
        if (editingPasteBuffer) endPasteEdit(window);
        else editPasteBuffer(window);
        break;
    default: break;
    }
    return 0;
}

void runUndoCommand(uint8_t item, EditWindow* window) {
    if (item == commandItem(cmdUndo)) undoCommand(window);
    else if (item == commandItem(cmdRedo)) redoCommand(window);
}

// How the command groups into undo steps: typed characters, BackSpc and
// Delete without a marking each make runs of one step.
uint8_t undoKindOf(uint8_t group, uint8_t item) {
    if (commandLineActive) return undoOther;
    if (group == groupType) return undoTyping;
    if (group != groupDelete || selectionActive) return undoOther;
    if (item == commandItem(cmdBackSpc)) return undoBackSpc;
    return item == commandItem(cmdDelete) ? undoDelete : undoOther;
}

void markChange(Document* document, uint8_t modifies) {
    if (!modifies || editingPasteBuffer) return;
    touchCurrentDocument();
    document->modified = 0xFF;
}

void runFileCommand(uint8_t item, EditWindow* window) {
    if (editingPasteBuffer) return;
    switch (item) {
    case commandItem(cmdFileReopen): reopenDocument(window); break;
    case commandItem(cmdFileNew): newDocument(window); break;
    case commandItem(cmdFileOpen): openDocument(window, fileNameText); break;
    case commandItem(cmdFileSave): saveDocument(window->document); break;
    case commandItem(cmdFileSaveAs):
        saveDocumentAs(window->document, fileNameText);
        drawTitle(window);
        break;
    case commandItem(cmdFileClose): closeShownDocument(window); break;
    case commandItem(cmdNextFile): nextDocument(window); break;
    default: break;
    }
}

// Returns whether the command changed the text.
uint8_t runSearchCommand(uint8_t item, EditWindow* window) {
    switch (item) {
    case commandItem(cmdFind): findNext(window); return 0;
    case commandItem(cmdFindVerify): return changeText(window, 0xFF);
    case commandItem(cmdChangeAll): return changeText(window, 0);
    default: return 0;
    }
}

// The mouse's codes: a click puts the cursor on a window cell, a drag moves
// it by signed steps and marks as it goes (sideways a box, up or down lines).
void runMouseCommand(uint8_t group, uint8_t item, EditWindow* window) {
    Document* d = window->document;
    auto distance = static_cast<int8_t>(item);
    switch (group) {
    case groupMouseColumn:
        if (selectionActive) endSelection(window);
        moveCursor(window, item - d->cursorColumn, 0);
        break;
    case groupMouseRow:
        if (selectionActive) endSelection(window);
        moveCursor(window, 0, item - d->cursorRow);
        break;
    case groupMouseDragX:
        if (!selectionActive) startSelection(d, commandItem(cmdSelLeft));
        moveCursor(window, distance, 0);
        break;
    case groupMouseDragY:
        if (!selectionActive) startSelection(d, commandItem(cmdSelUp));
        moveCursor(window, 0, distance);
        break;
    default:
        break;
    }
}

// An exit chosen in a menu opened from the keyboard goes to the main loop,
// which ends the editor as it does for the same choice made with the mouse.
void runMenu(uint8_t item, EditWindow* window) {
    if (editingPasteBuffer || item > lastMenuItem) return;
    CommandCode chosen = static_cast<CommandCode>(openMenu(window, item));
    if (chosen == 0) return;
    if (isExitCode(chosen)) mainLoopState.pendingExit = chosen;
    else dispatchCommand(chosen, window);
}

}  // namespace

void dispatchCommand(uint32_t code32, EditWindow* window) {
    CommandCode code = static_cast<CommandCode>(code32);
    uint8_t group = commandGroup(code);
    uint8_t item = commandItem(code);
    Document* document = window->document;
    uint8_t modifies = 0;
    if (macroState.recording && group != groupMacro) recordCode(code);
    UndoCommand undoStep(document, undoKindOf(group, item));
    if (commandLineActive) {  // an open command line takes every code
        markChange(document, commandLineKey(code, window));
        return;
    }

    switch (group) {
    case groupType:
        modifies = 0xFF;
        typeCommand(window, static_cast<char>(item));
        break;
    case groupMotion:
        runPlainMotion(item, window);
        break;
    case groupSelect:
        runSelectingMotion(item, window);
        break;
    case groupDelete:
        modifies = runDeletion(item, window);
        break;
    case groupEnter:
        if (item == commandItem(cmdEnter)) {
            modifies = 0xFF;
            enterCommand(window);
        } else if (item == commandItem(cmdTabChar)) {
            modifies = 0xFF;
            tabCharCommand(window);
        }
        break;
    case groupBlock:
        modifies = runBlockCommand(item, window);
        break;
    case groupSearch:
        modifies = runSearchCommand(item, window);
        break;
    case groupMacro:
        runMacroCommand(item, window);
        break;
    case groupCommandLine:
        modifies = runCommandLineCommand(item, window);
        break;
    case groupUndo:
        runUndoCommand(item, window);
        break;
    case groupFile:
        runFileCommand(item, window);
        break;
    case groupMouseColumn:
    case groupMouseRow:
    case groupMouseDragX:
    case groupMouseDragY:
        runMouseCommand(group, item, window);
        break;
    case groupMenu:
        runMenu(item, window);
        break;
    default:
        break;
    }
    markChange(document, modifies);
}
