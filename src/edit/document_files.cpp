#include "edit/document_files.h"

#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "edit/bookmarks.h"
#include "heap/heap.h"
#include "platform/dos.h"
#include "platform/session_table.h"
#include "screen/status_line.h"
#include "text/document_paths.h"
#include "text/file_format.h"
#include "text/recovery.h"
#include "text/undo_history.h"
#include "vocabulary/questions.h"

namespace {

constexpr int saveFailureWidth = 24;  // the command-line field, free while no command line is open

struct FileState {
    uint8_t saveFailureShown;
};
FileState fileState;

constexpr int32_t loadBatchSize = 64;  // lines taken from the file at a time

// New lines below last with the texts, less their trailing blanks; fewer
// than count when the heap has no room for more. With keepFormat, what the
// file had of a line beyond its text and the usual line end is kept with it.
int32_t appendLoadedLines(Document* document, LineNode* last, const TextLine* texts, int32_t count,
                          LineNode** lines, LineEndCounts* ends) {
    int32_t lengths[loadBatchSize];
    if (keepFormat && !document->lineEnd) chooseUsualLineEnd(document, texts, count);
    uint8_t usual = document->lineEnd;
    unsigned more = usual == lineEndNone;  // than text and the usual line end
    for (int32_t k = 0; k < count; ++k) {
        const char* text = texts[k].text;
        int32_t length = texts[k].length;
        more |= texts[k].lineEnd ^ usual;
        if (length > 0 && text[length - 1] == ' ') {
            more = 1;
            while (length > 0 && text[length - 1] == ' ') --length;
        }
        lengths[k] = length;
    }
    int32_t made = createLines(last, lengths, count, lines);
    for (int32_t k = 0; k < made; ++k) {
        std::memcpy(lines[k]->text, texts[k].text, static_cast<size_t>(lengths[k]));
        truncateLine(lines[k], lengths[k]);
    }
    if (keepFormat && more) keepLoadedLines(document, texts, lengths, lines, made, ends);
    return made;
}

int32_t takeLines(DosFile* file, TextLine* batch) {
    return keepFormat ? takeHostLines(file, batch, loadBatchSize) : takeTextLines(file, lineBuffer, batch, loadBatchSize);
}

// Every line, then the leftovers of a failed start: at least one empty line.
// The screen and the position field follow the loading; the field is painted
// in full only for the rows of the window, when the screen may be sent, and
// for the last line. An end requested meanwhile comes between two batches.
// A batch is read and its lines made as memTryAlloc makes requests (no
// other document's memory is reclaimed for a file that may not fit): false
// when any request found no memory, the lines made so far left for the
// caller to free.
bool loadLines(EditWindow* window, Document* document, DosFile* file) {
    LineNode* last = nullptr;
    int32_t i = 0;
    uint8_t positionShown = 0xFF;
    TextLine batch[loadBatchSize];
    LineNode* lines[loadBatchSize];
    LineEndCounts ends{};
    uint32_t failures = memFailureCount();
    for (bool more = file != nullptr; more;) {
        endIfRequested();
        uint8_t trying = memSetTrying(0xFF);
        int32_t taken = takeLines(file, batch);
        int32_t made = appendLoadedLines(document, last, batch, taken, lines, &ends);
        memSetTrying(trying);
        more = taken > 0 && made == taken;
        for (int32_t k = 0; k < made; ++k, ++i) {
            if (!last) document->firstLine = lines[k];
            last = lines[k];
            uint8_t inWindow = i < window->height ? 0xFF : 0;
            if (inWindow) putLineText(window, 0, i, pageColor, last->text);
            positionShown = showLoadingPosition(i, inWindow);
        }
    }
    if (memFailureCount() != failures) return false;
    if (!positionShown) showPosition(0, i - 1);
    if (keepFormat) settleLineEnds(document, i, ends);
    if (!document->firstLine) document->firstLine = createLine(nullptr, 0);
    document->currentLine = document->firstLine;
    return true;
}

// A line takes at least a 36-byte node block and a 12-byte text block, and
// no file holds more than 278 bytes for such a line (7 four-byte UTF-8
// characters, 248 trailing blanks dropped, CR LF; longer texts take more
// memory faster than bytes), so a file over this many times the memory
// still free cannot be held.
constexpr uint64_t mostFileBytesPerHeldByte = 6;

bool tooLargeToHold(const DosFile* file) {
    int32_t largest = largestFreeBlock();
    return largest >= 0 && dosFileSize(file) / mostFileBytesPerHeldByte > static_cast<uint64_t>(largest);
}

// A file named on the command line that is still to be made is made under
// the name as given (with the long-name create); any other file under its path.
DosFile* openToWrite(const Document* document) {
    if (!document->givenName) return dosOpenWrite(document->path);
    char path[dosPathSize];
    int directory = static_cast<int>(shortNameOf(document->path) - document->path);
    int length = std::snprintf(path, sizeof path, "%.*s%s", directory, document->path, document->givenName);
    return length > 0 && length < dosPathSize ? dosOpenWriteAsGiven(path) : nullptr;
}

bool writeLines(const Document* document) {
    DosFile* file = openToWrite(document);
    if (!file) return false;
    bool written = writeDocumentLines(file, document);
    return dosClose(file) && written;
}

// "Not saved: NAME" or "Not read: NAME" in the command-line field.
void showFileFailure(const char* what, const Document* document) {
    char text[saveFailureWidth + 1];
    std::snprintf(text, sizeof text, "%s%-13.13s", what, shortNameOf(document->path));
    putStatus(statusCommandLineColumn, pageColorBotAct, text);
    fileState.saveFailureShown = 0xFF;
}

// A file read as bytes that is UTF-8 the session had no bytes left for, or
// that holds bytes the session gave to characters (and shows them so).
void showTextFormNote(const Document* document, const DosFile* file, bool lackedBytes) {
    if (lackedBytes) showFileFailure("As bytes: ", document);
    else if (dosTextMetGivenBytes(file)) showFileFailure("Mixed: ", document);
}

// A document written as bytes that holds characters the session gave bytes
// to: those bytes read back as code page 437's characters.
bool holdsGivenBytes(const Document* document) {
    if (document->textForm != textBytes || !sessionGivenCount()) return false;
    ByteSet bytes{};
    for (const LineNode* line = document->firstLine; line; line = line->next)
        addHighBytes(line->text, static_cast<size_t>(line->length), &bytes);
    return sessionAnyGiven(bytes);
}

void noteDiskStamp(Document* document) {
    if (!dosFileStamp(document->path, &document->diskStamp)) document->diskStamp = 0;
}

// Another program wrote the file since the editor read or wrote it: saving
// would throw that away unseen. A file deleted meanwhile is simply written.
bool changedOnDisk(const Document* document) {
    uint64_t now = 0;
    return document->diskStamp && dosFileStamp(document->path, &now) && now != document->diskStamp;
}

// A name that could not be read although it is there (a directory, a device,
// a pipe, a file without read permission, a link that loops), or that names
// no place at all (a directory removed before the start). Saving over it is
// then refused by the DOS layer or would replace what the user could not
// see, so the user is told.
bool unreadableName(const char* path) {
    char hostPath[dosPathSize];
    return !dosHostPath(path, hostPath, dosPathSize) || dosNameExists(path);
}

void clearSaveFailure() {
    if (!fileState.saveFailureShown) return;
    fileState.saveFailureShown = 0;
    hideCommandLine();
}

// The lines loaded so far go: the file is read again from its start.
void discardLoadedLines(Document* document) {
    if (document->firstLine) freeLines(document->firstLine);
    document->firstLine = document->currentLine = nullptr;
    document->lineEnd = document->lastLineEnd = 0;
}

// The document's file loaded, still open, or null when it cannot be read.
// With utf8 a file is read as UTF-8 when it is; one that stops being UTF-8
// after its start, or has more characters than the session has bytes for,
// is read again as bytes.
// *lackedBytes tells that it is UTF-8 read as bytes for want of bytes;
// *unheld that the memory could not hold it (the file is then closed and
// the lines loaded so far are freed).
DosFile* loadFile(EditWindow* window, Document* document, bool* lackedBytes, bool* unheld) {
    DosFile* file = dosOpenRead(document->path);
    if (file && utf8) dosReadTextAsUtf8(file);
    bool held = !(file && tooLargeToHold(file)) && loadLines(window, document, file);
    *lackedBytes = dosTextLackedBytes(file);
    if (held && dosTextStopped(file)) {
        dosClose(file);
        discardLoadedLines(document);
        file = dosOpenRead(document->path);
        dosReadTextAsNotedBytes(file);
        held = loadLines(window, document, file);
    }
    *unheld = !held;
    if (!held) {
        abandonLineRead();
        dosClose(file);
        discardLoadedLines(document);
        return nullptr;
    }
    document->textForm = !utf8 || dosTextForm(file) == DosTextForm::notedBytes ? textBytes : textUtf8;
    document->byteOrderMark = dosTextHadByteOrderMark(file) ? 0xFF : 0;
    return file;
}

// A file the memory cannot hold opens nothing: its document goes, the window
// shows again what it showed (or a new document when it showed none), and
// the user is told.
void dropUnheldDocument(EditWindow* window, Document* document, int32_t shownIndex) {
    undoForget(document);
    memFree(document->path);
    removeDocument(documentIndex(document));
    memFree(document);
    documentTable.currentIndex = shownIndex;
    if (window->document) showInWindow(window, window->document, false);
    else newDocument(window);
    askUser(boxTooLarge);
}

char* heapCopy(const char* text) {
    size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(memAlloc(static_cast<uint32_t>(size)));
    std::memcpy(copy, text, size);
    return copy;
}

void forgetGivenName(Document* document) {
    memFree(document->givenName);
    document->givenName = nullptr;
}

}  // namespace

void resetDocumentFiles() { fileState = FileState{}; }

void newDocument(EditWindow* window) {
    char name[] = "UNTITLED";
    char* path = fullPath(name);
    Document* document = addDocument(name);
    document->path = path;
    document->textForm = utf8 ? textUtf8 : textBytes;
    document->firstLine = document->currentLine = createLine(nullptr, 0);
    showPosition(0, 0);
    showInWindow(window, document, false);
}

int32_t openDocument(EditWindow* window, char* name) {
    char* path = fullPath(name);
    int32_t open = findDocument(path);
    if (open >= 0) {
        memFree(path);
        return open;
    }
    int32_t shownIndex = documentTable.currentIndex;
    Document* document = addDocument(shortNameOf(longNames ? path : name));
    document->path = path;
    bool lackedBytes = false, unheld = false;
    DosFile* file = loadFile(window, document, &lackedBytes, &unheld);
    if (unheld) {
        dropUnheldDocument(window, document, shownIndex);
        return -1;
    }
    showPosition(0, 0);
    showInWindow(window, document, false);
    if (!file && unreadableName(path)) showFileFailure("Not read: ", document);
    if (file) showTextFormNote(document, file, lackedBytes);
    if (file) dosClose(file);
    if (file) noteDiskStamp(document);
    return -1;
}

// With long names the path keeps the name as given anyway.
int32_t openNamedDocument(EditWindow* window, char* name) {
    int32_t before = documentTable.documentCount;
    char* given = longNames ? nullptr : heapCopy(shortNameOf(name));
    int32_t open = openDocument(window, name);
    Document* document = window->document;
    if (given && documentTable.documentCount > before && !dosNameExists(document->path)) {
        document->givenName = given;
        return open;
    }
    memFree(given);
    return open;
}

uint8_t saveDocument(Document* document) {
    if (changedOnDisk(document)) {
        showFileFailure("Changed: ", document);
        noteDiskStamp(document);  // told once: the next save writes
        return 0;
    }
    if (!writeLines(document)) {
        showFileFailure("Not saved: ", document);
        return 0;
    }
    noteDiskStamp(document);
    forgetGivenName(document);  // the file exists now
    clearSaveFailure();
    if (holdsGivenBytes(document)) showFileFailure("Mixed: ", document);
    showMemory();
    document->modified = 0;
    undoNoteSaved(document);
    return 0xFF;
}

// A save that fails keeps the old name and path, so that the next Save goes
// where it went before; the message names the file that was not written.
uint8_t saveDocumentAs(Document* document, const char* name) {
    char* oldPath = document->path;
    uint64_t oldStamp = document->diskStamp;
    char oldName[shortNameSize] = "";
    int32_t index = documentIndex(document);
    if (index >= 0) std::memcpy(oldName, documentTable.shortNames[index], shortNameSize);
    document->diskStamp = 0;  // a name chosen to be written
    document->path = resolvePath(name);
    char* givenName = document->givenName;
    document->givenName = nullptr;
    renameDocument(document, shortNameOf(longNames ? document->path : name));
    uint8_t saved = saveDocument(document);
    if (saved) {
        memFree(oldPath);
        memFree(givenName);
    } else {
        memFree(document->path);
        document->path = oldPath;
        document->diskStamp = oldStamp;
        document->givenName = givenName;
        renameDocument(document, oldName);
    }
    showMemory();
    return saved;
}

void closeDocument(EditWindow* window) {
    Document* document = window->document;
    int32_t index = documentIndex(document);
    freeLines(document->firstLine);
    undoForget(document);
    memFree(document->path);
    memFree(document->givenName);
    removeBookmarksOf(document);
    if (index >= 0) removeDocument(index);
    memFree(document);
    if (documentTable.documentCount > 0) showDocumentAt(window, 0);
    else newDocument(window);
}

void reopenDocument(EditWindow* window, int32_t index) {
    if (index < 0 || index >= documentTable.documentCount) return;
    moveDocumentToFront(index);
    showDocumentAt(window, 0);
}

void nextDocument(EditWindow* window) {
    int32_t index = documentTable.currentIndex + 1;
    if (index >= documentTable.documentCount) index = 0;
    showDocumentAt(window, index);
}
