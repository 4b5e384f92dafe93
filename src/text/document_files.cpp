#include "text/document_files.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "edit/bookmarks.h"
#include "heap/heap.h"
#include "platform/dos.h"
#include "screen/status_line.h"
#include "text/file_format.h"
#include "text/recovery.h"
#include "text/undo_history.h"
#include "ui/file_dialogs.h"
#include "ui/message_boxes.h"
#include "vocabulary/commands.h"

namespace {

constexpr int saveFailureWidth = 24;  // the command-line field, free while no command line is open

struct FileState {
    uint8_t saveFailureShown;
};
FileState fileState;

// Appends to a fixed buffer and never writes past it; what does not fit is cut.
struct PathText {
    char* text;
    int size;
    int length;

    void add(const char* part, int count) {
        for (int i = 0; i < count && length < size - 1; ++i) text[length++] = part[i];
        text[length] = 0;
    }
};

bool isSeparator(char ch) { return ch == '\\' || ch == '/'; }
bool hasDriveLetter(const char* name) { return std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':'; }

char currentDriveLetter() {
    int drive = dosGetDrive();
    return drive >= 1 && drive <= 26 ? static_cast<char>('A' + drive - 1) : 'C';
}

// The current directory of a drive ("C:\HOME\ME"), its root when the drive
// is not ready; false when the drive has no current directory (it was
// removed before the start).
bool directoryOfDrive(char letter, char* buffer, int size) {
    int current = dosGetDrive();
    int drive = letter - 'A' + 1;
    bool switched = drive != current && dosSetDrive(drive);
    bool reached = drive == current || switched;
    bool read = reached && dosGetCurrentDirectory(buffer, size) && hasDriveLetter(buffer);
    if (switched) dosSetDrive(current);
    if (!read) std::snprintf(buffer, static_cast<size_t>(size), "%c:\\", letter);
    return read || !reached;
}

// One path component onto "X:\…": "." is nothing, ".." goes up (not above the root).
void addComponent(PathText& path, const char* component, int count) {
    constexpr int rootLength = 3;
    if (count == 0 || (count == 1 && component[0] == '.')) return;
    if (count == 2 && component[0] == '.' && component[1] == '.') {
        while (path.length > rootLength && path.text[path.length - 1] != '\\') --path.length;
        if (path.length > rootLength) --path.length;
        path.text[path.length] = 0;
        return;
    }
    if (path.length > rootLength) path.add("\\", 1);
    path.add(component, count);
}

void addComponents(PathText& path, const char* components) {
    while (*components) {
        int count = 0;
        while (components[count] && !isSeparator(components[count])) ++count;
        addComponent(path, components, count);
        components += count;
        if (*components) ++components;
    }
}

// The full path of a name in the current directory; a name with a drive or a
// directory is taken as it stands. Where the drive has no current directory
// the name stays relative to the drive ("C:NAME"), which the DOS layer
// refuses: it is never taken from the root instead.
char* resolvePath(const char* name) {
    char letter = currentDriveLetter();
    const char* rest = name;
    if (hasDriveLetter(name)) {
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        rest = name + 2;
    }
    char buffer[dosPathSize];
    PathText path{buffer, dosPathSize, 0};
    char root[] = {letter, ':', '\\'};
    path.add(root, 3);
    if (!isSeparator(rest[0])) {
        char directory[dosPathSize];
        if (directoryOfDrive(letter, directory, dosPathSize)) addComponents(path, directory + 2);
        else path.text[path.length = 2] = 0;  // "X:"
    }
    addComponents(path, rest);
    // With long names, the path in the host's spelling: the title and the
    // check for a document already open see the file as it is on disk.
    char onDisk[dosPathSize];
    if (longNames && dosLongPath(buffer, onDisk, dosPathSize)) path = PathText{onDisk, dosPathSize, int(std::strlen(onDisk))};
    char* result = static_cast<char*>(memAlloc(static_cast<uint32_t>(path.length) + 1));
    std::memcpy(result, path.text, static_cast<size_t>(path.length) + 1);
    return result;
}

// The last component of a name: what the "Reopen..." list shows.
const char* shortNameOf(const char* name) {
    const char* start = name;
    for (const char* p = name; *p; ++p) {
        if (*p == ':' || isSeparator(*p)) start = p + 1;
    }
    return start;
}

void showInWindow(EditWindow* window, Document* document, bool enterDirectory) {
    window->document = document;
    if (enterDirectory) enterFileDirectory(document->path);
    redrawWindow(window);
    drawTitle(window);
    showMemory();
}

void showDocumentAt(EditWindow* window, int32_t index) {
    documentTable.currentIndex = index;
    showInWindow(window, documentTable.documents[index], true);
}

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
void loadLines(EditWindow* window, Document* document, DosFile* file) {
    LineNode* last = nullptr;
    int32_t i = 0;
    uint8_t positionShown = 0xFF;
    TextLine batch[loadBatchSize];
    LineNode* lines[loadBatchSize];
    LineEndCounts ends{};
    for (bool more = file != nullptr; more;) {
        endIfRequested();
        int32_t taken = takeLines(file, batch);
        int32_t made = appendLoadedLines(document, last, batch, taken, lines, &ends);
        more = taken > 0 && made == taken;
        for (int32_t k = 0; k < made; ++k, ++i) {
            if (!last) document->firstLine = lines[k];
            last = lines[k];
            uint8_t inWindow = i < window->height ? 0xFF : 0;
            if (inWindow) putLineText(window, 0, i, pageColor, last->text);
            positionShown = showLoadingPosition(i, inWindow);
        }
    }
    if (!positionShown) showPosition(0, i - 1);
    if (keepFormat) settleLineEnds(document, i, ends);
    if (!document->firstLine) document->firstLine = last = createLine(nullptr, 0);
    noteListEnd(document->firstLine, last, i > 0 ? i - 1 : 0);
    document->currentLine = document->firstLine;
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

void copyToFileNameText(const char* path) {
    std::strncpy(fileNameText, path, fieldTextSize - 1);
    fileNameText[fieldTextSize - 1] = 0;
}

}  // namespace

char* fullPath(char* name) {
    if (!longNames) {
        for (char* p = name; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    }
    return resolvePath(name);
}

void enterFileDirectory(const char* path) {
    char directory[dosPathSize];
    std::snprintf(directory, sizeof directory, "%s", path);
    char* cut = std::strrchr(directory, '\\');
    if (!cut) return;
    // A file in a root directory: the directory is "X:\", not "X:".
    if (cut == directory + 2 && directory[1] == ':') ++cut;
    *cut = 0;
    dosChangeDirectory(directory);
}

void newDocument(EditWindow* window) {
    char name[] = "UNTITLED";
    char* path = fullPath(name);
    Document* document = addDocument(name);
    document->path = path;
    document->firstLine = document->currentLine = createLine(nullptr, 0);
    showPosition(0, 0);
    showInWindow(window, document, false);
}

void openDocument(EditWindow* window, char* name) {
    char* path = fullPath(name);
    int32_t open = findDocument(path);
    if (open >= 0) {
        memFree(path);
        if (messageBox(boxAlreadyOpen) != answerYes) return;
        listSelection = open;
        reopenDocument(window);
        return;
    }
    Document* document = addDocument(shortNameOf(longNames ? path : name));
    document->path = path;
    DosFile* file = dosOpenRead(path);
    loadLines(window, document, file);
    if (file) dosClose(file);
    showPosition(0, 0);
    showInWindow(window, document, false);
    if (!file && unreadableName(path)) showFileFailure("Not read: ", document);
    if (file) noteDiskStamp(document);
}

// With long names the path keeps the name as given anyway.
void openNamedDocument(EditWindow* window, char* name) {
    int32_t before = documentTable.documentCount;
    char* given = longNames ? nullptr : heapCopy(shortNameOf(name));
    openDocument(window, name);
    Document* document = window->document;
    if (given && documentTable.documentCount > before && !dosNameExists(document->path)) {
        document->givenName = given;
        return;
    }
    memFree(given);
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

void closeShownDocument(EditWindow* window) {
    Document* document = window->document;
    if (document->modified) {
        copyToFileNameText(document->path);
        int answer = messageBox(boxNotSaved);
        if (answer == answerCancel) return;
        // A document whose save failed stays open: closing it would lose it.
        if (answer == answerYes && !saveDocument(document)) return;
    }
    closeDocument(window);
}

void reopenDocument(EditWindow* window) {
    if (listSelection < 0 || listSelection >= documentTable.documentCount) return;
    moveDocumentToFront(listSelection);
    showDocumentAt(window, 0);
}

void nextDocument(EditWindow* window) {
    int32_t index = documentTable.currentIndex + 1;
    if (index >= documentTable.documentCount) index = 0;
    showDocumentAt(window, index);
}

void showDocument(EditWindow* window, Document* document) {
    int32_t index = documentIndex(document);
    if (index >= 0) showDocumentAt(window, index);
}
