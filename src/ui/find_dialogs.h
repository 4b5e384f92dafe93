#pragma once
// The Find and Change dialogs of the Search menu.
#include "ui/dialog.h"

extern const Dialog findDialog;
extern const Dialog changeDialog;

// Neither open, as at start (for the tests); a saved area is forgotten, not freed.
void resetFindDialogs();
