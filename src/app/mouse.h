#pragma once
// The polled mouse and the events derived from it.
#include <cstdint>

#include "edit/edit_window.h"

struct MouseState {
    uint8_t mousePresent;
    uint16_t buttonCount;
    int32_t pointerColumn, pointerRow;
    int32_t buttons, lastButtons;
    int32_t previousColumn, previousRow;
    uint8_t moved;
    int32_t pendingDx, pendingDy;
    uint8_t leftHeld, rightHeld;
    uint8_t leftWentDown, rightWentDown, leftWentUp, rightWentUp;
    uint8_t dragging;
    uint16_t lastDragTick;
};
extern MouseState mouseState;

void resetMouse();
// No mouse and no events, as at start (for the tests); not resetMouse, which
// asks the driver.
void resetMouseState();
void hideMouse();
void showMouse();
void readMouseStatus();
void setMousePosition(int column, int row);
void updateMouse();
// The button events of the last update, once a dialog has used them: the
// next update may come only with the next report.
void clearMouseEvents();
int pollMouse(EditWindow* window);
int mouseInWindow(EditWindow* window);
void clampMouseToWindow(int* rx, int* ry, int xMin, int xMax, int yMin, int yMax);
