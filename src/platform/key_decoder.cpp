#include "platform/key_decoder.h"

#include <cstring>
#include <string>

#include "platform/bios_keys.h"
#include "platform/cp437.h"
#include "platform/input_parser.h"
#include "platform/key_strings.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/paste.h"
#include "platform/session_table.h"
#include "platform/video.h"

namespace {

// How long a lone Escape waits for the rest of a sequence; terminals send a
// sequence in one write, so only a slow link splits one for longer.
constexpr int waitMilliseconds = 50;
// A paste whose end does not come this long after its last bytes ends there.
constexpr int pasteWaitMilliseconds = 1000;
// Bytes read while the key buffer is full wait here, in order; a paste larger
// than this on top of a full key buffer loses its end.
constexpr size_t backlogSize = 4096;

struct KeyDecoder {
    bool started = false;
    InputParser parser;
    uint8_t backlog[backlogSize];
    size_t backlogStart = 0, backlogCount = 0;
    TerminalEvent waiting[inputParserMaxEvents];  // events one byte gave that the full key buffer refused
    int waitingCount = 0;
    uint8_t mouseButtons = 0;  // the buttons the terminal has reported down
    bool takesPastes = false;  // kept over a stop and a start, as the parser's flag
    bool pasting = false;
    std::string pasted;        // the paste's text so far, in the editor's bytes
};
KeyDecoder decoder;

uint8_t shiftStateOf(uint8_t modifiers) {
    uint8_t shift = 0;
    if (modifiers & terminalShift) shift |= shiftLeft;
    if (modifiers & terminalCtrl) shift |= shiftCtrl;
    if (modifiers & terminalAlt) shift |= shiftAlt;
    return shift;
}

void putRowKey(const BiosKeyRow* row, uint8_t shift) {
    if (!row) return;
    uint16_t code = biosKeyCode(*row, shift);
    if (code) biosKeyBufferPut(BiosKey{static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>(code >> 8), shift});
}

// The editor's byte for a character beyond ASCII that the terminal sends,
// typed or pasted: with the session's characters (utf8) the session's byte,
// given one when it has none; otherwise its code page 437 byte. -1 when it
// has none. Typed, only a byte from 0x80 up is a character: those below are
// control keys.
int characterByte(uint32_t codePoint) {
    if (!sessionTableInUse()) return cp437FromUnicode(codePoint);
    int byte = sessionGiveByte(codePoint);
    if (byte >= 0) sessionUseByte(static_cast<uint8_t>(byte));
    return byte;
}

void putCharacter(uint32_t codePoint, uint8_t shift) {
    if (codePoint < 0x80) {
        bool shifted = false;
        const BiosKeyRow* row = biosKeyForCharacter(static_cast<uint8_t>(codePoint), &shifted);
        if (shifted) shift |= shiftLeft;
        return putRowKey(row, shift);
    }
    int byte = characterByte(codePoint);
    if (byte >= 0x80) biosKeyBufferPut(BiosKey{static_cast<uint8_t>(byte), 0, shift});
}

// ASCII as it came, controls too; NUL, which no text holds, is dropped, and
// so is a character the editor has no byte for, as when it is typed.
void addPastedCharacter(uint32_t codePoint) {
    int byte = codePoint < 0x80 ? static_cast<int>(codePoint) : characterByte(codePoint);
    if (byte > 0) decoder.pasted += static_cast<char>(byte);
}

void endPaste() {
    decoder.pasting = false;
    pasteQueue(std::move(decoder.pasted));
    decoder.pasted = std::string();
    biosKeyBufferPut(BiosKey{0, 0, 0});
}

void putFunctionKey(uint32_t number, uint8_t shift) {
    // rxvt and the Linux console send Shift+F3..F10 as F13..F20.
    if (number >= 13 && number <= 20) return putRowKey(biosKeyForFunction(static_cast<int>(number) - 10), shift | shiftLeft);
    putRowKey(biosKeyForFunction(static_cast<int>(number)), shift);
}

int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// Buttons 4 and 5 are the wheel, a press for each notch up and down; a
// sideways wheel and further buttons are not reported.
constexpr uint32_t wheelUp = 4, wheelDown = 5;

void queueMouseReport(const TerminalEvent& event) {
    int column = clamp(event.column - 1, 0, videoColumns - 1), row = clamp(event.row - 1, 0, videoRows - 1);
    if (event.value == wheelUp || event.value == wheelDown) {
        if (event.action == TerminalMouseAction::press)
            mouseDriverQueueReport(decoder.mouseButtons, column, row, event.value == wheelUp ? -1 : 1);
        return;
    }
    if (event.value > 3) return;
    static constexpr uint8_t buttonBits[4] = {0, mouseLeft, mouseMiddle, mouseRight};
    uint8_t bit = buttonBits[event.value];
    if (event.action == TerminalMouseAction::release)
        decoder.mouseButtons = bit ? static_cast<uint8_t>(decoder.mouseButtons & ~bit) : 0;
    else
        decoder.mouseButtons |= bit;
    mouseDriverQueueReport(decoder.mouseButtons, column, row);
}

void translate(const TerminalEvent& event) {
    uint8_t shift = shiftStateOf(event.modifiers);
    switch (event.kind) {
    case TerminalEventKind::character: return putCharacter(event.value, shift);
    case TerminalEventKind::symbol:
        if (event.value < static_cast<uint32_t>(TerminalKeySym::count))
            putRowKey(biosKeyForSymbol(static_cast<TerminalKeySym>(event.value)), shift);
        return;
    case TerminalEventKind::function: return putFunctionKey(event.value, shift);
    case TerminalEventKind::mouse: return queueMouseReport(event);
    case TerminalEventKind::pasteStart:
        decoder.pasting = true;
        decoder.pasted.clear();
        return;
    case TerminalEventKind::pasteText: return addPastedCharacter(event.value);
    case TerminalEventKind::pasteEnd: return endPaste();
    }
}

// A paste's text does not go into the key buffer; its end does.
bool needsKeyRoom(const TerminalEvent& event) {
    return event.kind != TerminalEventKind::pasteStart && event.kind != TerminalEventKind::pasteText;
}

// Passes on the events the parser gave; those the full key buffer cannot
// take yet wait, in order.
void putEvents(const TerminalEvent* events, int count) {
    for (int i = 0; i < count; ++i) {
        if (decoder.waitingCount || (needsKeyRoom(events[i]) && biosKeyBufferFull())) {
            decoder.waiting[decoder.waitingCount++] = events[i];
            continue;
        }
        translate(events[i]);
    }
}

bool putWaitingEvents() {
    int count = decoder.waitingCount;
    TerminalEvent events[inputParserMaxEvents];
    std::memcpy(events, decoder.waiting, sizeof(TerminalEvent) * static_cast<size_t>(count));
    decoder.waitingCount = 0;
    putEvents(events, count);
    return decoder.waitingCount == 0;
}

// Returns how many bytes found room.
size_t appendToBacklog(const char* bytes, size_t length) {
    size_t i = 0;
    for (; i < length && decoder.backlogCount < backlogSize; ++i)
        decoder.backlog[(decoder.backlogStart + decoder.backlogCount++) % backlogSize] = static_cast<uint8_t>(bytes[i]);
    return i;
}

// Parses the backlog as far as the key buffer takes the keys; a paste's text
// needs no room there.
void decodeBacklog() {
    if (!putWaitingEvents()) return;
    while (decoder.backlogCount > 0 && (decoder.pasting || !biosKeyBufferFull())) {
        uint8_t byte = decoder.backlog[decoder.backlogStart];
        decoder.backlogStart = (decoder.backlogStart + 1) % backlogSize;
        --decoder.backlogCount;
        TerminalEvent events[inputParserMaxEvents];
        putEvents(events, inputParserFeed(decoder.parser, byte, events));
        if (decoder.waitingCount) return;
    }
}

}  // namespace

void keyDecoderStart(const char*) {
    if (decoder.started) return;
    decoder.started = true;
    decoder.parser = InputParser{};
    decoder.parser.takesPaste = decoder.takesPastes;
    decoder.pasting = false;
    decoder.pasted.clear();
    keyStringsClear();
    decoder.backlogStart = decoder.backlogCount = 0;
    decoder.waitingCount = 0;
    decoder.mouseButtons = 0;
}

void keyDecoderStop() {
    decoder.started = false;
    decoder.parser = InputParser{};
    decoder.parser.takesPaste = decoder.takesPastes;
}

void keyDecoderTakePastes(bool on) {
    decoder.takesPastes = on;
    decoder.parser.takesPaste = on;
}

bool keyDecoderInPaste() { return decoder.started && inputParserInPaste(decoder.parser); }

bool keyDecoderAddKeyString(const char* bytes, const TerminalEvent& key) {
    return decoder.started && keyStringAdd(bytes, key);
}

// What finds no room in the backlog waits for the decoding to make some: a
// paste makes room as fast as it comes.
void keyDecoderFeed(const char* bytes, size_t length) {
    if (!decoder.started) return;
    do {
        size_t taken = appendToBacklog(bytes, length);
        bytes += taken;
        length -= taken;
        decodeBacklog();
        if (!taken) break;
    } while (length > 0);
}

bool keyDecoderPending() {
    return decoder.started && decoder.backlogCount == 0 && decoder.waitingCount == 0 && inputParserPending(decoder.parser);
}

int keyDecoderWaitTime() {
    if (!decoder.started) return 0;
    return inputParserInPaste(decoder.parser) ? pasteWaitMilliseconds : waitMilliseconds;
}

void keyDecoderForce() {
    // With bytes still waiting for room in the key buffer the wait is not
    // over for them: what is held stays held.
    if (!keyDecoderPending() || biosKeyBufferFull()) return;
    TerminalEvent events[inputParserMaxEvents];
    putEvents(events, inputParserForce(decoder.parser, events));
}
