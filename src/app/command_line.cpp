#include "app/command_line.h"

#include <cstring>

#include "edit/motion.h"
#include "edit/selection.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/dos.h"
#include "platform/letter_case.h"
#include "screen/screen.h"
#include "screen/status_line.h"
#include "search/find_change.h"
#include "text/undo_history.h"

char startDirectory[dosPathSize];
char commandLineText[commandLineSize];
int32_t commandLineLength;
uint8_t commandLineActive;

namespace {

static_assert(fieldTextSize >= commandLineSize, "a word of the command line fits the search texts");

void showText() { showCommandLine(commandLineText, commandLineLength); }

// A character beyond the 79 that fit is refused.
void appendCharacter(uint8_t ch) {
    if (ch == 0 || commandLineLength >= commandLineSize - 1) return;
    commandLineText[commandLineLength++] = static_cast<char>(ch);
    commandLineText[commandLineLength] = 0;
    showText();
}

// A pasted text up to its first line break, as typed characters: a TAB as a
// blank, other controls left out; what finds no room is refused.
void appendPastedLine() {
    for (uint32_t i = 0; i < pastedText.length; ++i) {
        uint8_t ch = static_cast<uint8_t>(pastedText.text[i]);
        if (ch == '\r' || ch == '\n') break;
        if (ch == '\t') ch = blank;
        if (ch >= 0x20) appendCharacter(ch);
    }
    releasePastedText();
}

void eraseCharacter() {
    if (commandLineLength <= 0) return;
    commandLineText[--commandLineLength] = 0;
    showText();
}

void closeCommandLine(EditWindow* window) {
    hideCommandLine();
    commandLineActive = 0;
    const Document* d = window->document;
    setCursorPos(window->x + d->cursorColumn, window->y + d->cursorRow);
}

// Copies the next blank-separated word from *rest into word (which has room
// for the whole command line) and steps past it; false when no word is left.
bool nextWord(const char** rest, char* word) {
    const char* p = *rest;
    while (*p == blank) ++p;
    int n = 0;
    while (*p && *p != blank && n < commandLineSize - 1) word[n++] = *p++;
    word[n] = 0;
    *rest = p;
    return n > 0;
}

// An optional sign and the digits up to the first other character; anything
// that is no number counts as 0. Saturates instead of overflowing.
int32_t decimalNumber(const char* text) {
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        if (value < INT32_MAX) value = value * 10 + (*text - '0');
    }
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(negative ? -value : value);
}

void togglePasteKind(EditWindow* window) {
    if (!pasteBuffer) return;
    undoNoteToggled(window->document, &pasteIsBox);
    pasteIsBox = pasteIsBox ? 0 : 0xFF;
    showSelectionMode(pasteIsBox);
}

// A directory with its drive: the drive becomes current too.
void enterDirectory(const char* path) {
    if (!path[0]) return;
    int drive = (path[0] & 0x5F) - 0x40;
    if (path[1] == ':' && drive >= 1 && drive <= 26) dosSetDrive(drive);
    dosChangeDirectory(path);
}

// The command interpreter, interactively, in the start directory, on a clear
// screen; the editor's screen, pointer and directory come back afterwards.
void runShell() {
    char directory[dosPathSize];
    bool known = dosGetCurrentDirectory(directory, dosPathSize);
    hideMouse();
    uint8_t* screen = saveScreen();
    clearScreen();
    enterDirectory(startDirectory);
    dosRunCommand("");
    if (known) enterDirectory(directory);
    restoreScreen(screen);
    showMouse();
}

// One word to look for; the rest of the text is ignored.
void findWord(const char** rest, EditWindow* window) {
    char word[commandLineSize];
    if (!nextWord(rest, word)) return;
    std::memcpy(findText, word, sizeof word);
    findNext(window);
}

// The first word into the second, asking before each change; a third word is
// ignored. 0xFF when something was changed. All of it is one undo step.
uint8_t changeWord(const char** rest, EditWindow* window) {
    char from[commandLineSize], to[commandLineSize];
    if (!nextWord(rest, from) || !nextWord(rest, to)) return 0;
    std::memcpy(changeFindText, from, sizeof from);
    std::memcpy(changeToText, to, sizeof to);
    UndoGroup oneStep;
    return changeText(window, 0xFF);
}

// Commands that have nothing to work on (no word, goto without a number,
// find without a word, change with fewer than two) do nothing.
uint8_t runCommand(const char* text, EditWindow* window) {
    char word[commandLineSize];
    char argument[commandLineSize];
    const char* rest = text;
    if (!nextWord(&rest, word)) return 0;
    if (equalsIgnoringCase(word, "goto")) {
        if (nextWord(&rest, argument)) gotoLine(window, decimalNumber(argument));
    } else if (equalsIgnoringCase(word, "find")) {
        findWord(&rest, window);
    } else if (equalsIgnoringCase(word, "change")) {
        return changeWord(&rest, window);
    } else if (equalsIgnoringCase(word, "box")) {
        togglePasteKind(window);
    } else if (equalsIgnoringCase(word, "flip")) {
        flipPasteBuffer(window);
    } else if (equalsIgnoringCase(word, "shell")) {
        runShell();
    }
    return 0;
}

}  // namespace

void resetCommandLine() {
    std::memset(startDirectory, 0, sizeof startDirectory);
    std::memset(commandLineText, 0, sizeof commandLineText);
    commandLineLength = 0;
    commandLineActive = 0;
}

void gotoLine(EditWindow* window, int32_t number) {
    Document* d = window->document;
    int32_t index = number - 1;
    d->currentLine = lineAtClamped(d, &index);
    d->topLine = index - window->height / 2;
    if (d->topLine < 0) d->topLine = 0;
    d->cursorRow = index - d->topLine;
    d->pastEnd = 0;
    lineStart(window);
    redrawWindow(window);
}

void openCommandLine(const char* text) {
    commandLineLength = 0;
    if (text) {
        while (text[commandLineLength] && commandLineLength < commandLineSize - 1) {
            commandLineText[commandLineLength] = text[commandLineLength];
            ++commandLineLength;
        }
    }
    commandLineText[commandLineLength] = 0;
    commandLineActive = 0xFF;
    showText();
}

uint8_t commandLineKey(CommandCode code, EditWindow* window) {
    if (commandGroup(code) == 0x00) {
        appendCharacter(commandItem(code));
        return 0;
    }
    if (code == cmdPasteText) {
        appendPastedLine();
        return 0;
    }
    switch (code) {
    case cmdBackSpc: eraseCharacter(); break;
    case cmdEnter: return executeCommandLine(commandLineText, window);
    case cmdEscape: closeCommandLine(window); break;
    default: break;
    }
    return 0;
}

uint8_t executeCommandLine(const char* text, EditWindow* window) {
    uint8_t result = runCommand(text, window);
    closeCommandLine(window);
    return result;
}
