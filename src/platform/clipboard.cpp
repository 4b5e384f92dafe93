/*
 * Collects copied text as UTF-8 in one buffer and hands it to the console in a single call.
 * clipboardBegin comes first, then the pieces and line breaks in order, then clipboardEnd, which
 * sends and empties the buffer.
 */
#include "platform/clipboard.h"

#include "platform/console.h"
#include "platform/session_table.h"
#include "platform/utf8.h"

namespace {

struct Clipboard {
    std::string text;  // UTF-8, as it goes to the host
};
Clipboard clipboard;

}  // namespace

void appendTextAsUtf8(std::string& out, const char* bytes, size_t length) {
    // Four bytes hold the longest UTF-8 sequence.
    char character[4];
    for (size_t i = 0; i < length; ++i)
        out.append(character, static_cast<size_t>(encodeUtf8(sessionGlyphOf(static_cast<uint8_t>(bytes[i])), character)));
}

void clipboardBegin() { clipboard.text.clear(); }
void clipboardReset() { clipboard = Clipboard(); }

void clipboardAddText(const char* bytes, size_t length) { appendTextAsUtf8(clipboard.text, bytes, length); }

void clipboardAddLineBreak() { clipboard.text += '\n'; }

void clipboardEnd() {
    consoleSetClipboard(clipboard.text.data(), clipboard.text.size());
    clipboard.text.clear();
    clipboard.text.shrink_to_fit();  // a large copy gives its memory back
}
