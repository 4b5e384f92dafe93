#pragma once
// The Find and Change dialogs of the Search menu.
#include "ui/dialog.h"

extern const Dialog findDialog;
extern const Dialog changeDialog;

// The Change dialog's two fields in its table.
enum : int { changeFindField = 3, changeToField = 6 };

// Neither open, as at start (for the tests); a saved area is forgotten, not freed.
void resetFindDialogs();
