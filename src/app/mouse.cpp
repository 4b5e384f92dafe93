/*
 * Polls the mouse driver and turns what it reports into editor commands, all through the shared
 * mouseState. pollMouse first runs updateMouse, which reads the driver, adds movement to the
 * pending deltas, folds the buttons and sets the went-down and went-up flags. A button released on
 * the menu row then runs a menu title; otherwise mouseInWindow starts or continues a drag, which
 * goes out as mouse codes through dispatchCommand. Positions are character cells, and the on/off
 * bytes hold 0 or 0xFF.
 */
#include "app/mouse.h"

#include "app/commands.h"
#include "app/dispatcher.h"
#include "platform/mouse.h"
#include "platform/timer.h"
#include "ui/menus.h"

MouseState mouseState;

void resetMouse() {
    uint16_t buttons = 0;
    // mousePresent is set only once the driver has answered and reported a button; while it is 0,
    // the functions that read, show, hide or move the pointer leave the driver alone.
    if (mouseDriverReset(&buttons) == 0 || buttons == 0) return;
    mouseState.buttonCount = buttons;
    mouseDriverShow();
    mouseState.mousePresent = 0xFF;
}

void resetMouseState() { mouseState = MouseState{}; }

void hideMouse() {
    if (mouseState.mousePresent) mouseDriverHide();
}

void showMouse() {
    if (mouseState.mousePresent) mouseDriverShow();
}

void readMouseStatus() {
    if (!mouseState.mousePresent) return;
    uint16_t buttons, x, y;
    mouseDriverStatus(&buttons, &x, &y);
    // The driver counts 8 units to a cell: x = 639 gives column 79. setMousePosition multiplies by
    // 8 to go back.
    mouseState.pointerColumn = x / 8;
    mouseState.pointerRow = y / 8;
    mouseState.buttons = buttons & 0x07;
}

void setMousePosition(int column, int row) {
    if (!mouseState.mousePresent) return;
    mouseDriverSetPosition(static_cast<uint16_t>(column * 8), static_cast<uint16_t>(row * 8));
    // The previous position stays as it is, so the next updateMouse counts this jump as movement.
    mouseState.pointerColumn = column;
    mouseState.pointerRow = row;
}

namespace {

void notePointerMotion() {
    MouseState& m = mouseState;
    if (m.pointerColumn == m.previousColumn && m.pointerRow == m.previousRow) {
        m.moved = 0;
        return;
    }
    m.moved = 0xFF;
    m.pendingDx += m.pointerColumn - m.previousColumn;
    m.pendingDy += m.pointerRow - m.previousRow;
    m.previousColumn = m.pointerColumn;
    m.previousRow = m.pointerRow;
}

// A button that is held masks any button pressed after it.
void foldButtons() {
    MouseState& m = mouseState;
    // With the left button held, 3 (both down) becomes 1, which equals lastButtons, so updateMouse
    // sees no change.
    if (m.buttons > 0 && m.leftHeld) m.buttons = 1;
    if (m.buttons > 0 && m.rightHeld) m.buttons = 2;
}

void noteButtonChange() {
    MouseState& m = mouseState;
    switch (m.buttons) {
    case 0:
        if (m.leftHeld) {
            m.leftWentUp = 0xFF;
            m.leftHeld = 0;
        }
        if (m.rightHeld) {
            m.rightWentUp = 0xFF;
            m.rightHeld = 0;
        }
        break;
    case 1:
        if (!m.leftHeld) m.leftWentDown = m.leftHeld = 0xFF;
        break;
    case 2:
        if (!m.rightHeld) m.rightWentDown = m.rightHeld = 0xFF;
        break;
    default:
        break;
    }
    m.lastButtons = m.buttons;
}

}  // namespace

void updateMouse() {
    MouseState& m = mouseState;
    readMouseStatus();
    notePointerMotion();
    foldButtons();
    if (m.buttons == m.lastButtons) {
        m.leftWentDown = m.rightWentDown = m.leftWentUp = m.rightWentUp = 0;
        return;
    }
    noteButtonChange();
}

void clearMouseEvents() {
    MouseState& m = mouseState;
    m.leftWentDown = m.rightWentDown = m.leftWentUp = m.rightWentUp = 0;
}

namespace {

// Cut to 16 bits like lastDragTick, so that the elapsed time in continueDrag survives a wrap:
// 0x0001 - 0xFFFF gives 2.
uint16_t currentTick() { return static_cast<uint16_t>(biosTickCount()); }

bool buttonWentUp() { return mouseState.leftWentUp || mouseState.rightWentUp; }

// The title under the pointer's column, if it has an action.
const MenuTitle* menuTitleAt(int column) {
    int d = column - menuBarColumn;
    if (d < 0 || d > menuBarLength) return nullptr;
    for (const MenuTitle& entry : menuTitleTable) {
        if (entry.column <= d && d < entry.column + entry.width && entry.action) return &entry;
    }
    return nullptr;
}

void startDrag(EditWindow* window, int rx, int ry) {
    dispatchCommand(cmdMouseColumn | static_cast<uint8_t>(rx), window);
    dispatchCommand(cmdMouseRow | static_cast<uint8_t>(ry), window);
    // Deltas gather outside a drag too; movement from before the press must not count.
    mouseState.pendingDx = mouseState.pendingDy = 0;
    mouseState.dragging = 0xFF;
    mouseState.lastDragTick = currentTick();
}

// Resting just outside the window grows the selection one step per tick.
void autoScroll(EditWindow* window, int rx, int ry) {
    MouseState& m = mouseState;
    if (rx < 0) {
        dispatchCommand(cmdMouseDragX | 0xFF, window);
        // The step stays pending and cancels the first cell of the way back: moving from rx = -1
        // to 0 adds 1, which leaves 0 and sends nothing.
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
    // Tested before the clamp, because the updateMouse in there clears the flags when the buttons
    // have not changed again. Pending movement is still sent below in the call that ends the drag.
    if (buttonWentUp()) m.dragging = 0;
    clampMouseToWindow(&rx, &ry, -1, window->width, -1, window->height);
    if (m.moved) {
        if (m.pendingDx != 0) {
            dispatchCommand(cmdMouseDragX | static_cast<uint8_t>(static_cast<int8_t>(m.pendingDx)), window);
            m.pendingDx = 0;
        }
        if (m.pendingDy != 0) {
            dispatchCommand(cmdMouseDragY | static_cast<uint8_t>(static_cast<int8_t>(m.pendingDy)), window);
            m.pendingDy = 0;
        }
        m.lastDragTick = currentTick();
    } else if (static_cast<int16_t>(static_cast<uint16_t>(currentTick() - m.lastDragTick)) >= 1) {
        autoScroll(window, rx, ry);
    }
}

}  // namespace

int pollMouse(EditWindow* window) {
    menuWindow = window;
    updateMouse();
    if (buttonWentUp() && mouseState.pointerRow <= menuBarRow) {
        // A drag released on the menu row ends there too.
        mouseState.dragging = 0;
        const MenuTitle* entry = menuTitleAt(mouseState.pointerColumn);
        if (!entry) return 0;
        return entry->action(entry->argument ? entry->argument : window, 0, 0);
    }
    return mouseInWindow(window);
}

int mouseInWindow(EditWindow* window) {
    const MouseState& m = mouseState;
    int rx = m.pointerColumn - window->x, ry = m.pointerRow - window->y;
    if (m.dragging) {
        continueDrag(window, rx, ry);
        return 0;
    }
    bool inside = rx >= 0 && rx < window->width && ry >= 0 && ry < window->height;
    if (inside && (m.leftWentDown || m.rightWentDown)) startDrag(window, rx, ry);
    return 0;
}

// Moves the pointer back into the range, both limits included, and corrects *rx and *ry by the
// same amount. With xMin = -1, rx = -4 gives dx = 3. The second updateMouse adds that 3 to
// pendingDx, so a drag from rx = 5 to -4 sends -9 + 3 = -6, which ends at -1.
void clampMouseToWindow(int* rx, int* ry, int xMin, int xMax, int yMin, int yMax) {
    int dx = *rx < xMin ? xMin - *rx : *rx > xMax ? xMax - *rx : 0;
    int dy = *ry < yMin ? yMin - *ry : *ry > yMax ? yMax - *ry : 0;
    if (dx == 0 && dy == 0) return;
    setMousePosition(mouseState.pointerColumn + dx, mouseState.pointerRow + dy);
    updateMouse();
    *rx += dx;
    *ry += dy;
}
