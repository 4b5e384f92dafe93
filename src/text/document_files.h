#pragma once
// Documents and their files: names and paths, loading, saving, and which
// document the edit window shows.
#include <cstdint>

#include "edit/edit_window.h"

// The name in capitals (in place) and a new heap string: its full DOS path.
// A name that carries a drive or a directory is taken as it stands (relative
// to the current directory when it is relative), otherwise it is joined to
// the current directory; "." and ".." are resolved.
char* fullPath(char* name);
// Makes the file's directory the current directory of its drive.
void enterFileDirectory(const char* path);

void newDocument(EditWindow* window);
void openDocument(EditWindow* window, char* name);
// Opens a file named on the command line: one that does not exist yet is
// made under the name as given when it is saved (not in lower case).
void openNamedDocument(EditWindow* window, char* name);
// 0xFF when the file was written; otherwise the file on disk is as it was,
// the document stays modified and the status row says so.
uint8_t saveDocument(Document* document);
uint8_t saveDocumentAs(Document* document, const char* name);
// Discards the shown document and shows the most recent other one, or a new one.
void closeDocument(EditWindow* window);
// Close as the File menu does it: a modified document is asked about first.
void closeShownDocument(EditWindow* window);
void reopenDocument(EditWindow* window);
void nextDocument(EditWindow* window);
void showDocument(EditWindow* window, Document* document);
// No save failure shown, as at start (for the tests).
void resetDocumentFiles();
