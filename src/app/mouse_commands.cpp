/*
 * Turns one poll of the mouse into command codes for the dispatcher. pollMouse updates mouseState,
 * sends any wheel movement, and then either runs the menu title under a released button or passes
 * the pointer to mouseInWindow. There a press inside the window starts a drag, and while dragging
 * is set each call goes to continueDrag, wherever the pointer is. Only a menu action can give
 * pollMouse a code other than 0.
 */
#include "app/mouse_commands.h"

#include "app/dispatcher.h"
#include "config/settings.h"
#include "input/mouse.h"
#include "platform/timer.h"
#include "ui/menus.h"

namespace {

uint16_t currentTick() { return static_cast<uint16_t>(biosTickCount()); }

bool buttonWentUp() { return mouseState.leftWentUp || mouseState.rightWentUp; }

// The title under the pointer's column, if it has an action.
const MenuTitle* menuTitleAt(int column) {
    int d = column - menuBarColumn;
    if (d < 0 || d > menuBarLength) return nullptr;
    for (const MenuTitle& entry : menuTitleTable) {
        // The start is worked out for each title and is relative to menuBarColumn, as d is; a
        // title starting at 10 with width 4 covers 10 to 13.
        int start = menuTitleColumn(entry);
        if (start <= d && d < start + entry.width && entry.action) return &entry;
    }
    return nullptr;
}

void startDrag(EditWindow* window, int rx, int ry) {
    dispatchCommand(cmdMouseColumn | static_cast<uint8_t>(rx), window);
    dispatchCommand(cmdMouseRow | static_cast<uint8_t>(ry), window);
    mouseState.pendingDx = mouseState.pendingDy = 0;
    mouseState.dragging = 0xFF;
    mouseState.lastDragTick = currentTick();
}

// Resting just outside the window grows the selection one step per tick.
void autoScroll(EditWindow* window, int rx, int ry) {
    MouseState& m = mouseState;
    if (rx < 0) {
        // 0xFF is -1 as a signed byte, the form in which continueDrag sends its deltas.
        dispatchCommand(cmdMouseDragX | 0xFF, window);
        m.pendingDx = -1;
    } else if (rx >= window->width) {
        dispatchCommand(cmdMouseDragX | 0x01, window);
        m.pendingDx = 1;
    }
    if (ry < 0) {
        dispatchCommand(cmdMouseDragY | 0xFF, window);
        m.pendingDy = -1;
    } else if (ry >= window->height) {
        dispatchCommand(cmdMouseDragY | 0x01, window);
        m.pendingDy = 1;
    }
    m.lastDragTick = currentTick();
}

void continueDrag(EditWindow* window, int rx, int ry) {
    MouseState& m = mouseState;
    if (buttonWentUp()) m.dragging = 0;
    // The limits lie one cell outside the window on each side, so autoScroll can still see rx = -1
    // or rx = width.
    clampMouseToWindow(&rx, &ry, -1, window->width, -1, window->height);
    if (m.moved) {
        if (m.pendingDx != 0) {
            // The delta travels in the low byte of the code: -3 becomes 0xFD.
            dispatchCommand(cmdMouseDragX | static_cast<uint8_t>(static_cast<int8_t>(m.pendingDx)), window);
            m.pendingDx = 0;
        }
        if (m.pendingDy != 0) {
            dispatchCommand(cmdMouseDragY | static_cast<uint8_t>(static_cast<int8_t>(m.pendingDy)), window);
            m.pendingDy = 0;
        }
        // Movement restarts the wait, so scrolling begins only after the pointer has rested until
        // a later tick.
        m.lastDragTick = currentTick();
    } else if (static_cast<int16_t>(static_cast<uint16_t>(currentTick() - m.lastDragTick)) >= 1) {
        autoScroll(window, rx, ry);
    }
}

// mouseWheel lines for each notch, as one code (so that a macro records it),
// up to what a signed byte holds.
void scrollByWheel(EditWindow* window) {
    if (!mouseWheel || !mouseState.wheel) return;
    int32_t lines = mouseState.wheel * mouseWheel;
    // 3 notches of 50 lines make 150, sent as 127.
    lines = lines < -127 ? -127 : lines > 127 ? 127 : lines;
    dispatchCommand(cmdMouseScroll | static_cast<uint8_t>(static_cast<int8_t>(lines)), window);
}

}  // namespace

CommandCode pollMouse(EditWindow* window) {
    menuWindow = window;
    updateMouse();
    scrollByWheel(window);
    if (buttonWentUp() && mouseState.pointerRow <= menuBarRow) {
        // A drag released on the menu row ends there too.
        mouseState.dragging = 0;
        const MenuTitle* entry = menuTitleAt(mouseState.pointerColumn);
        if (!entry) return 0;
        return static_cast<CommandCode>(entry->action(entry->argument ? entry->argument : window, 0, 0));
    }
    return mouseInWindow(window);
}

CommandCode mouseInWindow(EditWindow* window) {
    const MouseState& m = mouseState;
    int rx = m.pointerColumn - window->x, ry = m.pointerRow - window->y;
    if (m.dragging) {
        continueDrag(window, rx, ry);
        return 0;
    }
    bool inside = rx >= 0 && rx < window->width && ry >= 0 && ry < window->height;
    // As the press must be inside, the column and row that startDrag narrows to a byte are not
    // negative.
    if (inside && (m.leftWentDown || m.rightWentDown)) startDrag(window, rx, ry);
    return 0;
}
