#pragma once
// Turns the bytes a terminal sends into what a US PC keyboard's BIOS and the
// mouse driver report: keys go into the BIOS keyboard buffer, mouse reports
// into the mouse driver's queue. Used by the terminal backend on real input
// and by the headless backend on scripted bytes.
#include <cstddef>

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
// Bracketed pastes are taken as text (platform/paste.h), or their bytes as keys.
void keyDecoderTakePastes(bool on);
// Inside a paste: what arrives is text until its end.
bool keyDecoderInPaste();
