#pragma once
// The host's clipboard, as a DOS program under a multitasking host reaches it
// (the WinOldAp clipboard services, INT 2Fh AX=17xxh): the editor puts text
// on it and never reads it back. On a terminal the text goes out with OSC 52,
// which the terminal puts on the system's clipboard.
#include <cstddef>
#include <cstdint>
#include <string>

// The text is given in pieces of the editor's bytes with the line breaks
// between them, and goes to the host whole at the end.
void clipboardBegin();
void clipboardAddText(const char* bytes, size_t length);
void clipboardAddLineBreak();
void clipboardEnd();
// Nothing given yet, as at start (for the tests).
void clipboardReset();

// The editor's bytes as the host's text, UTF-8: each byte the character the
// screen shows for it (code page 437's, or the one the session gave it,
// platform/session_table.h). The one place that says which character a byte
// of the text is, for whatever leaves the editor as text.
void appendTextAsUtf8(std::string& out, const char* bytes, size_t length);
