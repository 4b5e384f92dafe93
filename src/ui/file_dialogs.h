#pragma once
// The texts the file dialogs share with the rest of the editor.
#include "ui/widgets.h"

// The file-name field of the file dialogs; the name handed to open and save
// as, and the second line of the "not saved" message box.
extern char fileNameText[fieldTextSize];
