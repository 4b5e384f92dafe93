// The dialog text field: any text, then any mix of typed characters, caret
// motions, Insert, Delete, Backspace, clicks into the field and new texts put
// into it from outside (as a file list does). The text
// must stay a zero-terminated string of at most 79 characters in its 80-byte
// buffer, the caret within it and the cursor inside the field's box; nothing
// may be drawn off the screen.
#include <cstring>

#include "edit/text_changes.h"
#include "fuzz/fuzz_support.h"
#include "search/find_change.h"
#include "support/editor_harness.h"
#include "ui/dialog.h"
#include "ui/find_dialogs.h"
#include "ui/widgets.h"
#include "vocabulary/commands.h"

namespace {

constexpr int textFieldIndex = 3;  // the "Find What:" field

constexpr CommandCode fieldCommands[] = {
    cmdCurLeft, cmdCurRight, cmdLineStrt, cmdLineEnd, cmdInsert, cmdDelete, cmdBackSpc,
    cmdCurUp,   cmdCurDown,  cmdPageUp,   cmdTabFwd,  cmdEnter,  cmdSelLeft, cmdFwdSword,
};
constexpr int fieldCommandCount = sizeof fieldCommands / sizeof fieldCommands[0];

void checkField(const Widget& field) {
    fuzzCheck(std::memchr(findText, 0, fieldTextSize) != nullptr, "field text not terminated in its buffer");
    int length = static_cast<int>(std::strlen(findText));
    fuzzCheck(length <= fieldTextSize - 1, "field text longer than 79");
    fuzzCheck(fieldState.caretIndex >= 0 && fieldState.caretIndex <= length, "caret outside the text");
    int column, row;
    harness::cursorPosition(&column, &row);
    fuzzCheck(column >= 0 && column < 80 && row >= 0 && row < 25, "cursor off the screen");
    int first = findDialog.x + field.x;
    fuzzCheck(column >= first && column <= first + field.width, "cursor outside the field's box");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzChooseHeap();
    harness::useNoConfiguration();
    harness::startEditor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t at = 0;
    size_t initial = data[at++] % fieldTextSize;
    if (initial > size - at) initial = size - at;
    std::memset(findText, 0, fieldTextSize);
    std::memcpy(findText, data + at, initial);
    at += initial;
    dialogLoop.currentDialog = &findDialog;
    dialogLoop.originColumn = findDialog.x;
    dialogLoop.originRow = findDialog.y;
    dialogLoop.focusedWidget = nullptr;
    setFocus(textFieldIndex, 0, 0);
    const Widget& field = *dialogLoop.focusedWidget;
    checkField(field);
    while (at < size) {
        uint8_t b = data[at++];
        if (b == 0) {
            continue;  // code 0 is no key: the dialog loop never passes it on
        } else if (b < 0xC0) {
            fieldKey(b, &field);  // a typed character, control bytes included
        } else if (b < 0xF0) {
            fieldKey(fieldCommands[(b - 0xC0) % fieldCommandCount], &field);
        } else if (b < 0xF4 && at < size) {
            placeFieldFocus(field, false, data[at++] % 64, 0);  // a click, past the text too
        } else if (b < 0xF8 && at < size) {
            // A list choice copied into the field: the text changes under the caret.
            size_t length = data[at++] % fieldTextSize;
            if (length > size - at) length = size - at;
            std::memset(findText, 0, fieldTextSize);
            std::memcpy(findText, data + at, length);
            at += length;
            continue;
        } else if (at + 1 < size) {
            CommandCode code = static_cast<CommandCode>(data[at] << 8 | data[at + 1]);
            at += 2;
            if (!code) continue;
            fieldKey(code, &field);
        } else {
            continue;
        }
        checkField(field);
    }
    dialogLoop.focusedWidget = nullptr;
    dialogLoop.currentDialog = nullptr;
    return 0;
}
