// The key-tree compiler and matchKeyByte over random binding lists. Oracle:
// every binding that no other binding's keys agree with (neither is a prefix
// of the other) completes with its own command on its last byte, and not
// before; random key streams must never leave the matcher's state invalid.
#include <cstdio>

#include "app/main_loop.h"
#include "config/key_bindings.h"
#include "fuzz/fuzz_support.h"
#include "support/bindable_commands.h"
#include "vocabulary/commands.h"

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t next() { return at < size ? data[at++] : 0; }
};

bool agree(const KeyBinding& a, const KeyBinding& b) {
    if (a.length == 0 || b.length == 0) return a.length == b.length;
    int shorter = a.length < b.length ? a.length : b.length;
    for (int i = 0; i < shorter; ++i)
        if (a.keys[i] != b.keys[i]) return false;
    return true;
}

bool standsAlone(int32_t index) {
    const KeyBinding& binding = bindingList.bindings[index];
    if (binding.length == 0) return false;
    for (int32_t j = 0; j < bindingList.count; ++j)
        if (j != index && agree(binding, bindingList.bindings[j])) return false;
    return true;
}

void checkCompletes(const KeyBinding& binding) {
    for (int i = 0; i < binding.length; ++i) {
        uint8_t done = matchKeyByte(binding.keys[i]);
        bool last = i == binding.length - 1;
        fuzzCheck(done == (last ? 0xFF : 0), "a bound sequence ended at the wrong byte");
    }
    fuzzCheck(matchedCommand == binding.command, "a bound sequence gave another command");
}

void addRecord(Input& in) {
    const Command& command = *bindableCommands()[in.next() % bindableCommands().size()];
    int length = in.next() % 16;
    char texts[maxBindingKeys][8];
    const char* values[maxBindingKeys + 1];
    int count = 0;
    for (; count < length && count < maxBindingKeys && in.more(); ++count) {
        uint8_t key = in.next();
        // Both number forms the configuration allows.
        std::snprintf(texts[count], sizeof texts[count], (key & 1) ? "0x%X" : "%u", key);
        values[count] = texts[count];
    }
    values[count] = nullptr;
    addBinding(command.name, values);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzChooseHeap();
    connectLowerLayers();  // the command names a configuration binds
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    // The first byte says how many records follow; the rest is a key stream.
    int records = in.next();
    createBindingList();
    for (int r = 0; r < records && in.more(); ++r) addRecord(in);
    buildKeyTree();
    for (int32_t i = 0; i < bindingList.count; ++i)
        if (standsAlone(i)) checkCompletes(bindingList.bindings[i]);
    while (in.more()) {
        matchKeyByte(in.next());
        fuzzCheck(keyBindingTable.sequenceUnderWay >= -1 && keyBindingTable.sequenceUnderWay <= maxBindingKeys,
                  "sequence position out of range");
        fuzzCheck(keyBindingTable.currentNode >= -1 && keyBindingTable.currentNode < keyBindingTable.nodeCount,
                  "current node out of range");
    }
    releaseBindingList();
    releaseKeyBindings();
    return 0;
}
