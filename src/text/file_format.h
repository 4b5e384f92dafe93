#pragma once
// How a document's lines lie in its file. The DOS form: every line followed
// by CR LF. With keepFormat, as the file had them: a line that loads as
// exactly its bytes, ended by the file's usual line end, needs nothing more;
// any other loaded line keeps a side block with its own line end and, when
// its text is not its bytes (TABs, trailing blanks), those bytes. A line is
// unchanged while its text is what its bytes load as, so no edit has to say
// that it changed one: unchanged lines are written as they were read.
#include <cstdint>

#include "platform/dos.h"
#include "text/document.h"

struct KeptLine {
    LineNode* line;
    int32_t byteCount;  // the line's bytes in its file, stored after this record; -1: its text is them
    uint8_t lineEnd;    // lineEndNone: the document's usual one
    uint8_t tabbed;     // its leading blanks are written as TABs
};

// Every side block, by its line: open addressing over a power-of-two table.
struct KeptLines {
    KeptLine** slots;
    uint32_t slotCount;
    uint32_t count;
    uint8_t slotBits;
};
extern KeptLines keptLines;

inline bool anyKeptLines() { return keptLines.count != 0; }
// No side blocks, as at start (for the tests); they are forgotten, not freed.
void resetKeptLines();
const KeptLine* keptLineOf(const LineNode* line);

// The line store keeps each block with its line's text. A line keeps its
// line end through every edit: joined, it has its own; split, the new line
// below takes the usual one.
void dropKeptLine(LineNode* line);
void moveKeptLine(LineNode* from, LineNode* to);
void exchangeKeptLines(LineNode* a, LineNode* b);  // takes no memory

// A line whose indentation is TABs in its file: one that began with a TAB,
// or that was given one (TabChar, Enter below such a line, a whole line
// through the paste buffer).
uint8_t lineIsTabbed(const LineNode* line);
void setLineTabbed(LineNode* line, uint8_t tabbed);
// As setLineTabbed, for the undo history: a block is never given back, and
// one is made only from what the heap has to spare; 0 when it had none.
uint8_t trySetLineTabbed(LineNode* line, uint8_t tabbed);

// Loading with keepFormat. The usual line end is the first one the file has
// until the file is read; then the one most of its lines have.
struct LineEndCounts {
    int32_t ofKind[5];  // loaded lines whose line end is not the usual one, by line end
};
// texts[k] as loaded into lines[k], lengths[k] of it kept.
void keepLoadedLines(Document* document, const TextLine* texts, const int32_t* lengths, LineNode** lines,
                     int32_t count, LineEndCounts* counts);
void chooseUsualLineEnd(Document* document, const TextLine* texts, int32_t count);
void settleLineEnds(Document* document, int32_t lineCount, const LineEndCounts& counts);

// The document's lines into a file opened for writing, in its form and its
// text form; false when a write failed. Takes nothing from the heap.
bool writeDocumentLines(DosFile* file, const Document* document);
