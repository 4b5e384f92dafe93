/*
 * Writes a document's lines to a file, either in one plain form or, with keepFormat, with the
 * bytes and line ends they were loaded with. Loading calls chooseUsualLineEnd, then
 * keepLoadedLines, and settleLineEnds once all lines are in. What a line cannot say by itself goes
 * into a side block, found through one hash table keyed by the line's address, so a block has to
 * be moved when a line's content goes to another node. Saving compares the stored bytes with the
 * present text to see whether they still hold.
 */
#include "text/file_format.h"

#include <cstring>
#include <initializer_list>
#include <utility>

#include "config/settings.h"
#include "heap/heap.h"

KeptLines keptLines;

namespace {

constexpr uint32_t firstSlotCount = 64;

char* bytesOf(KeptLine* kept) { return reinterpret_cast<char*>(kept + 1); }
const char* bytesOf(const KeptLine* kept) { return reinterpret_cast<const char*>(kept + 1); }

// The slot is the top slotBits bits of the product. Without a table slotBits is 0 and the shift
// would be by 64, which C++ leaves undefined, so callers make sure of a table first.
uint32_t homeSlot(const LineNode* line) {
    uint64_t mixed = (reinterpret_cast<uintptr_t>(line) >> 3) * 0x9E3779B97F4A7C15u;
    return static_cast<uint32_t>(mixed >> (64 - keptLines.slotBits));
}

uint32_t nextSlot(uint32_t slot) { return (slot + 1) & (keptLines.slotCount - 1); }

// The slot that holds the line's block, or -1.
int64_t slotOf(const LineNode* line) {
    if (!keptLines.count) return -1;
    // An empty slot ends the search for a line without a block; there is one because makeRoom
    // keeps half the table empty.
    for (uint32_t slot = homeSlot(line);; slot = nextSlot(slot)) {
        const KeptLine* kept = keptLines.slots[slot];
        if (!kept) return -1;
        if (kept->line == line) return slot;
    }
}

void place(KeptLine* kept) {
    uint32_t slot = homeSlot(kept->line);
    while (keptLines.slots[slot]) slot = nextSlot(slot);
    keptLines.slots[slot] = kept;
    ++keptLines.count;
}

// Room for one more block with the table at most half full; with trying,
// only if the heap has it to spare (memTryAlloc).
bool makeRoom(bool trying = false) {
    KeptLines& t = keptLines;
    // 64 slots take 32 blocks; the 33rd needs 66 and doubles the table.
    if ((t.count + 1) * 2 <= t.slotCount) return true;
    uint32_t grown = t.slotCount ? t.slotCount * 2 : firstSlotCount;
    uint32_t size = grown * static_cast<uint32_t>(sizeof(KeptLine*));
    auto* slots = static_cast<KeptLine**>(trying ? memTryAlloc(size) : memAlloc(size));
    if (!slots) return false;
    std::memset(slots, 0, grown * sizeof(KeptLine*));
    KeptLine** old = t.slots;
    uint32_t oldCount = t.slotCount;
    t.slots = slots;
    t.slotCount = grown;
    t.slotBits = static_cast<uint8_t>(__builtin_ctz(grown));
    t.count = 0;
    // Home slots depend on slotBits, so each block is placed anew, and place counts them up again
    // from 0.
    for (uint32_t slot = 0; slot < oldCount; ++slot)
        if (old[slot]) place(old[slot]);
    memFree(old);
    return true;
}

// Takes the block out of its slot; the blocks after it that would no longer
// be found move back. The table stays, for a block put back at once.
KeptLine* takeOut(uint32_t slot) {
    KeptLines& t = keptLines;
    KeptLine* removed = t.slots[slot];
    t.slots[slot] = nullptr;
    for (uint32_t hole = slot, at = nextSlot(slot); t.slots[at]; at = nextSlot(at)) {
        uint32_t home = homeSlot(t.slots[at]->line);
        // True when a search from the block's home would stop at the hole before it comes to the
        // block. With the hole at 5 and a block at 7, home 4 moves the block and home 6 leaves it.
        // Across the wrap, with the hole at 62 and a block at 1 of 64 slots, home 60 moves it and
        // home 63 leaves it.
        bool reachable = hole <= at ? (home <= hole || home > at) : (home <= hole && home > at);
        if (!reachable) continue;
        t.slots[hole] = t.slots[at];
        t.slots[at] = nullptr;
        hole = at;
    }
    --t.count;
    return removed;
}

// As takeOut; the table goes with its last block.
KeptLine* removeAt(uint32_t slot) {
    KeptLine* removed = takeOut(slot);
    if (keptLines.count == 0) {
        memFree(keptLines.slots);
        keptLines = KeptLines{};
    }
    return removed;
}

// A block for the line, in place of the one it had; null when the heap has no room.
KeptLine* keepLine(LineNode* line, uint8_t lineEnd, const char* bytes, int32_t byteCount, uint8_t tabbed) {
    uint32_t size = static_cast<uint32_t>(sizeof(KeptLine)) + static_cast<uint32_t>(byteCount > 0 ? byteCount : 0);
    auto* kept = static_cast<KeptLine*>(memAlloc(size));
    if (!kept) return nullptr;
    *kept = KeptLine{line, byteCount, lineEnd, tabbed};
    if (byteCount > 0) std::memcpy(bytesOf(kept), bytes, static_cast<size_t>(byteCount));
    // The new block is complete before the old one is freed, so a failed allocation leaves the
    // line what it had.
    int64_t slot = slotOf(line);
    if (slot >= 0) {
        memFree(keptLines.slots[slot]);
        keptLines.slots[slot] = kept;
        return kept;
    }
    if (!makeRoom()) {
        memFree(kept);
        return nullptr;
    }
    place(kept);
    return kept;
}

KeptLine* keptLineFor(const LineNode* line) {
    int64_t slot = slotOf(line);
    return slot < 0 ? nullptr : keptLines.slots[slot];
}

// Whether the bytes load as the text: each TAB as blanks to the next tab stop,
// trailing blanks dropped.
bool loadsAs(const char* bytes, int32_t count, const char* text, int32_t length) {
    if (length > 0 && text[length - 1] == blank) return false;
    int32_t column = 0;
    for (int32_t i = 0; i < count; ++i) {
        char c = bytes[i];
        int32_t stop = c == '\t' ? nextTabStop(column) : column + 1;
        if (c == '\t') c = blank;
        for (; column < stop; ++column) {
            // Past the end of the text only blanks match, the trailing ones that loading dropped.
            // If the first tab stop is 4, the bytes TAB, x, blank match a text of four blanks and
            // x: the last blank falls in column 5, beyond the length of 5.
            char expected = column < length ? text[column] : blank;
            if (c != expected) return false;
        }
    }
    return column >= length;
}

uint8_t usualLineEnd(const Document* document) {
    return document->lineEnd ? document->lineEnd : uint8_t{lineEndLF};
}

bool writeLineEnd(DosFile* file, uint8_t lineEnd) {
    switch (lineEnd) {
    case lineEndCRLF: return dosWrite(file, "\r\n", 2);
    case lineEndCR: return dosWrite(file, "\r", 1);
    case lineEndNUL: return dosWrite(file, "", 1);
    default: return dosWrite(file, "\n", 1);
    }
}

// The line's leading blanks as TABs to the tab stops, as far as they reach;
// the rest of it as it stands.
bool writeTabbed(DosFile* file, const LineNode* line) {
    static const char tabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    constexpr int32_t tabRun = sizeof tabs - 1;
    int32_t leading = 0;
    while (leading < line->length && line->text[leading] == blank) ++leading;
    int32_t column = 0, count = 0;
    // The loop ends with column at the last tab stop within the leading blanks. With stops every 8
    // columns, 19 blanks give two TABs and column 16, so 3 blanks go out with the text.
    for (int32_t stop = nextTabStop(0); stop <= leading; stop = nextTabStop(stop)) {
        column = stop;
        ++count;
    }
    bool written = true;
    for (; count > 0 && written; count -= tabRun) written = dosWrite(file, tabs, count < tabRun ? count : tabRun);
    return written && dosWrite(file, line->text + column, line->length - column);
}

// The stored bytes come first as long as they load as the present text, so a line edited and then
// typed back gets its original bytes again. Otherwise the TAB mark decides how the indentation is
// written.
bool writeLineText(DosFile* file, const LineNode* line, const KeptLine* kept) {
    if (kept && kept->byteCount >= 0 && loadsAs(bytesOf(kept), kept->byteCount, line->text, line->length))
        return dosWrite(file, bytesOf(kept), kept->byteCount);
    if (kept && kept->tabbed) return writeTabbed(file, line);
    return dosWrite(file, line->text, line->length);
}

// With lastLineNone a single empty line is written without an end, so an empty file stays empty.
// Once it has text or a successor, the last line is ended too.
bool lastLineHasNoEnd(const Document* document) {
    const LineNode* first = document->firstLine;
    if (document->lastLineEnd == lastLineUnended) return true;
    return document->lastLineEnd == lastLineNone && !first->next && first->length == 0;
}

bool writeKeptForm(DosFile* file, const Document* document) {
    dosBinaryMode(file);
    uint8_t usual = usualLineEnd(document);
    bool written = true;
    for (const LineNode* line = document->firstLine; line && written; line = line->next) {
        const KeptLine* kept = anyKeptLines() ? keptLineFor(line) : nullptr;
        written = writeLineText(file, line, kept);
        if (written && (line->next || !lastLineHasNoEnd(document)))
            written = writeLineEnd(file, kept && kept->lineEnd ? kept->lineEnd : usual);
    }
    return written;
}

bool isLineEndOfText(uint8_t lineEnd) { return lineEnd == lineEndLF || lineEnd == lineEndCRLF || lineEnd == lineEndCR; }

// The usual line end becomes another: every line keeps the one it has.
void changeUsualLineEnd(Document* document, uint8_t usual) {
    uint8_t old = document->lineEnd;
    for (LineNode* line = document->firstLine; line; line = line->next) {
        KeptLine* kept = keptLineFor(line);
        if (!kept) {
            // A line without a block relied on the old usual end and now has to name it; an
            // unended last line has none to name.
            if (line->next || document->lastLineEnd != lastLineUnended) keepLine(line, old, nullptr, -1, 0);
        } else if (kept->lineEnd == lineEndNone) {
            kept->lineEnd = old;
        } else if (kept->lineEnd == usual) {
            kept->lineEnd = lineEndNone;
            if (kept->byteCount < 0 && !kept->tabbed) dropKeptLine(line);
        }
    }
    document->lineEnd = usual;
}

}  // namespace

const KeptLine* keptLineOf(const LineNode* line) { return keptLineFor(line); }

void dropKeptLine(LineNode* line) {
    int64_t slot = slotOf(line);
    if (slot >= 0) memFree(removeAt(static_cast<uint32_t>(slot)));
}

// The two lines must differ, since the block of the target is dropped first. The source is looked
// up only afterwards, because that removal can shift blocks or free the table.
void moveKeptLine(LineNode* from, LineNode* to) {
    dropKeptLine(to);
    int64_t slot = slotOf(from);
    if (slot < 0) return;
    KeptLine* kept = removeAt(static_cast<uint32_t>(slot));
    kept->line = to;
    // Memory is needed only if removeAt has just freed the table with its last block. When there
    // is none, the block is given up and the line saves as plain text with the usual end.
    if (makeRoom()) place(kept);
    else memFree(kept);
}

// Without taking memory: two blocks trade their lines and slots; a block
// alone leaves its slot for its new line's, the count never above what it was.
void exchangeKeptLines(LineNode* a, LineNode* b) {
    int64_t slotA = slotOf(a), slotB = slotOf(b);
    if (slotA < 0 && slotB < 0) return;
    if (slotA >= 0 && slotB >= 0) {
        // Each slot has to go on holding the block of the same line, or searches would miss it, so
        // the pointers trade places along with the lines.
        KeptLine** slots = keptLines.slots;
        slots[slotA]->line = b;
        slots[slotB]->line = a;
        std::swap(slots[slotA], slots[slotB]);
        return;
    }
    KeptLine* kept = takeOut(static_cast<uint32_t>(slotA >= 0 ? slotA : slotB));
    kept->line = slotA >= 0 ? b : a;
    place(kept);
}

void resetKeptLines() { keptLines = KeptLines{}; }

uint8_t lineIsTabbed(const LineNode* line) {
    const KeptLine* kept = anyKeptLines() ? keptLineFor(line) : nullptr;
    return kept && kept->tabbed ? 0xFF : 0;
}

uint8_t trySetLineTabbed(LineNode* line, uint8_t tabbed) {
    // Clearing the mark leaves even a block that now says nothing, so setting it again later takes
    // no memory.
    if (KeptLine* kept = keptLineFor(line)) {
        kept->tabbed = tabbed ? 0xFF : 0;
        return 0xFF;
    }
    if (!tabbed) return 0xFF;
    auto* kept = static_cast<KeptLine*>(memTryAlloc(sizeof(KeptLine)));
    if (!kept) return 0;
    if (!makeRoom(true)) {
        memFree(kept);
        return 0;
    }
    *kept = KeptLine{line, -1, lineEndNone, 0xFF};
    place(kept);
    return 0xFF;
}

void setLineTabbed(LineNode* line, uint8_t tabbed) {
    KeptLine* kept = keptLineFor(line);
    if (!kept) {
        if (tabbed) keepLine(line, lineEndNone, nullptr, -1, 0xFF);
        return;
    }
    kept->tabbed = tabbed ? 0xFF : 0;
    if (!tabbed && kept->byteCount < 0 && kept->lineEnd == lineEndNone) dropKeptLine(line);
}

void chooseUsualLineEnd(Document* document, const TextLine* texts, int32_t count) {
    for (int32_t k = 0; k < count && !document->lineEnd; ++k) {
        uint8_t lineEnd = texts[k].lineEnd & ~lineBytesApart;
        if (isLineEndOfText(lineEnd)) document->lineEnd = lineEnd;
    }
}

void keepLoadedLines(Document* document, const TextLine* texts, const int32_t* lengths, LineNode** lines,
                     int32_t count, LineEndCounts* counts) {
    for (int32_t k = 0; k < count; ++k) {
        const TextLine& t = texts[k];
        uint8_t lineEnd = t.lineEnd & ~lineBytesApart;
        bool apart = t.lineEnd & lineBytesApart;
        if (lineEnd == lineEndNone) document->lastLineEnd = lastLineUnended;  // only a file's last line
        bool ownEnd = lineEnd != lineEndNone && lineEnd != document->lineEnd;
        // Bytes are stored only where the text alone would not give them back: an original held
        // apart, or a text not kept whole. If t.length is 5 and lengths[k] is 3, all 5 bytes are
        // stored.
        const char* bytes = apart ? t.original : lengths[k] != t.length ? t.text : nullptr;
        if (!ownEnd && !bytes) continue;
        if (ownEnd) ++counts->ofKind[lineEnd];
        int32_t byteCount = !bytes ? -1 : apart ? t.originalLength : t.length;
        uint8_t tabbed = bytes && bytes[0] == '\t' ? 0xFF : 0;
        keepLine(lines[k], ownEnd ? lineEnd : uint8_t{lineEndNone}, bytes, byteCount, tabbed);
    }
}

void settleLineEnds(Document* document, int32_t lineCount, const LineEndCounts& counts) {
    if (lineCount == 0) {
        document->lastLineEnd = lastLineNone;
        return;
    }
    bool unended = document->lastLineEnd == lastLineUnended;
    if (!unended) document->lastLineEnd = lastLineEnded;
    // Lines not counted in counts have the usual end, except an unended last one. Of 5 ended
    // lines, 2 LF with LF usual and 3 CRLF, usualLines is 5 - 3 = 2; as 3 > 2, CRLF becomes usual.
    // A tie changes nothing.
    int32_t usualLines = lineCount - (unended ? 1 : 0);
    for (int32_t n : counts.ofKind) usualLines -= n;
    uint8_t most = document->lineEnd;
    int32_t mostLines = usualLines;
    for (uint8_t kind : {lineEndLF, lineEndCRLF, lineEndCR}) {
        if (counts.ofKind[kind] > mostLines) {
            most = kind;
            mostLines = counts.ofKind[kind];
        }
    }
    if (most != document->lineEnd) changeUsualLineEnd(document, most);
}

bool writeDocumentLines(DosFile* file, const Document* document) {
    // This comes before any line is written, because a byte order mark has to stand first in the
    // file.
    if (document->textForm == textUtf8 && !dosWriteTextAsUtf8(file, document->byteOrderMark)) return false;
    if (keepFormat) return writeKeptForm(file, document);
    bool written = true;
    for (const LineNode* line = document->firstLine; line && written; line = line->next)
        written = dosWrite(file, line->text, line->length) && dosWrite(file, "\n", 1);
    return written;
}
