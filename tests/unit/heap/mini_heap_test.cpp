/*
 * Checks how blocks, holes and Mini-Heaps are kept by making short sequences of memAlloc, memFree
 * and memRealloc and reading the words they leave in memory. Many of the expected numbers rest on
 * a fresh first Mini-Heap having a single hole of 32712 bytes, so tables of cases that need that
 * layout call startOver for each case. fill and holds follow contents through resizes and moves,
 * and expectSound checks consistency at the end. Shortage of memory is brought about by setting
 * KOB_DPMI_LIMIT around a request.
 */
#include <cstring>
#include <vector>

#include "unit/heap/fresh_heap.h"

namespace {

using MiniHeapTest = FreshHeap;

// Seven is odd, so the pattern repeats only after 256 bytes; contents copied to a slightly wrong
// offset are noticed, which a constant byte would not show.
void fill(void* payload, uint32_t length, uint8_t seed) {
    auto* bytes = static_cast<uint8_t*>(payload);
    for (uint32_t i = 0; i < length; ++i) bytes[i] = uint8_t(seed + i * 7);
}
bool holds(const void* payload, uint32_t length, uint8_t seed) {
    auto* bytes = static_cast<const uint8_t*>(payload);
    for (uint32_t i = 0; i < length; ++i) {
        if (bytes[i] != uint8_t(seed + i * 7)) return false;
    }
    return true;
}

// Consistent, and every payload given is a live block.
void expectSound(std::initializer_list<const void*> payloads) {
    for (const void* payload : payloads) EXPECT_EQ(checkHeap(heapList(), payload), 0xFF);
    EXPECT_EQ(headlessStdout(), "");
}

// A block is the request plus a 4-byte size word, rounded up to a multiple of 4 and at least 12,
// the room a hole needs for its size and two links. So 9 becomes 13, then 16, while 1 becomes 12.
TEST_F(MiniHeapTest, RequestSizesBecomeBlockSizes) {
    struct Case {
        uint32_t request, block;
    } cases[] = {{1, 12}, {8, 12}, {9, 16}, {12, 16}, {13, 20}, {100, 104}, {40000, 40004}};
    for (const Case& c : cases) {
        void* payload = memAlloc(c.request);
        ASSERT_NE(payload, nullptr) << c.request;
        EXPECT_EQ(blockWord(payload), c.block | blockInUse) << c.request;
    }
}

TEST_F(MiniHeapTest, RefusedRequestsAllocateNothing) {
    EXPECT_EQ(memAlloc(0), nullptr);
    EXPECT_EQ(memAlloc(largestRequest + 1), nullptr);
    // With the 4-byte size word added this would wrap to 3 in 32 bits; it must be refused, not
    // served as a small block.
    EXPECT_EQ(memAlloc(0xFFFFFFFF), nullptr);
    EXPECT_EQ(heap.firstMiniHeap, 0u);
    EXPECT_EQ(miniHeapCount(), 0u);
}

TEST_F(MiniHeapTest, FirstMiniHeapHasOneHoleOfAllItsBlockArea) {
    heap.firstMiniHeap = newMiniHeap(0, 12);
    ASSERT_NE(heap.firstMiniHeap, 0u);
    // The size in the header leaves out 12 bytes of the DPMI block: 8 below the header and the
    // 4-byte terminator at the end. 32768 - 12 = 32756, and less the 44-byte header that gives the
    // hole of 32712.
    EXPECT_EQ(first(miniHeapSize) + 12, 32768u);
    uint32_t hole = heap.firstMiniHeap + miniHeapHeaderSize;
    EXPECT_EQ(loadWord(hole), 32712u);
    EXPECT_EQ(first(miniHeapRover), hole);
    EXPECT_EQ(first(miniHeapUnused), 1u);
    EXPECT_EQ(first(miniHeapActive), 0u);
    EXPECT_EQ(first(miniHeapEndHole), untrackedEndHole);
    // The hole list is a ring through a sentinel in the header, so a single hole has the sentinel
    // on both sides.
    EXPECT_EQ(loadWord(heap.firstMiniHeap + miniHeapHoleHead + holeNext), hole);
    EXPECT_EQ(loadWord(hole + holePrev), heap.firstMiniHeap + miniHeapHoleHead);
    EXPECT_EQ(loadWord(heap.firstMiniHeap + 32756), terminatorWord);
    EXPECT_EQ(loadWord(heap.firstMiniHeap - 4), 0u);
}

TEST_F(MiniHeapTest, FirstAllocationMakesTheFirstMiniHeap) {
    // A request of 32712 needs a 32716-byte block, 4 more than the usual hole. With the header and
    // the other 12 bytes that is 32772, rounded up to 36864, a multiple of 4096; 40000 likewise
    // gives 40060 and then 40960.
    struct Case {
        uint32_t request, dpmiSize;
    } cases[] = {{1, 32768}, {32700, 32768}, {32712, 36864}, {40000, 40960}};
    for (const Case& c : cases) {
        startOver();
        void* payload = memAlloc(c.request);
        ASSERT_NE(payload, nullptr);
        EXPECT_EQ(miniHeapCount(), 1u);
        EXPECT_EQ(first(miniHeapSize) + 12, c.dpmiSize) << c.request;
        EXPECT_EQ(linear(payload), heap.firstMiniHeap + miniHeapHeaderSize + 4);
        EXPECT_EQ(heap.currentMiniHeap, heap.firstMiniHeap);
        expectSound({payload});
    }
}

TEST_F(MiniHeapTest, ReleasedNeighboursBecomeOneHole) {
    for (bool forwards : {true, false}) {
        startOver();
        void* a = memAlloc(100);
        void* b = memAlloc(100);
        void* c = memAlloc(100);
        // The second release finds the earlier hole before its block in one order and behind it in
        // the other. c stays in use and keeps the result apart from the end hole.
        memFree(forwards ? a : b);
        memFree(forwards ? b : a);
        EXPECT_EQ(blockWord(a), 208u);
        EXPECT_EQ(first(miniHeapUnused), 2u);  // this hole and the end hole
        EXPECT_EQ(first(miniHeapActive), 1u);
        EXPECT_EQ(first(miniHeapBigHole), 208u);
        EXPECT_EQ(loadWord(heap.firstMiniHeap + miniHeapHoleHead + holeNext), linear(a) - 4);
        expectSound({c});
        EXPECT_EQ(memAlloc(200), a);  // first fit takes the merged hole
    }
}

TEST_F(MiniHeapTest, CommonCaseCarvesFromTheEndHole) {
    void* a = memAlloc(100);
    void* b = memAlloc(100);
    EXPECT_EQ(linear(b), linear(a) + 104);
    EXPECT_EQ(first(miniHeapRover), linear(b) + 100);
    EXPECT_EQ(loadWord(first(miniHeapRover)), 32712u - 208);
    // The only hole is the rover's, and BigHole does not count that one.
    EXPECT_EQ(first(miniHeapBigHole), 0u);
    EXPECT_EQ(heap.holesDirty, 0);
}

TEST_F(MiniHeapTest, BlockGrowsInPlace) {
    void* a = memAlloc(100);
    void* b = memAlloc(100);
    void* c = memAlloc(100);
    fill(a, 100, 1);
    memFree(b);
    // into part of the hole behind it: the rest stays a hole
    EXPECT_EQ(memRealloc(a, 150), a);
    EXPECT_EQ(blockSize(a), 156u);
    // The block starts at linear(a) - 4 and is 156 bytes long, so the hole starts at linear(a) +
    // 152 and has 208 - 156 = 52 bytes.
    EXPECT_EQ(loadWord(linear(a) + 152), 52u);
    EXPECT_EQ(first(miniHeapUnused), 2u);
    // into all of it when less than a block would remain
    EXPECT_EQ(memRealloc(a, 200), a);
    // The request needs 204 of the 208 bytes; the 4 left over are too few for a hole and stay with
    // the block.
    EXPECT_EQ(blockSize(a), 208u);
    EXPECT_EQ(first(miniHeapUnused), 1u);
    // the last block into the end hole
    EXPECT_EQ(memRealloc(c, 5000), c);
    EXPECT_EQ(blockSize(c), 5004u);
    EXPECT_TRUE(holds(a, 100, 1));
    expectSound({a, c});
}

// What is cut off becomes a hole only if it can hold a size word and both links. 90 needs 96 bytes
// and would free 8, so the block stays at 104; 88 needs 92 and frees 12.
TEST_F(MiniHeapTest, ShrinkLeavesAHoleOnlyFromTwelveBytesOn) {
    struct Case {
        uint32_t request, block, hole;
    } cases[] = {{100, 104, 0}, {96, 104, 0}, {90, 104, 0}, {88, 92, 12}, {1, 12, 92}};
    for (const Case& c : cases) {
        startOver();
        void* a = memAlloc(100);
        void* b = memAlloc(100);
        fill(a, 100, 3);
        EXPECT_EQ(memRealloc(a, c.request), a);
        EXPECT_EQ(blockSize(a), c.block) << c.request;
        EXPECT_EQ(first(miniHeapUnused), c.hole ? 2u : 1u) << c.request;
        if (c.hole) {
            EXPECT_EQ(loadWord(linear(a) - 4 + c.block), c.hole);
        }
        EXPECT_TRUE(holds(a, c.block - 4, 3));
        expectSound({a, b});
    }
}

TEST_F(MiniHeapTest, BlockThatCannotGrowMovesWithItsContents) {
    void* a = memAlloc(100);
    void* b = memAlloc(100);
    fill(a, 100, 5);
    void* moved = memRealloc(a, 300);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, a);
    EXPECT_TRUE(holds(moved, 100, 5));
    EXPECT_EQ(blockWord(a) & blockInUse, 0u);
    EXPECT_EQ(first(miniHeapActive), 2u);
    expectSound({b, moved});
}

TEST_F(MiniHeapTest, OnlyBlockGrownBeyondItsMiniHeapKeepsItsContents) {
    void* a = memAlloc(32000);
    fill(a, 32000, 9);
    uint32_t oldHeader = heap.firstMiniHeap;
    void* other = memAlloc(1000);  // does not fit the 708 bytes left: a second Mini-Heap
    ASSERT_EQ(miniHeapCount(), 2u);
    uint32_t second = heap.index.chain[1].header;
    // 100 004 bytes need 68 KiB more than the first Mini-Heap has; the space
    // after it is either the second Mini-Heap or less than 32 KiB: it moves.
    void* grown = memRealloc(a, 100000);
    ASSERT_NE(grown, nullptr);
    EXPECT_NE(grown, a);
    EXPECT_NE(heap.firstMiniHeap, oldHeader);
    EXPECT_EQ(ownerOf(grown), heap.firstMiniHeap);
    EXPECT_EQ(heap.currentMiniHeap, heap.firstMiniHeap);
    // 100004 + 44 + 12 = 100060, rounded up to a multiple of 4096.
    EXPECT_EQ(first(miniHeapSize) + 12, 102400u);
    EXPECT_EQ(first(miniHeapNext), second);
    // The grown Mini-Heap keeps its place in the chain but not its address, so its neighbour's
    // link back has to be rewritten.
    EXPECT_EQ(field(second, miniHeapPrev), heap.firstMiniHeap);
    EXPECT_EQ(blockSize(grown), 100004u);
    EXPECT_EQ(loadWord(linear(grown) + 100000), 102388u - 44 - 100004);
    EXPECT_TRUE(holds(grown, 32000, 9));
    expectSound({grown, other});
    EXPECT_EQ(ownedByMiniHeap(oldHeader + 100), 0);  // the old place is no Mini-Heap's any more
    memFree(grown);
    EXPECT_EQ(first(miniHeapActive), 0u);
}

TEST_F(MiniHeapTest, ReallocOfReleasedAddressFails) {
    void* a = memAlloc(100);
    void* b = memAlloc(100);
    memFree(a);
    uint32_t active = first(miniHeapActive), unused = first(miniHeapUnused);
    // The released block's word no longer has blockInUse set, so neither a smaller nor a larger
    // size may be granted, and the counts must stay as they were.
    EXPECT_EQ(memRealloc(a, 50), nullptr);
    EXPECT_EQ(memRealloc(a, 500), nullptr);
    EXPECT_EQ(first(miniHeapActive), active);
    EXPECT_EQ(first(miniHeapUnused), unused);
    expectSound({b});
}

TEST_F(MiniHeapTest, ReallocOfNullAllocatesAndOfZeroReleases) {
    void* a = memRealloc(nullptr, 100);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(blockWord(a), 104u | blockInUse);
    EXPECT_EQ(memRealloc(a, 0), nullptr);
    EXPECT_EQ(first(miniHeapActive), 0u);
    EXPECT_EQ(first(miniHeapUnused), 1u);
}

TEST_F(MiniHeapTest, ForeignAddressesChangeNothing) {
    void* a = memAlloc(100);
    int onTheStack = 0;
    memFree(nullptr);
    // outside the space, the DPMI handle word below a header, the terminator
    for (void* foreign : {static_cast<void*>(&onTheStack), hostAddress(heap.firstMiniHeap - miniHeapHandle),
                          hostAddress(heap.firstMiniHeap + 32756)}) {
        memFree(foreign);
        EXPECT_EQ(memRealloc(foreign, 10), nullptr);
    }
    EXPECT_EQ(first(miniHeapActive), 1u);
    EXPECT_EQ(first(miniHeapUnused), 1u);
    expectSound({a});
}

TEST_F(MiniHeapTest, MoveWithoutMemoryKeepsTheBlock) {
    void* a = memAlloc(100);
    void* b = memAlloc(100);
    fill(a, 100, 7);
    // Under this limit no new DPMI memory is to be had, and a 40004-byte block fits no 32 KiB
    // Mini-Heap. The old block may therefore be released only once the new one exists.
    setenv("KOB_DPMI_LIMIT", "1", 1);
    void* moved = memRealloc(a, 40000);
    // Taken back before the checks, so that the last request here and later tests have memory
    // again.
    unsetenv("KOB_DPMI_LIMIT");
    EXPECT_EQ(moved, nullptr);
    EXPECT_EQ(blockWord(a), 104u | blockInUse);
    EXPECT_TRUE(holds(a, 100, 7));
    EXPECT_EQ(first(miniHeapActive), 2u);
    EXPECT_EQ(miniHeapCount(), 1u);
    expectSound({a, b});
    EXPECT_NE(memRealloc(a, 40000), nullptr);  // with memory it moves
}

// The block is alone in its Mini-Heap, so there is no neighbour to move away from and the
// Mini-Heap itself would have to grow; when that fails, its size and contents stay.
TEST_F(MiniHeapTest, GrowthWithoutMemoryKeepsTheBlock) {
    void* a = memAlloc(1000);
    fill(a, 1000, 2);
    setenv("KOB_DPMI_LIMIT", "1", 1);
    EXPECT_EQ(memRealloc(a, 40000), nullptr);
    EXPECT_EQ(memAlloc(40000), nullptr);
    unsetenv("KOB_DPMI_LIMIT");
    EXPECT_EQ(first(miniHeapSize) + 12, 32768u);
    EXPECT_TRUE(holds(a, 1000, 2));
    expectSound({a});
}

TEST_F(MiniHeapTest, OversizedReallocKeepsTheBlock) {
    void* a = memAlloc(100);
    fill(a, 100, 4);
    EXPECT_EQ(memRealloc(a, largestRequest + 1), nullptr);
    EXPECT_EQ(blockWord(a), 104u | blockInUse);
    EXPECT_TRUE(holds(a, 100, 4));
    expectSound({a});
}

TEST_F(MiniHeapTest, CopyingReallocCopiesNoMoreThanEitherBlock) {
    heapOption("ALTREALLOC");
    void* a = memAlloc(100);
    void* b = memAlloc(100);
    fill(a, 100, 6);
    void* grown = memRealloc(a, 300);
    ASSERT_NE(grown, a);
    EXPECT_TRUE(holds(grown, 100, 6));
    EXPECT_EQ(blockWord(a) & blockInUse, 0u);
    // Only 20 bytes may be copied into the 24-byte block; copying the old block's full length
    // would run over whatever lies behind it.
    void* shrunk = memRealloc(grown, 20);
    EXPECT_TRUE(holds(shrunk, 20, 6));
    setenv("KOB_DPMI_LIMIT", "1", 1);
    EXPECT_EQ(memRealloc(shrunk, 40000), nullptr);
    unsetenv("KOB_DPMI_LIMIT");
    EXPECT_TRUE(holds(shrunk, 20, 6));
    EXPECT_EQ(memRealloc(shrunk, 0), nullptr);
    EXPECT_EQ(first(miniHeapActive), 1u);
    expectSound({b});
}

TEST_F(MiniHeapTest, ChainGrowsAtItsEnd) {
    // A Mini-Heap takes ten 3004-byte blocks, 30040 of its 32712 bytes, which leaves an end hole
    // of 2672. The loop stops at the request that opens the third Mini-Heap, so blocks.back() is
    // the only block there.
    std::vector<void*> blocks;
    while (miniHeapCount() < 3) blocks.push_back(memAlloc(3000));
    uint32_t firstHeader = heap.index.chain[0].header, second = heap.index.chain[1].header,
             third = heap.index.chain[2].header;
    EXPECT_EQ(heap.firstMiniHeap, firstHeader);
    EXPECT_EQ(field(firstHeader, miniHeapNext), second);
    EXPECT_EQ(field(second, miniHeapPrev), firstHeader);
    EXPECT_EQ(field(second, miniHeapNext), third);
    EXPECT_EQ(field(third, miniHeapNext), 0u);
    EXPECT_EQ(field(firstHeader, miniHeapPrev), 0u);
    // a Mini-Heap that gets a successor tracks its end hole
    EXPECT_EQ(field(firstHeader, miniHeapEndHole), loadWord(field(firstHeader, miniHeapRover)));
    EXPECT_EQ(field(third, miniHeapEndHole), untrackedEndHole);
    EXPECT_EQ(heap.currentMiniHeap, third);
    // a small request is served by the first Mini-Heap's end hole again
    void* small = memAlloc(100);
    EXPECT_EQ(ownerOf(small), firstHeader);
    EXPECT_EQ(field(firstHeader, miniHeapEndHole), loadWord(field(firstHeader, miniHeapRover)));
    // a release makes its owner current
    memFree(blocks.back());
    EXPECT_EQ(heap.currentMiniHeap, third);
    memFree(blocks[1]);
    EXPECT_EQ(heap.currentMiniHeap, firstHeader);
    expectSound({small});
}

}  // namespace

// The first 128 Mini-Heaps are of 32 KiB, the next 128 of 64 KiB (and so on
// up to 2 MiB); where the larger one does not fit the request alone is made.
TEST_F(MiniHeapTest, LaterMiniHeapsGrowWithTheChain) {
    auto dpmiSizeOf = [](size_t position) { return field(heap.index.chain[position].header, miniHeapSize) + 12; };
    while (miniHeapCount() < 140) ASSERT_NE(memAlloc(30000), nullptr);
    for (size_t i = 0; i < miniHeapCount(); ++i) EXPECT_EQ(dpmiSizeOf(i), i < 128 ? 32768u : 65536u) << i;
    uint32_t last = heap.index.chain.back().header;
    uint64_t end = last - miniHeapHandle + dpmiSizeOf(miniHeapCount() - 1);
    // Leaves 40 KiB past the last DPMI block: too little for the usual 64 KiB, but enough for the
    // request alone, which needs 30060 bytes, rounded up to 32768.
    setenv("KOB_DPMI_LIMIT", std::to_string(end + 40960).c_str(), 1);
    while (miniHeapCount() < 141) ASSERT_NE(memAlloc(30000), nullptr);
    unsetenv("KOB_DPMI_LIMIT");
    EXPECT_EQ(dpmiSizeOf(140), 32768u);
}
