#pragma once
// The help screen: a fixed introduction, the comment of every key binding in
// the configuration file, and a fixed closing block, shown read-only in the
// edit window's rectangle.
#include "text/line_store.h"

// The glyph of the rule under the title (beside the frames the help text draws with).
constexpr unsigned char helpRuleGlyph = 0xCD;

// A new list of lines; the caller owns it.
LineNode* buildHelpText();
// The " Help " action of the menu bar: the argument is the EditWindow, the
// column and row are not used. Shows the help text until escape; returns 0.
int showHelp(const void* window, int column, int row);
// While the help screen is shown: it takes the edit window's rectangle again
// over the screen as it now is (laid out again at a new size), keeps that
// screen for its end, and is drawn again. Nothing when it is not shown.
void layOutHelpAgain();
// Not shown, as at start (for the tests).
void resetHelpScreen();
