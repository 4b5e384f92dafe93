/*
 * Holds a constant table of key codes and the lookups into it. A caller first finds a row by
 * symbol, function number or typed character, then passes it to biosKeyCode with the shift state
 * to get the 16-bit code. The small constexpr builders put scan code and character together, so
 * the table lists only what differs between keys. Rows have static storage, so the returned
 * pointers stay valid, and a null pointer means that no row matches.
 */
#include "platform/bios_keys.h"

#include "platform/keyboard.h"

namespace {

using Kind = TerminalKeyKind;
using Sym = TerminalKeySym;

// The name is 0 because these rows are found by the low bytes of their codes. The key '1' with
// scan 0x02 gets normal 0x0231 and shift 0x0221; ctrl and alt are given as complete codes.
constexpr BiosKeyRow character(uint8_t plain, uint8_t shifted, uint8_t scan, uint16_t ctrl,
                               uint16_t alt) {
    return {Kind::character, 0, static_cast<uint16_t>(scan << 8 | plain),
            static_cast<uint16_t>(scan << 8 | shifted), ctrl, alt};
}

// A letter: Ctrl gives 1..26, Alt gives 0 and the scan code.
constexpr BiosKeyRow letter(uint8_t plain, uint8_t scan) {
    // For 'q' (0x71) with scan 0x10 this gives normal 0x1071, shift 0x1051, ctrl 0x1011 and alt
    // 0x1000. The subtractions hold only for a lower-case ASCII letter.
    return character(plain, static_cast<uint8_t>(plain - 0x20), scan,
                     static_cast<uint16_t>(scan << 8 | (plain - 0x60)),
                     static_cast<uint16_t>(scan << 8));
}

// Takes complete codes, since keys such as Tab and Enter change their character or scan code with
// the modifier in no regular way.
constexpr BiosKeyRow symbol(Sym sym, uint16_t normal, uint16_t shift, uint16_t ctrl, uint16_t alt) {
    return {Kind::symbol, static_cast<int>(sym), normal, shift, ctrl, alt};
}

// Cursor and editing keys report character 0; Shift keeps the scan code.
constexpr BiosKeyRow movement(Sym sym, uint8_t scan, uint8_t ctrlScan, uint8_t altScan) {
    // Home becomes 0x4700 plain and shifted, 0x7700 with Ctrl and 0x9700 with Alt. The low byte 0
    // is what pollKeyboard recognizes as an extended key, for which it queues a modifier byte and
    // the scan code.
    return symbol(sym, static_cast<uint16_t>(scan << 8), static_cast<uint16_t>(scan << 8),
                  static_cast<uint16_t>(ctrlScan << 8), static_cast<uint16_t>(altScan << 8));
}

// Unlike the cursor keys, a function key has a separate scan code for Shift: F1 is 0x3B00 plain
// and 0x5400 shifted.
constexpr BiosKeyRow function(int number, uint8_t scan, uint8_t shiftScan, uint8_t ctrlScan,
                              uint8_t altScan) {
    return {Kind::function, number, static_cast<uint16_t>(scan << 8),
            static_cast<uint16_t>(shiftScan << 8), static_cast<uint16_t>(ctrlScan << 8),
            static_cast<uint16_t>(altScan << 8)};
}

// Both lookups scan from the top and take the first match. Space has a character row and a symbol
// row, which the kind keeps apart; the two must give the same codes if Space is to act alike
// however the terminal names it.
constexpr BiosKeyRow biosKeyTable[] = {
    character('`', '~', 0x29, 0, 0x2900),
    character('1', '!', 0x02, 0, 0x7800),
    character('2', '@', 0x03, 0x0300, 0x7900),
    character('3', '#', 0x04, 0, 0x7A00),
    character('4', '$', 0x05, 0, 0x7B00),
    character('5', '%', 0x06, 0, 0x7C00),
    character('6', '^', 0x07, 0x071E, 0x7D00),
    character('7', '&', 0x08, 0, 0x7E00),
    character('8', '*', 0x09, 0, 0x7F00),
    character('9', '(', 0x0A, 0, 0x8000),
    character('0', ')', 0x0B, 0, 0x8100),
    character('-', '_', 0x0C, 0x0C1F, 0x8200),
    character('=', '+', 0x0D, 0, 0x8300),
    letter('q', 0x10), letter('w', 0x11), letter('e', 0x12), letter('r', 0x13),
    letter('t', 0x14), letter('y', 0x15), letter('u', 0x16), letter('i', 0x17),
    letter('o', 0x18), letter('p', 0x19),
    character('[', '{', 0x1A, 0x1A1B, 0x1A00),
    character(']', '}', 0x1B, 0x1B1D, 0x1B00),
    letter('a', 0x1E), letter('s', 0x1F), letter('d', 0x20), letter('f', 0x21),
    letter('g', 0x22), letter('h', 0x23), letter('j', 0x24), letter('k', 0x25),
    letter('l', 0x26),
    character(';', ':', 0x27, 0, 0x2700),
    character('\'', '"', 0x28, 0, 0x2800),
    character('\\', '|', 0x2B, 0x2B1C, 0x2B00),
    letter('z', 0x2C), letter('x', 0x2D), letter('c', 0x2E), letter('v', 0x2F),
    letter('b', 0x30), letter('n', 0x31), letter('m', 0x32),
    character(',', '<', 0x33, 0, 0x3300),
    character('.', '>', 0x34, 0, 0x3400),
    character('/', '?', 0x35, 0, 0x3500),
    character(' ', ' ', 0x39, 0x3920, 0x3920),

    symbol(Sym::escape, 0x011B, 0x011B, 0x011B, 0x0100),
    symbol(Sym::backspace, 0x0E08, 0x0E08, 0x0E7F, 0x0E00),
    symbol(Sym::del, 0x0E08, 0x0E08, 0x0E7F, 0x0E00),  // 0x7F where Backspace sends ^H
    symbol(Sym::tab, 0x0F09, 0x0F00, 0x9400, 0xA500),
    symbol(Sym::enter, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00),
    symbol(Sym::kpEnter, 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00),
    symbol(Sym::space, 0x3920, 0x3920, 0x3920, 0x3920),
    movement(Sym::home, 0x47, 0x77, 0x97),
    movement(Sym::find, 0x47, 0x77, 0x97),    // CSI 1 ~ of rxvt and the Linux console
    movement(Sym::up, 0x48, 0x8D, 0x98),
    movement(Sym::pageUp, 0x49, 0x84, 0x99),
    movement(Sym::left, 0x4B, 0x73, 0x9B),
    movement(Sym::right, 0x4D, 0x74, 0x9D),
    movement(Sym::end, 0x4F, 0x75, 0x9F),
    movement(Sym::select, 0x4F, 0x75, 0x9F),  // CSI 4 ~
    movement(Sym::down, 0x50, 0x91, 0xA0),
    movement(Sym::pageDown, 0x51, 0x76, 0xA1),
    movement(Sym::insert, 0x52, 0x92, 0xA2),
    movement(Sym::deleteKey, 0x53, 0x93, 0xA3),

    function(1, 0x3B, 0x54, 0x5E, 0x68),
    function(2, 0x3C, 0x55, 0x5F, 0x69),
    function(3, 0x3D, 0x56, 0x60, 0x6A),
    function(4, 0x3E, 0x57, 0x61, 0x6B),
    function(5, 0x3F, 0x58, 0x62, 0x6C),
    function(6, 0x40, 0x59, 0x63, 0x6D),
    function(7, 0x41, 0x5A, 0x64, 0x6E),
    function(8, 0x42, 0x5B, 0x65, 0x6F),
    function(9, 0x43, 0x5C, 0x66, 0x70),
    function(10, 0x44, 0x5D, 0x67, 0x71),
    function(11, 0x85, 0x87, 0x89, 0x8B),
    function(12, 0x86, 0x88, 0x8A, 0x8C),
};

// The kind has to match as well as the name, because symbol values and function numbers share the
// one int field. A number without a row, such as function 13, gives null.
const BiosKeyRow* findNamed(Kind kind, int name) {
    for (const BiosKeyRow& row : biosKeyTable)
        if (row.kind == kind && row.name == name) return &row;
    return nullptr;
}

}  // namespace

const BiosKeyRow* biosKeyForSymbol(TerminalKeySym sym) { return findNamed(Kind::symbol, static_cast<int>(sym)); }
const BiosKeyRow* biosKeyForFunction(int number) { return findNamed(Kind::function, number); }

// Finds '!' (0x21) in the row of '1', through the low byte of shift 0x0221, and sets *shifted to
// true. When nothing matches, as for a control character, *shifted is left unwritten, so check the
// pointer first.
const BiosKeyRow* biosKeyForCharacter(uint8_t character, bool* shifted) {
    for (const BiosKeyRow& row : biosKeyTable) {
        // Other kinds also have low bytes that would match: Enter's 0x0D, or the 0 of the cursor
        // keys.
        if (row.kind != Kind::character) continue;
        // The plain code is tested first, so Space, whose two characters are equal, counts as
        // unshifted.
        if ((row.normal & 0xFF) == character) {
            *shifted = false;
            return &row;
        }
        if ((row.shift & 0xFF) == character) {
            *shifted = true;
            return &row;
        }
    }
    return nullptr;
}

// One modifier decides alone: Ctrl+Shift+A gives the ctrl code 0x1E01. There is no fallback to
// another column, so Ctrl+1 returns 0, which callers must take as no key.
uint16_t biosKeyCode(const BiosKeyRow& row, uint8_t shiftState) {
    if (shiftState & shiftAlt) return row.alt;
    if (shiftState & shiftCtrl) return row.ctrl;
    if (shiftState & (shiftLeft | shiftRight)) return row.shift;
    return row.normal;
}
