/*
 * Loads the configuration the editor ships with and checks what comes out: the settings globals,
 * the compiled key table and the text of the lines themselves. The key table is unfolded into a
 * map from byte sequences to commands, which tests search for missing or dangerous bindings. A
 * second set, built from the terminal backend's key rows, says which sequences a user can produce.
 * Tests that look at settings or the table call loadShippedConfiguration first, while the checks
 * of line length and chart format read only the text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "config/config_file.h"
#include "config/key_bindings.h"
#include "config/settings.h"
#include "platform/bios_keys.h"
#include "platform/keyboard.h"
#include "support/bindable_commands.h"
#include "support/shipped_config.h"
#include "vocabulary/commands.h"

namespace {

// Key bytes as the characters of a string.
using Sequence = std::string;

// EPATH has to be set before loadConfiguration runs. The final 1 overwrites a value inherited from
// the caller's environment, so a personal configuration does not take the place of the shipped
// one.
void loadShippedConfiguration() {
    setenv("EPATH", shipped::configDirectory().c_str(), 1);
    loadConfiguration();
}

void collectSequences(uint16_t index, const Sequence& prefix, std::map<Sequence, CommandCode>* out);

// Handles one side of a node that holds a key: the key is appended to the prefix, and then either
// the sequence is complete or the walk goes on in the node that value names.
void collectSlot(uint8_t key, uint8_t final, uint16_t value, const Sequence& prefix,
                 std::map<Sequence, CommandCode>* out) {
    Sequence sequence = prefix;
    sequence.push_back(static_cast<char>(key));
    if (final)
        (*out)[sequence] = value;
    else
        collectSequences(value, sequence, out);
}

// Every sequence the compiled table completes, with its command.
void collectSequences(uint16_t index, const Sequence& prefix, std::map<Sequence, CommandCode>* out) {
    // A split side chooses between halves of the same level and consumes no byte, so its walk
    // continues with the prefix unchanged. A level with one key has it on both sides, which merely
    // stores the same pair twice in the map.
    const KeyNode& node = keyBindingTable.nodes[index];
    if (node.split0)
        collectSequences(node.value0, prefix, out);
    else
        collectSlot(node.key0, node.final0, node.value0, prefix, out);
    if (node.split1)
        collectSequences(node.value1, prefix, out);
    else
        collectSlot(node.key1, node.final1, node.value1, prefix, out);
}

std::map<Sequence, CommandCode> compiledSequences() {
    std::map<Sequence, CommandCode> sequences;
    // Bytes whose entry is 0xFFFF are left out, so a sequence found in the map has a command.
    for (int b = 0; b < 256; ++b) {
        const KeyTableEntry& entry = keyBindingTable.firstByteTable[b];
        Sequence first(1, static_cast<char>(b));
        if (entry.hasTree)
            collectSequences(entry.value, first, &sequences);
        else if (entry.value != 0xFFFF)
            sequences[first] = entry.value;
    }
    return sequences;
}

// Every BIOS key the terminal backend can report, as the editor's key bytes,
// with every combination of Shift, Ctrl and Alt.
std::set<Sequence> everyTerminalKey() {
    // A set of row pointers, since one key may be found by symbol, by function number and by
    // character, and should be tried once.
    std::set<const BiosKeyRow*> rows;
    for (int sym = 0; sym < static_cast<int>(TerminalKeySym::count); ++sym)
        if (const BiosKeyRow* row = biosKeyForSymbol(static_cast<TerminalKeySym>(sym))) rows.insert(row);
    for (int number = 1; number <= 24; ++number)
        if (const BiosKeyRow* row = biosKeyForFunction(number)) rows.insert(row);
    // Whether the character needs Shift is ignored, because every row is combined with all
    // modifiers below.
    for (int c = 0; c < 0x80; ++c) {
        bool shifted = false;
        if (const BiosKeyRow* row = biosKeyForCharacter(static_cast<uint8_t>(c), &shifted))
            rows.insert(row);
    }
    std::set<Sequence> keys;
    for (const BiosKeyRow* row : rows) {
        // The bits of modifiers are 1 for Shift, 2 for Ctrl and 4 for Alt, so 6 is Ctrl+Alt.
        for (int modifiers = 0; modifiers < 8; ++modifiers) {
            uint8_t shift = static_cast<uint8_t>((modifiers & 1 ? shiftLeft : 0) |
                                                 (modifiers & 2 ? shiftCtrl : 0) |
                                                 (modifiers & 4 ? shiftAlt : 0));
            uint16_t code = biosKeyCode(*row, shift);
            if (code == 0) continue;
            // A code with a low byte is sent as that single byte. Otherwise the key becomes two
            // bytes, the modifiers and the high byte: 0x4800 without modifiers gives 0 and 72.
            if (code & 0xFF)
                keys.insert(Sequence(1, static_cast<char>(code & 0xFF)));
            else
                keys.insert(Sequence{static_cast<char>(modifiers), static_cast<char>(code >> 8)});
        }
    }
    return keys;
}

}  // namespace

TEST(ShippedConfiguration, TurnsOnTheScreenLayoutWithCodePage437Frames) {
    loadShippedConfiguration();
    EXPECT_EQ(menuON, 1);
    EXPECT_EQ(statusON, 1);
    EXPECT_EQ(borderON, 1);
    EXPECT_EQ(keyCode, 0);
    // In code page 437 the window frame uses double lines (0xCD, 0xBA and their corners) and the
    // menu frame single ones (0xC4, 0xB3 and theirs).
    EXPECT_EQ(topBorder, 0xCD);
    EXPECT_EQ(sideBorder, 0xBA);
    EXPECT_EQ(topLeftCorner, 0xC9);
    EXPECT_EQ(topRightCorner, 0xBB);
    EXPECT_EQ(menuTop, 0xC4);
    EXPECT_EQ(menuSide, 0xB3);
    EXPECT_EQ(menuTopLeft, 0xDA);
    EXPECT_EQ(menuBotRight, 0xD9);
    ASSERT_NE(tabStops, nullptr);
    // The list ends with a zero and holds the columns 8, 16, 24 and so on.
    for (int i = 0; tabStops[i]; ++i) EXPECT_EQ(tabStops[i], 8 * (i + 1));
    ASSERT_EQ(driveCount, 1);
    EXPECT_STREQ(driveEntries[0].text, "[-C-]");
}

TEST(ShippedConfiguration, NoLineIsSplitByThe79CharacterRead) {
    for (const std::string& line : shipped::configLines()) EXPECT_LE(line.size(), 78u) << line;
}

TEST(ShippedConfiguration, EveryCommandButDummyAndExitIsBound) {
    loadShippedConfiguration();
    std::set<CommandCode> bound;
    // Taken from the compiled table, so a line whose sequence a later line took over does not
    // count as a binding.
    for (const auto& [sequence, command] : compiledSequences()) bound.insert(command);
    for (const Command* entry : bindableCommands()) {
        if (entry->code == cmdDummy || entry->code == cmdExit) continue;
        EXPECT_TRUE(bound.count(entry->code)) << entry->name;
    }
}

TEST(ShippedConfiguration, EveryFirstByteIsBoundOrBeginsABinding) {
    loadShippedConfiguration();
    for (int b = 0; b < 256; ++b) {
        // The built-in defaults cover only 32 to 255, so the shipped lines must supply all the
        // control bytes.
        const KeyTableEntry& entry = keyBindingTable.firstByteTable[b];
        EXPECT_TRUE(entry.hasTree || entry.value != 0xFFFF) << b;
    }
}

TEST(ShippedConfiguration, EveryKeyTheTerminalReportsGivesACommand) {
    loadShippedConfiguration();
    std::map<Sequence, CommandCode> bound = compiledSequences();
    std::set<Sequence> keys = everyTerminalKey();
    // Without this, an empty or tiny key set would let the loop pass unnoticed.
    ASSERT_GT(keys.size(), 300u);
    for (const Sequence& key : keys) {
        if (key.size() == 1 && uint8_t(key[0]) < 8) continue;  // Ctrl+A..G: the modifier bytes
        std::string bytes;
        for (char byte : key) bytes += std::to_string(uint8_t(byte)) + " ";
        EXPECT_TRUE(bound.count(key)) << bytes;
    }
}

// Exit ends without asking or saving: it is on no key, since an Escape typed
// just before any key makes Alt with it. SaveExit writes every file: it may
// not sit on a key pressed by habit, nor on a Ctrl+A..G (a modifier byte)
// followed by a typed character, nor on an Alt key.
TEST(ShippedConfiguration, NoKeyEndsTheEditorWithoutAskingByAccident) {
    loadShippedConfiguration();
    int saveExits = 0;
    for (const auto& [sequence, command] : compiledSequences()) {
        EXPECT_NE(command, cmdExit) << "Exit is on no key";
        if (command != cmdSaveExit) continue;
        ++saveExits;
        ASSERT_EQ(sequence.size(), 2u);
        uint8_t modifiers = static_cast<uint8_t>(sequence[0]);
        // Values from 0x80 up lie outside ASCII, so typing a plain character after a modifier byte
        // cannot complete the sequence.
        EXPECT_GE(static_cast<uint8_t>(sequence[1]), 0x80);
        EXPECT_TRUE(modifiers & 2) << "Ctrl is part of the key";
        EXPECT_FALSE(modifiers & 4) << "Alt is not";
    }
    // Also makes sure that the checks in the loop ran at all.
    EXPECT_EQ(saveExits, 1);
}

TEST(ShippedConfiguration, EachChartLineHasTheAlignedFormat) {
    for (const shipped::BindingLine& line : shipped::bindingLines()) {
        ASSERT_GE(line.comment.size(), 3u) << line.name;
        EXPECT_EQ(line.comment.substr(0, 2), "  ") << line.name;
        EXPECT_NE(line.comment[2], ' ') << line.name;
        if (line.name == "dummy") continue;
        ASSERT_GE(line.comment.size(), 16u) << line.name;
        // "  Shift+Del    Cut block to paste buffer": the key in 13 columns.
        EXPECT_LE(line.key.size(), 12u) << line.name;
        // Shift+Del has 9 characters, so the search starts at column 11, passes four blanks and
        // must stop at 15. A key of the full 12 characters still leaves one blank.
        EXPECT_EQ(line.comment.find_first_not_of(' ', 2 + line.key.size()), 15u) << line.name;
    }
}
