/*
 * Asks the user before a modified document is closed or an already open file is reopened; both
 * open commands pass their result to one helper, which asks only when it is not negative.
 */
#include "app/file_commands.h"

#include <cstring>

#include "edit/document_files.h"
#include "ui/message_boxes.h"
#include "ui/widgets.h"
#include "vocabulary/commands.h"
#include "vocabulary/shared_texts.h"

namespace {

void copyToFileNameText(const char* path) {
    std::strncpy(fileNameText, path, fieldTextSize - 1);
    // strncpy writes no terminator when the path has fieldTextSize - 1 characters or more.
    fileNameText[fieldTextSize - 1] = 0;
}

// As a choice in the Reopen list would.
void reopenAsking(EditWindow* window, int32_t open) {
    if (open < 0 || messageBox(boxAlreadyOpen) != answerYes) return;
    listSelection = open;
    reopenDocument(window, listSelection);
}

}  // namespace

void closeShownDocument(EditWindow* window) {
    Document* document = window->document;
    if (document->modified) {
        copyToFileNameText(document->path);
        int answer = messageBox(boxNotSaved);
        // Cancel leaves the document open; an answer other than Cancel or Yes goes on to close it
        // unsaved.
        if (answer == answerCancel) return;
        // A document whose save failed stays open: closing it would lose it.
        if (answer == answerYes && !saveDocument(document)) return;
    }
    closeDocument(window);
}

void openFileAsking(EditWindow* window, char* name) { reopenAsking(window, openDocument(window, name)); }

void openNamedFileAsking(EditWindow* window, char* name) { reopenAsking(window, openNamedDocument(window, name)); }
