/*
 * Holds the searches for a low control byte, and for a low control or high byte, against plain
 * byte loops that define the right answer. A table puts the variants of one search beside its
 * loop, and both tests walk that table. One test plants bytes at chosen places under many starts
 * and lengths, the other goes through random text hit by hit. The by32 variants run only where
 * wideLowControlScan() is true.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "text/low_control_scan.h"

namespace {

// The cast matters: where char is signed, 0xF1 would compare as negative and stop the loop like a
// control. With no byte below 14 the result is end.
const char* plainScan(const char* from, const char* end) {
    while (from < end && static_cast<uint8_t>(*from) >= 14) ++from;
    return from;
}

const char* plainScanOrHigh(const char* from, const char* end) {
    while (from < end && static_cast<uint8_t>(*from) >= 14 && static_cast<uint8_t>(*from) < 0x80) ++from;
    return from;
}

using Scan = const char* (*)(const char*, const char*);

// Each search beside the byte loop it must agree with.
struct Searches {
    Scan by16, by32, picked, reference;
} const searches[] = {
    {firstLowControlBy16, firstLowControlBy32, firstLowControl, plainScan},
    {firstLowControlOrHighBy16, firstLowControlOrHighBy32, firstLowControlOrHigh, plainScanOrHigh},
};

}  // namespace

// Every start and length up to 100 bytes, with one control or high byte
// planted at each place: both searches find what the byte loop finds.
TEST(LowControlScan, BothSearchesFindTheFirstControlAnywhere) {
    const unsigned char planted[] = {0, 9, 10, 13, 14, 0x7F, 0x80, 0xF1, 0xFF, 1};
    std::string text(160, 'x');
    bool wide = wideLowControlScan();
    for (unsigned char byte : planted) {
        for (size_t at = 0; at < 120; ++at) {
            text.assign(160, 'x');
            text[at] = static_cast<char>(byte);
            // The second place is never at itself: at * 3 + 5 - at is odd and 160 is even. For at
            // 0 it is 5, after the planted byte; for at 56 it is 173 % 160 = 13, before it.
            if (at % 7 == 0) text[(at * 3 + 5) % 160] = 13;  // a second, sometimes before
            for (size_t start = 0; start < 40; start += 3) {
                for (size_t length = 0; start + length <= 160 && length <= 100; ++length) {
                    const char* from = text.data() + start;
                    for (const Searches& search : searches) {
                        const char* expected = search.reference(from, from + length);
                        // ASSERT_EQ compares char pointers as addresses, not as strings.
                        ASSERT_EQ(search.by16(from, from + length), expected)
                            << int(byte) << " at " << at << ", " << start << "+" << length;
                        if (wide) {
                            ASSERT_EQ(search.by32(from, from + length), expected)
                                << int(byte) << " at " << at << ", " << start << "+" << length;
                        }
                        ASSERT_EQ(search.picked(from, from + length), expected);
                    }
                }
            }
        }
    }
}

TEST(LowControlScan, RandomTextAgreesWithTheByteLoop) {
    std::mt19937 random(7);
    std::string text(4096, ' ');
    for (int round = 0; round < 200; ++round) {
        int density = 1 + round % 60;  // one control in about density*4 bytes
        for (char& c : text) {
            auto r = random();
            // One draw decides both questions: r / 7 % 14 gives a control from 0 to 13, 14 + r / 7
            // % 242 a byte from 14 to 255.
            c = static_cast<char>(r % static_cast<unsigned>(density * 4) == 0 ? r / 7 % 14 : 14 + r / 7 % 242);
        }
        for (const Searches& search : searches) {
            for (const char* from = text.data(); from < text.data() + text.size();) {
                const char* end = text.data() + text.size();
                const char* expected = search.reference(from, end);
                ASSERT_EQ(search.by16(from, end), expected) << round;
                if (wideLowControlScan()) {
                    ASSERT_EQ(search.by32(from, end), expected) << round;
                }
                // When nothing is found expected is end, so from passes it and the loop stops.
                from = expected + 1;
            }
        }
    }
}
