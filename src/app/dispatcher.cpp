#include "app/dispatcher.h"

#include "app/command_line.h"
#include "app/file_commands.h"
#include "config/settings.h"
#include "edit/bookmarks.h"
#include "edit/document_files.h"
#include "edit/motion.h"
#include "edit/selection.h"
#include "edit/text_changes.h"
#include "edit/undo.h"
#include "heap/heap.h"
#include "input/keyboard.h"
#include "screen/status_line.h"
#include "search/find_change.h"
#include "text/recovery.h"
#include "text/undo_history.h"
#include "ui/file_dialogs.h"
#include "ui/help_screen.h"
#include "ui/menus.h"

MacroState macroState;
DispatchState dispatchState;

namespace {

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

uint8_t toggleRecording(EditWindow*, CommandCode) {
    if (macroState.recording) {
        stopRecording();
        return 0;
    }
    macroState.recording = 0xFF;
    macroState.macroLength = 0;
    putStatus(statusRecordColumn, pageColorBotAct, "RECORD");
    return 0;
}

// What the replay changes is one undo step.
uint8_t replayMacro(EditWindow* window, CommandCode) {
    if (macroState.recording) stopRecording();
    UndoGroup oneStep;
    for (int32_t i = 0; i < macroState.macroLength; ++i) {
        endIfRequested();  // each command has marked what it changed
        dispatchCommand(macroState.macroBuffer[i], window);
    }
    return 0;
}

void markChange(Document* document, uint8_t modifies) {
    if (!modifies || editingPasteBuffer) return;
    touchCurrentDocument();
    document->modified = 0xFF;
}

using WindowAction = void (*)(EditWindow* window);

void left(EditWindow* window) { moveCursor(window, -1, 0); }
void right(EditWindow* window) { moveCursor(window, 1, 0); }
void up(EditWindow* window) { moveCursor(window, 0, -1); }
void down(EditWindow* window) { moveCursor(window, 0, 1); }
void pageUp(EditWindow* window) { movePage(window, -1); }
void pageDown(EditWindow* window) { movePage(window, 1); }
void tabFwd(EditWindow* window) { moveCursor(window, tabForward(window), 0); }
void tabBak(EditWindow* window) { moveCursor(window, tabBackward(window), 0); }
void fwdSword(EditWindow* window) { moveCursor(window, wordStartForward(window), 0); }
void fwdEword(EditWindow* window) { moveCursor(window, wordEndForward(window), 0); }
void bakSword(EditWindow* window) { moveCursor(window, wordStartBackward(window), 0); }
void bakEword(EditWindow* window) { moveCursor(window, wordEndBackward(window), 0); }
void insert(EditWindow*) { toggleInsert(); }
void delBmrk(EditWindow*) { deleteBookmark(); }
void nothing(EditWindow*) {}

// Every code of group 0x01 ends the marking first, even one without an action.
template <WindowAction motion>
uint8_t plain(EditWindow* window, CommandCode) {
    if (selectionActive) endSelection(window);
    motion(window);
    return 0;
}

// Every code of group 0x02 marks; the first one of a marking chooses its kind.
// A marking that the key began and that holds no line (the cursor stayed in
// column 0 of its line) shows nothing, so it is not kept: the next key types
// or deletes as it would without one.
template <WindowAction motion>
uint8_t selecting(EditWindow* window, CommandCode code) {
    bool begins = !selectionActive;
    if (begins) startSelection(window->document, commandItem(code));
    motion(window);
    selectionActive = begins && selFirstLine > selLastLine ? 0 : 0xFF;
    return 0;
}

uint8_t typeItem(EditWindow* window, CommandCode code) {
    typeCommand(window, static_cast<char>(commandItem(code)));
    return 0xFF;
}

// The action counts as a change, or never does.
template <WindowAction action>
uint8_t asChange(EditWindow* window, CommandCode) {
    action(window);
    return 0xFF;
}

template <WindowAction action>
uint8_t noChange(EditWindow* window, CommandCode) {
    action(window);
    return 0;
}

uint8_t backSpc(EditWindow* window, CommandCode) { return backspaceCommand(window); }
uint8_t del(EditWindow* window, CommandCode) { return deleteCommand(window); }

// The block commands change the text only when something was marked or
// pasted. While the paste buffer is edited only Clear works.
// Copy and Cut: with clipboard on, what they copied goes to the host's
// clipboard as well.
void copyToPasteBuffer(EditWindow* window) {
    if (copySelection(window) && clipboard) putPasteBufferOnClipboard();
}

uint8_t cut(EditWindow* window, CommandCode) {
    if (editingPasteBuffer) return 0;
    copyToPasteBuffer(window);
    return deleteSelection(window);
}

uint8_t paste(EditWindow* window, CommandCode) {
    if (editingPasteBuffer) return 0;
    uint8_t removed = deleteSelection(window);  // the paste replaces a marked selection
    return pasteFromBuffer(window) | removed;
}

uint8_t copy(EditWindow* window, CommandCode) {
    if (editingPasteBuffer) return 0;
    copyToPasteBuffer(window);
    endSelection(window);
    return 0;
}

uint8_t clear(EditWindow* window, CommandCode) { return deleteSelection(window); }

uint8_t findVerify(EditWindow* window, CommandCode) { return changeText(window, 0xFF); }
uint8_t changeAll(EditWindow* window, CommandCode) { return changeText(window, 0); }

constexpr char gotoPrompt[] = "goto ";
constexpr char findPrompt[] = "find ";
constexpr char changePrompt[] = "change ";
constexpr char shellLine[] = "shell";
constexpr char boxLine[] = "box";
constexpr char flipLine[] = "flip";

// The command line opened with the text typed; null opens it empty.
template <const char* text>
uint8_t openLine(EditWindow*, CommandCode) {
    openCommandLine(text);
    return 0;
}

// The command line opened with the text and fed Enter at once (not recorded).
template <const char* text>
uint8_t runLine(EditWindow* window, CommandCode) {
    openCommandLine(text);
    return commandLineKey(cmdEnter, window);
}

void editpst(EditWindow* window) {
    if (editingPasteBuffer) endPasteEdit(window);
    else editPasteBuffer(window);
}

// No file command runs while the paste buffer is edited.
template <WindowAction action>
uint8_t fileCommand(EditWindow* window, CommandCode) {
    if (!editingPasteBuffer) action(window);
    return 0;
}

void reopen(EditWindow* window) { reopenDocument(window, listSelection); }
void open(EditWindow* window) { openFileAsking(window, fileNameText); }
void save(EditWindow* window) { saveDocument(window->document); }
void saveAs(EditWindow* window) {
    saveDocumentAs(window->document, fileNameText);
    drawTitle(window);
}

// A file dialog run by a key: its result is carried out as the same choice
// in the File menu would be.
template <CommandCode (*dialog)(EditWindow*)>
void fileDialog(EditWindow* window) {
    CommandCode chosen = dialog(window);
    if (chosen) dispatchCommand(chosen, window);
}

// The help screen reads nothing of the documents: it opens while the paste
// buffer is edited too.
uint8_t help(EditWindow* window, CommandCode) {
    showHelp(window, 0, 0);
    return 0;
}

// The mouse's codes: a click puts the cursor on a window cell, a drag moves
// it by signed steps and marks as it goes (sideways a box, up or down lines).
uint8_t mouseColumn(EditWindow* window, CommandCode code) {
    if (selectionActive) endSelection(window);
    moveCursor(window, commandItem(code) - window->document->cursorColumn, 0);
    return 0;
}

uint8_t mouseRow(EditWindow* window, CommandCode code) {
    if (selectionActive) endSelection(window);
    moveCursor(window, 0, commandItem(code) - window->document->cursorRow);
    return 0;
}

uint8_t mouseDragX(EditWindow* window, CommandCode code) {
    if (!selectionActive) startSelection(window->document, commandItem(cmdSelLeft));
    moveCursor(window, static_cast<int8_t>(commandItem(code)), 0);
    return 0;
}

uint8_t mouseDragY(EditWindow* window, CommandCode code) {
    if (!selectionActive) startSelection(window->document, commandItem(cmdSelUp));
    moveCursor(window, 0, static_cast<int8_t>(commandItem(code)));
    return 0;
}

// The wheel: the view by the signed byte's lines, the cursor kept inside; a
// marking stays and follows the cursor.
uint8_t mouseScroll(EditWindow* window, CommandCode code) {
    scrollView(window, static_cast<int8_t>(commandItem(code)));
    return 0;
}

// A text pasted into the terminal (pasteLiteral), inserted as text.
uint8_t pastedTextCommand(EditWindow* window, CommandCode) {
    uint8_t changed = insertPastedText(window, pastedText.text, pastedText.length);
    releasePastedText();
    return changed;
}

// The item is the menu's entry in the title table. An exit chosen in a menu
// opened from the keyboard goes to the main loop, which ends the editor as
// it does for the same choice made with the mouse.
uint8_t menu(EditWindow* window, CommandCode code) {
    if (editingPasteBuffer) return 0;
    CommandCode chosen = openMenu(window, commandItem(code));
    if (chosen == 0) return 0;
    if (isExitCode(chosen)) dispatchState.pendingExit = chosen;
    else dispatchCommand(chosen, window);
    return 0;
}

constexpr uint8_t wholeGroup = 0xFF;

}  // namespace

constexpr Command commandTable[commandCount] = {
    {0x0000, nullptr, typeItem, wholeGroup},
    {0x0100, nullptr, plain<nothing>, wholeGroup},
    {cmdCurLeft, "curLeft", plain<left>},
    {cmdCurRight, "curRight", plain<right>},
    {cmdCurUp, "curUp", plain<up>},
    {cmdCurDown, "curDown", plain<down>},
    {cmdPageUp, "pageUp", plain<pageUp>},
    {cmdPageDown, "pageDown", plain<pageDown>},
    {cmdLineStrt, "lineStrt", plain<lineStart>},
    {cmdLineEnd, "lineEnd", plain<lineEnd>},
    {cmdFileStrt, "fileStrt", plain<fileStart>},
    {cmdFileEnd, "fileEnd", plain<fileEnd>},
    {cmdInsert, "Insert", plain<insert>},
    {cmdTabFwd, "TabFwd", plain<tabFwd>},
    {cmdTabBak, "TabBak", plain<tabBak>},
    {cmdFwdSword, "FwdSword", plain<fwdSword>},
    {cmdFwdEword, "FwdEword", plain<fwdEword>},
    {cmdBakSword, "BakSword", plain<bakSword>},
    {cmdBakEword, "BakEword", plain<bakEword>},
    {cmdAddBmrk, "addBmrk", plain<addBookmark>},
    {cmdDelBmrk, "delBmrk", plain<delBmrk>},
    {cmdNextBmrk, "nextBmrk", plain<nextBookmark>},
    {cmdPrevBmrk, "prevBmrk", plain<prevBookmark>},
    {cmdDummy, "dummy", plain<nothing>},
    {0x0200, nullptr, selecting<nothing>, wholeGroup},
    {cmdSelLeft, "SelLeft", selecting<left>},
    {cmdSelRight, "SelRight", selecting<right>},
    {cmdSelUp, "SelUp", selecting<up>},
    {cmdSelDown, "SelDown", selecting<down>},
    {cmdSelPgUp, "SelPgUp", selecting<pageUp>},
    {cmdSelPgDn, "SelPgDn", selecting<pageDown>},
    {cmdSelHome, "SelHome", selecting<lineStart>},
    {cmdSelEnd, "SelEnd", selecting<lineEnd>},
    {0x0209, nullptr, selecting<fileStart>},
    {0x020A, nullptr, selecting<fileEnd>},
    {cmdDelete, "Delete", del},
    {cmdBackSpc, "BackSpc", backSpc},
    {cmdEnter, "Enter", asChange<enterCommand>},
    {cmdTabChar, "TabChar", asChange<tabCharCommand>},
    {cmdCut, "Cut", cut},
    {cmdPaste, "Paste", paste},
    {cmdCopy, "Copy", copy},
    {cmdClear, "Clear", clear},
    {cmdFind, "Find", noChange<findNext>},
    {cmdFindVerify, nullptr, findVerify},
    {cmdChangeAll, nullptr, changeAll},
    {cmdRecord, "Record", toggleRecording},
    {cmdReplay, "Replay", replayMacro},
    {cmdEscape, "escape", nullptr},  // it closes an open command line
    {cmdCommand, "command", openLine<nullptr>},
    {cmdShell, "shell", runLine<shellLine>},
    {cmdGoto, "goto", openLine<gotoPrompt>},
    {cmdCmdFind, "cmdFind", openLine<findPrompt>},
    {cmdCmdChang, "cmdChang", openLine<changePrompt>},
    {cmdCmdBox, "cmdBox", runLine<boxLine>},
    {cmdCmdFlip, "cmdFlip", runLine<flipLine>},
    {cmdEditpst, "editpst", noChange<editpst>},
    {cmdUndo, "Undo", noChange<undoCommand>},
    {cmdRedo, "Redo", noChange<redoCommand>},
    {cmdFileReopen, nullptr, fileCommand<reopen>},
    {cmdFileNew, nullptr, fileCommand<newDocument>},
    {cmdFileOpen, nullptr, fileCommand<open>},
    {cmdFileSave, nullptr, fileCommand<save>},
    {cmdFileSaveAs, nullptr, fileCommand<saveAs>},
    {cmdFileClose, nullptr, fileCommand<closeShownDocument>},
    {cmdNextFile, "NextFile", fileCommand<nextDocument>},
    {cmdHelp, "Help", help},
    {cmdSave, "Save", fileCommand<save>},
    {cmdOpen, "Open", fileCommand<fileDialog<runOpenDialog>>},
    {cmdSaveAs, "SaveAs", fileCommand<fileDialog<runSaveAsDialog>>},
    {cmdPasteText, nullptr, pastedTextCommand},
    {cmdMouseColumn, nullptr, mouseColumn, wholeGroup},
    {cmdMouseRow, nullptr, mouseRow, wholeGroup},
    {cmdMouseDragX, nullptr, mouseDragX, wholeGroup},
    {cmdMouseDragY, nullptr, mouseDragY, wholeGroup},
    {cmdMouseScroll, nullptr, mouseScroll, wholeGroup},
    {cmdMenu1, "menu1", menu},
    {cmdMenu2, "menu2", menu},
    {cmdMenu3, "menu3", menu},
    {cmdMenu4, "menu4", menu},
    {cmdConfExit, "ConfExit", nullptr},  // the exits are the main loop's
    {cmdSaveExit, "SaveExit", nullptr},
    {cmdExit, "Exit", nullptr},
};

namespace {

constexpr bool codesAscend() {
    for (int i = 1; i < commandCount; ++i)
        if (commandTable[i - 1].code >= commandTable[i].code) return false;
    return true;
}
static_assert(codesAscend(), "the command table is in ascending code order, one row a code");

// Where each group's rows begin in the table, and how many there are: a
// lookup reads only the rows of its group.
struct GroupRows {
    uint8_t first[256];
    uint8_t count[256];
};

static_assert(commandCount < 256, "row indexes fit a byte");

constexpr GroupRows indexGroups() {
    GroupRows rows{};
    for (int i = commandCount - 1; i >= 0; --i) {
        uint8_t group = commandGroup(commandTable[i].code);
        rows.first[group] = static_cast<uint8_t>(i);
        ++rows.count[group];
    }
    return rows;
}
constexpr GroupRows groupRows = indexGroups();

}  // namespace

const Command* findCommand(CommandCode code) {
    uint8_t group = commandGroup(code);
    const Command* groupRow = nullptr;
    for (int i = groupRows.first[group], end = i + groupRows.count[group]; i < end; ++i) {
        const Command& row = commandTable[i];
        if (row.code == code) return &row;
        if (row.wholeGroup) groupRow = &row;
    }
    return groupRow;
}

void resetDispatcher() {
    macroState = MacroState{};
    dispatchState = DispatchState{};
}

// How the command groups into undo steps: typed characters, and BackSpc and
// Delete without a marking, make runs that are one step each.
uint8_t undoKindOf(CommandCode code) {
    if (commandLineActive) return undoOther;
    if (commandGroup(code) == 0) return undoTyping;
    if (selectionActive) return undoOther;
    if (code == cmdBackSpc) return undoBackSpc;
    return code == cmdDelete ? undoDelete : undoOther;
}

void dispatchCommand(CommandCode code, EditWindow* window) {
    Document* document = window->document;
    // A pasted text is not recorded: a replay would have no text to insert.
    bool recorded = commandGroup(code) != commandGroup(cmdRecord) && code != cmdPasteText;
    if (macroState.recording && recorded) recordCode(code);
    undoBeginCommand(document, undoKindOf(code));
    if (commandLineActive) {  // an open command line takes every code
        markChange(document, commandLineKey(code, window));
    } else if (const Command* command = findCommand(code); command && command->run) {
        markChange(document, command->run(window, code));
    }
    undoEndCommand();
    if (const char* text = undoTakeMessage()) putStatus(statusCommandLineColumn, pageColorBotAct, text);
}
