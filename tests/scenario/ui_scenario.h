#pragma once
// The editor run through its main loop with the menu bar and the status row
// on, a mouse, and keys bound for menus, search and macros.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_loop.h"
#include "edit/edit_window.h"
#include "platform/dos.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "text/document.h"
#include "support/editor_harness.h"
#include "ui/dialog.h"

namespace uiscenario {

inline const char* const bindings =
    "menuON = 1\n"
    "statusON = 1\n"
    "menuTop = 0x2D\nmenuSide = 0x7C\nmenuTopLeft = 0x2B\nmenuTopRight = 0x2B\n"
    "menuBotLeft = 0x2B\nmenuBotRight = 0x2B\nmenuSideLint = 0x3E\nmenuSideRint = 0x3C\n"
    "TabFwd = 9\n"
    "Enter = 13\n"
    "BackSpc = 8\n"
    "escape = 27\n"
    "curLeft = 0 0x4B\ncurRight = 0 0x4D\ncurUp = 0 0x48\ncurDown = 0 0x50\n"
    "SelRight = 1 0x4D\nSelDown = 1 0x50\n"
    "Find = 0 0x3D\n"
    "menu1 = 0 0x3F\nmenu2 = 0 0x40\nmenu3 = 0 0x41\nmenu4 = 0 0x42\n"
    "Record = 0 0x43\nReplay = 0 0x44\n"
    "ConfExit = 4 0x2D\n";

using namespace keys;
using harness::queueKey;

// A directory of its own as the current one, with these files, and the
// editor started on the named one.
inline std::string startWith(const std::vector<std::pair<std::string, std::string>>& files, const char* name) {
    harness::useConfiguration(bindings);
    std::string dir = harness::makeTempDir();
    for (const auto& [file, bytes] : files) harness::writeFile(dir + file, bytes);
    EXPECT_TRUE(dosChangeDirectory(dir.c_str()));
    documentTable = DocumentTable{};  // a run before this one in the same test left its documents
    mouseDriverSetAvailable(true);
    if (name) harness::startEditor({name});
    else harness::startEditor();
    return dir;
}

// Each report in a step of its own: the step after a release sees it handled.
inline void click(int column, int row, uint8_t button = mouseLeft) {
    harness::queueMouse(button, column, row);
    harness::queueMouse(0, column, row);
}
inline void idle(int steps = 1) {
    for (int i = 0; i < steps; ++i) harness::queueStep([] {});
}

inline std::vector<uint8_t> cells() { return std::vector<uint8_t>(videoMemory, videoMemory + size_t(videoColumns) * videoRows * 2); }

inline void expectCells(const std::vector<uint8_t>& expected) {
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(videoMemory[i], expected[i]) << "column " << (i / 2) % 80 << ", row " << i / 160
                                               << (i % 2 ? " (attribute)" : " (character)");
    }
}

inline bool inDialog(const Dialog* d) { return dialogLoop.currentDialog == d && d->savedArea != nullptr; }

inline Document* shown() { return editWindow->document; }
inline int shownLine() { return shown()->topLine + shown()->cursorRow; }
inline int shownColumn() { return textColumn(shown()); }

}  // namespace uiscenario
