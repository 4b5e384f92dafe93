#pragma once
// The BIOS keyboard buffer and the services that read it: INT 21h 0Bh and
// INT 16h 00h and 02h.
#include <cstdint>

// Shift-state bits as INT 16h 02h reports them.
enum : uint8_t {
    shiftRight = 0x01,
    shiftLeft = 0x02,
    shiftCtrl = 0x04,
    shiftAlt = 0x08,
};

struct BiosKey {
    uint8_t character;  // 0 for extended keys
    uint8_t scan;
    uint8_t shift;      // shift state at the time of the key
};

// INT 21h 0Bh: is a key waiting? When none is, the backend sends the screen
// and, if the previous ask found nothing either, waits for input: up to the
// next timer tick while the program reads the tick count, else until input
// (or a signal) comes.
bool dosKeyWaiting();
// INT 16h 00h: waits for a key; the result is scan code << 8 | character.
uint16_t biosReadKey();
// INT 16h 02h: the shift state that came with the key read last.
uint8_t biosShiftState();
// INT 16h 01h: the next key without taking it (scan code << 8 | character);
// false when none is waiting. It does not look for input.
bool biosPeekKey(uint16_t* key);

// For the backends: the buffer the decoded keys go into.
bool biosKeyBufferFull();
void biosKeyBufferPut(BiosKey key);
bool biosKeyBufferEmpty();
void biosKeyBufferClear();
// The buffer empty and no key read yet, as at start (for the tests).
void biosKeyboardReset();
