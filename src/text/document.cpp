/*
 * Keeps the open documents in a table of two parallel arrays, pointers and short names, and finds
 * a document's lines by index. Entries move in both arrays together, so one index serves both.
 * Adding a document or moving one to the front puts it at index 0 and shifts the entries before
 * its old place down. Line lookup starts from the document's current line, so currentLine,
 * topLine, cursorRow and pastEnd must agree when it is called.
 */
#include "text/document.h"

#include <cstring>

#include "heap/heap.h"
#include "text/line_index.h"

DocumentTable documentTable;

namespace {

// Both arrays hold exactly documentCount entries.
void resizeTable() {
    DocumentTable& t = documentTable;
    // Removing the last document leaves both pointers null, the same state as after
    // resetDocumentTable.
    if (t.documentCount == 0) {
        memFree(t.documents);
        memFree(t.shortNames);
        t.documents = nullptr;
        t.shortNames = nullptr;
        return;
    }
    auto count = static_cast<uint32_t>(t.documentCount);
    t.documents = static_cast<Document**>(memRealloc(t.documents, count * sizeof(Document*)));
    t.shortNames = static_cast<char (*)[shortNameSize]>(memRealloc(t.shortNames, count * shortNameSize));
}

void copyShortName(char* slot, const char* name) {
    std::strncpy(slot, name, shortNameSize - 1);
    // strncpy writes no terminator when the name fills the 12 characters.
    slot[shortNameSize - 1] = 0;
}

// Entries first … last - 1 move one place towards the end.
void shiftEntriesDown(int32_t first, int32_t last) {
    // The ranges overlap, hence memmove; the slot at last is overwritten, so it must exist and
    // hold nothing still needed.
    DocumentTable& t = documentTable;
    std::memmove(t.documents + first + 1, t.documents + first, static_cast<size_t>(last - first) * sizeof(Document*));
    std::memmove(t.shortNames + first + 1, t.shortNames + first, static_cast<size_t>(last - first) * shortNameSize);
}

}  // namespace

int32_t currentLineIndex(const Document* document) {
    // With 20 lines, topLine 10 and cursorRow 10 on the past-end row, this gives 19, the last
    // line.
    return document->topLine + document->cursorRow - (document->pastEnd ? 1 : 0);
}

// A far line comes from the index: the same line as the walk, found
// without it.
LineNode* lineAtClamped(Document* document, int32_t* index) {
    LineNode* line = document->currentLine;
    int32_t reached = currentLineIndex(document);
    // In 64 bits the difference of two extreme indexes cannot overflow.
    int64_t distance = int64_t{*index} - reached;
    if (distance < 0) distance = -distance;
    LineNode* last;
    int32_t lineCount;
    if (distance > sectionLines && indexedListEnd(document->firstLine, &last, &lineCount)) {
        *index = *index < 0 ? 0 : *index >= lineCount ? lineCount - 1 : *index;
        return *index == lineCount - 1 ? last : indexedLine(document->firstLine, *index);
    }
    int32_t steps = 0;
    for (; reached > *index && line->prev; ++steps, --reached) line = line->prev;
    for (; reached < *index && line->next; ++steps, ++reached) line = line->next;
    lineLinkSteps += static_cast<uint64_t>(steps);
    *index = reached;
    return line;
}

LineNode* lineAt(Document* document, int32_t index) { return lineAtClamped(document, &index); }

Document* addDocument(const char* shortName) {
    DocumentTable& t = documentTable;
    // The arrays must grow before the shift, which writes one entry past the old end.
    ++t.documentCount;
    resizeTable();
    shiftEntriesDown(0, t.documentCount - 1);
    copyShortName(t.shortNames[0], shortName);
    auto* document = static_cast<Document*>(memAlloc(sizeof(Document)));
    std::memset(document, 0, sizeof(Document));
    t.documents[0] = document;
    t.currentIndex = 0;
    return document;
}

void moveDocumentToFront(int32_t index) {
    DocumentTable& t = documentTable;
    // The shift overwrites the slot at index, so its pointer and name are saved first.
    Document* document = t.documents[index];
    char name[shortNameSize];
    std::memcpy(name, t.shortNames[index], shortNameSize);
    shiftEntriesDown(0, index);
    t.documents[0] = document;
    std::memcpy(t.shortNames[0], name, shortNameSize);
    t.currentIndex = 0;
}

void removeDocument(int32_t index) {
    DocumentTable& t = documentTable;
    // With 5 documents and index 1, the 3 later entries close the gap before the arrays shrink.
    // The document itself is not freed and currentIndex stays as it was, so the caller sees to
    // both.
    int32_t after = t.documentCount - index - 1;
    std::memmove(t.documents + index, t.documents + index + 1, static_cast<size_t>(after) * sizeof(Document*));
    std::memmove(t.shortNames + index, t.shortNames + index + 1, static_cast<size_t>(after) * shortNameSize);
    --t.documentCount;
    resizeTable();
}

void renameDocument(Document* document, const char* name) {
    int32_t index = documentIndex(document);
    if (index >= 0) copyShortName(documentTable.shortNames[index], name);
}

int32_t findDocument(const char* path) {
    for (int32_t i = 0; i < documentTable.documentCount; ++i) {
        if (std::strcmp(documentTable.documents[i]->path, path) == 0) return i;
    }
    return -1;
}

int32_t documentIndex(const Document* document) {
    for (int32_t i = 0; i < documentTable.documentCount; ++i) {
        if (documentTable.documents[i] == document) return i;
    }
    return -1;
}

void touchCurrentDocument() {
    if (documentTable.currentIndex != 0) moveDocumentToFront(documentTable.currentIndex);
}

void resetDocumentTable() { documentTable = DocumentTable{}; }
