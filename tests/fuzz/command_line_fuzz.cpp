// The command line: any typing, erasing, Enter and Escape, so that goto,
// find, change (its questions answered), box and flip run with any words.
// The line must stay within its 80 bytes and the document keep its position
// invariant and well-formed lines.
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/command_line.h"
#include "app/main_loop.h"
#include "edit/document_files.h"
#include "edit/edit_window.h"
#include "fuzz/fuzz_support.h"
#include "platform/headless/headless.h"
#include "support/editor_harness.h"
#include "vocabulary/commands.h"

namespace {

std::string textName() { return "C:" + fuzzDirectory() + "text.txt"; }

void checkDocument(const Document* document) {
    int32_t index = 0, current = -1;
    for (const LineNode* line = document->firstLine; line; line = line->next, ++index) {
        if (line == document->currentLine) current = index;
        fuzzCheck(line->length >= 0 && line->length < line->capacity && line->text[line->length] == 0,
                  "line does not fit its block");
        fuzzCheck(!line->next || line->next->prev == line, "broken link");
    }
    fuzzCheck(current == document->topLine + document->cursorRow - (document->pastEnd ? 1 : 0),
              "position invariant broken");
}

void checkLine() {
    fuzzCheck(commandLineLength >= 0 && commandLineLength < commandLineSize, "command line length out of range");
    fuzzCheck(std::memchr(commandLineText, 0, commandLineSize) != nullptr, "command line not terminated");
}

// Questions (change asks before each change) are answered with Enter.
bool answerQuestions() {
    headlessPushKey(13, 0x1C, 0);
    return true;
}

CommandCode codeOf(uint8_t byte) {
    switch (byte) {
    case 0x08: return cmdBackSpc;
    case 0x0D: return cmdEnter;
    case 0x1B: return cmdEscape;
    default: return byte;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzChooseHeap();
    setenv("COMSPEC", "/bin/true", 1);  // "shell" must not start a real one
    std::string text;
    for (int i = 1; i <= 60; ++i) text += "alpha beta " + std::to_string(i) + " gamma\tdelta\n";
    fuzzWriteFile(fuzzDirectory() + "text.txt", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    harness::useConfiguration("statusON = 1\nEnter = 13\nBackSpc = 8\nescape = 27\n");
    harness::startEditor();
    headlessSetIdleHook(answerQuestions);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string name = textName();
    openDocument(editWindow, name.data());
    Document* document = editWindow->document;
    openCommandLine(nullptr);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) continue;  // code 0 is no command
        if (!commandLineActive) openCommandLine(data[i] == 0x01 ? "goto " : nullptr);
        else commandLineKey(codeOf(data[i]), editWindow);
        checkLine();
        checkDocument(editWindow->document);
    }
    if (commandLineActive) commandLineKey(cmdEscape, editWindow);
    showDocument(editWindow, document);
    document->modified = 0;
    closeDocument(editWindow);
    return 0;
}
