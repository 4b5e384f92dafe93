#pragma once
// Key bindings: the loading-time list of (key bytes -> command) and the
// compiled table that matches key bytes one at a time.
#include <cstdint>

#include "vocabulary/commands.h"

constexpr int maxBindingKeys = 15;
constexpr int maxConfigValues = 15;

struct KeyBinding {
    int32_t length;
    uint8_t keys[16];
    CommandCode command;
};

struct KeyTableEntry {
    uint8_t hasTree;
    uint16_t value;
};

struct KeyNode {
    uint8_t key0, key1;
    uint8_t final0, final1;
    uint8_t split0, split1;
    uint16_t value0, value1;
};

// The compiled table and the matcher's state.
struct KeyBindingTable {
    KeyTableEntry* firstByteTable;  // 256 entries
    KeyNode* nodes;
    int32_t nodeCount;
    int32_t sequenceUnderWay;       // -1 while the next byte is a first byte
    int32_t currentNode;            // -1 when none
};
extern KeyBindingTable keyBindingTable;
extern CommandCode matchedCommand;

// The binding list exists only while the configuration is loaded.
struct BindingList {
    KeyBinding* bindings;
    int32_t count;
};
extern BindingList bindingList;
void createBindingList();
void releaseBindingList();
// values: up to maxConfigValues tokens, ended by a null entry.
uint8_t addBinding(const char* name, const char* const* values);
void buildKeyTree();
uint8_t matchKeyByte(uint8_t byte);
// The commands a configuration may bind, by name: the application's command
// table (its rows without a name are not bindable), handed in before a
// configuration is read.
struct CommandNames {
    const Command* rows;
    int32_t count;
};
extern CommandNames commandNames;
uint8_t isCommandName(const char* name);
void releaseKeyBindings();
// No table, no list, nothing matched and no command names, as at start (for
// the tests); their blocks are forgotten, not freed.
void resetKeyBindings();
