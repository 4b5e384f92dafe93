#pragma once
// The characters of UTF-8 text, one byte each for the whole session (the
// utf8 setting). In UTF-8 text a byte below 0x80 is ASCII; a byte from 0x80
// on is the character code page 437 shows for it, or the one the session
// gave it: a character code page 437 lacks (or whose byte went to another)
// takes a byte whose glyph nothing has used, and keeps it to the end. The
// screen shows every byte through this table, so a byte shows the same
// character in every document, field and list.
#include <cstddef>
#include <cstdint>

// Off (the default), the table gives no byte and every byte stays code page
// 437's.
void sessionTableUse(bool on);
bool sessionTableInUse();

// The character a byte stands for in UTF-8 text.
uint32_t sessionCharOf(uint8_t byte);
// What the screen shows for a byte: code page 437's glyph (the control
// range's pictures included), or the character the session gave the byte.
uint32_t sessionGlyphOf(uint8_t byte);
// The byte of a character in UTF-8 text; -1 when it has none.
int sessionByteOf(uint32_t character);
// The same, giving the character a byte when it has none and one is free;
// -1 when none is (or the table is off).
int sessionGiveByte(uint32_t character);
// Whether the byte stands for another character than code page 437's.
bool sessionByteGiven(uint8_t byte);
// How many bytes have been given.
int sessionGivenCount();

// A byte some text, list or drawing uses: it is never given to a character.
void sessionUseByte(uint8_t byte);
// A set of bytes (bit b of word b / 64) used.
struct ByteSet {
    uint64_t bits[4];
    void add(uint8_t byte) { bits[byte >> 6] |= uint64_t{1} << (byte & 63); }
    bool has(uint8_t byte) const { return bits[byte >> 6] >> (byte & 63) & 1; }
};
void sessionUseBytes(const ByteSet& bytes);
// Whether any of the bytes has been given a character.
bool sessionAnyGiven(const ByteSet& bytes);

// Counts the changes of the table: the screen redraws the bytes given meanwhile.
uint32_t sessionTableVersion();

// What has been given and used up to now; taking a mark back undoes what was
// given and used since (a text that turned out not to be UTF-8 after all).
struct SessionMark {
    int given;
    ByteSet used;
};
SessionMark sessionTableMark();
void sessionTableUndo(const SessionMark& mark);

// As at start: nothing given, nothing used, off.
void sessionTableReset();

// UTF-8 into session bytes, from `in` (n bytes) into `out` (room for n, apart
// from `in`): how far it went and why it stopped.
enum class Utf8Stop : uint8_t {
    done,         // all of it
    incomplete,   // the last bytes begin a character that goes on after them
    invalid,      // a byte that is no UTF-8 at `read`
    noByte,       // a character at `read` for which no byte is free
};
struct Utf8Decoded {
    Utf8Stop stop;
    size_t read, written;
};
Utf8Decoded decodeToSessionBytes(const char* in, size_t n, char* out);
// Session bytes as UTF-8: `out` has room for 4 × n; the count written.
size_t encodeSessionBytes(const char* in, size_t n, char* out);
// The bytes from 0x80 up that [in, in + n) holds.
void addHighBytes(const char* in, size_t n, ByteSet* bytes);
