#include "input/keyboard.h"

#include <cstdio>
#include <cstring>

#include "config/key_bindings.h"
#include "config/settings.h"
#include "heap/heap.h"
#include "platform/keyboard.h"
#include "platform/paste.h"
#include "screen/screen.h"
#include "screen/status_line.h"

KeyboardState keyboardState;
PastedText pastedText;

namespace {

constexpr uint8_t keyCodeAttribute = 0x30;

void queueByte(uint8_t byte) { keyboardState.keyQueue[keyboardState.queueCount++] = byte; }

// A field that would reach the memory field is not shown: the memory and
// position fields stay readable however long a broken-off sequence grows.
void showKeyCodeField(const char* text) {
    int column = keyboardState.keyByteCount * 5 + 1;
    if (column + static_cast<int>(std::strlen(text)) > statusMemoryColumn) return;
    putStatus(column, keyCodeAttribute, text);
}

// The pasted text comes between the keys before and after it: its key is
// read only once the bytes before it are used, and nothing is read after it
// until readCommand has given it.
bool pasteIsNext() {
    uint16_t key;
    return biosPeekKey(&key) && key == pastedTextKey;
}

// The text of the pasted-text key just read, into the heap; 0 when there is
// none or no room for it.
CommandCode takePastedText() {
    releasePastedText();
    size_t length = 0;
    const char* text = pasteText(&length);
    if (text && length > 0 && length < UINT32_MAX) {
        pastedText.text = static_cast<char*>(memAlloc(static_cast<uint32_t>(length)));
        if (pastedText.text) {
            std::memcpy(pastedText.text, text, length);
            pastedText.length = static_cast<uint32_t>(length);
        }
    }
    pasteDrop();
    return pastedText.text ? cmdPasteText : 0;
}

}  // namespace

void releasePastedText() {
    memFree(pastedText.text);
    pastedText = PastedText{};
}

void resetPastedText() { pastedText = PastedText{}; }

void resetKeyboardState() { keyboardState = KeyboardState{}; }

uint8_t modifierByte(uint8_t shiftState) {
    if (shiftState & shiftRight) shiftState |= shiftLeft;
    return (shiftState >> 1) & 0x07;
}

// A key is read only when all its bytes fit: an extended key whose scan code
// found no room would leave its modifier byte to pair with the next key's byte.
uint8_t pollKeyboard() {
    if (keyboardState.pasteWaiting) return 0xFF;
    if (keyboardState.queueCount <= keyQueueSize - 2 && dosKeyWaiting()) {
        if (pasteIsNext()) {
            if (keyboardState.queueCount == 0) {
                biosReadKey();
                keyboardState.pasteWaiting = 0xFF;
            }
            return 0xFF;
        }
        uint16_t key = biosReadKey();
        uint8_t character = key & 0xFF;
        uint8_t scan = key >> 8;
        if (character != 0) {
            queueByte(character);
        } else {
            queueByte(modifierByte(biosShiftState()));
            queueByte(scan);
        }
    }
    return keyboardState.queueCount > 0 ? 0xFF : 0;
}

uint8_t nextKeyByte() {
    while (keyboardState.queueCount == 0) pollKeyboard();
    uint8_t byte = keyboardState.keyQueue[0];
    --keyboardState.queueCount;
    std::memmove(keyboardState.keyQueue, keyboardState.keyQueue + 1,
                 static_cast<size_t>(keyboardState.queueCount));
    keyboardState.keyQueue[keyboardState.queueCount] = 0;
    return byte;
}

CommandCode readCommand() {
    if (followDisplaySize && displaySizeChanged()) followDisplaySize();
    if (!pollKeyboard()) return 0;
    if (keyboardState.pasteWaiting) {
        keyboardState.pasteWaiting = 0;
        return takePastedText();
    }
    uint8_t byte = nextKeyByte();
    char text[8];
    if (keyCode) {
        if (keyboardState.keyByteCount == 0) putStatus(1, keyCodeAttribute, "                                  ");
        std::snprintf(text, sizeof text, "0x%2.2X", byte);
        showKeyCodeField(text);
    }
    ++keyboardState.keyByteCount;
    if (!matchKeyByte(byte)) return 0;
    CommandCode code = matchedCommand;
    if (keyCode) {
        std::snprintf(text, sizeof text, "0x%4.4hX", code);
        showKeyCodeField(text);
    }
    keyboardState.keyByteCount = 0;
    return code;
}
