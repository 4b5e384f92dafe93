#include "app/main_loop.h"

#include <cstdio>
#include <cstring>

#include "app/commands.h"
#include "app/dispatcher.h"
#include "app/emergency.h"
#include "app/keyboard.h"
#include "app/mouse.h"
#include "config/config_file.h"
#include "config/key_bindings.h"
#include "config/settings.h"
#include "edit/edit_window.h"
#include "edit/selection.h"
#include "screen/screen.h"
#include "text/document_files.h"
#include "ui/file_dialogs.h"
#include "ui/menus.h"
#include "ui/message_boxes.h"

char startDirectory[dosPathSize];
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

// A name the shell gives, such as "/home/me/notes.txt", has a second "/"; a
// DOS switch ("/S", "/?") has none.
bool isHostPath(const char* argument) { return argument[0] == '/' && std::strchr(argument + 1, '/'); }

const char* chooseFileArgument(int argc, char** argv) {
    const char* chosen = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-' || (argv[i][0] == '/' && !isHostPath(argv[i]))) continue;
        chosen = argv[i];
    }
    return chosen;
}

// A host path lies on drive C:, the host's root, whatever drive is current.
const char* dosNameOfArgument(const char* argument) {
    static char name[dosPathSize];
    if (!argument || !isHostPath(argument)) return argument;
    int length = std::snprintf(name, sizeof name, "C:%s", argument);
    return length > 0 && length < static_cast<int>(sizeof name) ? name : nullptr;
}

void startUp(int argc, char** argv) {
    installEmergencyExits();
    if (!dosGetCurrentDirectory(startDirectory, dosPathSize)) startDirectory[0] = 0;
    const char* fileName = dosNameOfArgument(chooseFileArgument(argc, argv));
    saveStartCursor();
    loadConfiguration();
    if (menuON) buildMenuBar();
    setupScreen();
    resetMouse();
    hideMouse();
    createEditWindow(fileName);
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
    CommandCode code = static_cast<CommandCode>(readCommand());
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
    else if (code == 0) code = static_cast<CommandCode>(pollMouse(editWindow));
    if (code != 0) runLoopCode(code);
    if (mainLoopState.pendingExit) {
        CommandCode exit = mainLoopState.pendingExit;
        mainLoopState.pendingExit = 0;
        acceptExit(exit);
    }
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

void beginMainLoop() {
    showMouse();
    mainLoopState.running = 0xFF;
}

void runEditor(int argc, char** argv) {
    startUp(argc, argv);
    beginMainLoop();
    while (mainLoopPass()) {
    }
    shutDown();
}
