#pragma once
// The search for the first byte of a text that can end or change a line:
// NUL, TAB, LF, CR, and the other controls below 14 (which are text); and
// the same search stopping at bytes from 0x80 up too, for a text whose first
// such byte decides how it is read.

// The first such byte in [from, end), or end. Picked once for the processor:
// 32 bytes a step where it has AVX2, else 16.
extern const char* (*const firstLowControl)(const char* from, const char* end);
extern const char* (*const firstLowControlOrHigh)(const char* from, const char* end);

// The searches, for the tests.
const char* firstLowControlBy16(const char* from, const char* end);
const char* firstLowControlBy32(const char* from, const char* end);  // AVX2 only
const char* firstLowControlOrHighBy16(const char* from, const char* end);
const char* firstLowControlOrHighBy32(const char* from, const char* end);  // AVX2 only
bool wideLowControlScan();
