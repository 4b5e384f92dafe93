#pragma once
// Find, repeat-find and change: a literal text searched forward from the
// cursor, wrapping from the last line to the first.
#include <cstdint>

#include "edit/edit_window.h"
#include "text/line_store.h"
#include "vocabulary/shared_texts.h"

// What Find looks for, what a change looks for and what it puts in: the
// dialogs' fields and the command line's arguments. At most 79 characters.
extern char findText[fieldTextSize];
extern char changeFindText[fieldTextSize];
extern char changeToText[fieldTextSize];
// Upper and lower case are told apart only when set.
extern uint8_t matchCase;
// The texts empty and matchCase off, as at start (for the tests).
void resetFindChange();

void findNext(EditWindow* window);
// Asks before each change when verify is set; 0xFF when something was changed.
uint8_t changeText(EditWindow* window, uint8_t verify);
// Records the first match after (column, line), wrapping, up to the stop
// position. Both lines are indexes of lines of the document (never the
// past-end row), or the search would not come back to its stop.
uint8_t findFrom(EditWindow* window, const char* pattern, int32_t stopColumn, int32_t stopLine, int32_t column,
                 int32_t line);
// The position of the first occurrence of the pattern in the text, or -1.
int32_t searchText(const char* text, const char* pattern);
void replaceMatch(LineNode* line, const char* text);
// The selected characters of the selection's first line, when one is marked.
void copySelectionText(EditWindow* window, char* buffer);
