#pragma once
// The documents the edit window shows and their files: new, open (the file
// loaded and shown as it loads), save, save as, close, reopen and next.
#include <cstdint>

#include "edit/edit_window.h"

void newDocument(EditWindow* window);
// A file already open is not opened again: its table index is returned, for
// the caller to ask whether to reopen it; otherwise -1.
int32_t openDocument(EditWindow* window, char* name);
// Opens a file named on the command line: one that does not exist yet is
// made under the name as given when it is saved (not in lower case). The
// same result as openDocument.
int32_t openNamedDocument(EditWindow* window, char* name);
// 0xFF when the file was written; otherwise the file on disk is as it was,
// the document stays modified and the status row says so.
uint8_t saveDocument(Document* document);
uint8_t saveDocumentAs(Document* document, const char* name);
// Discards the shown document and shows the most recent other one, or a new one.
void closeDocument(EditWindow* window);
// Brings the document at that table index (the Reopen list's choice) to the
// front and shows it; an index outside the table does nothing.
void reopenDocument(EditWindow* window, int32_t index);
void nextDocument(EditWindow* window);
// No save failure shown, as at start (for the tests).
void resetDocumentFiles();
