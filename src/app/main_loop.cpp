#include "app/main_loop.h"

#include <cstdio>
#include <cstring>

#include "app/command_arguments.h"
#include "app/command_line.h"
#include "app/dispatcher.h"
#include "app/emergency.h"
#include "app/file_commands.h"
#include "app/mouse_commands.h"
#include "config/config_file.h"
#include "config/key_bindings.h"
#include "config/settings.h"
#include "edit/document_files.h"
#include "edit/edit_window.h"
#include "edit/selection.h"
#include "heap/heap.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/paste.h"
#include "platform/session_table.h"
#include "screen/screen.h"
#include "screen/status_line.h"
#include "text/document.h"
#include "text/document_paths.h"
#include "ui/dialog.h"
#include "ui/file_dialogs.h"
#include "ui/help_screen.h"
#include "ui/menus.h"
#include "ui/message_boxes.h"
#include "ui/widgets.h"
#include "vocabulary/commands.h"

MainLoopState mainLoopState;
EditWindow* editWindow;

namespace {

// Codes 0xFFF0 to 0xFFFF end the loop; ConfExit and SaveExit ask or save
// first and may be cancelled.
void acceptExit(CommandCode code) {
    mainLoopState.running = 0;
    if (code == cmdConfExit) mainLoopState.running = exitEditor(0);
    else if (code == cmdSaveExit) mainLoopState.running = exitEditor(0xFF);
}

void restoreStartDirectory() {
    int drive = (startDirectory[0] & 0x5F) - 0x40;
    if (drive >= 1 && drive <= 26) dosSetDrive(drive);
    dosChangeDirectory(startDirectory);
}

}  // namespace

namespace {

// The glyphs of the screen's own drawings keep their bytes: the session
// table gives none of them to a character.
void keepInterfaceGlyphs() {
    const uint8_t glyphs[] = {topLeftCorner, topRightCorner, sideBorder,    topBorder,    menuTop,
                              menuSide,      menuSideLint,   menuSideRint,  menuTopLeft,  menuTopRight,
                              menuBotLeft,   menuBotRight,   widgetShade,   widgetContinues, helpRuleGlyph};
    for (uint8_t glyph : glyphs) sessionUseByte(glyph);
}

void openAtLine(char** argv, int index) {
    int32_t line = lineOfFileArgument(argv, index);
    if (line >= 0) gotoLine(editWindow, line);
}

// A file named twice is opened once.
void openFurtherFile(char** argv, int index) {
    const char* dosName = dosNameOfArgument(argv[index]);
    if (!dosName) return;
    // Both take the name in capitals in place: they work on a copy.
    size_t size = std::strlen(dosName) + 1;
    char* name = static_cast<char*>(memAlloc(static_cast<uint32_t>(size)));
    std::memcpy(name, dosName, size);
    char* path = fullPath(name);
    bool open = findDocument(path) >= 0;
    memFree(path);
    if (!open) {
        std::memcpy(name, dosName, size);  // as given again: made under that name when new
        openNamedFileAsking(editWindow, name);
        openAtLine(argv, index);
    }
    memFree(name);
}

// The files named, each a document, the first one shown and first in the
// document table: they are opened from the last to the first.
void openNamedFiles(int argc, char** argv) {
    int last = argc - 1;
    while (last > 0 && !isFileArgument(argv[last])) --last;
    createEditWindow(last > 0 ? dosNameOfArgument(argv[last]) : nullptr);
    if (last == 0) return;
    openAtLine(argv, last);
    for (int i = last - 1; i > 0; --i)
        if (isFileArgument(argv[i])) openFurtherFile(argv, i);
}

}  // namespace

void createEditWindow(const char* fileName) {
    editWindow = static_cast<EditWindow*>(memAlloc(sizeof(EditWindow)));
    *editWindow = EditWindow{textArea.x, textArea.y, textArea.width, textArea.height, nullptr};
    if (!fileName) {
        newDocument(editWindow);
        return;
    }
    // The name is turned into capitals in place: work on a copy.
    size_t size = std::strlen(fileName) + 1;
    char* name = static_cast<char*>(memAlloc(static_cast<uint32_t>(size)));
    std::memcpy(name, fileName, size);
    openNamedFileAsking(editWindow, name);
    memFree(name);
}

// screenFit: the display changed its size. The screen follows it and all of
// it is drawn again: the menu bar, the border and the status row with the
// fields it showed, the window over the new text area with the cursor and
// the marking where they were, and the help screen or the dialogs open
// above it, with the cursor where it was in them.
void followDisplaySizeNow() {
    int column, row;
    readCursorPos(&column, &row);
    hideMouse();
    resizeScreen(statusFieldsWidth);
    if (menuON) {
        releaseMenuBar();
        buildMenuBar(screenColumns);
    }
    layOutScreen(menuBarLine);
    fitWindowToTextArea(editWindow);
    redrawWindow(editWindow);
    drawTitle(editWindow);
    if (commandLineActive) showCommandLine(commandLineText, commandLineLength);
    layOutHelpAgain();
    if (redrawOpenDialogs()) setCursorPos(column, row);
    showMouse();
}

void connectLowerLayers() {
    commandNames = CommandNames{commandTable, commandCount};
    askUser = messageBox;
    followDisplaySize = followDisplaySizeNow;
}

void startUp(int argc, char** argv) {
    connectLowerLayers();
    installEmergencyExits();
    if (!dosGetCurrentDirectory(startDirectory, dosPathSize)) startDirectory[0] = 0;
    saveStartCursor();
    loadConfiguration();
    keepInterfaceGlyphs();
    setScreenMode();
    if (menuON) buildMenuBar(screenColumns);
    layOutScreen(menuBarLine);
    resetMouse();
    if (pasteLiteral) pasteSetLiteral(true);
    hideMouse();
    openNamedFiles(argc, argv);
}

void runLoopCode(CommandCode code) {
    if (isExitCode(code)) acceptExit(code);
    else dispatchCommand(code, editWindow);
}

namespace {

// On the built-in defaults every key but the characters is unbound and ends
// the editor: it asks about modified documents first, as ConfExit does, so
// that an Enter does not throw the typed text away.
CommandCode keyCommand() {
    CommandCode code = readCommand();
    if (code == cmdExit && !configFileState.fileRead) return cmdConfExit;
    return code;
}

}  // namespace

// The keyboard first; the mouse only in a pass without a key command and
// never while the paste buffer is edited. The driver is still read then, so
// that clicks made meanwhile are not taken up once the editing ends.
bool mainLoopPass() {
    CommandCode code = keyCommand();
    if (code == 0 && editingPasteBuffer) updateMouse();
    else if (code == 0) code = pollMouse(editWindow);
    if (code != 0) runLoopCode(code);
    if (dispatchState.pendingExit) {
        CommandCode exit = dispatchState.pendingExit;
        dispatchState.pendingExit = 0;
        acceptExit(exit);
    }
    if (code != 0) refreshModifiedMark(editWindow);
    return mainLoopState.running != 0;
}

// 0xFF keeps the editor running: the user cancelled, or a save failed and
// the document would be lost.
uint8_t exitEditor(uint8_t saveAll) {
    uint8_t saveFailed = 0;
    for (int32_t i = 0; i < documentTable.documentCount; ++i) {
        Document* document = documentTable.documents[i];
        if (!document->modified) continue;
        int answer = answerYes;
        if (!saveAll) {
            std::snprintf(fileNameText, sizeof fileNameText, "%s", document->path);
            answer = messageBox(boxNotSaved);
        }
        if (answer == answerCancel) return 0xFF;
        if (answer == answerYes && !saveDocument(document)) saveFailed = 0xFF;
    }
    return saveFailed;
}

void shutDown() {
    hideMouse();
    restoreStartScreen();
    if (menuON) releaseMenuBar();
    releaseKeyBindings();
    restoreStartCursor();
    if (startDirectory[0]) restoreStartDirectory();
}

void resetMainLoop() {
    mainLoopState = MainLoopState{};
    editWindow = nullptr;
}

void beginMainLoop() {
    showMouse();
    mainLoopState.running = 0xFF;
}

void runEditor(int argc, char** argv) {
    if (printRequestedText(argc, argv)) return;
    startUp(argc, argv);
    beginMainLoop();
    while (mainLoopPass()) {
    }
    shutDown();
}
