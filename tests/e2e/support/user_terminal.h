#pragma once
// What a test checks once the program in the pty has given the terminal back.
#include <gtest/gtest.h>
#include <termios.h>
#include <vterm.h>

#include "e2e/support/pty_terminal.h"

namespace e2e {

// The user's screen (the marker line printed before the program started) and
// the terminal's own modes are back.
inline void expectUserTerminalBack(const PtyTerminal& t, const char* marker) {
    EXPECT_TRUE(t.shows(marker)) << t.screenText();
    EXPECT_FALSE(t.altScreen());
    EXPECT_TRUE(t.cursorVisible());
    EXPECT_EQ(t.mouseMode(), VTERM_PROP_MOUSE_NONE);
    termios modes = t.modes();
    EXPECT_TRUE(modes.c_lflag & ICANON);
    EXPECT_TRUE(modes.c_lflag & ECHO);
    EXPECT_TRUE(modes.c_lflag & ISIG);
    EXPECT_TRUE(modes.c_iflag & IXON);
    EXPECT_TRUE(modes.c_iflag & ICRNL);
}

}  // namespace e2e
