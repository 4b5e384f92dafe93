#pragma once
// Where every line of every list stands, kept by the line store as lines
// are created and deleted: each list's last line and line count, and its
// lines in sections of consecutive lines, each known by its first line. A
// line is found by its index in a walk along the sections and then inside
// one; a line's own section by a walk back to the first line of one. So the
// end of a list is known at once and any line is a few hundred steps away,
// however long the list; walking from the current line gives the same lines.
#include <cstdint>

#include "text/line_store.h"

// A section as loading fills it and as a split leaves it; one of more lines
// is split, one of fewer joins a neighbour that it fits with.
constexpr int32_t sectionLines = 256;
constexpr int32_t mostSectionLines = 2 * sectionLines;
constexpr int32_t fewSectionLines = sectionLines / 2;

// A run of consecutive lines of one list, from head down. A free record has
// list -1 and next the next free record.
struct LineSection {
    LineNode* head;
    int32_t count;
    int32_t list;
    int32_t next;  // the section below, -1 after the last
    int32_t prev;
};

// A free record has first null and firstSection the next free record.
struct LineList {
    const LineNode* first;
    LineNode* last;
    int32_t lineCount;
    int32_t firstSection;
    int32_t lastSection;
};

struct HeadSlot {
    const LineNode* head;  // null: an empty slot
    int32_t section;
};

struct LineIndex {
    LineSection* sections = nullptr;
    int32_t sectionRoom = 0;
    int32_t freeSection = -1;
    LineList* lists = nullptr;
    int32_t listRoom = 0;
    int32_t freeList = -1;
    // The sections by their first lines: open addressing over a power-of-two
    // table at most half full.
    HeadSlot* slots = nullptr;
    uint32_t slotCount = 0;
    uint32_t heads = 0;
    uint8_t slotBits = 0;
    // A line known to be in that section (null: none), where the next change
    // most likely comes: below the line made last, beside the one deleted
    // last, at the line found last. Spares the walk back.
    const LineNode* hintLine = nullptr;
    int32_t hintSection = -1;
    uint8_t givenUp = 0;
};
extern LineIndex lineIndexState;

// Links followed to find lines by their position: by the lookups, the
// motions and the index itself. Only counted, so that a test can tell what
// a key costs in steps.
extern uint64_t lineLinkSteps;

// For the line store, around its changes of the links. count lines were
// linked below after, each below the one before (after null: a new list,
// lines[0] its first line).
void indexNewLines(const LineNode* after, LineNode* const* lines, int32_t count);
// The line is about to be unlinked: its links are still as they were. The
// first line of a list is never unlinked (deleteLine moves the second
// line's text into it and unlinks the second).
void indexLineLeaving(const LineNode* line);
// The whole list, from its first line, is about to be freed.
void indexListLeaving(const LineNode* first);

// The list's last line and line count; false when the index knows nothing
// of the list (it gave up, the heap having had no room).
bool indexedListEnd(const LineNode* first, LineNode** last, int32_t* lineCount);
// The line with that index, 0 to the line count - 1; null when the index
// knows nothing of the list.
LineNode* indexedLine(const LineNode* first, int32_t index);

// Frees the index and keeps none from now on: lookups walk from the current
// line. What the heap running out of room leads to.
void giveUpLineIndex();
// An empty index, as at start (for the tests): its blocks are forgotten, not freed.
void resetLineIndex();
