#pragma once
// The DOS mouse driver (INT 33h functions 00h to 04h). Positions are in the
// driver's units: cells x 8. Reports from the terminal queue up; a status read
// takes queued reports until one changes the buttons or turns the wheel.
#include <cstdint>

// 00h: returns 0xFFFF when a driver is installed (0 otherwise) and its button count.
uint16_t mouseDriverReset(uint16_t* buttonCount);
void mouseDriverShow();   // 01h
void mouseDriverHide();   // 02h
// 03h: button bits (bit 0 left, 1 right, 2 middle) and the position.
void mouseDriverStatus(uint16_t* buttons, uint16_t* x, uint16_t* y);
// What 03h gives in BH with the wheel API (CuteMouse's, function 11h): the
// notches the wheel turned in the reports the status reads took since this
// was asked last, towards the user (down the text) positive.
int8_t mouseDriverWheel();
void mouseDriverSetPosition(uint16_t x, uint16_t y);  // 04h
// Reports are queued that the program, which reads the status, has still to
// read: a status read takes them up to the next button change. A program
// that has not read the status since the last call gets false.
bool mouseDriverReadAgain();

// For the backends.
enum : uint8_t { mouseLeft = 1, mouseRight = 2, mouseMiddle = 4 };
void mouseDriverSetAvailable(bool available);
// wheel: notches turned with this report, down positive.
void mouseDriverQueueReport(uint8_t buttons, int column, int row, int wheel = 0);
int mouseDriverShowCount();  // the driver's show/hide counter (visible when > 0)
// No driver, no reports, as at start (for the tests); not function 00h.
void mouseDriverResetState();
