#pragma once
// Turns the bytes a terminal sends into what a US PC keyboard's BIOS and the
// mouse driver report: keys go into the BIOS keyboard buffer, mouse reports
// into the mouse driver's queue. Used by the terminal backend on real input
// and by the headless backend on scripted bytes.
#include <cstddef>

void keyDecoderStart(const char* termType);
void keyDecoderStop();
// Decodes as far as the bytes allow.
void keyDecoderFeed(const char* bytes, size_t length);
// A partial sequence (a lone Escape, say) is waiting for more bytes.
bool keyDecoderPending();
// How long, in milliseconds, a partial sequence waits for the rest.
int keyDecoderWaitTime();
// The wait is over: the partial sequence is taken as it stands.
void keyDecoderForce();
