/*
 * Polls the mouse driver into the shared mouseState and derives motion and button events from
 * successive readings. updateMouse reads the status, adds up the motion, folds the buttons and
 * only then compares them with the last folded value, so these steps must keep their order. Until
 * resetMouse has found a driver with buttons, the other functions make no driver calls.
 */
#include "input/mouse.h"

#include "platform/mouse.h"

MouseState mouseState;

void resetMouse() {
    uint16_t buttons = 0;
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
    // The driver counts 8 units to a text cell in both directions: x = 83 is column 10.
    mouseState.pointerColumn = x / 8;
    mouseState.pointerRow = y / 8;
    mouseState.buttons = buttons & 0x07;
    mouseState.wheel = mouseDriverWheel();
}

void setMousePosition(int column, int row) {
    if (!mouseState.mousePresent) return;
    mouseDriverSetPosition(static_cast<uint16_t>(column * 8), static_cast<uint16_t>(row * 8));
    // previousColumn and previousRow stay as they were, so the next updateMouse counts this jump
    // as motion.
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
    // With the left button held, a raw 2 or 3 becomes 1: pressing the right one is no change, and
    // left goes up only when the raw state is 0.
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
    // Both buttons pressed between two polls, with neither held, give 3: no event, only
    // lastButtons is updated.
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

void clampMouseToWindow(int* rx, int* ry, int xMin, int xMax, int yMin, int yMax) {
    // The correction is a distance, so the window's origin isn't needed: *rx = 85 with xMax = 79
    // gives dx = -6, applied to pointer and *rx alike.
    int dx = *rx < xMin ? xMin - *rx : *rx > xMax ? xMax - *rx : 0;
    int dy = *ry < yMin ? yMin - *ry : *ry > yMax ? yMax - *ry : 0;
    if (dx == 0 && dy == 0) return;
    setMousePosition(mouseState.pointerColumn + dx, mouseState.pointerRow + dy);
    updateMouse();
    *rx += dx;
    *ry += dy;
}
