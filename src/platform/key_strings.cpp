/*
 * Keeps a fixed table of byte strings, each with the event it stands for. Strings are checked for
 * shape when added and later compared whole in the order added, so the earlier of two equal
 * strings wins.
 */
#include "platform/key_strings.h"

#include <cstring>

namespace {

constexpr int maxKeyStrings = 64;

struct KeyString {
    uint8_t bytes[keyStringMaxLength];
    int length;
    TerminalEvent key;
};

struct KeyStrings {
    KeyString entries[maxKeyStrings];
    int count = 0;
};
KeyStrings keyStrings;

}  // namespace

bool keyStringAdd(const char* bytes, const TerminalEvent& key) {
    size_t length = std::strlen(bytes);
    // The cast keeps bytes from 0x80 up from passing as controls where char is signed. Escape
    // alone is refused because it begins every sequence.
    bool controlByte = length == 1 && (static_cast<uint8_t>(bytes[0]) < 0x20 || bytes[0] == 0x7F) && bytes[0] != 0x1B;
    bool sequence = length >= 3 && length <= keyStringMaxLength && bytes[0] == 0x1B && (bytes[1] == '[' || bytes[1] == 'O');
    if ((!controlByte && !sequence) || keyStrings.count == maxKeyStrings) return false;
    KeyString& entry = keyStrings.entries[keyStrings.count++];
    std::memcpy(entry.bytes, bytes, length);
    entry.length = static_cast<int>(length);
    entry.key = key;
    return true;
}

void keyStringsClear() { keyStrings.count = 0; }

const TerminalEvent* keyStringFind(const uint8_t* bytes, int length) {
    // The parser's count can run past the bytes it holds, so this must precede the memcmp.
    if (length > keyStringMaxLength) return nullptr;
    for (int i = 0; i < keyStrings.count; ++i) {
        const KeyString& entry = keyStrings.entries[i];
        if (entry.length == length && std::memcmp(entry.bytes, bytes, static_cast<size_t>(length)) == 0)
            return &entry.key;
    }
    return nullptr;
}
