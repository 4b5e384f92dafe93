#pragma once
// Typing, Delete, BackSpc with its outdent, Enter with its indentation, and
// the insert/overwrite toggle.
#include <cstdint>

#include "edit/edit_window.h"

// On: typed characters are inserted; off: they overwrite. Also used by the
// dialogs' text fields.
extern uint8_t insertMode;

void toggleInsert();
// Insert mode, as at start (for the tests).
void resetInsertMode();

// The text changes; each returns a text column as described with it.
int32_t typeCharacter(char ch, Document* document);   // where the character went
// The cursor's column; *changed set when a character or a line end went.
int32_t deleteForward(EditWindow* window, uint8_t* changed = nullptr);
int32_t backspaceTarget(EditWindow* window);         // -1: column 0, no outdent
int32_t backspace(EditWindow* window);               // where the cursor goes
int32_t splitLine(EditWindow* window);               // the new line's indentation
int32_t insertTab(Document* document);               // the tab stop the cursor goes to

// The complete commands, with their cursor moves and repaints.
void typeCommand(EditWindow* window, char ch);
// 0xFF when it changed the text: at the end of the last line, on the
// past-end row or with a marking that holds nothing it does not.
uint8_t deleteCommand(EditWindow* window);
// 0xFF when it removed text of a selection (which counts as a change);
// otherwise backspace marks the document modified itself.
uint8_t backspaceCommand(EditWindow* window);
void enterCommand(EditWindow* window);
// TabChar: blanks to the next tab stop, inserted in either mode; in a line's
// indentation they make it a line indented with TABs in its file.
void tabCharCommand(EditWindow* window);

// A text pasted into the terminal goes in at the cursor as text, in either
// mode: each line break (CR LF, CR or LF) makes a new line, a TAB becomes
// blanks as reading a file makes it, every other byte stays; no key binding
// and no indentation is applied. A marked selection is replaced, as Paste
// replaces it; the cursor ends after the text. One change of the document,
// made by one call. 0xFF when the text changed.
uint8_t insertPastedText(EditWindow* window, const char* text, uint32_t length);
