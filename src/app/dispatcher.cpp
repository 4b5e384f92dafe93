#include "app/dispatcher.h"

#include "config/settings.h"
#include "heap/heap.h"
#include "screen/status_line.h"

MacroState macroState;

namespace {

constexpr uint8_t groupMacro = 0x07;

void recordCode(CommandCode code) {
    MacroState& m = macroState;
    ++m.macroLength;
    m.macroBuffer = static_cast<CommandCode*>(
        memRealloc(m.macroBuffer, static_cast<uint32_t>(m.macroLength * sizeof(CommandCode))));
    m.macroBuffer[m.macroLength - 1] = code;
}

void stopRecording() {
    macroState.recording = 0;
    putStatus(statusRecordColumn, pageColorBot, "      ");
}

void toggleRecording() {
    if (macroState.recording) {
        stopRecording();
        return;
    }
    macroState.recording = 0xFF;
    macroState.macroLength = 0;
    putStatus(statusRecordColumn, pageColorBotAct, "RECORD");
}

void replayMacro(EditWindow* window) {
    if (macroState.recording) stopRecording();
    for (int32_t i = 0; i < macroState.macroLength; ++i) dispatchCommand(macroState.macroBuffer[i], window);
}

void runMacroCommand(uint8_t item, EditWindow* window) {
    if (item == commandItem(cmdRecord)) toggleRecording();
    else if (item == commandItem(cmdReplay)) replayMacro(window);
}

}  // namespace

void dispatchCommand(uint32_t code32, EditWindow* window) {
    CommandCode code = static_cast<CommandCode>(code32);
    uint8_t group = commandGroup(code);
    uint8_t item = commandItem(code);
    if (macroState.recording && group != groupMacro) recordCode(code);

    switch (group) {
    case groupMacro:
        runMacroCommand(item, window);
        break;
    default:
        break;
    }
}
