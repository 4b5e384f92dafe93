#include "text/undo_history.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstring>
#include <utility>

#include "config/settings.h"
#include "heap/heap.h"
#include "text/file_format.h"
#include "text/line_store.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

UndoPending undoPending{nullptr, -1};

namespace {

constexpr uint32_t noRecord = 0xFFFFFFFFu;
constexpr uint32_t firstCapacity = 64;
constexpr uint32_t slackKept = 4096;  // a step keeps less room than this, or than a quarter of it
constexpr int spareBlocks = 16;       // small step blocks kept for the next steps
constexpr uint32_t largestSpare = 4096;
constexpr uint32_t largestStep = 0x7FFF0000u;
constexpr uint32_t chunkBytes = 65536;
// For the command-line field of the status row, free while no command line is open.
constexpr char droppedText[] = "undo history dropped    ";
constexpr char noMemoryText[] = "no memory to undo       ";

enum : uint8_t { recordText, recordLines, recordReversed, recordToggled };

struct Record {
    uint32_t size;      // to its end; the next record starts at the next multiple of 8
    uint32_t previous;  // the offset of the record before it, noRecord for the first
    uint8_t type;
};

// Lines at, at + 1 ... changed in place, an entry each.
struct TextRecord : Record {
    int32_t at;
    int32_t count;
};

// A line's text is a prefix, a middle and a suffix that both of its texts
// share. The entry holds the middle of the text the line does not have now
// (stored bytes, in room enough for either middle) and whether that text's
// line was indented with TABs in its file.
struct TextEntry {
    int32_t prefix;
    int32_t suffix;
    int32_t stored;
    int32_t room;
    uint8_t tabbed;
};
constexpr uint32_t entryHeader = offsetof(TextEntry, tabbed) + 1;

// The lines at … at + live - 1 stand where the held chain of saved lines stood.
struct LinesRecord : Record {
    int32_t at;
    int32_t saved;
    int32_t live;
    LineNode* head;
    LineNode* tail;
    uint64_t held;  // the bytes of the held lines
};

// Another document's lines reversed (the paste buffer, which lives for the
// whole run), or a flag inverted.
struct ReversedRecord : Record {
    Document* target;
};
struct ToggledRecord : Record {
    uint8_t* flag;
};

// A step's records fill a block; those of a large step (a Change All) a run
// of blocks of at most chunkBytes each, the later ones marked continues, so
// that none is ever copied whole as it grows. Undo and Redo take the run.
struct UndoStep {
    UndoStep* prev;
    UndoStep* next;
    uint64_t held;      // the bytes of the lines its records hold
    uint32_t used;      // the bytes of its records, which follow this header
    uint32_t capacity;  // the bytes there is room for
    uint32_t last;      // the offset of the last record, noRecord while none
    uint32_t seq;       // the state after it
    UndoPlace before;
    UndoPlace after;
    uint8_t kind;
    uint8_t changesText;
    uint8_t continues;  // the block goes on with the step of the one before
};

struct UndoHistory {
    UndoHistory* nextHistory;
    const Document* document;
    UndoStep* first;
    UndoStep* last;
    UndoStep* current;  // the last step applied; null in the oldest state kept
    uint32_t nextSeq;
    uint32_t baseSeq;   // the oldest state kept
    uint32_t savedSeq;  // the state last written to the file
    uint8_t savedReachable;
    uint64_t bytes;     // its steps and the lines they hold
};

struct Recorder {
    UndoHistory* histories;
    int32_t depth;   // commands under way, one inside the other
    int32_t groups;
    uint8_t scopeKind;
    const Document* scopeDocument;
    UndoPlace scopeStart;
    uint8_t scopeModified;  // the document's flag at the start
    uint8_t stepMadeInScope;
    UndoHistory* open;  // its last step is the one being recorded
    uint8_t openKind;
    const Document* suspended;  // its history went during the step: nothing more of it is recorded
    LineNode* pendingLine;      // the line of undoPending
    uint32_t pendingEntry;      // the offset of its entry in the open step
    uint8_t applying;
    const char* message;  // for the status row
    UndoStep* spares[spareBlocks];
    int32_t spareCount;
};
Recorder recorder;

uint32_t roundUp8(uint32_t n) { return (n + 7) & ~7u; }
uint32_t entrySize(int32_t room) { return (entryHeader + static_cast<uint32_t>(room) + 3) & ~3u; }
char* entryBytes(TextEntry* e) { return reinterpret_cast<char*>(e) + entryHeader; }
TextEntry* firstEntry(TextRecord* r) { return reinterpret_cast<TextEntry*>(r + 1); }
TextEntry* nextEntry(TextEntry* e) { return reinterpret_cast<TextEntry*>(reinterpret_cast<char*>(e) + entrySize(e->room)); }

char* recordsOf(UndoStep* s) { return reinterpret_cast<char*>(s + 1); }
Record* recordAt(UndoStep* s, uint32_t offset) { return reinterpret_cast<Record*>(recordsOf(s) + offset); }
Record* lastRecord(UndoStep* s) { return s->last == noRecord ? nullptr : recordAt(s, s->last); }
uint32_t nextRecord(UndoStep* s, uint32_t offset) { return roundUp8(offset + recordAt(s, offset)->size); }

uint64_t limitBytes() { return undoLimit > 0 ? static_cast<uint64_t>(undoLimit) * 1024 : 0; }

UndoPlace placeOf(const Document* d) {
    return UndoPlace{d->topLine + d->cursorRow, d->leftColumn + d->cursorColumn, d->topLine, d->leftColumn, d->pastEnd};
}

uint64_t lineBytes(const LineNode* line) { return sizeof(LineNode) + static_cast<uint64_t>(line->capacity) + 8; }

uint64_t chainBytes(const LineNode* line) {
    uint64_t bytes = 0;
    for (; line; line = line->next) bytes += lineBytes(line);
    return bytes;
}

uint64_t stepBytes(const UndoStep* s) { return sizeof(UndoStep) + s->capacity + s->held; }

uint32_t currentSeq(const UndoHistory* h) { return h->current ? h->current->seq : h->baseSeq; }

void showMessage(const char* text) { recorder.message = text; }

void clearPending() {
    undoPending = UndoPending{nullptr, -1};
    recorder.pendingLine = nullptr;
}

// --- steps and histories

// Blocks for steps: a small one given back is kept for a step to come, so
// that with a full history, where each new step takes the place of the
// oldest, steps come and go without the heap. *capacity gets what the block
// has room for.
UndoStep* takeBlock(uint32_t* capacity) {
    for (int32_t k = 0; k < recorder.spareCount; ++k) {
        UndoStep* s = recorder.spares[k];
        if (s->capacity < *capacity) continue;
        recorder.spares[k] = recorder.spares[--recorder.spareCount];
        *capacity = s->capacity;
        return s;
    }
    return static_cast<UndoStep*>(memTryAlloc(static_cast<uint32_t>(sizeof(UndoStep)) + *capacity));
}

void giveBackBlock(UndoStep* s) {
    if (s->capacity <= largestSpare && recorder.spareCount < spareBlocks) recorder.spares[recorder.spareCount++] = s;
    else memFree(s);
}

void freeStep(UndoHistory* h, UndoStep* s) {
    h->bytes -= stepBytes(s);
    for (uint32_t at = s->last; at != noRecord;) {
        Record* r = recordAt(s, at);
        if (r->type == recordLines) freeUnlinkedLines(static_cast<LinesRecord*>(r)->head);
        at = r->previous;
    }
    giveBackBlock(s);
}

UndoStep* stepStart(UndoStep* s) {
    while (s->continues) s = s->prev;
    return s;
}

// The oldest step, applied, goes, all its blocks: the state after it
// becomes the oldest kept.
void dropFirstStep(UndoHistory* h) {
    do {
        UndoStep* s = h->first;
        h->first = s->next;
        if (h->first) h->first->prev = nullptr;
        else h->last = nullptr;
        if (h->current == s) h->current = nullptr;
        h->baseSeq = s->seq;
        freeStep(h, s);
    } while (h->first && h->first->continues);
    if (h->savedSeq < h->baseSeq) h->savedReachable = 0;
}

// The steps undone go when a new one is made.
void discardRedoSteps(UndoHistory* h) {
    UndoStep* s = h->current ? h->current->next : h->first;
    if (!s) return;
    if (h->savedSeq > currentSeq(h)) h->savedReachable = 0;
    if (h->current) h->current->next = nullptr;
    else h->first = nullptr;
    h->last = h->current;
    while (s) {
        UndoStep* next = s->next;
        freeStep(h, s);
        s = next;
    }
}

UndoHistory* findHistory(const Document* d) {
    for (UndoHistory* h = recorder.histories; h; h = h->nextHistory)
        if (h->document == d) return h;
    return nullptr;
}

// A document that was modified before its history began can never be
// undone back to its file.
UndoHistory* historyFor(const Document* d) {
    if (UndoHistory* h = findHistory(d)) return h;
    auto* h = static_cast<UndoHistory*>(memTryAlloc(sizeof(UndoHistory)));
    if (!h) return nullptr;
    bool modified = recorder.depth > 0 && recorder.scopeDocument == d ? recorder.scopeModified : d->modified;
    *h = UndoHistory{recorder.histories, d, nullptr, nullptr, nullptr, 1, 0, 0, static_cast<uint8_t>(modified ? 0 : 0xFF), 0};
    recorder.histories = h;
    return h;
}

void freeHistory(UndoHistory* h) {
    while (h->first) {
        UndoStep* next = h->first->next;
        freeStep(h, h->first);
        h->first = next;
    }
    UndoHistory** link = &recorder.histories;
    while (*link != h) link = &(*link)->nextHistory;
    *link = h->nextHistory;
    if (recorder.open == h) {
        recorder.open = nullptr;
        clearPending();
    }
    memFree(h);
}

// The heap could not hold it, or one step was more than undoLimit: the
// history goes, and whatever else the step being recorded changes goes
// unrecorded.
void dropHistory(UndoHistory* h) {
    const Document* d = h->document;
    bool recording = recorder.open == h;
    freeHistory(h);
    if (recording) recorder.suspended = d;
    showMessage(droppedText);
}

// The oldest steps go while the history is over undoLimit; the step being
// recorded, over it alone, takes the whole history with it.
bool keepWithinLimit(UndoHistory* h) {
    uint64_t limit = limitBytes();
    while (h->bytes > limit && h->first != stepStart(h->last)) dropFirstStep(h);
    if (h->bytes <= limit) return true;
    dropHistory(h);
    return false;
}

void relink(UndoHistory* h, const UndoStep* old, UndoStep* moved) {
    if (moved == old) return;
    if (moved->prev) moved->prev->next = moved;
    else h->first = moved;
    if (moved->next) moved->next->prev = moved;
    else h->last = moved;
    if (h->current == old) h->current = moved;
}

// A new block and a copy rather than memRealloc: the heap serves a new
// block from its end, and takes one back, without walking all its blocks.
bool resizeStep(UndoHistory* h, UndoStep* s, uint32_t capacity) {
    uint32_t room = capacity;
    UndoStep* moved = takeBlock(&room);
    if (!moved) return false;
    std::memcpy(moved, s, sizeof(UndoStep) + std::min(s->used, capacity));
    h->bytes = h->bytes - s->capacity + room;
    moved->capacity = room;
    giveBackBlock(s);
    relink(h, s, moved);
    return true;
}

// The last block grown to hold records up to end. False when the heap has
// no room or undoLimit is passed: the history is gone then.
bool growLastBlock(UndoHistory* h, uint64_t end) {
    UndoStep* s = h->last;
    uint64_t grown = std::max<uint64_t>(end, std::min<uint64_t>(uint64_t(s->capacity) * 2, chunkBytes));
    if (grown <= largestStep && resizeStep(h, s, static_cast<uint32_t>(grown))) return keepWithinLimit(h);
    dropHistory(h);
    return false;
}

inline bool reserve(UndoHistory* h, uint64_t end) { return end <= h->last->capacity || growLastBlock(h, end); }

UndoStep* openBlock(UndoHistory* h, uint32_t capacity, UndoPlace before, uint8_t kind, uint8_t continues) {
    UndoStep* s = takeBlock(&capacity);
    if (!s) return nullptr;
    *s = UndoStep{h->last, nullptr, 0, 0, capacity, noRecord, h->nextSeq++, before, UndoPlace{}, kind, 0, continues};
    if (h->last) h->last->next = s;
    else h->first = s;
    h->last = h->current = s;
    h->bytes += stepBytes(s);
    return s;
}

enum : uint8_t { noRoom, roomHere, roomInNextBlock };

// Room for size bytes more at the end of the step being recorded (a record
// starts on a multiple of 8): in its last block, grown up to a chunk, or
// else in a block that continues it.
uint8_t roomAtEnd(UndoHistory* h, uint32_t size, bool record) {
    UndoStep* s = h->last;
    uint64_t end = uint64_t(record ? roundUp8(s->used) : s->used) + size;
    if (end <= s->capacity) return roomHere;
    if (s->capacity < chunkBytes || s->last == noRecord) return growLastBlock(h, end) ? roomHere : noRoom;
    uint32_t capacity = std::max(chunkBytes, std::bit_ceil(size));
    if (!openBlock(h, capacity, s->before, s->kind, 0xFF)) {
        dropHistory(h);
        return noRoom;
    }
    return keepWithinLimit(h) ? roomInNextBlock : noRoom;
}

// Room from the start for the record that opens it: most steps (a run of
// typing) never grow.
UndoStep* openStep(UndoHistory* h, const Document* d, uint32_t firstRecord) {
    discardRedoSteps(h);
    uint32_t capacity = std::max(firstCapacity, std::bit_ceil(std::min(firstRecord, chunkBytes)));
    bool scopeStart = recorder.depth > 0 && !recorder.stepMadeInScope && recorder.scopeDocument == d;
    uint8_t kind = recorder.depth > 0 ? recorder.scopeKind : uint8_t{undoOther};
    UndoStep* s = openBlock(h, std::max(capacity, firstRecord), scopeStart ? recorder.scopeStart : placeOf(d), kind, 0);
    if (!s) return nullptr;
    recorder.open = h;
    recorder.openKind = kind;
    if (recorder.depth > 0) recorder.stepMadeInScope = 0xFF;
    return s;
}

// The step ends where the record before it ends again: an entry that
// extends that record goes right after its last.
void removeLastRecord(UndoStep* s) {
    s->last = recordAt(s, s->last)->previous;
    s->used = s->last == noRecord ? 0 : s->last + recordAt(s, s->last)->size;
}

// A new record of size bytes at the end of the step being recorded, with
// room for more bytes after it; null when there is no room (the history is
// gone).
Record* appendRecord(UndoHistory* h, uint8_t type, uint32_t size, uint32_t more = 0) {
    if (roomAtEnd(h, size + more, true) == noRoom) return nullptr;
    UndoStep* s = h->last;
    uint32_t at = roundUp8(s->used);
    Record* r = recordAt(s, at);
    std::memset(r, 0, size);
    r->size = size;
    r->previous = s->last;
    r->type = type;
    s->last = at;
    s->used = at + size;
    return r;
}

// --- the line changed last, down to the bytes that differ

// The bytes two texts share at their starts, of at most n: sixteen at a
// time, as every changed line is compared once with what it was.
int32_t commonPrefix(const char* a, const char* b, int32_t n) {
    int32_t k = 0;
#ifdef __SSE2__
    for (; k + 16 <= n; k += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
        __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
        if (auto differ = ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFF)
            return k + std::countr_zero(differ);
    }
#endif
    for (; k + 8 <= n; k += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + k, 8);
        std::memcpy(&y, b + k, 8);
        if (x != y) return k + std::countr_zero(x ^ y) / 8;
    }
    while (k < n && a[k] == b[k]) ++k;
    return k;
}

// The same at their ends, aEnd and bEnd just past them.
int32_t commonSuffix(const char* aEnd, const char* bEnd, int32_t n) {
    int32_t k = 0;
#ifdef __SSE2__
    for (; k + 16 <= n; k += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(aEnd - k - 16));
        __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bEnd - k - 16));
        if (auto differ = ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFF)
            return k + std::countl_zero(differ) - 16;
    }
#endif
    for (; k + 8 <= n; k += 8) {
        uint64_t x, y;
        std::memcpy(&x, aEnd - k - 8, 8);
        std::memcpy(&y, bEnd - k - 8, 8);
        if (x != y) return k + std::countl_zero(x ^ y) / 8;
    }
    while (k < n && aEnd[-k - 1] == bEnd[-k - 1]) ++k;
    return k;
}

// Copies of the few bytes a line or a match has, in place of memcpy's calls.
void copyBytes(char* to, const char* from, int32_t count) {
    int32_t k = 0;
#ifdef __SSE2__
    for (; k + 16 <= count; k += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
#endif
    for (; k < count; ++k) to[k] = from[k];
}

// False when the entry needed room the heap did not have (the history is gone).
bool compactPending(UndoHistory* h) {
    LineNode* line = recorder.pendingLine;
    if (!line) return true;
    uint32_t offset = recorder.pendingEntry;
    clearPending();
    UndoStep* s = h->last;
    auto* e = reinterpret_cast<TextEntry*>(recordsOf(s) + offset);
    const char* old = entryBytes(e);
    int32_t oldLength = e->stored, newLength = line->length;
    int32_t shorter = std::min(oldLength, newLength);
    int32_t prefix = commonPrefix(old, line->text, shorter);
    int32_t suffix = commonSuffix(old + oldLength, line->text + newLength, shorter - prefix);
    int32_t middle = oldLength - prefix - suffix, live = newLength - prefix - suffix;
    auto* r = static_cast<TextRecord*>(lastRecord(s));
    if (middle == 0 && live == 0 && e->tabbed == lineIsTabbed(line)) {  // the line is as it was
        s->used = offset;
        r->size = s->used - s->last;
        if (--r->count == 0) removeLastRecord(s);
        return true;
    }
    copyBytes(entryBytes(e), old + prefix, middle);  // forward, to where it starts: never over what is still to come
    int32_t room = std::max(middle, live);
    uint32_t end = offset + entrySize(room);
    if (!reserve(h, end)) return false;
    s = h->last;
    e = reinterpret_cast<TextEntry*>(recordsOf(s) + offset);
    e->prefix = prefix;
    e->suffix = suffix;
    e->stored = middle;
    e->room = room;
    s->used = end;
    lastRecord(s)->size = s->used - s->last;
    return true;
}

// The history that a change of the document goes into, with its step open
// (with room for a record of that size when it opens); null when nothing is
// recorded.
UndoHistory* recordingFor(const Document* d, uint32_t record) {
    if (recorder.applying || recorder.suspended == d || limitBytes() == 0) return nullptr;
    if (recorder.open) {
        if (recorder.open->document == d) return compactPending(recorder.open) ? recorder.open : nullptr;
        undoCloseStep();  // a replay moved on to another document
    }
    UndoHistory* h = historyFor(d);
    if (h && openStep(h, d, record)) return h;
    if (h) dropHistory(h);
    else showMessage(droppedText);
    recorder.suspended = d;
    return nullptr;
}

LinesRecord* lastLinesRecord(UndoStep* s) {
    Record* r = lastRecord(s);
    return r && r->type == recordLines ? static_cast<LinesRecord*>(r) : nullptr;
}

void holdLines(UndoHistory* h, LinesRecord* r, uint64_t bytes) {
    r->held += bytes;
    h->last->held += bytes;
    h->bytes += bytes;
}

bool stepChangesText(UndoStep* s, const Document* d) {
    for (uint32_t at = s->last; at != noRecord;) {
        Record* r = recordAt(s, at);
        if (r->type == recordText || r->type == recordLines) return true;
        if (r->type == recordReversed && static_cast<ReversedRecord*>(r)->target == d) return true;
        at = r->previous;
    }
    return false;
}

// The line at index came in with the step's last record, which takes it out
// whole when undone: nothing to note of it.
bool putInByLastRecord(UndoHistory* h, int32_t index) {
    LinesRecord* lines = lastLinesRecord(h->last);
    return lines && index >= lines->at && index < lines->at + lines->live;
}

// An entry with room for room bytes, for the line at index, at the end of
// the step's last Text record (a new record unless the line follows the last
// one's lines); its offset in *offset. Null when there is no room for it
// (the history is gone).
TextEntry* newEntry(UndoHistory* h, int32_t index, int32_t room, uint32_t* offset) {
    auto* t = static_cast<TextRecord*>(lastRecord(h->last));
    uint32_t size = entrySize(room);
    uint8_t where = t && t->type == recordText && index == t->at + t->count ? roomAtEnd(h, size, false) : uint8_t{roomInNextBlock};
    if (where == noRoom) return nullptr;
    if (where == roomInNextBlock) {  // a record of its own
        if (!(t = static_cast<TextRecord*>(appendRecord(h, recordText, sizeof(TextRecord), size)))) return nullptr;
        t->at = index;
    }
    UndoStep* s = h->last;
    t = static_cast<TextRecord*>(lastRecord(s));
    *offset = s->used;
    s->used = *offset + size;
    ++t->count;
    t->size = s->used - s->last;
    return reinterpret_cast<TextEntry*>(recordsOf(s) + *offset);
}

// --- undoing and redoing

enum : uint8_t { applied, outOfMemory, inconsistent };

// Where the walk through the document stands: a line of it and its index.
struct Walk {
    Document* document;
    LineNode* line;
    int32_t index;
};

LineNode* walkTo(Walk& w, int32_t index) {
    if (index < 0) return nullptr;
    while (w.index > index && w.line->prev) {
        w.line = w.line->prev;
        --w.index;
    }
    while (w.index < index && w.line->next) {
        w.line = w.line->next;
        ++w.index;
    }
    return w.index == index ? w.line : nullptr;
}

struct Applying {
    UndoHistory* history;
    UndoStep* step;
    Walk walk;
    int32_t first, last;
    uint8_t moved;
};

// The line takes the text the entry holds, the entry the line's.
uint8_t exchangeEntry(LineNode* line, TextEntry* e) {
    int32_t prefix = e->prefix, suffix = e->suffix;
    int32_t live = line->length - prefix - suffix;
    if (prefix < 0 || suffix < 0 || live < 0 || live > e->room) return inconsistent;
    int32_t length = prefix + e->stored + suffix;
    if (length >= line->capacity) {
        int32_t capacity = roundedCapacity(length);
        auto* text = static_cast<char*>(memTryRealloc(line->text, static_cast<uint32_t>(capacity)));
        if (!text) return outOfMemory;
        line->text = text;
        line->capacity = capacity;
    }
    uint8_t tabbed = lineIsTabbed(line);
    if (tabbed != e->tabbed && !trySetLineTabbed(line, e->tabbed)) return outOfMemory;
    char* middle = line->text + prefix;
    char* held = entryBytes(e);
    int32_t shared = std::min(live, e->stored);
    std::swap_ranges(middle, middle + shared, held);
    if (live > e->stored) {
        std::memcpy(held + shared, middle + shared, static_cast<size_t>(live - shared));
        std::memmove(middle + shared, middle + live, static_cast<size_t>(suffix) + 1);
    } else if (e->stored > live) {
        std::memmove(middle + e->stored, middle + live, static_cast<size_t>(suffix) + 1);
        std::memcpy(middle + shared, held + shared, static_cast<size_t>(e->stored - shared));
    }
    line->length = length;
    e->stored = live;
    e->tabbed = tabbed;
    return applied;
}

// All of the record's lines or none.
uint8_t applyText(Applying& a, TextRecord* r) {
    LineNode* start = walkTo(a.walk, r->at);
    if (!start) return inconsistent;
    LineNode* line = start;
    TextEntry* e = firstEntry(r);
    int32_t done = 0;
    uint8_t result = applied;
    for (; done < r->count; ++done, e = nextEntry(e), line = line->next) {
        result = line ? exchangeEntry(line, e) : uint8_t{inconsistent};
        if (result != applied) break;
    }
    if (result != applied) {
        line = start;
        e = firstEntry(r);
        for (int32_t k = 0; k < done; ++k, e = nextEntry(e), line = line->next) exchangeEntry(line, e);
        return result;
    }
    a.first = std::min(a.first, r->at);
    a.last = std::max(a.last, r->at + r->count - 1);
    return applied;
}

// The chain from head to tail with one line more at its front.
void putInFront(LineNode* line, LineNode** head, LineNode** tail) {
    line->prev = nullptr;
    line->next = *head;
    if (*head) (*head)->prev = line;
    else *tail = line;
    *head = line;
}

// At the start of the list its first line stays, as the line index knows the
// list by it: its text trades places with the text that is to stand first,
// and the runs go in and out below it. The live run goes out as *out, in its
// order.
void spliceAtFirst(LineNode* first, LinesRecord* r, LineNode** outHead, LineNode** outTail) {
    LineNode* head = r->head;
    if (r->saved > 0) {
        LineNode* rest = head->next;  // the held lines after the one that goes first
        LineNode* restTail = rest ? r->tail : nullptr;
        if (rest) rest->prev = nullptr;
        head->next = nullptr;
        exchangeTexts(first, head);  // head holds the first line's text now
        if (r->live > 0) {
            if (r->live > 1) unlinkLines(first, r->live - 1, outHead, outTail);
            putInFront(head, outHead, outTail);
            if (rest) linkLines(first, rest);
        } else {  // below the first line: the rest of the held lines, then its old text
            if (rest) {
                restTail->next = head;
                head->prev = restTail;
            }
            linkLines(first, rest ? rest : head);
        }
        return;
    }
    LineNode* survivor = first;
    for (int32_t k = 0; k < r->live; ++k) survivor = survivor->next;
    exchangeTexts(first, survivor);  // the survivor holds the first line's text now
    unlinkLines(first, r->live, outHead, outTail);
    if (r->live > 1) {  // the survivor, last of the run, goes to its front
        LineNode* before = survivor->prev;
        before->next = nullptr;
        *outTail = before;
        putInFront(survivor, outHead, outTail);
    }
}

// The live lines out into the record, its held lines in their place.
uint8_t applyLines(Applying& a, LinesRecord* r) {
    Document* d = a.walk.document;
    LineNode* before = nullptr;
    if (r->at > 0 && !(before = walkTo(a.walk, r->at - 1))) return inconsistent;
    LineNode* after = before ? before->next : d->firstLine;
    for (int32_t k = 0; k < r->live; ++k, after = after->next)
        if (!after) return inconsistent;
    if (r->saved == 0 && !before && !after) return inconsistent;  // no line would be left
    LineNode* outHead = nullptr;
    LineNode* outTail = nullptr;
    if (!before) {
        spliceAtFirst(d->firstLine, r, &outHead, &outTail);
    } else {
        if (r->live > 0) unlinkLines(before, r->live, &outHead, &outTail);
        if (r->saved > 0) linkLines(before, r->head);
    }
    std::swap(r->saved, r->live);
    r->head = outHead;
    r->tail = outTail;
    uint64_t held = chainBytes(r->head);
    a.step->held = a.step->held - r->held + held;
    a.history->bytes = a.history->bytes - r->held + held;
    r->held = held;
    a.walk.line = before ? before : d->firstLine;
    a.walk.index = before ? r->at - 1 : 0;
    a.first = std::min(a.first, r->at);
    a.moved = 0xFF;
    return applied;
}

uint8_t applyRecord(Applying& a, uint32_t offset) {
    Record* r = recordAt(a.step, offset);
    switch (r->type) {
    case recordText: return applyText(a, static_cast<TextRecord*>(r));
    case recordLines: return applyLines(a, static_cast<LinesRecord*>(r));
    case recordReversed: {
        Document* target = static_cast<ReversedRecord*>(r)->target;
        reverseLines(target->firstLine);
        if (target == a.walk.document) {
            a.first = 0;
            a.moved = 0xFF;
        } else if (UndoHistory* other = findHistory(target)) {
            freeHistory(other);  // its lines no longer stand where its records say
        }
        return applied;
    }
    case recordToggled: {
        uint8_t* flag = static_cast<ToggledRecord*>(r)->flag;
        *flag = *flag ? 0 : 0xFF;
        return applied;
    }
    default: return inconsistent;
    }
}

// The records of the step, the last first (undo) or the first first (redo);
// when one cannot be applied, those applied go back and the step is as it was.
uint8_t applyStep(Applying& a, int direction) {
    UndoStep* s = a.step;
    uint32_t failed = noRecord;
    uint8_t result = applied;
    if (direction < 0) {
        for (uint32_t at = s->last; at != noRecord; at = recordAt(s, at)->previous) {
            if ((result = applyRecord(a, at)) != applied) {
                failed = at;
                break;
            }
        }
        if (failed != noRecord)
            for (uint32_t at = nextRecord(s, failed); at < s->used; at = nextRecord(s, at)) applyRecord(a, at);
    } else {
        for (uint32_t at = 0; at < s->used; at = nextRecord(s, at)) {
            if ((result = applyRecord(a, at)) != applied) {
                failed = at;
                break;
            }
        }
        if (failed != noRecord)
            for (uint32_t at = recordAt(s, failed)->previous; at != noRecord; at = recordAt(s, at)->previous)
                applyRecord(a, at);
    }
    return result;
}

// The cursor where the place says, on a line that is there; the view as it
// was then (the caller fits it to the window).
void putCursor(Walk& w, UndoPlace* p) {
    Document* d = w.document;
    int32_t index = std::max(0, p->row - (p->pastEnd ? 1 : 0));
    LineNode* line = walkTo(w, index);
    if (!line) {
        line = w.line;  // the nearest end
        index = w.index;
    }
    d->currentLine = line;
    d->pastEnd = p->pastEnd && !line->next ? 0xFF : 0;
    p->row = index + (d->pastEnd ? 1 : 0);
    p->pastEnd = d->pastEnd;
    p->column = std::max(0, p->column);
    d->topLine = std::clamp(p->topLine, 0, p->row);
    d->leftColumn = std::clamp(p->leftColumn, 0, p->column);
    d->cursorRow = p->row - d->topLine;
    d->cursorColumn = p->column - d->leftColumn;
}

uint8_t differsFromSaved(const UndoHistory* h) {
    if (!h->savedReachable) return 0xFF;
    uint32_t here = currentSeq(h);
    if (here > h->savedSeq) {
        for (const UndoStep* s = h->current; s && s->seq > h->savedSeq; s = s->prev)
            if (s->changesText) return 0xFF;
    } else {
        for (const UndoStep* s = h->current ? h->current->next : h->first; s && s->seq <= h->savedSeq; s = s->next)
            if (s->changesText) return 0xFF;
    }
    return 0;
}

}  // namespace

UndoGroup::UndoGroup() { ++recorder.groups; }
UndoGroup::~UndoGroup() { --recorder.groups; }

void undoBeginCommand(const Document* shown, uint8_t kind) {
    if (recorder.depth++ > 0) return;
    bool continues = recorder.open && kind != undoOther && kind == recorder.openKind && recorder.open->document == shown;
    if (!continues) undoCloseStep();
    recorder.suspended = nullptr;
    recorder.scopeKind = kind;
    recorder.scopeDocument = shown;
    recorder.scopeStart = placeOf(shown);
    recorder.scopeModified = shown->modified;
    recorder.stepMadeInScope = 0;
}

void undoEndCommand() {
    if (--recorder.depth > 0) return;
    if (recorder.open && recorder.openKind == undoOther) undoCloseStep();
}

const char* undoTakeMessage() {
    const char* text = recorder.message;
    recorder.message = nullptr;
    return text;
}

void resetUndoHistory() {
    recorder = Recorder{};
    undoPending = UndoPending{nullptr, -1};
}

void undoStepBoundary() {
    if (recorder.groups == 0) undoCloseStep();
}

void undoCloseStep() {
    UndoHistory* h = recorder.open;
    if (!h) return;
    if (!compactPending(h)) {
        recorder.suspended = nullptr;  // the step is over
        return;
    }
    recorder.open = nullptr;
    UndoStep* s = h->last;
    while (s->last == noRecord) {  // nothing changed in it after all: no block
        bool continued = s->continues;
        h->last = h->current = s->prev;
        if (h->last) h->last->next = nullptr;
        else h->first = nullptr;
        freeStep(h, s);
        if (!continued) return;
        s = h->last;
    }
    s->after = placeOf(h->document);
    for (UndoStep* b = s;; b = b->prev) {
        b->changesText = stepChangesText(b, h->document) ? 0xFF : 0;
        if (!b->continues) break;
    }
    if (s->capacity - s->used >= std::max(slackKept, s->used / 4)) resizeStep(h, s, s->used);
    keepWithinLimit(h);
}

void undoNoteChangeSlowly(Document* d, LineNode* line, int32_t index) {
    UndoHistory* h = recordingFor(d, sizeof(TextRecord) + entrySize(line->length));
    if (!h || putInByLastRecord(h, index)) return;
    uint32_t offset = 0;
    TextEntry* e = newEntry(h, index, line->length, &offset);
    if (!e) return;
    *e = TextEntry{0, 0, line->length, line->length, lineIsTabbed(line)};
    copyBytes(entryBytes(e), line->text, line->length);
    undoPending = UndoPending{d, index};
    recorder.pendingLine = line;
    recorder.pendingEntry = offset;
}

// A Change All goes through here for every line it changes: the common case,
// the next line of the record being made, takes no more than its entry.
void undoNoteReplace(Document* d, LineNode* line, int32_t index, int32_t column, int32_t removed, int32_t inserted) {
    if (undoPending.document == d && undoPending.index == index) return;
    int32_t suffix = line->length - column - removed, room = std::max(removed, inserted);
    // Blanks at the end of the line after the bytes removed would go with
    // them: then the line is recorded from its whole text.
    if ((column | removed | inserted | suffix) < 0 || (suffix > 0 && line->text[line->length - 1] == ' '))
        return undoNoteChangeSlowly(d, line, index);
    UndoHistory* h = recorder.open;
    if (!h || h->document != d || recorder.pendingLine) h = recordingFor(d, sizeof(TextRecord) + entrySize(room));
    if (!h) return;
    UndoStep* s = h->last;
    Record* r = lastRecord(s);
    TextEntry* e = nullptr;
    if (r && r->type == recordText) {
        auto* text = static_cast<TextRecord*>(r);
        if (index == text->at + text->count - 1) return undoNoteChangeSlowly(d, line, index);  // changed again
        uint32_t end = s->used + entrySize(room);
        if (index == text->at + text->count && end <= s->capacity) {  // the next line of the record
            e = reinterpret_cast<TextEntry*>(recordsOf(s) + s->used);
            s->used = end;
            ++text->count;
            text->size = end - s->last;
        }
    } else if (r && r->type == recordLines) {
        auto* lines = static_cast<LinesRecord*>(r);
        if (index >= lines->at && index < lines->at + lines->live) return;  // it goes out whole
    }
    uint32_t offset = 0;
    if (!e && !(e = newEntry(h, index, room, &offset))) return;
    e->prefix = column;
    e->suffix = suffix;
    e->stored = removed;
    e->room = room;
    e->tabbed = anyKeptLines() ? lineIsTabbed(line) : 0;
    copyBytes(entryBytes(e), line->text + column, removed);
}

void undoNoteInserted(Document* d, int32_t index, int32_t count) {
    if (count <= 0) return;
    UndoHistory* h = recordingFor(d, sizeof(LinesRecord));
    if (!h) return;
    if (LinesRecord* lines = lastLinesRecord(h->last); lines && index >= lines->at && index <= lines->at + lines->live) {
        lines->live += count;
        return;
    }
    auto* lines = static_cast<LinesRecord*>(appendRecord(h, recordLines, sizeof(LinesRecord)));
    if (!lines) return;
    lines->at = index;
    lines->live = count;
}

LineNode* undoRemoveLine(Document* d, LineNode* line, int32_t index) {
    if (!line->prev && !line->next) {  // the only line is emptied, not removed
        undoNoteChange(d, line, index);
        return deleteLine(line);
    }
    UndoHistory* h = recordingFor(d, sizeof(LinesRecord));
    if (!h) return deleteLine(line);
    LinesRecord* lines = lastLinesRecord(h->last);
    if (lines && index >= lines->at && index < lines->at + lines->live) {  // put in by this record
        --lines->live;
        return deleteLine(line);
    }
    if (!lines || index != lines->at + lines->live) {
        lines = static_cast<LinesRecord*>(appendRecord(h, recordLines, sizeof(LinesRecord)));
        if (!lines) return deleteLine(line);
        lines->at = index;
    }
    // The first line of a list stays: the text below moves into it and that line goes.
    LineNode* inPlace = line->prev ? line->next : line;
    if (!line->prev) exchangeTexts(line, line->next);
    LineNode* going = nullptr;
    LineNode* tail = nullptr;
    unlinkLines(line->prev ? line->prev : line, 1, &going, &tail);
    if (lines->tail) {
        lines->tail->next = going;
        going->prev = lines->tail;
    } else {
        lines->head = going;
    }
    lines->tail = going;
    ++lines->saved;
    holdLines(h, lines, lineBytes(going));
    keepWithinLimit(h);
    return inPlace;
}

void undoNoteReversed(Document* d, Document* reversed) {
    UndoHistory* h = recordingFor(d, sizeof(ReversedRecord));
    if (!h) return;
    auto* r = static_cast<ReversedRecord*>(appendRecord(h, recordReversed, sizeof(ReversedRecord)));
    if (r) r->target = reversed;
}

void undoNoteToggled(Document* d, uint8_t* flag) {
    UndoHistory* h = recordingFor(d, sizeof(ToggledRecord));
    if (!h) return;
    auto* r = static_cast<ToggledRecord*>(appendRecord(h, recordToggled, sizeof(ToggledRecord)));
    if (r) r->flag = flag;
}

void undoNoteSaved(Document* d) {
    if (recorder.open && recorder.open->document == d) undoCloseStep();
    if (UndoHistory* h = findHistory(d)) {
        h->savedSeq = currentSeq(h);
        h->savedReachable = 0xFF;
    }
}

void undoForget(const Document* d) {
    if (UndoHistory* h = findHistory(d)) freeHistory(h);
    if (recorder.suspended == d) recorder.suspended = nullptr;
}

uint8_t undoReclaim() {
    if (recorder.applying || (!recorder.histories && !recorder.spareCount)) return 0;
    while (recorder.histories) dropHistory(recorder.histories);
    while (recorder.spareCount) memFree(recorder.spares[--recorder.spareCount]);
    return 0xFF;
}

uint8_t undoApply(Document* d, int direction, UndoOutcome* outcome) {
    undoCloseStep();
    UndoHistory* h = findHistory(d);
    if (!h) return undoNothing;
    // The step's blocks, undone from its last, redone from its first.
    UndoStep* first = direction < 0 ? h->current : h->current ? h->current->next : h->first;
    if (!first) return undoNothing;
    UndoStep* last = first;
    if (direction < 0) first = stepStart(last);
    else
        while (last->next && last->next->continues) last = last->next;
    recorder.applying = 0xFF;
    Applying a{h, nullptr, Walk{d, d->currentLine, currentLineIndex(d)}, INT32_MAX, -1, 0};
    uint8_t result = applied;
    UndoStep* b = direction < 0 ? last : first;
    for (;; b = direction < 0 ? b->prev : b->next) {
        a.step = b;
        if ((result = applyStep(a, direction)) != applied) break;
        if (b == (direction < 0 ? first : last)) break;
    }
    if (result != applied) {  // the blocks applied go back
        for (UndoStep* back = b; back != (direction < 0 ? last : first);) {
            back = direction < 0 ? back->next : back->prev;
            a.step = back;
            applyStep(a, -direction);
        }
    }
    recorder.applying = 0;
    if (result == inconsistent) {
        dropHistory(h);
        return undoNothing;
    }
    if (result == outOfMemory) {
        showMessage(noMemoryText);
        return undoNoMemory;
    }
    h->current = direction < 0 ? first->prev : last;
    UndoPlace place = direction < 0 ? first->before : last->after;
    putCursor(a.walk, &place);
    *outcome = UndoOutcome{place, a.first == INT32_MAX ? -1 : a.first, a.last, a.moved, differsFromSaved(h)};
    return undoDone;
}

uint64_t undoHistoryBytes(const Document* d) {
    const UndoHistory* h = findHistory(d);
    return h ? h->bytes : 0;
}

void undoVisitHeldLines(void (*visit)(const LineNode* line, void* context), void* context) {
    for (UndoHistory* h = recorder.histories; h; h = h->nextHistory) {
        for (UndoStep* s = h->first; s; s = s->next) {
            for (uint32_t at = s->last; at != noRecord; at = recordAt(s, at)->previous) {
                Record* r = recordAt(s, at);
                if (r->type != recordLines) continue;
                for (const LineNode* line = static_cast<LinesRecord*>(r)->head; line; line = line->next) visit(line, context);
            }
        }
    }
}
