#include "text/line_store.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "config/settings.h"
#include "heap/heap.h"
#include "platform/dos.h"
#include "text/file_format.h"
#include "text/line_index.h"
#include "text/low_control_scan.h"

char lineBuffer[lineBufferSize];

namespace {

constexpr int maxLineLength = lineBufferSize - 1;

// Where the reading of a file stands between two reads: a piece of the most
// characters that ended the last read, whose line end (when one follows at
// once) belongs to it; what TABs pushed past the 255th character of the last
// piece, which begins the next (and may be all of its line).
struct LineReadState {
    DosFile* file;
    uint8_t pieceUnended;
    int32_t carried;
    uint8_t carriedEndsLine;
    uint8_t carriedLineEnd;
};
LineReadState lineRead;
char carriedText[lineBufferSize * tabBlanks];

// A host line too long for the read-ahead, or with TABs, is built here: its
// text and, once a TAB shows it differs, its bytes. Freed at the end of a file.
struct HostLineBuffers {
    char* text;
    int32_t textSize;
    char* original;
    int32_t originalSize;
};
HostLineBuffers hostLine;

// The block keeps its old size when the heap cannot supply the new one; the
// caller then leaves the line as it was.
bool resizeText(LineNode* line, int32_t capacity) {
    char* text = static_cast<char*>(memRealloc(line->text, static_cast<uint32_t>(capacity)));
    if (!text) return false;
    line->text = text;
    line->capacity = capacity;
    return true;
}

bool growForOneMore(LineNode* line) {
    return line->length + 1 < line->capacity || resizeText(line, line->capacity + 8);
}

bool growForLength(LineNode* line, int32_t length) {
    return length < line->capacity || resizeText(line, roundedCapacity(length));
}

void trimTrailingBlanks(LineNode* line) {
    while (line->length > 1 && line->text[line->length - 1] == blank) line->text[--line->length] = 0;
}

}  // namespace

LineNode* createLine(LineNode* after, int32_t length) {
    LineNode* line;
    return createLines(after, &length, 1, &line) ? line : nullptr;
}

// A node block and a text block for each line, all taken from the heap in
// one run; a node whose text finds no room goes back.
int32_t createLines(LineNode* after, const int32_t* lengths, int32_t count, LineNode** lines) {
    constexpr int32_t mostAtOnce = 64;
    uint32_t sizes[2 * mostAtOnce];
    void* blocks[2 * mostAtOnce];
    int32_t made = 0;
    while (made < count) {
        const LineNode* above = after;
        int32_t madeBefore = made;
        int32_t asked = std::min(count - made, mostAtOnce);
        for (int32_t k = 0; k < asked; ++k) {
            sizes[2 * k] = sizeof(LineNode);
            sizes[2 * k + 1] = static_cast<uint32_t>(roundedCapacity(lengths[made + k]));
        }
        int32_t served = memAllocRun(sizes, blocks, 2 * asked);
        if (served % 2) memFree(blocks[served - 1]);
        for (int32_t k = 0; k < served / 2; ++k) {
            auto* line = static_cast<LineNode*>(blocks[2 * k]);
            line->text = static_cast<char*>(blocks[2 * k + 1]);
            line->text[0] = 0;
            line->capacity = static_cast<int32_t>(sizes[2 * k + 1]);
            line->length = 0;
            line->prev = after;
            line->next = after ? after->next : nullptr;
            if (after) {
                if (after->next) after->next->prev = line;
                after->next = line;
            }
            lines[made++] = line;
            after = line;
        }
        indexNewLines(above, lines + madeBefore, made - madeBefore);
        if (served < 2 * asked) break;
    }
    return made;
}

void joinLines(LineNode* line, LineNode* following) {
    int32_t length = line->length + following->length;
    if (!resizeText(line, roundedCapacity(length))) return;
    std::memcpy(line->text + line->length, following->text, static_cast<size_t>(following->length) + 1);
    line->length = length;
}

LineNode* deleteLine(LineNode* line) {
    LineNode* next = line->next;
    if (anyKeptLines()) dropKeptLine(line);
    if (line->prev) {
        indexLineLeaving(line);
        line->prev->next = next;
        if (next) next->prev = line->prev;
        memFree(line->text);
        memFree(line);
        return next;
    }
    if (!next) {
        line->length = 0;
        line->text[0] = 0;
        return line;
    }
    indexLineLeaving(next);
    if (anyKeptLines()) moveKeptLine(next, line);
    memFree(line->text);
    line->text = next->text;
    line->length = next->length;
    line->capacity = next->capacity;
    line->next = next->next;
    if (line->next) line->next->prev = line;
    memFree(next);
    return line;
}

void freeLines(LineNode* first) {
    indexListLeaving(first);
    for (LineNode* line = first; line;) {
        LineNode* next = line->next;
        if (anyKeptLines()) dropKeptLine(line);
        memFree(line->text);
        memFree(line);
        line = next;
    }
}

void appendChar(LineNode* line, char ch) {
    if (!growForOneMore(line)) return;
    line->text[line->length++] = ch;
    line->text[line->length] = 0;
}

void appendText(LineNode* line, const char* text) {
    int32_t added = static_cast<int32_t>(std::strlen(text));
    if (!growForLength(line, line->length + added)) return;
    std::memcpy(line->text + line->length, text, static_cast<size_t>(added) + 1);
    line->length += added;
}

void insertChar(LineNode* line, int32_t position, char ch) {
    if (!growForOneMore(line)) return;
    std::memmove(line->text + position + 1, line->text + position,
                 static_cast<size_t>(line->length - position) + 1);
    line->text[position] = ch;
    ++line->length;
}

void insertText(LineNode* line, int32_t position, const char* text) {
    if (position >= line->length) {
        while (line->length < position) appendChar(line, blank);
        appendText(line, text);
        return;
    }
    // The tail waits on the stack when it fits: every change of a word goes
    // through here, and a heap block taken and given back costs a rebuild.
    int32_t tailLength = line->length - position;
    char shortTail[lineBufferSize];
    bool onHeap = tailLength >= lineBufferSize;
    char* tail = onHeap ? static_cast<char*>(memAlloc(static_cast<uint32_t>(tailLength) + 1)) : shortTail;
    if (!tail) return;
    std::memcpy(tail, line->text + position, static_cast<size_t>(tailLength) + 1);
    truncateLine(line, position);
    appendText(line, text);
    appendText(line, tail);
    if (onHeap) memFree(tail);
}

void deleteChar(LineNode* line, int32_t position) {
    std::memmove(line->text + position, line->text + position + 1,
                 static_cast<size_t>(line->length - position));
    --line->length;
    trimTrailingBlanks(line);
}

void truncateLine(LineNode* line, int32_t length) {
    line->length = length;
    line->text[length] = 0;
}

void exchangeTexts(LineNode* a, LineNode* b) {
    std::swap(a->text, b->text);
    std::swap(a->length, b->length);
    std::swap(a->capacity, b->capacity);
    if (anyKeptLines()) exchangeKeptLines(a, b);
}

void reverseLines(LineNode* first) {
    int32_t count = 1;
    LineNode* back = first;
    for (; back->next; back = back->next) ++count;
    LineNode* front = first;
    for (int32_t i = 0; i < count / 2; ++i, front = front->next, back = back->prev) exchangeTexts(front, back);
}

// One line at a time, as deleteLine unlinks: the index sees each line leave
// with the links it has.
void unlinkLines(LineNode* after, int32_t count, LineNode** head, LineNode** tail) {
    *head = *tail = nullptr;
    for (int32_t k = 0; k < count; ++k) {
        LineNode* line = after->next;
        indexLineLeaving(line);
        after->next = line->next;
        if (line->next) line->next->prev = after;
        line->prev = *tail;
        line->next = nullptr;
        if (*tail) (*tail)->next = line;
        else *head = line;
        *tail = line;
    }
}

// A run at a time, as createLines links: each linked, then indexed.
void linkLines(LineNode* after, LineNode* head) {
    constexpr int32_t mostAtOnce = 64;
    LineNode* lines[mostAtOnce];
    LineNode* below = after->next;
    for (LineNode* line = head; line;) {
        int32_t count = 0;
        for (; line && count < mostAtOnce; line = line->next) lines[count++] = line;
        LineNode* first = lines[0];
        LineNode* last = lines[count - 1];
        first->prev = after;
        after->next = first;
        last->next = below;
        if (below) below->prev = last;
        indexNewLines(after, lines, count);
        after = last;
        if (line) line->prev = nullptr;
    }
}

void freeUnlinkedLines(LineNode* head) {
    while (head) {
        LineNode* next = head->next;
        if (anyKeptLines()) dropKeptLine(head);
        memFree(head->text);
        memFree(head);
        head = next;
    }
}

namespace {

bool endsOrExpands(char c) { return c == '\t' || c == '\n' || c == '\r' || c == 0; }
bool isBeyondAscii(char c) { return static_cast<uint8_t>(c) >= 0x80; }

using Scan = const char* (*)(const char*, const char*);

// While a file's first byte beyond ASCII is still to come, it settles how
// the file is read (dosSettleText): the search stops at it too.
Scan scanFor(const DosFile* file) {
    return dosTextForm(file) == DosTextForm::watched ? firstLowControlOrHigh : firstLowControl;
}

// The first TAB, LF, CR or NUL in [from, end), or the first byte beyond
// ASCII where the scan stops there; end when none.
[[gnu::always_inline]] inline const char* firstSpecial(Scan scan, const char* from, const char* end) {
    const char* p = scan(from, end);
    while (p < end && !endsOrExpands(*p) && !isBeyondAscii(*p)) p = scan(p + 1, end);
    return p;
}

// What pieceInAhead gives where the file's first byte beyond ASCII stopped it.
constexpr int32_t settlesHere = -2;

// The next piece from the read-ahead at [at, end) when it is all there and
// needs nothing more: a line with no TAB before its line end (LF, CR LF, a
// lone CR or a NUL), of at most 255 characters unless whole lines are asked
// for; or, in pieces, the first 255 bytes of a longer line without any of
// those (*full set). *next is where the following piece starts. -1
// otherwise, settlesHere at a byte that settles the file's form.
[[gnu::always_inline]] inline int32_t pieceInAhead(Scan scan, const char* at, const char* end, bool wholeLine,
                                                   const char** next, bool* full, uint8_t* lineEnd) {
    const char* limit = wholeLine ? end : at + std::min<std::ptrdiff_t>(end - at, maxLineLength);
    const char* p = firstSpecial(scan, at, limit);
    if (p == limit) {
        if (wholeLine || end - at < maxLineLength) return -1;
        *next = limit;
        *full = true;
        *lineEnd = lineEndNone;
        return maxLineLength;
    }
    switch (*p) {
    case '\n': *lineEnd = lineEndLF; *next = p + 1; break;
    case 0: *lineEnd = lineEndNUL; *next = p + 1; break;
    case '\r':
        if (end - p < 2) return -1;
        *lineEnd = p[1] == '\n' ? lineEndCRLF : lineEndCR;
        *next = p + (p[1] == '\n' ? 2 : 1);
        break;
    default: return isBeyondAscii(*p) ? settlesHere : -1;  // or a TAB
    }
    return static_cast<int32_t>(p - at);
}

// After a piece of the most characters, a line end that follows at once
// belongs to it: the length of that line end at [at, end), 0 when none
// follows, -1 when the bytes there cannot tell.
int joinedLineEnd(const char* at, const char* end) {
    if (at == end || (at[0] == '\r' && end - at < 2)) return -1;
    if (at[0] == '\n' || at[0] == 0) return 1;
    if (at[0] == '\r') return at[1] == '\n' ? 2 : 1;
    return 0;
}

// As many pieces as the read-ahead settles, up to most, after the joined
// line end of a piece of the most bytes that ended the last read (when
// continues); 0, with nothing read, when it settles none. A piece of the most
// bytes whose joined line end the read-ahead cannot tell ends the run; the
// next read decides it.
int32_t takePieces(DosFile* file, bool wholeLines, bool continues, TextLine* lines, int32_t most) {
    int count = 0;
    const char* ahead = dosPeekAhead(file, &count);
    if (!ahead) return 0;
    const char *at = ahead, *end = ahead + count;
    bool unended = continues;
    int32_t taken = 0, stop = 0;
    const Scan scan = scanFor(file);
    while (taken < most) {
        if (unended) {
            int joined = joinedLineEnd(at, end);
            if (joined < 0) break;
            at += joined;
            unended = false;
        }
        const char* next = nullptr;
        uint8_t lineEnd = lineEndNone;
        int32_t length = pieceInAhead(scan, at, end, wholeLines, &next, &unended, &lineEnd);
        if (length < 0) {
            stop = length;
            break;
        }
        TextLine& line = lines[taken++];  // its bytes are its text: original stays unset
        line.text = at;
        line.length = length;
        line.lineEnd = lineEnd;
        at = next;
    }
    if (stop == settlesHere) {
        // The lines taken stay where they are; from this one on the text may change.
        dosSkipAhead(file, static_cast<int>(at - ahead));
        lineRead = LineReadState{};
        dosSettleText(file);
        return taken ? taken : takePieces(file, wholeLines, false, lines, most);
    }
    if (!taken) return 0;
    dosSkipAhead(file, static_cast<int>(at - ahead));
    lineRead = unended ? LineReadState{file, 0xFF, 0, 0, 0} : LineReadState{};
    return taken;
}

// The line end whose first byte is at p, in the read-ahead [ahead, end):
// taken, with its kind. The LF of a CR LF may be the first byte of the next read.
uint8_t takeLineEndAt(DosFile* file, const char* ahead, const char* p, const char* end) {
    bool crLf = *p == '\r' && p + 1 < end && p[1] == '\n';
    dosSkipAhead(file, static_cast<int>(p + (crLf ? 2 : 1) - ahead));
    if (*p == '\n') return lineEndLF;
    if (*p == 0) return lineEndNUL;
    if (crLf) return lineEndCRLF;
    if (p + 1 == end) {
        int count = 0;
        const char* after = dosPeekAhead(file, &count);
        if (after && after[0] == '\n') {
            dosSkipAhead(file, 1);
            return lineEndCRLF;
        }
    }
    return lineEndCR;
}

// The line end at the read position, taken: its kind, lineEndNone when none
// is there, -1 at the end of the file.
int takeLineEnd(DosFile* file) {
    int count = 0;
    const char* at = dosPeekAhead(file, &count);
    if (!at) return -1;
    if (at[0] != '\n' && at[0] != '\r' && at[0] != 0) return lineEndNone;
    return takeLineEndAt(file, at, at, at + count);
}

// The characters of one piece as they come: the first 255 into the buffer,
// the rest (where TABs pushed them) set aside for the next piece.
struct PieceOut {
    char* buffer;
    int32_t produced;

    void put(char c) {
        if (produced < maxLineLength) buffer[produced++] = c;
        else carriedText[lineRead.carried++] = c;
    }
};

// What TABs pushed past the 255th character goes on in the next piece,
// unless it is only blanks, which are dropped as trailing blanks would be.
void settleCarried(uint8_t endsLine, uint8_t lineEnd) {
    LineReadState& r = lineRead;
    int32_t k = 0;
    while (k < r.carried && carriedText[k] == blank) ++k;
    if (k == r.carried) r.carried = 0;
    r.carriedEndsLine = endsLine;
    r.carriedLineEnd = lineEnd;
}

// The next piece, read byte by byte where the read-ahead alone cannot give
// it: up to 255 bytes of the line, as the runtime's line read takes them,
// each TAB as nine blanks and the whole cut at 255 characters (see
// settleCarried). A line end right after the 255th byte belongs to the piece.
// -1 at the end of the file.
int32_t readPiece(DosFile* file, char* buffer, uint8_t* lineEnd) {
    bool sameFile = lineRead.file == file;
    LineReadState was = sameFile ? lineRead : LineReadState{};
    lineRead = LineReadState{file, 0, 0, 0, 0};
    *lineEnd = lineEndNone;
    PieceOut out{buffer, 0};
    for (int32_t k = 0; k < was.carried; ++k) out.put(carriedText[k]);  // moves down what does not fit again
    if (lineRead.carried || (was.carried && was.carriedEndsLine)) {
        settleCarried(was.carriedEndsLine, was.carriedLineEnd);
        if (!lineRead.carried && was.carriedEndsLine) *lineEnd = was.carriedLineEnd;
        buffer[out.produced] = 0;
        return out.produced;
    }
    if (was.pieceUnended && takeLineEnd(file) < 0) return -1;
    bool any = out.produced > 0, ended = false;
    int32_t bytes = 0;
    while (!ended) {
        if (bytes == maxLineLength) {
            int taken = takeLineEnd(file);
            if (taken > 0) *lineEnd = static_cast<uint8_t>(taken);
            ended = taken != 0;
            break;
        }
        int count = 0;
        const char* ahead = dosPeekAhead(file, &count);
        if (!ahead) {
            if (!any) return -1;
            ended = true;
            break;
        }
        any = true;
        const char* end = ahead + std::min(count, maxLineLength - bytes);
        const char* p = firstSpecial(scanFor(file), ahead, end);
        for (const char* c = ahead; c < p; ++c) out.put(*c);
        bytes += static_cast<int32_t>(p - ahead);
        if (p == end) {
            dosSkipAhead(file, static_cast<int>(p - ahead));
        } else if (isBeyondAscii(*p)) {
            dosSkipAhead(file, static_cast<int>(p - ahead));
            dosSettleText(file);
        } else if (*p == '\t') {
            dosSkipAhead(file, static_cast<int>(p + 1 - ahead));
            for (int i = 0; i < tabBlanks; ++i) out.put(blank);
            ++bytes;
        } else {
            *lineEnd = takeLineEndAt(file, ahead, p, ahead + count);
            ended = true;
        }
    }
    if (lineRead.carried) {
        settleCarried(ended ? 0xFF : 0, *lineEnd);
        if (lineRead.carried) *lineEnd = lineEndNone;
    }
    buffer[out.produced] = 0;
    return out.produced;
}

// Room for size bytes in a buffer that grows; false when the heap has none.
bool reserve(char** buffer, int32_t* size, int64_t wanted) {
    if (wanted <= *size) return true;
    if (wanted > INT32_MAX / 2) return false;
    int32_t grown = std::max<int32_t>(static_cast<int32_t>(wanted), *size * 2);
    auto* bigger = static_cast<char*>(memRealloc(*buffer, static_cast<uint32_t>(grown)));
    if (!bigger) return false;
    *buffer = bigger;
    *size = grown;
    return true;
}

void releaseHostLine() {
    memFree(hostLine.text);
    memFree(hostLine.original);
    hostLine = HostLineBuffers{};
}

// A whole host line into the host buffers, TABs to the tab stops, its bytes
// kept apart from the first TAB on. A line the heap has no room for goes on
// as the next line. False at the end of the file (or with no room at all).
bool readHostLine(DosFile* file, TextLine* line) {
    HostLineBuffers& h = hostLine;
    int32_t length = 0, originalLength = 0;
    bool tabbed = false, any = false;
    uint8_t lineEnd = lineEndNone;
    for (;;) {
        int count = 0;
        const char* ahead = dosPeekAhead(file, &count);
        if (!ahead) break;
        any = true;
        const char* p = firstSpecial(scanFor(file), ahead, ahead + count);
        auto run = static_cast<int32_t>(p - ahead);
        if (!reserve(&h.text, &h.textSize, int64_t(length) + run + 1) ||
            (tabbed && !reserve(&h.original, &h.originalSize, int64_t(originalLength) + run + 1))) {
            any = length > 0;
            break;
        }
        std::memcpy(h.text + length, ahead, static_cast<size_t>(run));
        length += run;
        if (tabbed) std::memcpy(h.original + originalLength, ahead, static_cast<size_t>(run));
        originalLength += run;
        if (p == ahead + count) {
            dosSkipAhead(file, count);
            continue;
        }
        if (isBeyondAscii(*p)) {
            dosSkipAhead(file, run);
            dosSettleText(file);
            continue;
        }
        if (*p != '\t') {
            lineEnd = takeLineEndAt(file, ahead, p, ahead + count);
            break;
        }
        int32_t stop = nextTabStop(length);
        if (!reserve(&h.text, &h.textSize, int64_t(stop) + 1) ||
            !reserve(&h.original, &h.originalSize, int64_t(originalLength) + 1)) {
            dosSkipAhead(file, run);
            break;
        }
        if (!tabbed) std::memcpy(h.original, h.text, static_cast<size_t>(originalLength));
        tabbed = true;
        h.original[originalLength++] = '\t';
        std::memset(h.text + length, blank, static_cast<size_t>(stop - length));
        length = stop;
        dosSkipAhead(file, run + 1);
    }
    if (!any) {
        releaseHostLine();
        return false;
    }
    *line = TextLine{h.text, length, static_cast<uint8_t>(lineEnd | (tabbed ? lineBytesApart : 0)), h.original,
                     originalLength};
    return true;
}

}  // namespace

void abandonLineRead() {
    lineRead = LineReadState{};
    releaseHostLine();
}

void resetLineStore() {
    std::memset(lineBuffer, 0, sizeof lineBuffer);
    lineRead = LineReadState{};
    std::memset(carriedText, 0, sizeof carriedText);
    hostLine = HostLineBuffers{};
}

int32_t nextTabStop(int32_t column) {
    if (tabStops) {
        for (const int32_t* stop = tabStops; *stop; ++stop)
            if (*stop > column && *stop <= maxLineLength) return *stop;
    }
    return (column + 8) & ~7;
}

int32_t takeTextLines(DosFile* file, char* buffer, TextLine* lines, int32_t most) {
    bool sameFile = lineRead.file == file;
    if (!(sameFile && lineRead.carried)) {
        if (int32_t taken = takePieces(file, false, sameFile && lineRead.pieceUnended, lines, most)) return taken;
    }
    uint8_t lineEnd = lineEndNone;
    int32_t length = readPiece(file, buffer, &lineEnd);
    if (length < 0) return 0;
    lines[0] = TextLine{buffer, length, lineEnd, nullptr, 0};
    return 1;
}

int32_t takeHostLines(DosFile* file, TextLine* lines, int32_t most) {
    if (int32_t taken = takePieces(file, true, false, lines, most)) return taken;
    return readHostLine(file, lines) ? 1 : 0;
}

int32_t readTextLine(DosFile* file, char* buffer) {
    TextLine line{};
    if (!takeTextLines(file, buffer, &line, 1)) return -1;
    if (line.text != buffer) {
        std::memcpy(buffer, line.text, static_cast<size_t>(line.length));
        buffer[line.length] = 0;
    }
    return line.length;
}
