#pragma once
// The search for the first byte of a text that can end or change a line:
// NUL, TAB, LF, CR, and the other controls below 14 (which are text).

// The first such byte in [from, end), or end. Picked once for the processor:
// 32 bytes a step where it has AVX2, else 16.
extern const char* (*const firstLowControl)(const char* from, const char* end);

// The two searches, for the tests.
const char* firstLowControlBy16(const char* from, const char* end);
const char* firstLowControlBy32(const char* from, const char* end);  // AVX2 only
bool wideLowControlScan();
