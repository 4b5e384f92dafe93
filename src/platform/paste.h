#pragma once
// Pasted text. With bracketed paste on, the terminal marks what is pasted,
// and the editor is given each paste whole, as text in its own bytes (each
// character through the translation typed characters take; line breaks and
// TABs as they came), in order with the keys: a paste is one entry in the
// keyboard buffer, the pasted-text key, whose text waits here.
#include <cstddef>
#include <string>

// What biosReadKey gives for the pasted-text key: no key has character and
// scan code 0.
constexpr uint16_t pastedTextKey = 0x0000;

// Bracketed paste on or off: the terminal is told, and the key decoder takes
// the pastes it marks as text; off, a paste arrives as the keys it types.
void pasteSetLiteral(bool on);
bool pasteLiteralOn();

// The text of the pasted-text key read last: until pasteDrop, or the next
// such key; null (and 0) when there is none.
const char* pasteText(size_t* length);
void pasteDrop();

// For the key decoder: a paste that has ended, with its text, behind the
// keys before it in the buffer.
void pasteQueue(std::string text);
// For the keyboard buffer: the pasted-text key was read.
void pasteTakeNext();
// No paste, bracketed paste off, as at start (for the tests).
void pasteReset();
