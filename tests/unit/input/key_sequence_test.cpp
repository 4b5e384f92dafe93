#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/keyboard.h"
#include "platform/headless/headless.h"

namespace {

// The key bytes the editor's queue receives for what a terminal sends.
std::vector<int> keyBytes(const std::string& terminalBytes) {
    headlessPushBytes(terminalBytes.data(), terminalBytes.size());
    std::vector<int> bytes;
    // A few asks: the second empty one is the wait that settles a lone Escape.
    for (int ask = 0; ask < 4; ++ask) {
        pollKeyboard();
        while (keyboardState.queueCount > 0) bytes.push_back(nextKeyByte());
    }
    return bytes;
}

}  // namespace

TEST(KeySequence, TerminalBytesBecomeTheEditorsKeyBytes) {
    struct Case {
        const char* terminal;
        std::vector<int> bytes;
    } cases[] = {
        {"a", {0x61}},
        {"A", {0x41}},
        {"\r", {0x0D}},
        {"\x7f", {0x08}},
        {"\x01", {0x01}},
        {"\x1bOP", {0x00, 0x3B}},          // F1, SS3
        {"\x1b[1;2P", {0x01, 0x54}},       // Shift+F1
        {"\x1b[1;7P", {0x06, 0x68}},       // Ctrl+Alt+F1
        {"\x1b[1;5D", {0x02, 0x73}},       // Ctrl+Left
        {"\x1bx", {0x04, 0x2D}},           // Alt+X
        {"\x1b[3;2~", {0x01, 0x53}},       // Shift+Del
        {"\x1b[2;5~", {0x02, 0x92}},       // Ctrl+Ins
        {"\x1b[1~", {0x00, 0x47}},         // Home, Linux console
        {"\x1b[8~", {0x00, 0x4F}},         // End, rxvt
        {"\x1b[Z", {0x01, 0x0F}},          // Shift+Tab
        {"\x1b[97;3u", {0x04, 0x1E}},      // Alt+A, CSI u
        {"\x1b", {0x1B}},                  // a lone Escape
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.terminal)));
        EXPECT_EQ(keyBytes(c.terminal), c.bytes);
    }
}
