#pragma once
// Turns the bytes a terminal sends into what a US PC keyboard's BIOS and the
// mouse driver report: keys go into the BIOS keyboard buffer, mouse reports
// into the mouse driver's queue. Used by the terminal backend on real input
// and by the headless backend on scripted bytes.
#include <cstddef>
#include <cstdint>

#include "platform/input_parser.h"

// The terminal type is not needed: the sequences of every common terminal
// are known, and the terminal backend adds its own description's key strings.
void keyDecoderStart(const char* termType);
void keyDecoderStop();
// A key string of the running terminal (see keyStringAdd); the
// decoder must be started.
bool keyDecoderAddKeyString(const char* bytes, const TerminalEvent& key);
// Decodes as far as the bytes allow.
void keyDecoderFeed(const char* bytes, size_t length);
// A partial sequence (a lone Escape, say) is waiting for more bytes.
bool keyDecoderPending();
// How long, in milliseconds, a partial sequence waits for the rest.
int keyDecoderWaitTime();
// The wait is over: the partial sequence is taken as it stands.
void keyDecoderForce();

// The byte a typed or pasted character beyond ASCII goes in as, -1 when
// none: with the session table in use (utf8) the session's byte of the
// character (given one when it has none); otherwise its code page 437 byte,
// if that lies outside the control range (whose bytes mean control keys).
int typedCharacterByte(uint32_t codePoint);
