/*
 * Exercises the path from configured key bytes to commands: lines become records in a list, the
 * list is compiled into a table of first bytes and a tree of nodes, and the matcher walks both one
 * byte at a time. A typical test calls createBindingList, adds lines, calls compile and feeds
 * bytes, then reads the return value and matchedCommand. List, table and matcher position are
 * globals, so anything about the records has to be checked before compile releases them. Two
 * randomized tests compare the results with slow, simple models, one of the list and one of the
 * tree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "config/key_bindings.h"
#include "support/bindable_commands.h"
#include "vocabulary/commands.h"

namespace {

// Passes the keys as a null-terminated array, the form addBinding takes. The array starts zeroed
// and has one slot beyond maxConfigValues, so the terminator is there for up to maxConfigValues
// keys; a longer list would write past the end. 0xFF is the success value, and a failure is
// reported under the binding's name without ending the test.
void bind(const char* name, std::initializer_list<const char*> keys) {
    const char* values[maxConfigValues + 1] = {};
    int n = 0;
    for (const char* key : keys) values[n++] = key;
    EXPECT_EQ(addBinding(name, values), 0xFF) << name;
}

// Feeds the bytes; returns what the last byte reported.
uint8_t feed(std::initializer_list<uint8_t> bytes) {
    // An empty list returns 0. The matcher keeps its position between calls, so a sequence may be
    // split over several calls, and one left unfinished runs on into the next test step.
    uint8_t result = 0;
    for (uint8_t byte : bytes) result = matchKeyByte(byte);
    return result;
}

// The tree is built from the list, so the list can be released only afterwards. Matching needs the
// compiled table alone.
void compile() {
    buildKeyTree();
    releaseBindingList();
}

// The reference points into the global node array and is good only until releaseKeyBindings or the
// next build.
const KeyNode& node(uint16_t index) { return keyBindingTable.nodes[index]; }

}  // namespace

TEST(KeyBindings, DefaultsBindPrintableBytesAndLeaveControlBytesAsExit) {
    createBindingList();
    // One single-byte record for each byte from 32 to 255: 256 - 32 = 224. Byte b sits at index b
    // - 32, so the space is record 0 and the first new sequence a test adds becomes record 224.
    ASSERT_EQ(bindingList.count, 224);
    compile();
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(matchKeyByte(static_cast<uint8_t>(b)), 0xFF) << b;
        // Control bytes also return 0xFF, but with 0xFFFF in matchedCommand. The return value says
        // that a sequence has ended, not that a command was found.
        EXPECT_EQ(matchedCommand, b >= 32 ? b : 0xFFFF) << b;
    }
}

TEST(KeyBindings, TwoByteSequenceCompletesOnItsSecondByte) {
    createBindingList();
    bind("curUp", {"0", "72"});
    compile();
    EXPECT_EQ(matchKeyByte(0), 0);
    // A return of 0 can mean a sequence that goes on or one that has failed. sequenceUnderWay
    // tells them apart: it is -1 whenever the next byte would be taken as a first byte.
    EXPECT_NE(keyBindingTable.sequenceUnderWay, -1);
    EXPECT_EQ(matchKeyByte(72), 0xFF);
    EXPECT_EQ(matchedCommand, cmdCurUp);
    EXPECT_EQ(keyBindingTable.sequenceUnderWay, -1);
}

TEST(KeyBindings, UnboundSecondByteFailsSilentlyAndTheNextByteStartsAgain) {
    createBindingList();
    bind("curUp", {"0", "72"});
    bind("curDown", {"0", "80"});
    compile();
    EXPECT_EQ(matchKeyByte(0), 0);
    // 75 is 'K', which has a default binding of its own. It is still consumed as the failing
    // second byte and not tried again as a first byte, otherwise this would return 0xFF.
    EXPECT_EQ(matchKeyByte(75), 0);
    EXPECT_EQ(matchedCommand, 0xFFFF);
    EXPECT_EQ(matchKeyByte('a'), 0xFF);
    EXPECT_EQ(matchedCommand, 'a');
    EXPECT_EQ(feed({0, 80}), 0xFF);
    EXPECT_EQ(matchedCommand, cmdCurDown);
}

TEST(KeyBindings, LongerSequenceReplacesItsPrefix) {
    createBindingList();
    bind("escape", {"27"});
    // The two sequences agree over the length of the shorter one, so this line overwrites record
    // 224 instead of adding record 225, and the count stays at 224 + 1.
    bind("command", {"27", "27"});
    EXPECT_EQ(bindingList.count, 225);
    compile();
    EXPECT_EQ(matchKeyByte(27), 0);
    EXPECT_EQ(matchKeyByte(27), 0xFF);
    EXPECT_EQ(matchedCommand, cmdCommand);
    EXPECT_EQ(feed({27, 'a'}), 0);  // Escape alone is bound no more
    EXPECT_EQ(matchedCommand, 0xFFFF);
}

TEST(KeyBindings, SequenceBeginningWithASpaceReplacesTheSpaceDefault) {
    createBindingList();
    bind("Find", {"32", "65"});
    // The space default is the one-byte record {32}, which agrees with {32, 65} in its only byte.
    // The new line takes over record 0, so nothing is added.
    EXPECT_EQ(bindingList.count, 224);
    compile();
    EXPECT_EQ(matchKeyByte(' '), 0);
    EXPECT_EQ(matchKeyByte('A'), 0xFF);
    EXPECT_EQ(matchedCommand, cmdFind);
    EXPECT_EQ(feed({' ', 'B'}), 0);
    EXPECT_EQ(matchedCommand, 0xFFFF);
}

TEST(KeyBindings, PrefixReplacesOnlyTheFirstLongerSequence) {
    createBindingList();
    bind("Find", {"0", "59", "1"});
    bind("Copy", {"0", "59", "2"});
    bind("curUp", {"0", "59"});
    // {0, 59} agrees with both longer records, but the search stops at the first, record 224. The
    // Copy record stays in the list behind it, hence 224 + 2.
    ASSERT_EQ(bindingList.count, 226);
    EXPECT_EQ(bindingList.bindings[224].command, cmdCurUp);
    EXPECT_EQ(bindingList.bindings[224].length, 2);
    EXPECT_EQ(bindingList.bindings[224].keys[2], 0);  // nothing kept of the old binding
    EXPECT_EQ(bindingList.bindings[225].command, cmdCopy);
    compile();
    // Both {0, 59} and {0, 59, 2} are in the list now. For each byte of a level the earliest
    // record decides, so 59 ends the sequence with curUp and the Copy record can no longer be
    // reached.
    EXPECT_EQ(feed({0, 59}), 0xFF);
    EXPECT_EQ(matchedCommand, cmdCurUp);
}

TEST(KeyBindings, LaterLineForTheSameSequenceWins) {
    createBindingList();
    bind("curUp", {"0", "72"});
    bind("SelUp", {"0", "72"});
    EXPECT_EQ(bindingList.count, 225);
    compile();
    EXPECT_EQ(feed({0, 72}), 0xFF);
    EXPECT_EQ(matchedCommand, cmdSelUp);
}

TEST(KeyBindings, HexadecimalAndDecimalKeyBytesAreTheSame) {
    createBindingList();
    // 0x1b is 1 * 16 + 11 = 27, so the second line finds the first one's record and replaces its
    // command.
    bind("escape", {"0x1b"});
    bind("command", {"27"});
    EXPECT_EQ(bindingList.count, 225);
    bind("Find", {"315"});  // low 8 bits: 59, the default of ';'
    // 0x3B is 3 * 16 + 11 = 59, the same byte that 315 - 256 gives. Both lines land on the default
    // record of ';', index 59 - 32 = 27, and the count does not move.
    bind("Copy", {"0x3B"});
    EXPECT_EQ(bindingList.count, 225);
    compile();
    EXPECT_EQ(matchKeyByte(0x1B), 0xFF);
    EXPECT_EQ(matchedCommand, cmdCommand);
    EXPECT_EQ(matchKeyByte(59), 0xFF);
    EXPECT_EQ(matchedCommand, cmdCopy);
}

TEST(KeyBindings, NameWithoutValuesUnbindsTheSpace) {
    createBindingList();
    const char* none[] = {nullptr};
    // A line without values agrees with whatever record comes first, here the space default. That
    // record is left with length 0 and contributes nothing to the table, so byte 32 falls back to
    // 0xFFFF while '!' at record 1 keeps its default.
    EXPECT_EQ(addBinding("Exit", none), 0xFF);
    EXPECT_EQ(bindingList.bindings[0].length, 0);
    compile();
    EXPECT_EQ(matchKeyByte(' '), 0xFF);
    EXPECT_EQ(matchedCommand, 0xFFFF);
    EXPECT_EQ(matchKeyByte('!'), 0xFF);
    EXPECT_EQ(matchedCommand, '!');
}

// The empty record must not be taken for the prefix of every later sequence:
// then each later line would overwrite it and only the last would survive.
TEST(KeyBindings, LinesAfterANameWithoutValuesStillBind) {
    createBindingList();
    const char* none[] = {nullptr};
    addBinding("Exit", none);
    bind("curUp", {"0", "72"});
    bind("curDown", {"0", "80"});
    bind("escape", {"27"});
    // The emptied record keeps its place at index 0 and is still counted: 224 defaults and three
    // appended lines.
    EXPECT_EQ(bindingList.count, 227);
    compile();
    struct Case {
        std::vector<uint8_t> bytes;
        CommandCode command;
    } cases[] = {{{0, 72}, cmdCurUp}, {{0, 80}, cmdCurDown}, {{27}, cmdEscape}, {{' '}, 0xFFFF}};
    for (const Case& c : cases) {
        uint8_t result = 0;
        for (uint8_t byte : c.bytes) result = matchKeyByte(byte);
        EXPECT_EQ(result, 0xFF);
        EXPECT_EQ(matchedCommand, c.command);
    }
}

// The second bytes are bound out of order and must come out sorted as 10, 20, 30, 40, 50. Five
// keys are halved into 5 / 2 = 2 on the left and 3 on the right; the three become one key in the
// node itself and a further node for the last two.
TEST(KeyBindings, FiveSecondBytesMakeABalancedTree) {
    createBindingList();
    bind("curLeft", {"0", "10"});
    bind("curRight", {"0", "50"});
    bind("curUp", {"0", "30"});
    bind("curDown", {"0", "20"});
    bind("pageUp", {"0", "40"});
    compile();
    // With hasTree set, value is the index of the root node; without it, value is a command code.
    const KeyTableEntry& entry = keyBindingTable.firstByteTable[0];
    ASSERT_TRUE(entry.hasTree);
    const KeyNode& root = node(entry.value);
    EXPECT_TRUE(root.split0 && root.split1);
    EXPECT_FALSE(root.final0 || root.final1);
    // In a node that halves its keys, key0 is the largest key of the left half, so it separates
    // {10, 20} from {30, 40, 50}.
    EXPECT_EQ(root.key0, 20);
    const KeyNode& left = node(root.value0);
    EXPECT_FALSE(left.split0 || left.split1);
    EXPECT_EQ(left.key0, 10);
    EXPECT_EQ(left.key1, 20);
    EXPECT_TRUE(left.final0 && left.final1);
    EXPECT_EQ(left.value0, cmdCurLeft);
    EXPECT_EQ(left.value1, cmdCurDown);
    const KeyNode& right = node(root.value1);
    EXPECT_FALSE(right.split0);
    // The three-key shape is mixed: side 0 holds the key 30 with its command, side 1 leads to
    // another node and uses neither key1 nor final1.
    EXPECT_TRUE(right.split1);
    EXPECT_TRUE(right.final0);
    EXPECT_EQ(right.key0, 30);
    EXPECT_EQ(right.value0, cmdCurUp);
    const KeyNode& last = node(right.value1);
    EXPECT_FALSE(last.split0 || last.split1);
    EXPECT_EQ(last.key0, 40);
    EXPECT_EQ(last.key1, 50);
    EXPECT_EQ(last.value0, cmdPageUp);
    EXPECT_EQ(last.value1, cmdCurRight);
}

// Every level size from 1 to 256 keys, under one and two prefix bytes: each
// bound sequence completes with its own command and every other byte fails.
TEST(KeyBindings, EveryLevelSizeFindsEachKeyAndNothingElse) {
    // Sizes 1 to 3 are the shapes that need no halving, 4 is the first that is halved, and those
    // up to 12 combine them. 255 leaves a single byte that must fail and 256 leaves none.
    std::vector<int> sizes;
    for (int n = 1; n <= 12; ++n) sizes.push_back(n);
    sizes.insert(sizes.end(), {31, 64, 100, 255, 256});
    const std::vector<const Command*>& commands = bindableCommands();
    for (int n : sizes) {
        createBindingList();
        std::vector<std::string> texts;
        // Room for all the texts up front keeps push_back from moving the strings, so the c_str
        // pointers handed to bind stay valid throughout the loop.
        texts.reserve(2 * n + 2);
        // Keys spread over the byte range and added out of order.
        std::vector<int> keys;
        // 167 is odd, so multiplying by it modulo 256 gives no value twice for i below 256. The
        // keys start 3, 170, 81.
        for (int i = 0; i < n; ++i) keys.push_back((i * 167 + 3) % 256);
        std::set<int> bound(keys.begin(), keys.end());
        ASSERT_EQ(static_cast<int>(bound.size()), n);
        for (int i = 0; i < n; ++i) {
            texts.push_back(std::to_string(keys[i]));
            const char* name = commands[static_cast<size_t>(i) % commands.size()]->name;
            bind(name, {"5", texts.back().c_str()});
            // The same keys are bound at the second byte under 5 and at the third byte under 6 1,
            // so levels at two depths are built from one set.
            bind(name, {"6", "1", texts.back().c_str()});
        }
        compile();
        for (int b = 0; b < 256; ++b) {
            bool isBound = bound.count(b) != 0;
            // The search runs only for a bound byte, which is certain to be in keys; for the
            // others i is not used.
            int i = 0;
            while (isBound && keys[i] != b) ++i;
            CommandCode expected =
                isBound ? commands[static_cast<size_t>(i) % commands.size()]->code : 0xFFFF;
            EXPECT_EQ(feed({5, static_cast<uint8_t>(b)}), isBound ? 0xFF : 0) << n << " " << b;
            EXPECT_EQ(matchedCommand, expected) << n << " " << b;
            EXPECT_EQ(feed({6, 1, static_cast<uint8_t>(b)}), isBound ? 0xFF : 0) << n << " " << b;
            EXPECT_EQ(matchedCommand, expected) << n << " " << b;
        }
    }
}

// Thousands of lines, most of them new sequences and some agreeing with
// earlier ones, a few without values: each lands on the first record in list
// order that agrees with it, as a walk over the whole list finds it.
TEST(KeyBindings, EachLineLandsOnTheFirstAgreeingRecordAmongThousands) {
    struct Record {
        std::vector<uint8_t> keys;
        CommandCode command;
    };
    std::vector<Record> model;
    // The model starts as createBindingList does, with the same 224 records in the same order, so
    // that indices can be compared directly.
    for (int b = 32; b < 256; ++b) model.push_back({{static_cast<uint8_t>(b)}, static_cast<CommandCode>(b)});
    // Tells whether a line lands on a record. A line without values agrees with anything, an
    // emptied record only with such a line, and otherwise the bytes must match over the shorter
    // length: {0, 1} agrees with {0, 1, 2} but not with {0, 2}.
    auto agrees = [](const std::vector<uint8_t>& record, const std::vector<uint8_t>& keys) {
        if (keys.empty()) return true;
        if (record.empty() || record[0] != keys[0]) return false;
        size_t shorter = std::min(record.size(), keys.size());
        return std::equal(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(shorter), record.begin());
    };
    createBindingList();
    std::mt19937 random(7);
    // 32 and 65 have default records, so some lines replace defaults; the other six begin
    // sequences of their own.
    const uint8_t firstBytes[] = {0, 1, 2, 4, 7, 27, 32, 65};
    for (int line = 0; line < 8000; ++line) {
        std::vector<uint8_t> keys;
        // Of the values 0 to 99, 0 gives a line without values, 1 to 29 a line of one to three
        // bytes whose later bytes are 0 to 2 and so often repeat, and 30 to 99 a line of three to
        // five bytes from the full range, usually new.
        uint32_t kind = random() % 100;
        if (kind >= 1) {
            keys.push_back(firstBytes[random() % 8]);
            bool fresh = kind >= 30;
            size_t length = fresh ? 3 + random() % 3 : 1 + random() % 3;
            while (keys.size() < length) keys.push_back(static_cast<uint8_t>(fresh ? random() % 256 : random() % 3));
        }
        const Command& name = *bindableCommands()[random() % bindableCommands().size()];
        std::vector<std::string> texts;
        for (uint8_t key : keys) texts.push_back(std::to_string(key));
        const char* values[maxConfigValues + 1] = {};
        for (size_t i = 0; i < texts.size(); ++i) values[i] = texts[i].c_str();
        ASSERT_EQ(addBinding(name.name, values), 0xFF);
        // A plain walk from the front finds the first agreeing record. Reaching the end means
        // there is none, and the line is appended.
        size_t at = 0;
        while (at < model.size() && !agrees(model[at].keys, keys)) ++at;
        if (at == model.size()) model.push_back({});
        model[at] = {keys, name.code};
    }
    ASSERT_EQ(bindingList.count, static_cast<int32_t>(model.size()));
    // Guards the test itself: if the random lines mostly overwrote each other, the list would be
    // too short to say much.
    EXPECT_GT(model.size(), 5000u);
    for (size_t i = 0; i < model.size(); ++i) {
        const KeyBinding& binding = bindingList.bindings[i];
        ASSERT_EQ(std::vector<uint8_t>(binding.keys, binding.keys + binding.length), model[i].keys) << i;
        ASSERT_EQ(binding.command, model[i].command) << i;
    }
    // This test never compiles, so it has to release the list itself.
    releaseBindingList();
}

namespace {

// The key tree as the plain algorithm builds it, each level collected by a
// walk over the whole list: what the compiler must give, node for node.
struct PlainTree {
    const std::vector<KeyBinding>& list;
    // A node is known by its index here, which follows from the order of the newNode calls.
    // Changing that order changes the value fields and breaks the comparison, even if the tree
    // keeps its shape.
    std::vector<KeyNode> nodes;

    uint16_t newNode() {
        nodes.push_back(KeyNode{});
        return static_cast<uint16_t>(nodes.size() - 1);
    }

    // Fills a node with the choices for byte number d, counted from 1, among the records that
    // share the first d - 1 bytes of reference. The reference itself may be shorter than d.
    void level(uint16_t node, const KeyBinding& reference, int d) {
        std::vector<size_t> records;
        std::set<uint8_t> seen;
        for (size_t i = 0; i < list.size(); ++i) {
            const KeyBinding& b = list[i];
            if (b.length < d || !std::equal(b.keys, b.keys + d - 1, reference.keys)) continue;
            // Only the first record with a given byte is kept. Later ones with that byte are
            // picked up one level deeper if the kept record goes on, and are unreachable if it
            // ends here.
            if (seen.insert(b.keys[d - 1]).second) records.push_back(i);
        }
        std::stable_sort(records.begin(), records.end(),
                         [&](size_t a, size_t b) { return list[a].keys[d - 1] < list[b].keys[d - 1]; });
        fill(node, records.data(), static_cast<int>(records.size()), d);
    }

    void slot(size_t record, int d, uint8_t& key, uint8_t& final, uint16_t& value) {
        const KeyBinding& b = list[record];
        key = b.keys[d - 1];
        final = b.length > d ? 0 : 0xFF;
        if (final) {
            value = b.command;
            return;
        }
        // The child gets its index before its own level is filled, so it is numbered lower than
        // everything below it.
        uint16_t next = newNode();
        level(next, b, d + 1);
        value = next;
    }

    uint16_t filled(const size_t* records, int n, int d) {
        uint16_t node = newNode();
        fill(node, records, n, d);
        return node;
    }

    void fill(uint16_t node, const size_t* records, int n, int d) {
        // The node is put together in a local and stored at the end. The recursive calls append to
        // nodes, which may move the array and leave a reference into it dangling.
        KeyNode f{};
        // Four or more keys are halved with the smaller half on the left, so 7 becomes 3 and 4.
        // Smaller counts take the slots directly, and a single key is copied into both sides so
        // that neither is left blank.
        if (n >= 4) {
            f.key0 = list[records[n / 2 - 1]].keys[d - 1];
            f.split0 = f.split1 = 0xFF;
            f.value0 = filled(records, n / 2, d);
            f.value1 = filled(records + n / 2, n - n / 2, d);
        } else {
            slot(records[0], d, f.key0, f.final0, f.value0);
            if (n == 3) {
                f.split1 = 0xFF;
                f.value1 = filled(records + 1, 2, d);
            } else if (n == 2) {
                slot(records[1], d, f.key1, f.final1, f.value1);
            } else {
                f.key1 = f.key0, f.final1 = f.final0, f.value1 = f.value0;
            }
        }
        nodes[node] = f;
    }

    std::vector<KeyTableEntry> build() {
        std::vector<KeyTableEntry> table(256, KeyTableEntry{0, 0xFFFF});
        for (const KeyBinding& b : list) {
            // A longer record turns the entry of a one-byte record into a tree. Lines {0, 1}, {0,
            // 2} and {0} leave {0} and {0, 2}, so byte 0 alone gives nothing. The root nodes are
            // numbered in this pass, before any level is filled.
            if (b.length == 1) table[b.keys[0]] = {0, b.command};
            else if (b.length > 1 && !table[b.keys[0]].hasTree) table[b.keys[0]] = {0xFF, newNode()};
        }
        for (int first = 0; first < 256; ++first) {
            if (!table[first].hasTree) continue;
            for (const KeyBinding& b : list)
                if (b.length > 0 && b.keys[0] == first) {
                    level(table[first].value, b, 2);
                    break;
                }
        }
        return table;
    }
};

bool sameNode(const KeyNode& a, const KeyNode& b) {
    return a.key0 == b.key0 && a.key1 == b.key1 && a.final0 == b.final0 && a.final1 == b.final1 &&
           a.split0 == b.split0 && a.split1 == b.split1 && a.value0 == b.value0 && a.value1 == b.value1;
}

}  // namespace

// Lists with sequences of every length, shared prefixes, lines that agree
// with earlier ones (shorter, longer, equal) and lines without values: the
// compiled table is the plain algorithm's, entry for entry and node for node.
TEST(KeyBindings, TheTreeIsThePlainAlgorithmsForAnyList) {
    std::mt19937 random(11);
    for (int list = 0; list < 200; ++list) {
        createBindingList();
        int lines = 1 + static_cast<int>(random() % 400);
        for (int line = 0; line < lines; ++line) {
            // One line in a hundred is empty. Of the rest, about a quarter have up to 15 bytes and
            // the others up to 4.
            size_t length = random() % 100 == 0 ? 0 : 1 + random() % (random() % 4 == 0 ? 15 : 4);
            std::vector<std::string> texts;
            // The first byte is one of 6 values, the next two one of 5 and later ones one of 256.
            // The narrow start makes shared prefixes and agreeing lines frequent, the wide tail
            // makes large levels.
            for (size_t k = 0; k < length; ++k)
                texts.push_back(std::to_string(k == 0 ? random() % 6 : random() % (k < 3 ? 5 : 256)));
            const char* values[maxConfigValues + 1] = {};
            for (size_t i = 0; i < texts.size(); ++i) values[i] = texts[i].c_str();
            ASSERT_EQ(addBinding(bindableCommands()[random() % bindableCommands().size()]->name, values), 0xFF);
        }
        // Copied now, because compile releases the records the plain algorithm needs.
        std::vector<KeyBinding> copy(bindingList.bindings, bindingList.bindings + bindingList.count);
        PlainTree plain{copy, {}};
        std::vector<KeyTableEntry> table = plain.build();
        compile();
        // Equal counts also keep the node loop below inside both arrays.
        ASSERT_EQ(keyBindingTable.nodeCount, static_cast<int32_t>(plain.nodes.size())) << list;
        for (int b = 0; b < 256; ++b) {
            ASSERT_EQ(keyBindingTable.firstByteTable[b].hasTree, table[b].hasTree) << list << " " << b;
            ASSERT_EQ(keyBindingTable.firstByteTable[b].value, table[b].value) << list << " " << b;
        }
        for (size_t i = 0; i < plain.nodes.size(); ++i) ASSERT_TRUE(sameNode(node(static_cast<uint16_t>(i)), plain.nodes[i])) << list << " " << i;
        releaseKeyBindings();
    }
}

TEST(KeyBindings, AtMostFifteenKeyBytes) {
    createBindingList();
    const char* values[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
                            "10", "11", "12", "13", "14", "15", nullptr};
    addBinding("Find", values);
    // Sixteen values are given and the last, "15", is dropped. Bytes 0 to 13 therefore each return
    // 0, and byte 14, the fifteenth, completes the sequence.
    EXPECT_EQ(bindingList.bindings[224].length, 15);
    compile();
    for (int b = 0; b < 14; ++b) EXPECT_EQ(matchKeyByte(static_cast<uint8_t>(b)), 0) << b;
    EXPECT_EQ(matchKeyByte(14), 0xFF);
    EXPECT_EQ(matchedCommand, cmdFind);
}

TEST(KeyBindings, NoCommandNameIsNoBinding) {
    createBindingList();
    const char* values[] = {"0", "72", nullptr};
    // Command names are compared with case, so "curup" is not "curUp". A refused name returns 0
    // and must leave the list as it was.
    EXPECT_EQ(addBinding("curup", values), 0);
    EXPECT_EQ(addBinding("menuON", values), 0);
    EXPECT_EQ(bindingList.count, 224);
    releaseBindingList();
}

// "dummy" is in the command table, yet it is refused in every spelling, while real names count
// only in their exact one.
TEST(KeyBindings, IsCommandNameRefusesDummyInAnyCase) {
    struct Case {
        const char* name;
        uint8_t expected;
    } cases[] = {
        {"curUp", 0xFF}, {"Exit", 0xFF}, {"menu4", 0xFF}, {"NextFile", 0xFF},
        {"dummy", 0},    {"DUMMY", 0},   {"Dummy", 0},    {"curup", 0},
        {"CURUP", 0},    {"menuON", 0},  {"", 0},         {"dumm", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(isCommandName(c.name), c.expected) << c.name;
}

TEST(CommandNames, CodesAscendAndNamesAreDistinct) {
    std::set<std::string> names;
    const std::vector<const Command*>& commands = bindableCommands();
    for (size_t i = 0; i < commands.size(); ++i) {
        names.insert(commands[i]->name);
        if (i > 0) {
            // Strictly ascending codes also mean that no two commands share a code.
            EXPECT_LT(commands[i - 1]->code, commands[i]->code) << i;
        }
    }
    EXPECT_EQ(names.size(), commands.size());
    EXPECT_EQ(commands[21]->code, cmdDummy);
    EXPECT_STREQ(commands[21]->name, "dummy");
}

TEST(KeyBindings, ReleaseLeavesTheMatcherIdle) {
    createBindingList();
    bind("curUp", {"0", "72"});
    compile();
    // Leaves a sequence half finished, so that the release has a matcher position to reset.
    matchKeyByte(0);
    releaseKeyBindings();
    EXPECT_EQ(keyBindingTable.firstByteTable, nullptr);
    EXPECT_EQ(keyBindingTable.nodes, nullptr);
    EXPECT_EQ(keyBindingTable.sequenceUnderWay, -1);
}

// Node indices are 16 bits: a table with more nodes than that can hold a
// split that leads back to itself. Matching must still end.
TEST(KeyBindings, SplitCycleFailsTheSequenceInsteadOfLooping) {
    createBindingList();
    bind("curUp", {"0", "72"});
    compile();
    KeyNode& root = keyBindingTable.nodes[keyBindingTable.firstByteTable[0].value];
    root = KeyNode{};
    root.split0 = root.split1 = 0xFF;
    root.key0 = 0x80;
    // Both sides lead back to the root, so whichever way a byte compares with key0, the walk comes
    // round again. The first byte only selects the root; the cycle is met on the second, which
    // must fail like an unbound byte.
    root.value0 = root.value1 = keyBindingTable.firstByteTable[0].value;
    EXPECT_EQ(matchKeyByte(0), 0);
    EXPECT_EQ(matchKeyByte(72), 0);
    EXPECT_EQ(matchedCommand, 0xFFFF);
    EXPECT_EQ(keyBindingTable.sequenceUnderWay, -1);
}
