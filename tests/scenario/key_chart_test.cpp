#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/dispatcher.h"
#include "config/config_file.h"
#include "input/keyboard.h"
#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "support/shipped_config.h"
#include "vocabulary/commands.h"

namespace {

// What xterm sends for a key written as the key chart writes it
// ("Shift+Del", "Ctrl+Alt+End", "Alt+X", "F3"); empty when unknown.
std::string xtermBytes(const std::string& keyName) {
    std::string base = keyName;
    int modifiers = 0;  // xterm's: 1 Shift, 2 Alt, 4 Ctrl
    static const std::pair<const char*, int> prefixes[] = {{"Shift+", 1}, {"Alt+", 2}, {"Ctrl+", 4}};
    for (bool found = true; found;) {
        found = false;
        for (const auto& [prefix, bit] : prefixes) {
            std::string p = prefix;
            if (base.size() > p.size() && base.compare(0, p.size(), p) == 0) {
                base.erase(0, p.size());
                modifiers |= bit;
                found = true;
            }
        }
    }
    std::string parameter = modifiers ? ";" + std::to_string(modifiers + 1) : "";
    static const std::map<std::string, char> csiLetters = {
        {"Up", 'A'}, {"Down", 'B'}, {"Right", 'C'}, {"Left", 'D'}, {"Home", 'H'}, {"End", 'F'},
        {"F1", 'P'}, {"F2", 'Q'}, {"F3", 'R'}, {"F4", 'S'}};
    static const std::map<std::string, int> tildeKeys = {
        {"Ins", 2}, {"Del", 3}, {"PgUp", 5}, {"PgDn", 6}, {"F5", 15}, {"F6", 17}, {"F7", 18},
        {"F8", 19}, {"F9", 20}, {"F10", 21}, {"F11", 23}, {"F12", 24}};
    if (auto letter = csiLetters.find(base); letter != csiLetters.end()) {
        bool function = base[0] == 'F' && base.size() == 2;
        if (!modifiers) return std::string(function ? "\x1bO" : "\x1b[") + letter->second;
        return "\x1b[1" + parameter + letter->second;
    }
    if (auto tilde = tildeKeys.find(base); tilde != tildeKeys.end())
        return "\x1b[" + std::to_string(tilde->second) + parameter + "~";
    if (modifiers == 0) {
        static const std::map<std::string, std::string> plain = {
            {"Tab", "\t"}, {"Enter", "\r"}, {"Backspace", "\x7f"}, {"Esc", "\x1b"}};
        if (auto key = plain.find(base); key != plain.end()) return key->second;
    }
    if (modifiers == 1 && base == "Tab") return "\x1b[Z";
    // Ctrl+Tab only where xterm reports other keys (modifyOtherKeys).
    if ((modifiers & 4) && base == "Tab") return "\x1b[27" + parameter + ";9~";
    if (modifiers == 2 && base.size() == 1) return std::string("\x1b") + char(std::tolower(base[0]));
    if (modifiers == 2 && base == "Bksp") return "\x1b\x7f";
    if (modifiers == 4 && base.size() == 1 && std::isalpha(static_cast<unsigned char>(base[0])))
        return std::string(1, char(std::toupper(base[0]) - 'A' + 1));
    return "";
}

// The command the editor reads for what the terminal sent; 0 if none.
uint32_t commandForTerminalBytes(const std::string& bytes) {
    headlessPushBytes(bytes.data(), bytes.size());
    for (int call = 0; call < 8; ++call)
        if (uint32_t code = readCommand()) return code;
    return 0;
}

CommandCode codeOf(const std::string& name) {
    for (const Command& entry : commandTable)
        if (entry.name && name == entry.name) return entry.code;
    return 0;
}

}  // namespace

TEST(KeyChart, EveryShippedKeyGivesTheCommandItIsListedFor) {
    setenv("EPATH", shipped::configDirectory().c_str(), 1);
    loadConfiguration();
    int checked = 0;
    for (const shipped::BindingLine& line : shipped::bindingLines()) {
        if (line.name == "dummy") continue;
        SCOPED_TRACE(line.key + " " + line.name);
        std::string bytes = xtermBytes(line.key);
        ASSERT_FALSE(bytes.empty()) << "no terminal bytes known for this key";
        EXPECT_EQ(commandForTerminalBytes(bytes), codeOf(line.name));
        EXPECT_EQ(keyboardState.queueCount, 0);
        EXPECT_TRUE(biosKeyBufferEmpty());
        ++checked;
    }
    EXPECT_GE(checked, 56);
}

// Keys with no command do nothing, and none of them ends the editor.
TEST(KeyChart, KeysWithoutACommandAreHarmless) {
    setenv("EPATH", shipped::configDirectory().c_str(), 1);
    loadConfiguration();
    const char* keys[] = {"Shift+F1", "F11", "Shift+F12", "Ctrl+PgUp", "Alt+Ins", "Shift+Ctrl+Del", "Ctrl+Alt+Home",
                          "Alt+Q", "Alt+1"};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        std::string bytes = xtermBytes(key);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(commandForTerminalBytes(bytes), cmdDummy);
    }
    for (const char* control : {"\x0b", "\x0e", "\x11", "\x14", "\x16", "\x18", "\x1d", "\x1c"}) {
        SCOPED_TRACE(int(control[0]));
        EXPECT_EQ(commandForTerminalBytes(control), cmdDummy);
    }
}

// Every command the editor reads for what the terminal sent, in order.
std::vector<uint32_t> commandsForTerminalBytes(const std::string& bytes) {
    headlessPushBytes(bytes.data(), bytes.size());
    std::vector<uint32_t> codes;
    for (int call = 0; call < 16; ++call)
        if (uint32_t code = readCommand()) codes.push_back(code);
    return codes;
}

// An Escape typed just before a key (leaving the command line or the help
// screen), when the two arrive together, reads as Alt with the key. That must
// never give a command that ends the editor without asking or removes text,
// unless the key gives that command on its own too.
TEST(KeyChart, AnEscapeJustBeforeAKeyNeverEndsTheEditorOrRemovesText) {
    setenv("EPATH", shipped::configDirectory().c_str(), 1);
    loadConfiguration();
    const uint32_t harmful[] = {cmdExit, cmdSaveExit, cmdCut, cmdClear, cmdDelete, cmdBackSpc, cmdPaste};
    std::vector<std::string> keys;
    for (const shipped::BindingLine& line : shipped::bindingLines())
        if (std::string bytes = xtermBytes(line.key); !bytes.empty()) keys.push_back(bytes);
    for (int byte = 1; byte < 0x7F; ++byte) keys.emplace_back(1, static_cast<char>(byte));
    ASSERT_GT(keys.size(), 300u);
    for (const std::string& bytes : keys) {
        std::string shown;
        for (char byte : bytes) shown += std::to_string(uint8_t(byte)) + " ";
        SCOPED_TRACE(shown);
        std::vector<uint32_t> alone = commandsForTerminalBytes(bytes);
        std::vector<uint32_t> afterEscape = commandsForTerminalBytes("\x1b" + bytes);
        EXPECT_EQ(keyboardState.queueCount, 0);
        for (uint32_t code : afterEscape) {
            bool harms = std::find(std::begin(harmful), std::end(harmful), code) != std::end(harmful);
            bool alsoAlone = std::find(alone.begin(), alone.end(), code) != alone.end();
            EXPECT_TRUE(!harms || alsoAlone) << "Esc and the key give " << std::hex << code;
        }
    }
}
