#include "platform/session_table.h"

#include <bit>
#include <cstring>

#include "platform/cp437.h"
#include "platform/utf8.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KOB_WIDE_DECODE 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int highBytes = 128;
constexpr int astralRoom = highBytes;  // each given byte holds at most one character

// The bytes a character may be given, the first free one first: the glyphs
// today's text needs least come first (the peseta sign, the mixed single and
// double frame pieces, the shades), the letters last.
constexpr uint8_t givingOrder[highBytes] = {
    0x9E, 0xA9, 0xF4, 0xF5, 0xFC, 0xEF, 0xF0, 0xF9,                          // ₧ ⌐ ⌠ ⌡ ⁿ ∩ ≡ ∙
    0xB5, 0xB6, 0xB7, 0xB8, 0xBD, 0xBE, 0xC6, 0xC7, 0xCF, 0xD0, 0xD1, 0xD2,  // ╡ ╢ ╖ ╕ ╜ ╛ ╞ ╟ ╧ ╨ ╤ ╥
    0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8,                                      // ╙ ╘ ╒ ╓ ╫ ╪
    0xB1, 0xB2, 0xDD, 0xDE, 0xDF, 0xDC, 0xDB, 0xB0,                          // ▒ ▓ ▌ ▐ ▀ ▄ █ ░
    0xE2, 0xE9, 0xE8, 0xE4, 0xE5, 0xE7, 0xEB, 0xED, 0xEE, 0xEC, 0xEA, 0xE0,  // Γ Θ Φ Σ σ τ δ φ ε ∞ Ω α
    0xE3, 0xE6, 0xF7, 0xF2, 0xF3, 0xFB, 0xFD, 0xFE, 0xF8, 0xF1, 0xFA, 0xFF,  // π µ ≈ ≥ ≤ √ ² ■ ° ± · nbsp
    0xF6,                                                                    // ÷
    0xB9, 0xBA, 0xBB, 0xBC, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE,        // ╣ ║ ╗ ╝ ╚ ╔ ╩ ╦ ╠ ═ ╬
    0xB3, 0xB4, 0xBF, 0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xD9, 0xDA,        // │ ┤ ┐ └ ┴ ┬ ├ ─ ┼ ┘ ┌
    0x9B, 0x9C, 0x9D, 0x9F, 0xA6, 0xA7, 0xA8, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE,  // ¢ £ ¥ ƒ ª º ¿ ¬ ½ ¼ ¡ «
    0xAF,                                                                    // »
    0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85,  // á í ó ú ñ Ñ Ç ü é â ä à
    0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x91,  // å ç ê ë è ï î ì Ä Å É æ
    0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xE1,              // Æ ô ö ò û ù ÿ Ö Ü ß
};

struct AstralEntry {
    uint32_t character;
    uint8_t byte;
};

struct SessionTable {
    bool inUse = false;
    uint32_t charOf[256];
    uint8_t byteOfBasic[0x10000];  // 0: none (no character from 0x80 up has a byte below 0x80)
    AstralEntry astral[astralRoom];
    int astralCount = 0;
    uint8_t given[highBytes];  // in the order given
    int givenCount = 0;
    ByteSet givenBytes{};
    uint8_t used[256] = {};  // a byte each: decoding marks each byte it gives out with one store
    uint32_t version = 0;
};
SessionTable table;

void setByteOf(uint32_t character, uint8_t byte) {
    if (character < 0x10000) {
        table.byteOfBasic[character] = byte;
        return;
    }
    for (int i = 0; i < table.astralCount; ++i) {
        if (table.astral[i].character != character) continue;
        if (byte) table.astral[i].byte = byte;
        else table.astral[i] = table.astral[--table.astralCount];
        return;
    }
    if (byte && table.astralCount < astralRoom) table.astral[table.astralCount++] = {character, byte};
}

[[gnu::always_inline]] inline int byteOf(uint32_t character) {
    if (character < 0x80) return static_cast<int>(character);
    if (character < 0x10000) {
        uint8_t byte = table.byteOfBasic[character];
        return byte ? byte : -1;
    }
    for (int i = 0; i < table.astralCount; ++i)
        if (table.astral[i].character == character) return table.astral[i].byte;
    return -1;
}

// The characters of code page 437's bytes from 0x80 up; the bytes of the
// characters given before (none at start) go first.
void setUpCodePage() {
    for (int byte = 0x80; byte < 256; ++byte)
        if (table.charOf[byte] < 0x10000) table.byteOfBasic[table.charOf[byte]] = 0;
    table.astralCount = 0;
    for (int byte = 0; byte < 256; ++byte) {
        table.charOf[byte] = byte < 0x80 ? static_cast<uint32_t>(byte) : cp437Unicode[byte];
        if (byte >= 0x80) setByteOf(table.charOf[byte], static_cast<uint8_t>(byte));
    }
}

struct StartUp {
    StartUp() { setUpCodePage(); }
};
StartUp startUp;

// The first byte from 0x80 up in [from, end), or end.
const char* firstHighByte(const char* from, const char* end) {
#ifdef __SSE2__
    for (; end - from >= 32; from += 32) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
        auto high = static_cast<uint32_t>(_mm_movemask_epi8(a)) | static_cast<uint32_t>(_mm_movemask_epi8(b)) << 16;
        if (high) return from + std::countr_zero(high);
    }
#endif
    for (; end - from >= 8; from += 8) {
        uint64_t word;
        std::memcpy(&word, from, sizeof word);
        if (uint64_t high = word & 0x8080808080808080u) return from + std::countr_zero(high) / 8;
    }
    while (from < end && static_cast<uint8_t>(*from) < 0x80) ++from;
    return from;
}

// The ASCII from p on copied to o, up to the first byte beyond it or the
// end; 16 bytes a step while 16 are left. The output lies apart from the
// input and never runs ahead of it, so a whole step always has room.
[[gnu::always_inline]] inline void copyAscii(const char*& p, char*& o, const char* end) {
#ifdef __SSE2__
    while (end - p >= 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
        if (auto high = static_cast<uint32_t>(_mm_movemask_epi8(bytes))) {
            int ascii = std::countr_zero(high);
            p += ascii;
            o += ascii;
            return;
        }
        p += 16;
        o += 16;
    }
#endif
    while (p < end && static_cast<uint8_t>(*p) < 0x80) *o++ = *p++;
}

#ifdef KOB_WIDE_DECODE
// The same 64 bytes a step, in two halves of 32.
[[gnu::target("avx2"), gnu::always_inline]] inline void copyAsciiBy32(const char*& p, char*& o, const char* end) {
    while (end - p >= 64) {
        __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), low);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32), high);
        uint64_t beyond = static_cast<uint32_t>(_mm256_movemask_epi8(low)) |
                          static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(high))) << 32;
        if (beyond) {
            int ascii = std::countr_zero(beyond);
            p += ascii;
            o += ascii;
            return;
        }
        p += 64;
        o += 64;
    }
    copyAscii(p, o, end);
}
#endif

// The usual characters beyond ASCII, of two and three bytes, where three
// bytes are there: the length, 0 for any other sequence (which decodeUtf8
// then tells). A continuation byte less its marker bits is below 0x40. A
// surrogate passes here, but has no byte: decodeUtf8 refuses it then.
[[gnu::always_inline]] inline int twoOrThreeBytes(const uint8_t* at, uint32_t* character) {
    uint32_t lead = at[0], second = at[1] ^ 0x80u, third = at[2] ^ 0x80u;
    if (lead - 0xC2u < 0x1Eu && second < 0x40u) {
        *character = (lead & 0x1F) << 6 | second;
        return 2;
    }
    uint32_t value = (lead & 0x0F) << 12 | second << 6 | third;
    *character = value;
    return lead - 0xE0u < 0x10u && (second | third) < 0x40u && value >= 0x800 ? 3 : 0;  // not overlong
}

}  // namespace

void sessionTableUse(bool on) { table.inUse = on; }
bool sessionTableInUse() { return table.inUse; }

uint32_t sessionCharOf(uint8_t byte) { return table.charOf[byte]; }

uint32_t sessionGlyphOf(uint8_t byte) { return byte < 0x80 ? cp437Unicode[byte] : table.charOf[byte]; }

int sessionByteOf(uint32_t character) { return byteOf(character); }

int sessionGiveByte(uint32_t character) {
    int found = byteOf(character);
    if (found >= 0 || !table.inUse || character > 0x10FFFF) return found;
    for (uint8_t byte : givingOrder) {
        if (table.used[byte] || table.givenBytes.has(byte)) continue;
        setByteOf(table.charOf[byte], 0);  // its old character has no byte now
        table.charOf[byte] = character;
        setByteOf(character, byte);
        table.given[table.givenCount++] = byte;
        table.givenBytes.add(byte);
        table.used[byte] = 1;
        ++table.version;
        return byte;
    }
    return -1;
}

bool sessionByteGiven(uint8_t byte) { return table.givenBytes.has(byte); }
int sessionGivenCount() { return table.givenCount; }

void sessionUseByte(uint8_t byte) { table.used[byte] = 1; }

void sessionUseBytes(const ByteSet& bytes) {
    for (int byte = 0; byte < 256; ++byte)
        if (bytes.has(static_cast<uint8_t>(byte))) table.used[byte] = 1;
}

bool sessionAnyGiven(const ByteSet& bytes) {
    for (int i = 0; i < 4; ++i)
        if (table.givenBytes.bits[i] & bytes.bits[i]) return true;
    return false;
}

uint32_t sessionTableVersion() { return table.version; }

SessionMark sessionTableMark() {
    SessionMark mark{table.givenCount, {}};
    for (int byte = 0; byte < 256; ++byte)
        if (table.used[byte]) mark.used.add(static_cast<uint8_t>(byte));
    return mark;
}

// A byte given since the mark was free until then, so its code page 437
// character had it: that character gets it back.
void sessionTableUndo(const SessionMark& mark) {
    while (table.givenCount > mark.given) {
        uint8_t byte = table.given[--table.givenCount];
        setByteOf(table.charOf[byte], 0);
        table.charOf[byte] = cp437Unicode[byte];
        setByteOf(table.charOf[byte], byte);
        table.givenBytes.bits[byte >> 6] &= ~(uint64_t{1} << (byte & 63));
        ++table.version;
    }
    for (int byte = 0; byte < 256; ++byte) table.used[byte] = mark.used.has(static_cast<uint8_t>(byte));
}

void sessionTableReset() {
    uint32_t version = table.version + 1;
    table.inUse = false;
    table.givenCount = 0;
    table.givenBytes = ByteSet{};
    std::memset(table.used, 0, sizeof table.used);
    setUpCodePage();
    table.version = version;
}

namespace {

// The character beyond ASCII at p as its session byte at o; false, with the
// reason in *stop, where the text is no UTF-8 or no byte is free.
[[gnu::always_inline]] inline bool decodeCharacter(const char*& p, char*& o, const char* end, Utf8Stop* stop) {
    uint32_t character = 0;
    int length = end - p >= 3 ? twoOrThreeBytes(reinterpret_cast<const uint8_t*>(p), &character) : 0;
    int byte = length ? table.byteOfBasic[character] : 0;
    if (!byte) {  // a rarer sequence, a surrogate, or a character with no byte yet
        if (!length || (character >= 0xD800 && character <= 0xDFFF)) {
            length = decodeUtf8(reinterpret_cast<const uint8_t*>(p), reinterpret_cast<const uint8_t*>(end), &character);
            if (length <= 0) {
                *stop = length < 0 ? Utf8Stop::incomplete : Utf8Stop::invalid;
                return false;
            }
        }
        if ((byte = byteOf(character)) < 0 && (byte = sessionGiveByte(character)) < 0) {
            *stop = Utf8Stop::noByte;
            return false;
        }
    }
    table.used[byte] = 1;
    *o++ = static_cast<char>(byte);
    p += length;
    return true;
}

Utf8Decoded decodeBy16(const char* in, size_t n, char* out) {
    const char *p = in, *end = in + n;
    char* o = out;
    Utf8Stop stop = Utf8Stop::done;
    for (copyAscii(p, o, end); p < end && decodeCharacter(p, o, end, &stop);) copyAscii(p, o, end);
    return Utf8Decoded{stop, static_cast<size_t>(p - in), static_cast<size_t>(o - out)};
}

#ifdef KOB_WIDE_DECODE
[[gnu::target("avx2")]] Utf8Decoded decodeBy32(const char* in, size_t n, char* out) {
    const char *p = in, *end = in + n;
    char* o = out;
    Utf8Stop stop = Utf8Stop::done;
    for (copyAsciiBy32(p, o, end); p < end && decodeCharacter(p, o, end, &stop);) copyAsciiBy32(p, o, end);
    return Utf8Decoded{stop, static_cast<size_t>(p - in), static_cast<size_t>(o - out)};
}

bool wideDecode() {
    __builtin_cpu_init();  // may run before the runtime's own initialisers
    return __builtin_cpu_supports("avx2");
}
#else
Utf8Decoded decodeBy32(const char* in, size_t n, char* out) { return decodeBy16(in, n, out); }
bool wideDecode() { return false; }
#endif

Utf8Decoded (*const decodePicked)(const char*, size_t, char*) = wideDecode() ? decodeBy32 : decodeBy16;

}  // namespace

Utf8Decoded decodeToSessionBytes(const char* in, size_t n, char* out) { return decodePicked(in, n, out); }

size_t encodeSessionBytes(const char* in, size_t n, char* out) {
    const char* p = in;
    const char* end = in + n;
    char* o = out;
    while (p < end) {
        const char* high = firstHighByte(p, end);
        std::memcpy(o, p, static_cast<size_t>(high - p));
        o += high - p;
        p = high;
        if (p < end) o += encodeUtf8(table.charOf[static_cast<uint8_t>(*p++)], o);
    }
    return static_cast<size_t>(o - out);
}

void addHighBytes(const char* in, size_t n, ByteSet* bytes) {
    for (const char *p = firstHighByte(in, in + n), *end = in + n; p < end; p = firstHighByte(p + 1, end))
        bytes->add(static_cast<uint8_t>(*p));
}
