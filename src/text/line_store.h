#pragma once
// Lines: doubly linked, each with its own zero-terminated text block whose
// capacity is a multiple of 8. Lines made and deleted here keep the line
// index of their list (line_index.h) in step, so only these functions link,
// unlink and free lines.
#include <cstdint>

struct LineNode {
    char* text;
    int32_t capacity;
    int32_t length;
    LineNode* prev;
    LineNode* next;
};

// What pads a line and stands for every column past its end.
constexpr char blank = ' ';

// The smallest multiple of 8 greater than the length.
constexpr int32_t roundedCapacity(int32_t length) { return (length + 8) & ~7; }

// A new empty line linked directly below after (or alone when after is null);
// its block has room for length characters, which the caller copies in.
LineNode* createLine(LineNode* after, int32_t length);
// count such lines, each linked below the one before (the first below
// after), made as count createLine calls would make them; it stops at the
// first the heap has no room for. Returns how many it made, into lines.
int32_t createLines(LineNode* after, const int32_t* lengths, int32_t count, LineNode** lines);
// Appends the text of following to line; following stays in the list.
void joinLines(LineNode* line, LineNode* following);
// Unlinks and frees the line and returns the line now in its place (null
// after the last). The first node of a list is never freed.
LineNode* deleteLine(LineNode* line);
// Frees every line of the list whose first line this is.
void freeLines(LineNode* first);
void appendChar(LineNode* line, char ch);
void appendText(LineNode* line, const char* text);
void insertChar(LineNode* line, int32_t position, char ch);
// Past the end the line is first padded with blanks up to the position.
void insertText(LineNode* line, int32_t position, const char* text);
// Removes one character, then the trailing blanks (never the one at column 0).
void deleteChar(LineNode* line, int32_t position);
// Cuts the line to the given length (not more than its length).
void truncateLine(LineNode* line, int32_t length);
// The two lines trade their texts (and what the file had of them).
void exchangeTexts(LineNode* a, LineNode* b);
// The order of a list's texts reversed; the nodes stay in place.
void reverseLines(LineNode* first);

// Runs of whole lines out of a list and back into one, nodes and all, for
// the undo history; neither takes memory, and the line index follows. A
// list's first line stays (its text may move, by exchangeTexts): unlinkLines
// takes the count lines below after out of its list as a chain of their own,
// outer links null, from *head to *tail; linkLines puts such a chain, from
// head on, in below after. freeUnlinkedLines frees a chain no list holds.
void unlinkLines(LineNode* after, int32_t count, LineNode** head, LineNode** tail);
void linkLines(LineNode* after, LineNode* head);
void freeUnlinkedLines(LineNode* head);

// One line of a text file, read into lineBuffer: the characters kept (at most
// 255, TAB as nine blanks), or -1 at the end of the file or on an error. A
// line ends at LF, CR LF, a lone CR or a NUL byte; a longer line comes in
// pieces of 255 characters.
constexpr int lineBufferSize = 256;
extern char lineBuffer[lineBufferSize];
struct DosFile;
int32_t readTextLine(DosFile* file, char* buffer);

// How a line of a file ended; none at the end of the file, or where the next
// piece goes on with the same line.
enum : uint8_t { lineEndNone, lineEndLF, lineEndCRLF, lineEndCR, lineEndNUL };

// The same lines, several at a time: their characters, not zero-terminated,
// stay in the buffer or where the file's read-ahead holds them, valid until
// the next read. At most `most` lines (at least 1); 0 at the end of the file
// or on an error.
struct TextLine {
    const char* text;
    int32_t length;
    uint8_t lineEnd;  // with lineBytesApart: the line's bytes in the file are not its text (TABs)
    const char* original;  // those bytes, with lineBytesApart
    int32_t originalLength;
};
constexpr uint8_t lineBytesApart = 0x80;
int32_t takeTextLines(DosFile* file, char* buffer, TextLine* lines, int32_t most);
// Lines as a host file has them: each whole, however long, its TABs as blanks
// to the tab stops (nextTabStop), with its bytes where they differ.
int32_t takeHostLines(DosFile* file, TextLine* lines, int32_t most);

// The tab stop after a column that a TAB in a file goes to: the next stop of
// tabpos (up to the longest line read in pieces), then every 8 columns.
int32_t nextTabStop(int32_t column);
// The blanks a TAB becomes when a file is read in the DOS form.
constexpr int tabBlanks = 9;

// The file being read is given up before its end: nothing of it is carried
// into the next file read (which may come at the same address).
void abandonLineRead();

// No file being read and no list end noted, as at start (for the tests); the
// host line's blocks are forgotten, not freed.
void resetLineStore();
