// The host's clipboard on a terminal: OSC 52 with the text in base64, which
// the terminal (or tmux with set-clipboard on) puts on the system's
// clipboard. Nothing is ever asked back.
#include <string>

#include "platform/console.h"
#include "platform/terminal/terminal_session.h"

namespace {

void appendBase64(std::string& out, const unsigned char* bytes, size_t length) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t i = 0;
    for (; i + 2 < length; i += 3) {
        uint32_t group = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) out += digits[group >> shift & 0x3F];
    }
    if (i == length) return;
    uint32_t group = uint32_t(bytes[i]) << 16 | (i + 1 < length ? uint32_t(bytes[i + 1]) << 8 : 0);
    out += digits[group >> 18 & 0x3F];
    out += digits[group >> 12 & 0x3F];
    out += i + 1 < length ? digits[group >> 6 & 0x3F] : '=';
    out += '=';
}

}  // namespace

void consoleSetClipboard(const char* text, size_t length) {
    if (!terminalActive()) return;
    std::string control = "\033]52;c;";
    control.reserve(control.size() + (length + 2) / 3 * 4 + 1);
    appendBase64(control, reinterpret_cast<const unsigned char*>(text), length);
    control += '\a';
    terminalWriteBytes(control.data(), control.size());
}
