/*
 * Turns configuration text into 32-bit integers. Both parsers add up their digits in unsigned
 * arithmetic, where overflow wraps instead of being undefined.
 */
#include "config/config_numbers.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigit(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Characters that are no hex digits are skipped and do not end the number: "1g2" gives 0x12.
int32_t parseHexadecimal(const char* digits) {
    uint32_t value = 0;
    for (; *digits; ++digits)
        if (hexDigit(*digits) >= 0) value = value * 16 + static_cast<uint32_t>(hexDigit(*digits));
    return static_cast<int32_t>(value);
}

}  // namespace

// Arithmetic wraps: only the low bits of a number are ever used.
int32_t parseDecimal(const char* text) {
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    uint32_t value = 0;
    for (; isDigit(*text); ++text) value = value * 10 + static_cast<uint32_t>(*text - '0');
    return static_cast<int32_t>(negative ? 0u - value : value);
}

uint8_t parseNumber(const char* token, int32_t* result) {
    // A null token leaves *result untouched. Only a lower-case "0x" selects hexadecimal; "0X1F" is
    // read as decimal and gives 0.
    if (!token) return 0;
    *result = (token[0] == '0' && token[1] == 'x') ? parseHexadecimal(token + 2)
                                                    : parseDecimal(token);
    return 0xFF;
}
