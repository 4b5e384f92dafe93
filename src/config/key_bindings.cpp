#include "config/key_bindings.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "config/config_numbers.h"
#include "heap/heap.h"
#include "platform/letter_case.h"

KeyBindingTable keyBindingTable = {nullptr, nullptr, 0, -1, -1};
CommandCode matchedCommand = 0;
BindingList bindingList = {nullptr, 0};
CommandNames commandNames = {nullptr, 0};

namespace {

constexpr int firstDefaultCharacter = 32;
constexpr int defaultBindingCount = 224;
constexpr uint16_t unbound = 0xFFFF;
constexpr int32_t idle = -1;
// A level holds at most 256 keys, so a valid walk takes at most 9 split steps;
// the bound keeps a tree whose 16-bit node indices wrapped from looping.
constexpr int maxSplitSteps = 32;

const KeyBinding& bindingAt(int32_t index) { return bindingList.bindings[index]; }

const Command* findCommandName(const char* name) {
    for (int32_t i = 0; i < commandNames.count; ++i) {
        const Command& entry = commandNames.rows[i];
        if (entry.name && entry.name[0] == name[0] && std::strcmp(entry.name, name) == 0) return &entry;
    }
    return nullptr;
}

// Where a binding line finds the first record in list order that agrees with
// it, at a cost that does not grow with the list: a trie of the records'
// sequences. Each node stands for a sequence and holds the records of
// exactly that sequence, and the smallest record index below it. A record
// joins a node only as the smallest index agreeing with its sequence, and
// leaves one only as the smallest agreeing with a new line, so each node's
// records are a stack whose head is its smallest. Empty records are in no
// node: they agree only with an empty sequence, which takes record 0.
constexpr int32_t none = -1;
constexpr int32_t noRecord = INT32_MAX;

struct TrieNode {
    int32_t parent;
    int32_t firstChild;
    int32_t nextSibling;
    int32_t records;   // the head of the stack of records of this sequence, or none
    int32_t smallest;  // the smallest record index in this node or below, or noRecord
    uint8_t key;
};

struct RecordPlace {
    int32_t node;  // the record's node, or none
    int32_t next;  // the next record in that node's stack
};

struct BindingTrie {
    TrieNode* nodes;
    int32_t nodeCount, nodeRoom;
    RecordPlace* places;  // per record
    int32_t placeRoom;
    int32_t rootChildren[256];  // the first bytes' nodes, or none
    int32_t* children;          // below them, open addressing: (parent, key) -> child node + 1; 0 is free
    uint32_t childMask;
};
BindingTrie bindingTrie;

// Room doubled when it runs out: grown one element at a time, a block with
// others behind it would be moved, all of it, again and again. A size the
// heap's 32 bits cannot hold is asked as the largest, which no heap has:
// its failure ends the run, and no block is ever smaller than its room.
template <typename T>
T* grown(T* block, int32_t* room, int32_t needed) {
    if (needed <= *room) return block;
    int64_t more = *room ? *room : 256;
    while (more < needed) more *= 2;
    more = std::min<int64_t>(more, INT32_MAX);
    *room = static_cast<int32_t>(more);
    uint64_t bytes = static_cast<uint64_t>(more) * sizeof(T);
    return static_cast<T*>(memRealloc(block, static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX))));
}

uint32_t childSlot(int32_t parent, uint8_t key) {
    uint32_t mixed = (static_cast<uint32_t>(parent) * 256u + key) * 2654435761u;
    return (mixed ^ (mixed >> 15)) & bindingTrie.childMask;
}

int32_t childOf(int32_t parent, uint8_t key) {
    const BindingTrie& t = bindingTrie;
    if (parent == 0) return t.rootChildren[key];
    if (!t.children) return none;
    for (uint32_t slot = childSlot(parent, key);; slot = (slot + 1) & t.childMask) {
        int32_t child = t.children[slot] - 1;
        if (child == none) return none;
        if (t.nodes[child].parent == parent && t.nodes[child].key == key) return child;
    }
}

void enterChild(int32_t child) {
    uint32_t slot = childSlot(bindingTrie.nodes[child].parent, bindingTrie.nodes[child].key);
    while (bindingTrie.children[slot]) slot = (slot + 1) & bindingTrie.childMask;
    bindingTrie.children[slot] = child + 1;
}

// The table stays at most half full; it holds the nodes below the first bytes'.
void growChildTable() {
    BindingTrie& t = bindingTrie;
    uint32_t size = t.childMask + 1;
    if (t.children && static_cast<uint32_t>(t.nodeCount) * 2 < size) return;
    size = t.children ? size * 2 : 1024;
    memFree(t.children);
    t.children = static_cast<int32_t*>(memAlloc(size * sizeof(int32_t)));
    std::memset(t.children, 0, size * sizeof(int32_t));
    t.childMask = size - 1;
    for (int32_t node = 1; node < t.nodeCount; ++node)
        if (t.nodes[node].parent != 0) enterChild(node);
}

int32_t newTrieNode(int32_t parent, uint8_t key) {
    BindingTrie& t = bindingTrie;
    t.nodes = grown(t.nodes, &t.nodeRoom, t.nodeCount + 1);
    int32_t node = t.nodeCount++;
    t.nodes[node] = TrieNode{parent, none, none, none, noRecord, key};
    if (parent == none) {
        std::fill(t.rootChildren, t.rootChildren + 256, none);
        return node;
    }
    t.nodes[node].nextSibling = t.nodes[parent].firstChild;
    t.nodes[parent].firstChild = node;
    if (parent == 0) {
        t.rootChildren[key] = node;
    } else {
        growChildTable();
        enterChild(node);
    }
    return node;
}

void clearTrie() {
    memFree(bindingTrie.nodes);
    memFree(bindingTrie.places);
    memFree(bindingTrie.children);
    bindingTrie = BindingTrie{};
}

int32_t smallerOf(int32_t a, int32_t b) { return a < b ? a : b; }

// The record joins the node of its sequence, made where it is missing.
void enterRecord(int32_t record) {
    BindingTrie& t = bindingTrie;
    t.places = grown(t.places, &t.placeRoom, record + 1);
    const KeyBinding& binding = bindingList.bindings[record];
    t.places[record].node = none;
    if (binding.length == 0) return;
    if (t.nodeCount == 0) newTrieNode(none, 0);
    int32_t node = 0;
    for (int32_t k = 0; k < binding.length; ++k) {
        int32_t child = childOf(node, binding.keys[k]);
        node = child != none ? child : newTrieNode(node, binding.keys[k]);
    }
    t.places[record] = RecordPlace{node, t.nodes[node].records};
    t.nodes[node].records = record;
    for (int32_t up = node; up != none; up = t.nodes[up].parent)
        t.nodes[up].smallest = smallerOf(t.nodes[up].smallest, record);
}

int32_t smallestBelow(int32_t node) {
    const BindingTrie& t = bindingTrie;
    int32_t smallest = t.nodes[node].records == none ? noRecord : t.nodes[node].records;
    for (int32_t child = t.nodes[node].firstChild; child != none; child = t.nodes[child].nextSibling)
        smallest = smallerOf(smallest, t.nodes[child].smallest);
    return smallest;
}

// The record leaves its node; the nodes above whose smallest it was look again.
void leaveRecord(int32_t record) {
    BindingTrie& t = bindingTrie;
    if (record >= t.placeRoom || t.places[record].node == none) return;
    int32_t node = t.places[record].node;
    int32_t* link = &t.nodes[node].records;
    while (*link != record) link = &t.places[*link].next;
    *link = t.places[record].next;
    t.places[record].node = none;
    for (int32_t up = node; up != none && t.nodes[up].smallest == record; up = t.nodes[up].parent)
        t.nodes[up].smallest = smallestBelow(up);
}

// The first record in list order that agrees with the sequence: the records
// of each shorter part of it, and every record at or below its own node.
int32_t findAgreeingBinding(const uint8_t* keys, int32_t length) {
    if (length == 0) return bindingList.count > 0 ? 0 : -1;
    if (bindingTrie.nodeCount == 0) return -1;
    const TrieNode* nodes = bindingTrie.nodes;
    int32_t found = noRecord, node = 0;
    for (int32_t k = 0; k < length; ++k) {
        node = childOf(node, keys[k]);
        if (node == none) break;
        if (k + 1 < length && nodes[node].records != none) found = smallerOf(found, nodes[node].records);
        if (k + 1 == length) found = smallerOf(found, nodes[node].smallest);
    }
    return found == noRecord ? -1 : found;
}

// The list has room to spare too: it lives only while the configuration
// is read, and moved with every line it would be copied again and again.
int32_t listRoom = 0;

int32_t appendBinding() {
    bindingList.bindings = grown(bindingList.bindings, &listRoom, bindingList.count + 1);
    return bindingList.count++;
}

// While the tree is built the node array has room to spare (grown one node
// at a time, all of it would move again and again); it is cut to its nodes
// once the tree is done.
int32_t nodeRoom = 0;

uint16_t newNode() {
    keyBindingTable.nodes = grown(keyBindingTable.nodes, &nodeRoom, keyBindingTable.nodeCount + 1);
    keyBindingTable.nodes[keyBindingTable.nodeCount++] = KeyNode{};
    return static_cast<uint16_t>(keyBindingTable.nodeCount - 1);
}

// One distinct byte of a level: the first record in list order that has it
// there (the smallest below its trie node), and that node, under which the
// next level lies.
struct LevelEntry {
    int32_t record;
    int32_t trieNode;
};

struct Level {
    LevelEntry entries[256];
    int32_t count;
};

// The distinct bytes at the position after the prefix, ascending: the
// children of its trie node that still hold records.
void collectLevel(int32_t prefix, Level* level) {
    const TrieNode* nodes = bindingTrie.nodes;
    int32_t byKey[256];
    std::fill(byKey, byKey + 256, none);
    for (int32_t child = nodes[prefix].firstChild; child != none; child = nodes[child].nextSibling)
        if (nodes[child].smallest != noRecord) byKey[nodes[child].key] = child;
    level->count = 0;
    for (int32_t child : byKey)
        if (child != none) level->entries[level->count++] = LevelEntry{nodes[child].smallest, child};
}

void buildLevel(uint16_t node, int32_t prefix, int d);
void fillNode(uint16_t node, const LevelEntry* entries, int32_t n, int d);

struct Slot {
    uint8_t key;
    uint8_t final;
    uint16_t value;
};

Slot slotFrom(const LevelEntry& entry, int d) {
    const KeyBinding& binding = bindingAt(entry.record);
    Slot slot = {binding.keys[d - 1], 0, 0};
    if (binding.length > d) {
        uint16_t next = newNode();
        buildLevel(next, entry.trieNode, d + 1);
        slot.value = next;
    } else {
        slot.final = 0xFF;
        slot.value = binding.command;
    }
    return slot;
}

uint16_t filledNode(const LevelEntry* entries, int32_t n, int d) {
    uint16_t node = newNode();
    fillNode(node, entries, n, d);
    return node;
}

// Nodes are only ever reached by index: the array moves as it grows.
void fillNode(uint16_t node, const LevelEntry* entries, int32_t n, int d) {
    KeyNode filled = {};
    if (n >= 4) {
        int32_t h = n / 2;
        filled.key0 = bindingAt(entries[h - 1].record).keys[d - 1];
        filled.split0 = filled.split1 = 0xFF;
        filled.value0 = filledNode(entries, h, d);
        filled.value1 = filledNode(entries + h, n - h, d);
    } else {
        Slot first = slotFrom(entries[0], d);
        filled.key0 = first.key;
        filled.final0 = first.final;
        filled.value0 = first.value;
        if (n == 3) {
            filled.split1 = 0xFF;
            filled.value1 = filledNode(entries + 1, 2, d);
        } else if (n == 2) {
            Slot second = slotFrom(entries[1], d);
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

// The level for position d (counted from 1) of the records whose first
// d - 1 bytes are the prefix's: each distinct byte stands for the first
// record in list order that has it there.
void buildLevel(uint16_t node, int32_t prefix, int d) {
    Level level;
    collectLevel(prefix, &level);
    fillNode(node, level.entries, level.count, d);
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
    bindingList.count = listRoom = defaultBindingCount;
    for (int i = 0; i < defaultBindingCount; ++i) {
        KeyBinding& binding = bindingList.bindings[i];
        binding = KeyBinding{};
        binding.length = 1;
        binding.keys[0] = static_cast<uint8_t>(firstDefaultCharacter + i);
        binding.command = static_cast<CommandCode>(firstDefaultCharacter + i);
        enterRecord(i);
    }
}

void releaseBindingList() {
    memFree(bindingList.bindings);
    bindingList = {nullptr, 0};
    listRoom = 0;
    clearTrie();
}

uint8_t addBinding(const char* name, const char* const* values) {
    const Command* entry = findCommandName(name);
    if (!entry) return 0;
    uint8_t keys[16] = {};
    int32_t length = 0;
    for (; length < maxBindingKeys && values[length]; ++length) {
        int32_t number = 0;
        parseNumber(values[length], &number);
        keys[length] = static_cast<uint8_t>(number);
    }
    int32_t index = findAgreeingBinding(keys, length);
    if (index < 0) index = appendBinding();
    else leaveRecord(index);
    KeyBinding& binding = bindingList.bindings[index];
    binding.length = length;
    std::memcpy(binding.keys, keys, sizeof keys);
    binding.command = entry->code;
    enterRecord(index);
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
    for (int b = 0; b < 256; ++b)
        if (table[b].hasTree) buildLevel(table[b].value, childOf(0, static_cast<uint8_t>(b)), 2);
    if (keyBindingTable.nodeCount > 0)
        keyBindingTable.nodes = static_cast<KeyNode*>(
            memRealloc(keyBindingTable.nodes, static_cast<uint32_t>(keyBindingTable.nodeCount) * sizeof(KeyNode)));
    nodeRoom = keyBindingTable.nodeCount;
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
    nodeRoom = 0;
    keyBindingTable = {nullptr, nullptr, 0, idle, idle};
}

void resetKeyBindings() {
    commandNames = {nullptr, 0};
    keyBindingTable = {nullptr, nullptr, 0, idle, idle};
    matchedCommand = 0;
    bindingList = {nullptr, 0};
    listRoom = nodeRoom = 0;
    bindingTrie = BindingTrie{};
}
