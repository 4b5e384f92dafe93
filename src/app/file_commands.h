#pragma once
// The file commands that ask the user first: Close of a modified document,
// and Open of a file that is already open.
#include "edit/edit_window.h"

// Close as the File menu does it: a modified document is asked about first.
void closeShownDocument(EditWindow* window);
// Opens the named file (the name is made capitals in place); one already
// open is reopened when the user says so.
void openFileAsking(EditWindow* window, char* name);
// Opens a file named on the command line, as openFileAsking does.
void openNamedFileAsking(EditWindow* window, char* name);
