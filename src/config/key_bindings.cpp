#include "config/key_bindings.h"

#include <cstring>

#include "config/config_file.h"
#include "heap/heap.h"

KeyBindingTable keyBindingTable = {nullptr, nullptr, 0, -1, -1};
CommandCode matchedCommand = 0;
BindingList bindingList = {nullptr, 0};

namespace {

constexpr int firstDefaultCharacter = 32;
constexpr int defaultBindingCount = 224;
constexpr uint16_t unbound = 0xFFFF;
constexpr int32_t idle = -1;
// A level holds at most 256 keys, so a valid walk takes at most 9 split steps;
// the bound keeps a tree whose 16-bit node indices wrapped from looping.
constexpr int maxSplitSteps = 32;

const KeyBinding& bindingAt(int32_t index) { return bindingList.bindings[index]; }

bool equalsIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a + 32) : *a;
        char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b + 32) : *b;
        if (x != y) return false;
    }
    return *a == *b;
}

const CommandName* findCommandName(const char* name) {
    for (const CommandName& entry : commandNameTable)
        if (entry.name[0] == name[0] && std::strcmp(entry.name, name) == 0) return &entry;
    return nullptr;
}

// The records of the list with each first byte, in list order, so that a
// line is held only against the records that can agree with it. Links count
// records from 1, 0 ending a chain, so that the zeroed chains are empty.
// Records past the chains' room are looked through one by one after them.
// A record keeps its first byte when a line agrees with it, unless the line
// has no values: that empties it, and an empty record stays where it was,
// agreeing with nothing on its chain. A sequence of two bytes or more can
// only agree with a record of one byte or one with the same second byte:
// the byte pairs and the one-byte records ever written tell when none can
// be there, and the walk is spared.
constexpr int32_t chainRoom = 4096;
struct FirstByteChains {
    int32_t head[256];
    int32_t tail[256];
    int32_t next[chainRoom + 1];
    int32_t chained;  // records below this are on their chains
    uint8_t oneByte[256];          // a record of this one byte was written
    uint64_t secondBytes[256][4];  // bit per second byte of the longer records written
};
FirstByteChains firstByteChains;

void clearChains() {
    std::memset(firstByteChains.head, 0, sizeof firstByteChains.head);
    std::memset(firstByteChains.tail, 0, sizeof firstByteChains.tail);
    std::memset(firstByteChains.oneByte, 0, sizeof firstByteChains.oneByte);
    std::memset(firstByteChains.secondBytes, 0, sizeof firstByteChains.secondBytes);
    firstByteChains.chained = 0;
}

void noteWritten(const KeyBinding& binding) {
    uint8_t first = binding.keys[0], second = binding.keys[1];
    if (binding.length == 1) firstByteChains.oneByte[first] = 0xFF;
    if (binding.length >= 2) firstByteChains.secondBytes[first][second >> 6] |= uint64_t{1} << (second & 63);
}

bool noneCanAgree(const uint8_t* keys, int32_t length) {
    uint8_t first = keys[0], second = keys[1];
    return length >= 2 && !firstByteChains.oneByte[first] &&
           !(firstByteChains.secondBytes[first][second >> 6] & (uint64_t{1} << (second & 63)));
}

// The record at the end of the list joins its first byte's chain.
void chainRecord(int32_t index) {
    FirstByteChains& chains = firstByteChains;
    if (index != chains.chained || index >= chainRoom) return;
    chains.chained = index + 1;
    const KeyBinding& binding = bindingAt(index);
    if (binding.length == 0) return;
    uint8_t first = binding.keys[0];
    int32_t link = index + 1;
    chains.next[link] = 0;
    if (chains.tail[first] == 0) chains.head[first] = link;
    else chains.next[chains.tail[first]] = link;
    chains.tail[first] = link;
}

// An empty record agrees only with an empty sequence, so that one binding line
// without values does not swallow every binding line after it.
bool agreesWith(const KeyBinding& binding, const uint8_t* keys, int32_t length) {
    if (length == 0) return true;
    if (binding.keys[0] != keys[0] || binding.length == 0) return false;
    int32_t shorter = binding.length < length ? binding.length : length;
    for (int32_t k = 1; k < shorter; ++k)
        if (binding.keys[k] != keys[k]) return false;
    return true;
}

// The first record in list order that agrees with the sequence.
int32_t findAgreeingBinding(const uint8_t* keys, int32_t length) {
    if (length == 0) return bindingList.count > 0 ? 0 : -1;
    if (noneCanAgree(keys, length)) return -1;
    for (int32_t at = firstByteChains.head[keys[0]]; at != 0; at = firstByteChains.next[at])
        if (agreesWith(bindingAt(at - 1), keys, length)) return at - 1;
    for (int32_t i = firstByteChains.chained; i < bindingList.count; ++i)
        if (agreesWith(bindingAt(i), keys, length)) return i;
    return -1;
}

int32_t appendBinding() {
    ++bindingList.count;
    bindingList.bindings = static_cast<KeyBinding*>(memRealloc(
        bindingList.bindings, static_cast<uint32_t>(bindingList.count) * sizeof(KeyBinding)));
    return bindingList.count - 1;
}

uint16_t newNode() {
    ++keyBindingTable.nodeCount;
    keyBindingTable.nodes = static_cast<KeyNode*>(memRealloc(
        keyBindingTable.nodes, static_cast<uint32_t>(keyBindingTable.nodeCount) * sizeof(KeyNode)));
    keyBindingTable.nodes[keyBindingTable.nodeCount - 1] = KeyNode{};
    return static_cast<uint16_t>(keyBindingTable.nodeCount - 1);
}

// Bindings of one level: positions in the list, sorted by the level's byte.
struct LevelRecords {
    int32_t index[256];
    int32_t count;
};

// The first record in list order for every distinct byte at position d
// (counted from 1) among the records that share the reference's first d - 1.
void collectLevel(const KeyBinding& reference, int d, LevelRecords* level) {
    uint8_t seen[256] = {};
    level->count = 0;
    for (int32_t i = 0; i < bindingList.count; ++i) {
        const KeyBinding& candidate = bindingAt(i);
        if (candidate.length < d || candidate.keys[0] != reference.keys[0]) continue;
        if (std::memcmp(candidate.keys, reference.keys, static_cast<size_t>(d - 1)) != 0) continue;
        uint8_t key = candidate.keys[d - 1];
        if (seen[key]) continue;
        seen[key] = 0xFF;
        level->index[level->count++] = i;
    }
}

void sortLevel(int d, LevelRecords* level) {
    for (int32_t i = 1; i < level->count; ++i) {
        int32_t moving = level->index[i];
        uint8_t key = bindingAt(moving).keys[d - 1];
        int32_t j = i;
        for (; j > 0 && bindingAt(level->index[j - 1]).keys[d - 1] > key; --j)
            level->index[j] = level->index[j - 1];
        level->index[j] = moving;
    }
}

void buildLevel(uint16_t node, const KeyBinding& reference, int d);
void fillNode(uint16_t node, const int32_t* records, int32_t n, int d);

struct Slot {
    uint8_t key;
    uint8_t final;
    uint16_t value;
};

Slot slotFrom(int32_t record, int d) {
    const KeyBinding& binding = bindingAt(record);
    Slot slot = {binding.keys[d - 1], 0, 0};
    if (binding.length > d) {
        uint16_t next = newNode();
        buildLevel(next, binding, d + 1);
        slot.value = next;
    } else {
        slot.final = 0xFF;
        slot.value = binding.command;
    }
    return slot;
}

uint16_t filledNode(const int32_t* records, int32_t n, int d) {
    uint16_t node = newNode();
    fillNode(node, records, n, d);
    return node;
}

// Nodes are only ever reached by index: the array moves as it grows.
void fillNode(uint16_t node, const int32_t* records, int32_t n, int d) {
    KeyNode filled = {};
    if (n >= 4) {
        int32_t h = n / 2;
        filled.key0 = bindingAt(records[h - 1]).keys[d - 1];
        filled.split0 = filled.split1 = 0xFF;
        filled.value0 = filledNode(records, h, d);
        filled.value1 = filledNode(records + h, n - h, d);
    } else {
        Slot first = slotFrom(records[0], d);
        filled.key0 = first.key;
        filled.final0 = first.final;
        filled.value0 = first.value;
        if (n == 3) {
            filled.split1 = 0xFF;
            filled.value1 = filledNode(records + 1, 2, d);
        } else if (n == 2) {
            Slot second = slotFrom(records[1], d);
            filled.key1 = second.key;
            filled.final1 = second.final;
            filled.value1 = second.value;
        } else {
            filled.key1 = filled.key0;
            filled.final1 = filled.final0;
            filled.value1 = filled.value0;
        }
    }
    keyBindingTable.nodes[node] = filled;
}

void buildLevel(uint16_t node, const KeyBinding& reference, int d) {
    LevelRecords level;
    collectLevel(reference, d, &level);
    sortLevel(d, &level);
    fillNode(node, level.index, level.count, d);
}

int32_t firstBindingStartingWith(uint8_t byte) {
    for (int32_t i = 0; i < bindingList.count; ++i)
        if (bindingAt(i).length > 0 && bindingAt(i).keys[0] == byte) return i;
    return -1;
}

uint8_t endSequence(CommandCode command, uint8_t result) {
    matchedCommand = command;
    keyBindingTable.sequenceUnderWay = idle;
    keyBindingTable.currentNode = idle;
    return result;
}

// Takes the byte into the slot whose key it equals.
uint8_t enterSlot(uint8_t final, uint16_t value) {
    if (final) return endSequence(value, 0xFF);
    keyBindingTable.currentNode = value;
    ++keyBindingTable.sequenceUnderWay;
    return 0;
}

uint8_t matchInTree(uint8_t byte) {
    int32_t index = keyBindingTable.currentNode;
    for (int step = 0; step < maxSplitSteps; ++step) {
        const KeyNode& node = keyBindingTable.nodes[index];
        if (node.split0 && byte <= node.key0) {
            index = node.value0;
        } else if (node.split1 && byte > node.key0) {
            index = node.value1;
        } else if (byte == node.key0) {
            return enterSlot(node.final0, node.value0);
        } else if (!node.split1 && byte == node.key1) {
            return enterSlot(node.final1, node.value1);
        } else {
            break;
        }
    }
    return endSequence(unbound, 0);
}

}  // namespace

void createBindingList() {
    releaseBindingList();
    bindingList.bindings =
        static_cast<KeyBinding*>(memAlloc(defaultBindingCount * sizeof(KeyBinding)));
    bindingList.count = defaultBindingCount;
    for (int i = 0; i < defaultBindingCount; ++i) {
        KeyBinding& binding = bindingList.bindings[i];
        binding = KeyBinding{};
        binding.length = 1;
        binding.keys[0] = static_cast<uint8_t>(firstDefaultCharacter + i);
        binding.command = static_cast<CommandCode>(firstDefaultCharacter + i);
        noteWritten(binding);
        chainRecord(i);
    }
}

void releaseBindingList() {
    memFree(bindingList.bindings);
    bindingList = {nullptr, 0};
    clearChains();
}

uint8_t addBinding(const char* name, const char* const* values) {
    const CommandName* entry = findCommandName(name);
    if (!entry) return 0;
    uint8_t keys[16] = {};
    int32_t length = 0;
    for (; length < maxBindingKeys && values[length]; ++length) {
        int32_t number = 0;
        parseNumber(values[length], &number);
        keys[length] = static_cast<uint8_t>(number);
    }
    int32_t index = findAgreeingBinding(keys, length);
    bool appended = index < 0;
    if (appended) index = appendBinding();
    KeyBinding& binding = bindingList.bindings[index];
    binding.length = length;
    std::memcpy(binding.keys, keys, sizeof keys);
    binding.command = static_cast<CommandCode>(entry->code);
    noteWritten(binding);
    if (appended) chainRecord(index);
    return 0xFF;
}

void buildKeyTree() {
    releaseKeyBindings();
    keyBindingTable.firstByteTable =
        static_cast<KeyTableEntry*>(memAlloc(256 * sizeof(KeyTableEntry)));
    KeyTableEntry* table = keyBindingTable.firstByteTable;
    for (int b = 0; b < 256; ++b) table[b] = {0, unbound};
    for (int32_t i = 0; i < bindingList.count; ++i) {
        const KeyBinding& binding = bindingAt(i);
        KeyTableEntry& entry = table[binding.keys[0]];
        if (binding.length == 1) {
            entry = {0, binding.command};
        } else if (binding.length > 1 && !entry.hasTree) {
            entry = {0xFF, newNode()};
        }
    }
    for (int b = 0; b < 256; ++b) {
        if (!table[b].hasTree) continue;
        int32_t reference = firstBindingStartingWith(static_cast<uint8_t>(b));
        buildLevel(table[b].value, bindingAt(reference), 2);
    }
}

uint8_t matchKeyByte(uint8_t byte) {
    if (keyBindingTable.sequenceUnderWay == idle) {
        const KeyTableEntry& entry = keyBindingTable.firstByteTable[byte];
        if (!entry.hasTree) return endSequence(entry.value, 0xFF);
        keyBindingTable.currentNode = entry.value;
        keyBindingTable.sequenceUnderWay = 1;
        return 0;
    }
    return matchInTree(byte);
}

uint8_t isCommandName(const char* name) {
    if (equalsIgnoringCase(name, "dummy")) return 0;
    return findCommandName(name) ? 0xFF : 0;
}

void releaseKeyBindings() {
    memFree(keyBindingTable.firstByteTable);
    memFree(keyBindingTable.nodes);
    keyBindingTable = {nullptr, nullptr, 0, idle, idle};
}

void resetKeyBindings() {
    keyBindingTable = {nullptr, nullptr, 0, idle, idle};
    matchedCommand = 0;
    bindingList = {nullptr, 0};
    firstByteChains = {};
}
