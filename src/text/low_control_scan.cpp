/*
 * Finds the first byte below 14 in a range, or in the high variant also the first from 0x80 up, by
 * testing blocks of bytes at once. Each width handles its whole blocks and passes the rest to the
 * next narrower one, from 32 bytes down to single bytes. A block is loaded only when it fits
 * before the end, so nothing past the range is read, and an empty range returns its end. Which
 * width callers get is settled once, when the two function pointers are initialised.
 */
#include "text/low_control_scan.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KOB_WIDE_SCAN 1
#endif

namespace {

// The usual line has no control until its line end: whole words at a time.
template <bool high>
const char* firstLowControlByWord(const char* from, const char* end) {
    constexpr uint64_t ones = 0x0101010101010101u, highBits = 0x8080808080808080u;
    for (; end - from >= 8; from += 8) {
        uint64_t word;
        std::memcpy(&word, from, sizeof word);
        // The lowest flagged byte is below 14 (or from 0x80 up); a borrow only
        // reaches above it.
        uint64_t flagged = high ? ((word - ones * 14) | word) & highBits : (word - ones * 14) & ~word & highBits;
        // Each flag is bit 7 of its byte, so a first hit in byte 2 is bit 23, and 23 / 8 gives 2.
        // This relies on the first byte in memory being the lowest of the word.
        if (flagged) return from + std::countr_zero(flagged) / 8;
    }
    while (from < end && static_cast<uint8_t>(*from) >= 14 && (!high || static_cast<uint8_t>(*from) < 0x80)) ++from;
    return from;
}

template <bool high>
const char* firstBy16(const char* from, const char* end) {
#ifdef __SSE2__
    // Compared as signed bytes, those from 0x80 up are below 14 too.
    const __m128i highestControl = _mm_set1_epi8(13), aboveControls = _mm_set1_epi8(14);
    auto lowBytes = [&](const char* at) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        // SSE2 compares bytes only as signed, so the plain search uses an unsigned minimum: 10
        // stays 10 and matches, while 0x90 becomes 13 and does not.
        __m128i flagged = high ? _mm_cmpgt_epi8(aboveControls, bytes)
                               : _mm_cmpeq_epi8(_mm_min_epu8(bytes, highestControl), bytes);
        return static_cast<uint32_t>(_mm_movemask_epi8(flagged));
    };
    for (; end - from >= 32; from += 32) {
        // The second half's mask moves to bits 16 to 31, so a hit at its byte 4 gives offset 20.
        if (uint32_t low = lowBytes(from) | lowBytes(from + 16) << 16) return from + std::countr_zero(low);
    }
    if (end - from >= 16) {
        if (uint32_t low = lowBytes(from)) return from + std::countr_zero(low);
        from += 16;
    }
#endif
    return firstLowControlByWord<high>(from, end);
}

#ifdef KOB_WIDE_SCAN
// Compiled for AVX2 whatever the rest of the build targets, so it may run only where
// wideLowControlScan() is true.
template <bool high>
[[gnu::target("avx2")]] const char* firstBy32(const char* from, const char* end) {
    const __m256i highestControl = _mm256_set1_epi8(13), aboveControls = _mm256_set1_epi8(14);
    for (; end - from >= 32; from += 32) {
        __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        __m256i flagged = high ? _mm256_cmpgt_epi8(aboveControls, bytes)
                               : _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, highestControl), bytes);
        if (auto low = static_cast<uint32_t>(_mm256_movemask_epi8(flagged))) return from + std::countr_zero(low);
    }
    return firstBy16<high>(from, end);
}
#else
template <bool high>
const char* firstBy32(const char* from, const char* end) {
    return firstBy16<high>(from, end);
}
#endif

}  // namespace

const char* firstLowControlBy16(const char* from, const char* end) { return firstBy16<false>(from, end); }
const char* firstLowControlOrHighBy16(const char* from, const char* end) { return firstBy16<true>(from, end); }

#ifdef KOB_WIDE_SCAN
[[gnu::target("avx2")]] const char* firstLowControlBy32(const char* from, const char* end) {
    return firstBy32<false>(from, end);
}
[[gnu::target("avx2")]] const char* firstLowControlOrHighBy32(const char* from, const char* end) {
    return firstBy32<true>(from, end);
}

bool wideLowControlScan() {
    __builtin_cpu_init();  // may run before the runtime's own initialisers
    return __builtin_cpu_supports("avx2");
}
#else
const char* firstLowControlBy32(const char* from, const char* end) { return firstBy32<false>(from, end); }
const char* firstLowControlOrHighBy32(const char* from, const char* end) { return firstBy32<true>(from, end); }
bool wideLowControlScan() { return false; }
#endif

// Set during static initialisation; an initialiser in another source file that runs earlier may
// still find null here.
const char* (*const firstLowControl)(const char*, const char*) =
    wideLowControlScan() ? firstLowControlBy32 : firstLowControlBy16;
const char* (*const firstLowControlOrHigh)(const char*, const char*) =
    wideLowControlScan() ? firstLowControlOrHighBy32 : firstLowControlOrHighBy16;
