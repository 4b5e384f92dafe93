#include "platform/clipboard.h"

#include "platform/console.h"
#include "platform/cp437.h"

namespace {

struct Clipboard {
    std::string text;  // UTF-8, as it goes to the host
};
Clipboard clipboard;

void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

void appendTextAsUtf8(std::string& out, const char* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) appendUtf8(out, cp437Unicode[static_cast<uint8_t>(bytes[i])]);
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
