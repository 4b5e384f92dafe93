#pragma once
// The file dialogs run from the File menu, and the name and pattern texts they
// share with the rest of the editor.
#include "ui/dialog.h"
#include "ui/widgets.h"

// The file-name field of the file dialogs; the name handed to open and save
// as, and the second line of the "not saved" message box.
extern char fileNameText[fieldTextSize];

extern const Dialog openDialog;
extern const Dialog saveAsDialog;
extern const Dialog reopenDialog;

// Takes the text as the pattern list and rebuilds the directory and file lists.
void setFileFilter(const char* text);
