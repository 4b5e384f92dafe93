#pragma once
// The polled mouse and the events derived from it: the mouse service that
// the edit window, the dialogs and the main loop share.
#include <cstdint>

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
    int32_t wheel;  // notches the wheel turned in the last update, down the text positive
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
// Keeps the pointer, relative to a window at (*rx, *ry), within the bounds:
// a pointer beyond them is put back and the mouse read again.
void clampMouseToWindow(int* rx, int* ry, int xMin, int xMax, int yMin, int yMax);
