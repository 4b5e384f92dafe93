#pragma once
// The Open, Save As and Reopen dialogs, the directory and file lists they
// show, and the name and pattern texts they share with the rest of the editor.
#include <cstdint>

#include "ui/dialog.h"
#include "ui/widgets.h"
#include "vocabulary/shared_texts.h"  // fileNameText: the file-name field of the file dialogs

// The pattern list the file list was last built from, patterns separated by
// ";"; a longer text is cut to fit.
constexpr int filterTextSize = 64;
extern char currentFilter[filterTextSize];

// Names of at most 12 characters ("NAME.EXT", "[-C-]").
constexpr int listEntryWidth = 12;
extern ItemGrid directoryGrid;
extern ItemGrid fileGrid;
// Reads the document table's short names in place.
extern ItemGrid reopenGrid;

extern const Dialog openDialog;
extern const Dialog saveAsDialog;
extern const Dialog reopenDialog;
// The pattern text and the lists empty and no dialog open, as at start (for the tests);
// the lists' entries and a saved area are forgotten, not freed.
void resetFileDialogs();

// Takes the text as the pattern list and rebuilds the directory and file lists.
void setFileFilter(const char* text);
// The subdirectories of the current directory, sorted, ".." first (also
// when the directory cannot be listed); then the drives in the order of the
// drives setting. 0 when a directory below a root could not be listed.
uint8_t buildDirectoryList();
// The ordinary files that match any pattern of the list, sorted.
void buildFileList(const char* patternList);

// 0xFF when entry a belongs after entry b: ".." first, then names without an
// extension by name, then the others by extension and, within one, by name.
uint8_t entryAfter(const char* a, const char* b);
void sortEntries(ItemGrid* grid, int first, int last);

// The OK buttons: fileOpen / fileSaveAs for an acceptable name, else 0 after
// the message box that says why (the dialog stays open).
int checkOpenName(const void* argument, int x, int y);
int checkSaveName(const void* argument, int x, int y);
