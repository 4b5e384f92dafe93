#include "text/line_store.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "heap/heap.h"
#include "platform/dos.h"
#include "text/low_control_scan.h"

char lineBuffer[lineBufferSize];

namespace {

constexpr char blank = ' ';
constexpr int tabBlanks = 9;
constexpr int maxLineLength = lineBufferSize - 1;

// A read of the most bytes the line read delivers that did not reach the
// line end: the line end that follows on its own belongs to that piece.
struct LineReadState {
    DosFile* file;
    uint8_t pieceUnended;
};
LineReadState lineRead;

struct ListEndNote {
    uint32_t listChanges;  // lines created or deleted so far
    uint32_t changesAtNote;
    const LineNode* first;
    LineNode* last;
    int32_t lastIndex;
};
ListEndNote listEnd;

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

bool isLoneLineEnd(const char* piece) {
    return std::strcmp(piece, "\n") == 0 || std::strcmp(piece, "\r\n") == 0;
}

// The runtime's line read straight into the buffer, with the line end of an
// over-long piece joined to it; its length, or -1 at the end. At the end the
// buffer holds what it held before. stop: where the first TAB or CR stands,
// or the length; one scan finds both for a line without them.
int32_t readPiece(DosFile* file, char* buffer, int32_t* stop) {
    bool continues = lineRead.pieceUnended && lineRead.file == file;
    char kept[3];
    if (continues) std::memcpy(kept, buffer, sizeof kept);
    const char* read = dosReadLine(file, buffer, lineBufferSize);
    if (read && continues && isLoneLineEnd(buffer)) {
        read = dosReadLine(file, buffer, lineBufferSize);
        if (!read) std::memcpy(buffer, kept, sizeof kept);
    }
    if (!read) {
        lineRead = LineReadState{};
        return -1;
    }
    *stop = static_cast<int32_t>(std::strcspn(buffer, "\t\r"));
    int32_t length = *stop + (buffer[*stop] ? static_cast<int32_t>(std::strlen(buffer + *stop)) : 0);
    lineRead.file = file;
    lineRead.pieceUnended = length == maxLineLength && buffer[length - 1] != '\n';
    return length;
}

// The piece from its first TAB on, each TAB as nine blanks, up to 256
// characters in all.
int32_t expandTabs(char* buffer, int32_t tab, int32_t end) {
    char piece[lineBufferSize];
    std::memcpy(piece, buffer + tab, static_cast<size_t>(end - tab));
    piece[end - tab] = 0;
    int32_t produced = tab;
    for (const char* p = piece; produced < lineBufferSize; ++p) {
        auto run = static_cast<int32_t>(std::strcspn(p, "\t"));
        if (run > lineBufferSize - produced) run = lineBufferSize - produced;
        std::memcpy(buffer + produced, p, static_cast<size_t>(run));
        produced += run;
        p += run;
        if (*p != '\t') break;
        for (int i = 0; i < tabBlanks && produced < lineBufferSize; ++i) buffer[produced++] = blank;
    }
    return produced;
}

}  // namespace

void noteListEnd(const LineNode* first, LineNode* last, int32_t lastIndex) {
    listEnd.first = first;
    listEnd.last = last;
    listEnd.lastIndex = lastIndex;
    listEnd.changesAtNote = listEnd.listChanges;
}

LineNode* knownListEnd(const LineNode* first, int32_t* lastIndex) {
    if (!first || first != listEnd.first || listEnd.changesAtNote != listEnd.listChanges) return nullptr;
    *lastIndex = listEnd.lastIndex;
    return listEnd.last;
}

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
        int32_t asked = std::min(count - made, mostAtOnce);
        for (int32_t k = 0; k < asked; ++k) {
            sizes[2 * k] = sizeof(LineNode);
            sizes[2 * k + 1] = static_cast<uint32_t>(roundedCapacity(lengths[made + k]));
        }
        int32_t served = memAllocRun(sizes, blocks, 2 * asked);
        listEnd.listChanges += static_cast<uint32_t>(served == 2 * asked ? asked : served / 2 + 1);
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
    ++listEnd.listChanges;
    LineNode* next = line->next;
    if (line->prev) {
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
    memFree(line->text);
    line->text = next->text;
    line->length = next->length;
    line->capacity = next->capacity;
    line->next = next->next;
    if (line->next) line->next->prev = line;
    memFree(next);
    return line;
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

namespace {

// The kept characters of the piece in the buffer, from its length and stop.
// An LF can only be its last byte.
int32_t keptPart(char* buffer, int32_t stop, int32_t end) {
    if (end > 0 && buffer[end - 1] == '\n') --end;
    if (buffer[stop] == '\t') {
        const void* cr = std::memchr(buffer + stop, '\r', static_cast<size_t>(end - stop));
        if (cr) end = static_cast<int32_t>(static_cast<const char*>(cr) - buffer);
        end = expandTabs(buffer, stop, end);
    } else if (stop < end) {
        end = stop;  // a CR
    }
    if (end > maxLineLength) end = maxLineLength;
    buffer[end] = 0;
    return end;
}

// Kept out of line: the usual line never needs its buffers on the stack.
[[gnu::noinline]] int32_t readThroughBuffer(DosFile* file, char* buffer) {
    int32_t stop = 0;
    int32_t end = readPiece(file, buffer, &stop);
    return end < 0 ? -1 : keptPart(buffer, stop, end);
}

// The next piece from the read-ahead at [at, end) when it is all there and
// needs nothing more of the line read: a line with no TAB before its first
// CR, NUL or LF (where it is cut), at most 255 bytes with the LF; or the first
// 255 bytes of a longer line, without any of those (*full set). *next is
// where the following piece starts. -1 otherwise.
int32_t pieceInAhead(const char* at, const char* end, const char** next, bool* full) {
    const char* limit = at + std::min<std::ptrdiff_t>(end - at, maxLineLength);
    const char* p = firstLowControl(at, limit);
    while (p < limit && *p != '\t' && *p != 0 && *p != '\n' && *p != '\r') p = firstLowControl(p + 1, limit);
    if (p == limit) {
        if (end - at < maxLineLength) return -1;
        *next = limit;
        *full = true;
        return maxLineLength;
    }
    if (*p == '\t') return -1;
    const void* lineEnd = *p == '\n' ? p : std::memchr(p, '\n', static_cast<size_t>(limit - p));
    if (!lineEnd) return -1;
    *next = static_cast<const char*>(lineEnd) + 1;
    return static_cast<int32_t>(p - at);
}

// After a piece of the most bytes, a line end that follows alone belongs to
// it: the length of that line end at [at, end), 0 when none follows, -1 when
// the bytes there cannot tell.
int joinedLineEnd(const char* at, const char* end) {
    if (at == end || (at[0] == '\r' && end - at < 2)) return -1;
    return at[0] == '\n' ? 1 : at[0] == '\r' && at[1] == '\n' ? 2 : 0;
}

// As many pieces as the read-ahead settles, up to most, after the joined
// line end of a piece of the most bytes that ended the last read (when
// continues); 0, with nothing read, when it settles none. A piece of the most
// bytes whose joined line end the read-ahead cannot tell ends the run; the
// next read decides it.
int32_t takePieces(DosFile* file, bool continues, TextLine* lines, int32_t most) {
    int count = 0;
    const char* ahead = dosPeekAhead(file, &count);
    if (!ahead) return 0;
    const char *at = ahead, *end = ahead + count;
    bool unended = continues;
    int32_t taken = 0;
    while (taken < most) {
        if (unended) {
            int joined = joinedLineEnd(at, end);
            if (joined < 0) break;
            at += joined;
            unended = false;
        }
        const char* next = nullptr;
        int32_t length = pieceInAhead(at, end, &next, &unended);
        if (length < 0) break;
        lines[taken++] = TextLine{at, length};
        at = next;
    }
    if (!taken) return 0;
    dosSkipAhead(file, static_cast<int>(at - ahead));
    lineRead = unended ? LineReadState{file, 0xFF} : LineReadState{};
    return taken;
}

}  // namespace

int32_t takeTextLines(DosFile* file, char* buffer, TextLine* lines, int32_t most) {
    bool continues = lineRead.pieceUnended && lineRead.file == file;
    if (int32_t taken = takePieces(file, continues, lines, most)) return taken;
    int32_t length = readThroughBuffer(file, buffer);
    if (length < 0) return 0;
    lines[0] = TextLine{buffer, length};
    return 1;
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
