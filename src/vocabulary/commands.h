#pragma once
// Command codes: high byte the group, low byte the item; 0 is no command.
#include <cstdint>

using CommandCode = uint16_t;

constexpr CommandCode commandGroup(CommandCode code) { return code >> 8; }
constexpr uint8_t commandItem(CommandCode code) { return code & 0xFF; }

enum : CommandCode {
    cmdCurLeft = 0x0101, cmdCurRight = 0x0102, cmdCurUp = 0x0103, cmdCurDown = 0x0104,
    cmdPageUp = 0x0105, cmdPageDown = 0x0106, cmdLineStrt = 0x0107, cmdLineEnd = 0x0108,
    cmdFileStrt = 0x0109, cmdFileEnd = 0x010A, cmdInsert = 0x010B, cmdTabFwd = 0x010C,
    cmdTabBak = 0x010D, cmdFwdSword = 0x010E, cmdFwdEword = 0x010F, cmdBakSword = 0x0110,
    cmdBakEword = 0x0111, cmdAddBmrk = 0x0112, cmdDelBmrk = 0x0113, cmdNextBmrk = 0x0114,
    cmdPrevBmrk = 0x0115, cmdDummy = 0x01FF,
    cmdSelLeft = 0x0201, cmdSelRight = 0x0202, cmdSelUp = 0x0203, cmdSelDown = 0x0204,
    cmdSelPgUp = 0x0205, cmdSelPgDn = 0x0206, cmdSelHome = 0x0207, cmdSelEnd = 0x0208,
    cmdDelete = 0x0301, cmdBackSpc = 0x0302,
    cmdEnter = 0x0401, cmdTabChar = 0x0402,
    cmdCut = 0x0501, cmdPaste = 0x0502, cmdCopy = 0x0503, cmdClear = 0x0504,
    cmdFind = 0x0601, cmdFindVerify = 0x0602, cmdChangeAll = 0x0603,
    cmdRecord = 0x0701, cmdReplay = 0x0702,
    cmdEscape = 0x0800, cmdCommand = 0x0801, cmdShell = 0x0802, cmdGoto = 0x0811,
    cmdCmdFind = 0x0812, cmdCmdChang = 0x0813, cmdCmdBox = 0x0814, cmdCmdFlip = 0x0815,
    cmdEditpst = 0x0821,
    cmdUndo = 0x0901, cmdRedo = 0x0902,
    cmdFileReopen = 0x1001, cmdFileNew = 0x1002, cmdFileOpen = 0x1003, cmdFileSave = 0x1004,
    cmdFileSaveAs = 0x1005, cmdFileClose = 0x1006, cmdNextFile = 0x1007,
    cmdHelp = 0x1008, cmdSave = 0x1009, cmdOpen = 0x100A, cmdSaveAs = 0x100B,
    cmdMouseColumn = 0xD100, cmdMouseRow = 0xD200, cmdMouseDragX = 0xD300, cmdMouseDragY = 0xD400,
    cmdMouseScroll = 0xD500,
    // A text pasted into the terminal, taken as text (pasteLiteral); the
    // text is input/keyboard.h's pastedText.
    cmdPasteText = 0x1100,
    cmdMenu1 = 0xE000, cmdMenu2 = 0xE001, cmdMenu3 = 0xE002, cmdMenu4 = 0xE003,
    cmdConfExit = 0xFFFD, cmdSaveExit = 0xFFFE, cmdExit = 0xFFFF,
};

// Message-box answers.
enum : CommandCode { answerYes = 0xFF02, answerCancel = 0xFF03 };

constexpr bool isExitCode(CommandCode code) { return (code & 0xFFF0) == 0xFFF0; }

struct EditWindow;

// A command's action on the window; the code's item may carry what the
// action works with (a character, a window cell, a step). 0xFF when the
// command changed the text: the dispatcher then marks the document modified.
using CommandHandler = uint8_t (*)(EditWindow* window, CommandCode code);

// A row of the command table (app/dispatcher.h). The table is the
// application's; the layers below read its names (the key bindings, the help
// screen) through config/key_bindings.h.
struct Command {
    CommandCode code;
    const char* name;     // as the configuration file spells it; null: not bindable
    CommandHandler run;   // null: no action of its own
    uint8_t wholeGroup;   // 0xFF: the row serves every code of its group that has no row
};
