/*
 * Compares HeapIndex with plain scans that are slow but easy to follow. The first two tests drive
 * an index on its own with made-up headers; the HeapChoiceTest ones send requests through
 * memAlloc, memFree and memRealloc. For those, chainWalkChoice and chainWalkOwner read the
 * Mini-Heap headers and predict the answer, which has to happen before the request, as the request
 * changes the holes they read. The random generators have fixed seeds, so a failing step can be
 * reached again.
 */
#include <random>
#include <vector>

#include "unit/heap/fresh_heap.h"

namespace {

TEST(HeapIndex, FirstOfferingMatchesAScanInChainOrder) {
    std::mt19937 random(7);
    HeapIndex index;
    std::vector<uint32_t> offers;
    for (uint32_t round = 0; round < 3000; ++round) {
        if (offers.size() < 700 && random() % 3 == 0) {
            // The new entry has to offer 0 until indexSetOffer says otherwise; as sizes start at
            // 12, it must not be chosen before that.
            indexAppend(index, uint32_t(offers.size() + 1) * 0x10000, 0x8000);
            offers.push_back(0);
        }
        if (!offers.empty()) {
            uint32_t position = random() % offers.size();
            offers[position] = random() % 5000;
            indexSetOffer(index, position, offers[position]);
        }
        // The start may equal the count, which leaves nothing to search, and sizes run to 5011
        // while offers stop at 4999, so noMiniHeap comes up as an answer too.
        uint32_t from = offers.empty() ? 0 : random() % (offers.size() + 1), size = 12 + random() % 5000;
        uint32_t expected = noMiniHeap;
        for (uint32_t i = from; i < offers.size(); ++i) {
            if (offers[i] >= size) {
                expected = i;
                break;
            }
        }
        ASSERT_EQ(indexFirstOffering(index, from, size), expected) << "round " << round;
    }
}

TEST(HeapIndex, OwnerIsTheMiniHeapWhoseBlockHoldsTheAddressWhereverItMoved) {
    HeapIndex index;
    // The headers are out of address order, so chain position and address rank differ. Each lies 8
    // bytes into its block and the size leaves out 12 bytes: 0x7FF4 + 12 = 0x8000, so position 1
    // covers 0x10000 to 0x17FFF.
    for (uint32_t header : {0x30008u, 0x10008u, 0x50008u}) indexAppend(index, header, 0x7FF4);  // 32 KiB blocks
    struct Case {
        uint32_t address, owner;
    } cases[] = {{0, noMiniHeap},      {0xFFFF, noMiniHeap}, {0x10000, 1},          {0x17FFF, 1},
                 {0x18000, noMiniHeap}, {0x30010, 0},         {0x57FFF, 2},          {0xFFFFFFFF, noMiniHeap}};
    for (const Case& c : cases) EXPECT_EQ(indexOwnerOf(index, c.address), c.owner) << std::hex << c.address;
    // 0x18FF4 + 12 = 0x19000, so the block now ends at 0xA8FFF. The position stays 1, and the old
    // range must have no owner.
    indexMove(index, 1, 0x90008, 0x18FF4);  // grown to 100 KiB elsewhere
    EXPECT_EQ(indexOwnerOf(index, 0x10010), noMiniHeap);
    EXPECT_EQ(indexOwnerOf(index, 0x90000), 1u);
    EXPECT_EQ(indexOwnerOf(index, 0xA8FFF), 1u);
    EXPECT_EQ(indexOwnerOf(index, 0xA9000), noMiniHeap);
    indexMove(index, 0, 0x30008, 0x17FF4);  // grown in place
    EXPECT_EQ(indexOwnerOf(index, 0x47FFF), 0u);
    EXPECT_EQ(index.chain[1].size, 0x18FF4u);
}

// The search as a walk of the whole chain from the first Mini-Heap would make it.
struct Choice {
    uint32_t miniHeap, hole;  // 0: a new Mini-Heap at the end
};
// First fit along the chain: where BigHole is large enough the hole list is searched, elsewhere
// only the rover is tried. For a size of 104 and listed holes of 52 and 208, the choice is the
// 208-byte one.
Choice chainWalkChoice(uint32_t size) {
    for (uint32_t miniHeap = heap.firstMiniHeap; miniHeap; miniHeap = loadWord(miniHeap + miniHeapNext)) {
        if (loadWord(miniHeap + miniHeapBigHole) >= size) {
            uint32_t sentinel = miniHeap + miniHeapHoleHead;
            for (uint32_t hole = loadWord(sentinel + holeNext); hole != sentinel; hole = loadWord(hole + holeNext)) {
                if (loadWord(hole) >= size) return Choice{miniHeap, hole};
            }
            // When no listed hole is large enough in spite of BigHole, the walk goes on to the
            // next Mini-Heap without trying this rover.
            continue;
        }
        uint32_t rover = loadWord(miniHeap + miniHeapRover);
        if (loadWord(rover) >= size) return Choice{miniHeap, rover};
    }
    return Choice{0, 0};
}
uint32_t chainWalkOwner(uint32_t address) {
    for (uint32_t miniHeap = heap.firstMiniHeap; miniHeap; miniHeap = loadWord(miniHeap + miniHeapNext)) {
        // Both bounds are exclusive, so the header's own address has no owner here, while
        // indexOwnerOf counts the whole block.
        if (miniHeap < address && miniHeap + loadWord(miniHeap + miniHeapSize) > address) return miniHeap;
    }
    return 0;
}

struct Live {
    void* payload;
    uint32_t length;
    uint8_t seed;
};
void stamp(const Live& live) { std::memset(live.payload, live.seed, live.length); }
bool intact(const Live& live) {
    auto* bytes = static_cast<const uint8_t*>(live.payload);
    for (uint32_t i = 0; i < live.length; ++i) {
        if (bytes[i] != live.seed) return false;
    }
    return true;
}

using HeapChoiceTest = FreshHeap;

// Over a long mixed workload every request lands where the walk of the whole
// chain would have put it, and leaves the same Mini-Heap current.
TEST_F(HeapChoiceTest, IndexChoosesAsTheChainWalkWould) {
    std::mt19937 random(11);
    std::vector<Live> live;
    auto requestSize = [&] { return random() % 50 == 0 ? 3000 + random() % 40000 : 1 + random() % 600; };
    for (uint32_t step = 0; step < 40000; ++step) {
        uint32_t action = random() % 10;
        if (live.empty() || action < 5) {
            uint32_t n = requestSize();
            Choice choice = chainWalkChoice(blockSizeFor(n));
            size_t count = miniHeapCount();
            void* payload = memAlloc(n);
            ASSERT_NE(payload, nullptr);
            if (choice.miniHeap) {
                ASSERT_EQ(linear(payload), choice.hole + 4) << "step " << step;
                ASSERT_EQ(heap.currentMiniHeap, choice.miniHeap);
            } else {
                ASSERT_EQ(miniHeapCount(), count + 1);
                ASSERT_EQ(heap.currentMiniHeap, heap.index.chain.back().header);
            }
            live.push_back(Live{payload, n, uint8_t(step)});
            stamp(live.back());
            continue;
        }
        size_t which = random() % live.size();
        Live& target = live[which];
        ASSERT_TRUE(intact(target)) << "step " << step;
        uint32_t owner = chainWalkOwner(linear(target.payload));
        if (action < 8) {
            memFree(target.payload);
            ASSERT_EQ(heap.currentMiniHeap, owner);
            target = live.back();
            live.pop_back();
            continue;
        }
        uint32_t n = requestSize(), size = blockSizeFor(n);
        Choice choice = chainWalkChoice(size);
        uint32_t have = blockSize(target.payload);
        uint32_t ownerSize = loadWord(owner + miniHeapSize);
        void* resized = memRealloc(target.payload, n);
        ASSERT_NE(resized, nullptr);
        // The walk predicts only moves into existing holes. A changed size here tells that a
        // Mini-Heap was grown instead, and such a resize is left out of the check below.
        bool grown = loadWord(heap.currentMiniHeap + miniHeapSize) != ownerSize;
        if (resized != target.payload && !grown && choice.miniHeap) {
            ASSERT_GT(size, have);
            ASSERT_EQ(linear(resized), choice.hole + 4) << "step " << step;
            ASSERT_EQ(heap.currentMiniHeap, owner);  // the release of the old block comes last
        }
        target.payload = resized;
        // Only the bytes common to both lengths must survive; they are checked against the old
        // seed before the whole new length is stamped.
        target.length = std::min(target.length, n);
        ASSERT_TRUE(intact(target)) << "step " << step;
        target.length = n;
        stamp(target);
    }
    EXPECT_GT(miniHeapCount(), 100u);
    // Between requests the index agrees with every Mini-Heap's header; the
    // current one's entry waits until another one becomes current.
    for (uint32_t position = 0; position < miniHeapCount(); ++position) {
        uint32_t header = heap.index.chain[position].header;
        // A Mini-Heap offers the larger of BigHole and its rover's hole: with 208 and 2672 the
        // entry is 2672.
        uint32_t offer = std::max(loadWord(header + miniHeapBigHole), loadWord(loadWord(header + miniHeapRover)));
        if (position != heap.currentPosition) {
            EXPECT_EQ(heap.index.offers[heap.index.leaves + position], offer) << position;
        }
        EXPECT_EQ(heap.index.chain[position].size, loadWord(header + miniHeapSize));
        EXPECT_EQ(indexOwnerOf(heap.index, header), position);
    }
    for (size_t i = 0; i < live.size(); i += 500) EXPECT_EQ(checkHeap(heapList(), live[i].payload), 0xFF);
    EXPECT_EQ(headlessStdout(), "");
}

// A release raises what an earlier Mini-Heap offers and makes it current;
// the requests after it, of every kind of size, still go where the walk of
// the whole chain puts them, and so do those after the chain's end is
// current again.
TEST_F(HeapChoiceTest, AfterAReleaseInAnEarlierMiniHeapRequestsGoWhereTheChainWalkSays) {
    std::vector<void*> blocks;
    for (uint32_t i = 0; miniHeapCount() < 6; ++i) blocks.push_back(memAlloc(i % 7 == 0 ? 2500 : 40 + i % 5 * 60));
    // A 2500-byte request takes a 2504-byte block, so 2496, 2500 and 2504 ask for just less than,
    // exactly and just more than one released block of that size; 40000 exceeds a 32 KiB
    // Mini-Heap.
    const uint32_t requests[] = {1, 40, 100, 300, 2496, 2500, 2504, 5000, 8, 100, 40000, 1, 12, 600, 3000, 50};
    // Pairs start 9 apart, so no block is released twice, and the last blocks stay in use for the
    // final checkHeap.
    for (size_t which = 1; which + 20 < blocks.size(); which += 9) {
        memFree(blocks[which]);
        memFree(blocks[which + 1]);
        for (uint32_t n : requests) {
            Choice choice = chainWalkChoice(blockSizeFor(n));
            void* payload = memAlloc(n);
            ASSERT_NE(payload, nullptr);
            if (choice.miniHeap) {
                ASSERT_EQ(linear(payload), choice.hole + 4) << "block " << which << ", request " << n;
                ASSERT_EQ(heap.currentMiniHeap, choice.miniHeap);
            } else {
                ASSERT_EQ(heap.currentMiniHeap, heap.index.chain.back().header);
            }
        }
    }
    EXPECT_EQ(checkHeap(heapList(), blocks.back()), 0xFF);
    EXPECT_EQ(headlessStdout(), "");
}

}  // namespace
