#include "platform/terminal/terminal_keys.h"

#include "platform/input_parser.h"
#include "platform/key_decoder.h"
#include "platform/terminal/terminal_session.h"

namespace {

struct KeyCapability {
    const char* name;
    TerminalEventKind kind;
    uint32_t value;
    uint8_t modifiers;
};

constexpr KeyCapability symbolKey(const char* name, TerminalKeySym sym, uint8_t modifiers = 0) {
    return {name, TerminalEventKind::symbol, static_cast<uint32_t>(sym), modifiers};
}

constexpr KeyCapability functionKey(const char* name, uint32_t number) {
    return {name, TerminalEventKind::function, number, 0};
}

// The keys a PC keyboard has. Function keys past F12 are left out: xterm
// names its modified F1..F12 so, which the decoder reads with their modifiers.
// The mouse key ("\E[<" or "\E[M") is the start of a report, not a key.
constexpr KeyCapability keyCapabilities[] = {
    symbolKey("kcuu1", TerminalKeySym::up),
    symbolKey("kcud1", TerminalKeySym::down),
    symbolKey("kcuf1", TerminalKeySym::right),
    symbolKey("kcub1", TerminalKeySym::left),
    symbolKey("khome", TerminalKeySym::home),
    symbolKey("kend", TerminalKeySym::end),
    symbolKey("kich1", TerminalKeySym::insert),
    symbolKey("kdch1", TerminalKeySym::deleteKey),
    symbolKey("kpp", TerminalKeySym::pageUp),
    symbolKey("knp", TerminalKeySym::pageDown),
    symbolKey("kbs", TerminalKeySym::backspace),
    symbolKey("kent", TerminalKeySym::kpEnter),
    symbolKey("kcbt", TerminalKeySym::tab, terminalShift),
    symbolKey("kLFT", TerminalKeySym::left, terminalShift),
    symbolKey("kRIT", TerminalKeySym::right, terminalShift),
    symbolKey("kHOM", TerminalKeySym::home, terminalShift),
    symbolKey("kEND", TerminalKeySym::end, terminalShift),
    symbolKey("kIC", TerminalKeySym::insert, terminalShift),
    symbolKey("kDC", TerminalKeySym::deleteKey, terminalShift),
    symbolKey("kPRV", TerminalKeySym::pageUp, terminalShift),
    symbolKey("kNXT", TerminalKeySym::pageDown, terminalShift),
    functionKey("kf1", 1), functionKey("kf2", 2), functionKey("kf3", 3), functionKey("kf4", 4),
    functionKey("kf5", 5), functionKey("kf6", 6), functionKey("kf7", 7), functionKey("kf8", 8),
    functionKey("kf9", 9), functionKey("kf10", 10), functionKey("kf11", 11), functionKey("kf12", 12),
};

}  // namespace

void terminalLoadKeyStrings() {
    for (const KeyCapability& capability : keyCapabilities) {
        const char* value = terminalCapability(capability.name);
        if (!value || !*value) continue;
        TerminalEvent key{capability.kind, capability.modifiers, capability.value, TerminalMouseAction::press, 0, 0};
        keyDecoderAddKeyString(value, key);  // a string of another shape is not taken
    }
}
