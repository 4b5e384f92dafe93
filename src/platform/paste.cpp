#include "platform/paste.h"

#include <deque>

#include "platform/console.h"
#include "platform/key_decoder.h"

namespace {

struct Pastes {
    bool literal = false;
    std::deque<std::string> queued;  // one for each pasted-text key in the keyboard buffer
    std::string read;                // the text of the key read last
    bool hasRead = false;
};
Pastes pastes;

}  // namespace

void pasteSetLiteral(bool on) {
    pastes.literal = on;
    keyDecoderTakePastes(on);
    consoleSetBracketedPaste(on);
}

bool pasteLiteralOn() { return pastes.literal; }

const char* pasteText(size_t* length) {
    *length = pastes.hasRead ? pastes.read.size() : 0;
    return pastes.hasRead ? pastes.read.data() : nullptr;
}

void pasteDrop() {
    pastes.read = std::string();  // a large paste gives its memory back
    pastes.hasRead = false;
}

void pasteQueue(std::string text) { pastes.queued.push_back(std::move(text)); }

void pasteTakeNext() {
    if (pastes.queued.empty()) return;
    pastes.read = std::move(pastes.queued.front());
    pastes.queued.pop_front();
    pastes.hasRead = true;
}

void pasteReset() {
    pastes = Pastes();
    keyDecoderTakePastes(false);
}
