#pragma once
// Documents, the document table and the files behind them.
#include <cstdint>

#include "text/line_store.h"

struct Document {
    LineNode* firstLine;
    char* path;
    LineNode* currentLine;
    int32_t leftColumn;
    int32_t topLine;
    int32_t cursorColumn;
    int32_t cursorRow;
    uint8_t modified;
    uint8_t pastEnd;
    uint64_t diskStamp;  // the file as last read or written (dosFileStamp); 0: none
    char* givenName;     // heap string: the name a new file named on the command line is made under
    // keepFormat: the line end most of the file's lines have (lineEndLF when
    // none is known), which every line without one of its own gets; and how
    // the file's last line ended.
    uint8_t lineEnd;
    uint8_t lastLineEnd;
    // utf8: how the file's text is read and written (textBytes or textUtf8),
    // and whether a byte-order mark comes before it.
    uint8_t textForm;
    uint8_t byteOrderMark;
};

// Bytes: each byte is its own character, written as it is (the only form
// without utf8). UTF-8: each byte is the session's character
// (platform/session_table.h), written in UTF-8.
enum : uint8_t { textBytes, textUtf8 };

// A document that comes from no line at all (a new or empty file) writes its
// lone empty line as nothing.
enum : uint8_t { lastLineNone, lastLineEnded, lastLineUnended };

constexpr int shortNameSize = 13;

struct DocumentTable {
    int32_t documentCount;
    Document** documents;
    char (*shortNames)[shortNameSize];
    int32_t currentIndex;
};
extern DocumentTable documentTable;

// The cursor's column in the text of its line.
inline int32_t textColumn(const Document* document) { return document->leftColumn + document->cursorColumn; }
// The index of the current line: topLine + cursorRow, less one on the
// past-end row.
int32_t currentLineIndex(const Document* document);
// The line with that index, walked to from the current line; an index beyond
// either end gives the first or the last line.
LineNode* lineAt(Document* document, int32_t index);
// As lineAt; when an end was reached first, index becomes that line's index.
LineNode* lineAtClamped(Document* document, int32_t* index);

// A new document at table index 0 (currentIndex 0), every field zero; the
// short name is cut to the 12 characters of its slot.
Document* addDocument(const char* shortName);
void moveDocumentToFront(int32_t index);
void removeDocument(int32_t index);
void renameDocument(Document* document, const char* name);
int32_t findDocument(const char* path);
int32_t documentIndex(const Document* document);
void touchCurrentDocument();
// An empty table, as at start (for the tests); its documents are forgotten,
// not freed.
void resetDocumentTable();
