/*
 * Turns a key's name or character into the code the BIOS key table gives for it with the held
 * modifiers. A combination without a code fails the running test but still returns a value, so the
 * test goes on.
 */
#include "support/keys.h"

#include <gtest/gtest.h>

#include "platform/bios_keys.h"

namespace keys {

namespace {

using Sym = TerminalKeySym;

// In the order of Key, up to the function keys.
constexpr Sym symbols[] = {
    Sym::escape, Sym::backspace, Sym::tab, Sym::enter, Sym::space, Sym::home, Sym::end, Sym::pageUp,
    Sym::pageDown, Sym::up, Sym::down, Sym::left, Sym::right, Sym::insert, Sym::deleteKey,
};
// A key added before F1 without its symbol stops the build here.
static_assert(sizeof symbols / sizeof symbols[0] == static_cast<int>(Key::F1));

BiosKey keyOf(const BiosKeyRow* row, uint8_t held) {
    if (!row) {
        ADD_FAILURE() << "no such key";
        return BiosKey{0, 0, 0};
    }
    uint16_t code = biosKeyCode(*row, held);
    EXPECT_NE(code, 0) << "the BIOS reports nothing for that combination";
    // The low byte is the character, the high byte the scan code: 0x3B00 becomes character 0, scan
    // 0x3B.
    return BiosKey{static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>(code >> 8), held};
}

}  // namespace

BiosKey key(Key k, uint8_t held) {
    int n = static_cast<int>(k), f1 = static_cast<int>(Key::F1);
    return keyOf(n >= f1 ? biosKeyForFunction(n - f1 + 1) : biosKeyForSymbol(symbols[n]), held);
}

BiosKey key(char c, uint8_t held) {
    bool shifted = false;
    const BiosKeyRow* row = biosKeyForCharacter(static_cast<uint8_t>(c), &shifted);
    return keyOf(row, shifted ? static_cast<uint8_t>(held | Shift) : held);
}

}  // namespace keys
