// memAlloc carves most requests without the search, and memAlloc, memFree
// and memRealloc mostly settle the hole list without the rebuild's walk over
// every block. Two heaps side by side get the same requests, one through
// memAlloc, memFree and memRealloc and one through the search, carve,
// release, resize and rebuild they would otherwise make, and must end up
// word for word alike.
#include <random>
#include <utility>
#include <vector>

#include "unit/heap/fresh_heap.h"

namespace {

// The allocation as the search makes it: find a hole, carve it, rebuild.
void* searchedAlloc(uint32_t n) {
    uint32_t size = blockSizeFor(n), hole = findHole(size);
    void* payload = hole ? hostAddress(carveBlock(hole, size)) : nullptr;
    if (heap.holesDirty) rebuildHoles();
    return payload;
}

void searchedFree(void* payload) {
    releaseBlock(linearAddress(payload));
    if (heap.holesDirty) rebuildHoles();
}

void* searchedRealloc(void* payload, uint32_t n) {
    void* resized = hostAddress(resizeBlock(linearAddress(payload), blockSizeFor(n)));
    if (heap.holesDirty) rebuildHoles();
    return resized;
}

// A Mini-Heap as words that do not depend on where it lies: its header,
// addresses as distances from it, every block's size word, the hole list
// both ways round.
std::vector<uint32_t> shapeOf(uint32_t miniHeap) {
    auto field = [miniHeap](uint32_t offset) { return loadWord(miniHeap + offset); };
    uint32_t size = field(miniHeapSize), unused = field(miniHeapUnused);
    std::vector<uint32_t> words = {size,
                                   field(miniHeapRover) - miniHeap,
                                   field(miniHeapBigHole),
                                   field(miniHeapEndHole),
                                   field(miniHeapActive),
                                   unused,
                                   uint32_t(field(miniHeapPrev) != 0),
                                   uint32_t(field(miniHeapNext) != 0)};
    uint32_t block = miniHeap + miniHeapHeaderSize;
    for (; block < miniHeap + size && (loadWord(block) & ~blockFlags) != 0; block += loadWord(block) & ~blockFlags) {
        words.push_back(loadWord(block));
    }
    words.push_back(block - miniHeap);
    words.push_back(loadWord(block));
    uint32_t sentinel = miniHeap + miniHeapHoleHead;
    for (uint32_t link : {holeNext, holePrev}) {
        uint32_t hole = sentinel;
        for (uint32_t i = 0; i <= unused && i < 100000; ++i) {
            hole = loadWord(hole + link);
            words.push_back(hole - miniHeap);
        }
    }
    return words;
}

// Where a payload lies: its Mini-Heap's chain position and the distance
// from that Mini-Heap's header.
std::pair<uint32_t, uint32_t> placeOf(const void* payload) {
    uint32_t address = linearAddress(payload), position = indexOwnerOf(heap.index, address);
    if (position == noMiniHeap) return {noMiniHeap, address};
    return {position, address - heap.index.chain[position].header};
}

struct HeapState {
    uint32_t current, count;
    uint8_t dirty;
    std::vector<uint32_t> shape;
    bool operator==(const HeapState&) const = default;
};
HeapState stateOf(bool everyMiniHeap) {
    HeapState state{heap.currentPosition, uint32_t(heap.index.chain.size()), heap.holesDirty, {}};
    for (uint32_t position = 0; position < heap.index.chain.size(); ++position) {
        if (!everyMiniHeap && position != heap.currentPosition) continue;
        std::vector<uint32_t> shape = shapeOf(heap.index.chain[position].header);
        state.shape.push_back(position);
        state.shape.insert(state.shape.end(), shape.begin(), shape.end());
    }
    return state;
}

class TwinHeapTest : public FreshHeap {
protected:
    // The heap that memAlloc serves is `heap`; the one the search serves
    // waits in `searched`, and the two change places for each request.
    Heap searched;
    std::vector<void*> live, searchedLive;

    struct Way {
        void* (*alloc)(uint32_t);
        void (*free)(void*);
        void* (*realloc)(void*, uint32_t);
    };
    template <class Request>
    void both(Request request) {
        request(live, Way{memAlloc, memFree, memRealloc});
        std::swap(heap, searched);
        request(searchedLive, Way{searchedAlloc, searchedFree, searchedRealloc});
        std::swap(heap, searched);
    }
    void startTwinsOver() {
        startOver();
        searched = Heap();
        live.clear();
        searchedLive.clear();
    }
    // A few more requests of other sizes, each checked.
    void expectLaterRequestsAlike(const char* step) {
        for (uint32_t n : {1u, 100u, 300u}) {
            allocate(n);
            expectAlike(true, step);
            if (HasFatalFailure()) return;
        }
    }
    void allocate(uint32_t n) {
        both([n](std::vector<void*>& blocks, Way way) { blocks.push_back(way.alloc(n)); });
    }
    void release(size_t which) {
        both([which](std::vector<void*>& blocks, Way way) {
            way.free(blocks[which]);
            blocks[which] = blocks.back();
            blocks.pop_back();
        });
    }
    // Releases what lies `offset` bytes into the payload of the `which`-th
    // block and keeps the list of blocks as it is, so that tables can name
    // blocks by the order of their requests.
    void releaseAt(size_t which, uint32_t offset = 0) {
        both([which, offset](std::vector<void*>& blocks, Way way) {
            way.free(static_cast<uint8_t*>(blocks[which]) + offset);
        });
    }
    void resize(size_t which, uint32_t n) {
        both([which, n](std::vector<void*>& blocks, Way way) { blocks[which] = way.realloc(blocks[which], n); });
    }
    // Alike, and the last requests' answers lie at the same places.
    void expectAlike(bool everyMiniHeap, const char* step) {
        HeapState state = stateOf(everyMiniHeap);
        std::swap(heap, searched);
        HeapState searchedState = stateOf(everyMiniHeap);
        std::vector<std::pair<uint32_t, uint32_t>> searchedPlaces;
        for (void* payload : searchedLive) searchedPlaces.push_back(placeOf(payload));
        std::swap(heap, searched);
        ASSERT_EQ(state.count, searchedState.count) << step;
        ASSERT_EQ(state.current, searchedState.current) << step;
        ASSERT_EQ(state.dirty, 0) << step;
        ASSERT_EQ(searchedState.dirty, 0) << step;
        ASSERT_TRUE(state.shape == searchedState.shape) << step;
        ASSERT_EQ(live.size(), searchedPlaces.size());
        for (size_t i = everyMiniHeap ? 0 : live.size() - std::min<size_t>(live.size(), 2); i < live.size(); ++i) {
            ASSERT_EQ(placeOf(live[i]), searchedPlaces[i]) << step << ", block " << i;
        }
    }
};

// Requests around the sizes that decide between the rover of the current
// Mini-Heap and the search: holes in an earlier Mini-Heap that just fit, a
// BigHole of the current one that just fits, a rover hole taken whole, with
// less than a block left or split.
TEST_F(TwinHeapTest, RequestsAtTheLimitsOfTheRover) {
    // The first Mini-Heap: a 204-byte hole in the middle, a rover hole of 300
    // bytes. The second, current: a 500-byte hole in the middle, a rover hole
    // of 28 204 bytes.
    auto setUpChain = [this] {
        for (uint32_t n : {31996u, 100u, 200u, 100u}) allocate(n);
        release(2);
        for (uint32_t n : {2000u, 496u, 2000u}) allocate(n);
        release(4);
    };
    struct Case {
        const char* name;
        std::vector<uint32_t> requests;
    } cases[] = {
        {"the earlier BigHole, all of it", {200, 1}},
        {"the earlier rover, all of it", {296, 1}},
        {"the earlier rover, less than a block left", {292, 1}},
        {"the earlier rover, split", {284, 1, 1}},
        {"the current BigHole, all of it", {496, 1}},
        {"the current BigHole, split", {300, 1}},
        {"just more than the current BigHole", {497, 1}},
        {"the current rover, split with a block's room left", {28188, 1}},
        {"the current rover, less than a block left", {28192, 1}},
        {"the current rover, all of it", {28200, 1}},
        {"more than the current rover", {28201, 1}},
        {"small requests", {1, 2, 3, 4, 5, 8, 9, 12, 13, 16, 17, 24, 25, 40, 72, 73}},
    };
    for (const Case& c : cases) {
        startTwinsOver();
        setUpChain();
        ASSERT_EQ(miniHeapCount(), 2u);
        ASSERT_EQ(loadWord(heap.currentMiniHeap + miniHeapBigHole), 500u);
        ASSERT_EQ(loadWord(loadWord(heap.currentMiniHeap + miniHeapRover)), 28204u);
        ASSERT_EQ(heap.bestBefore, 300u);
        expectAlike(true, c.name);
        for (uint32_t n : c.requests) {
            allocate(n);
            expectAlike(true, c.name);
            if (HasFatalFailure()) return;
        }
    }
}

// A run of requests ends as the same requests made one by one, and stops at
// the first that fails: runs within the current rover hole, that take it
// whole or leave less than a block, that go on into a new Mini-Heap, that
// hold requests for a BigHole or an earlier Mini-Heap, and refused requests.
TEST_F(TwinHeapTest, RunsEndAsRequestsOneByOne) {
    std::vector<uint32_t> lines;  // node and text blocks of loaded lines
    for (int i = 0; i < 400; ++i) lines.insert(lines.end(), {32, uint32_t(8 + 8 * (i % 11))});
    struct Case {
        const char* name;
        std::vector<uint32_t> requests;
        size_t made;
    } cases[] = {
        {"within the rover", {32, 80, 32, 8, 1, 2, 3}, 7},
        {"the rover whole, then the next Mini-Heap", {28000, 200, 40}, 3},
        {"the rover but less than a block", {28000, 192, 40}, 3},
        {"the rover with a block's room left", {28000, 188, 40}, 3},
        {"on into new Mini-Heaps", lines, lines.size()},
        {"a request for the BigHole", {40, 496, 40}, 3},
        {"a request for the earlier Mini-Heap", {40, 200, 40}, 3},
        {"a refused request", {40, 0, 72}, 1},
        {"an oversized request", {40, 72, 0xFFFFFFFF, 40}, 2},
        {"a request for more than memory holds", {40, 0xFFFFFFD4, 40}, 1},
    };
    for (const Case& c : cases) {
        startTwinsOver();
        for (uint32_t n : {31996u, 100u, 200u, 100u}) allocate(n);
        release(2);
        for (uint32_t n : {2000u, 496u, 2000u}) allocate(n);
        release(4);
        std::vector<void*> blocks(c.requests.size(), nullptr);
        int32_t made = memAllocRun(c.requests.data(), blocks.data(), int32_t(c.requests.size()));
        EXPECT_EQ(size_t(made), c.made) << c.name;
        live.insert(live.end(), blocks.begin(), blocks.begin() + made);
        std::swap(heap, searched);
        for (uint32_t n : c.requests) {
            void* block = n == 0 || n > largestRequest ? nullptr : searchedAlloc(n);  // as memAlloc refuses
            if (!block) break;
            searchedLive.push_back(block);
        }
        std::swap(heap, searched);
        expectAlike(true, c.name);
        if (HasFatalFailure()) return;
        expectLaterRequestsAlike(c.name);
        if (HasFatalFailure()) return;
    }
}

// Releases of every kind of neighbourhood: between blocks in use, after a
// hole, before one, between two, at the end hole, before the terminator, the
// only block; in the first Mini-Heap while the second is current.
TEST_F(TwinHeapTest, ReleasesBesideHolesAndBlocks) {
    struct Case {
        const char* name;
        std::vector<uint32_t> requests;  // allocations, then these blocks released in turn
        std::vector<size_t> releases;    // by the order of their requests
    } cases[] = {
        {"between blocks in use", {100, 100, 100}, {1}},
        {"after a hole", {100, 100, 100, 100}, {1, 2}},
        {"before a hole", {100, 100, 100, 100}, {2, 1}},
        {"between two holes", {100, 100, 100, 100, 100}, {1, 3, 2}},
        {"before the end hole", {100, 100, 100}, {2}},
        {"between a hole and the end hole", {100, 100, 100}, {1, 2}},
        {"the first block", {100, 100}, {0}},
        {"the only block", {100}, {0}},
        {"every block, from the first", {40, 72, 40, 72, 40, 72}, {0, 1, 2, 3, 4, 5}},
        {"every block, from the last", {40, 72, 40, 72, 40, 72}, {5, 4, 3, 2, 1, 0}},
        {"before the terminator", {32708}, {0}},
        {"a hole, then before the terminator", {100, 32604}, {0, 1}},
        {"in an earlier Mini-Heap", {30000, 100, 100, 2000, 5000}, {1, 3, 2, 0}},
    };
    for (const Case& c : cases) {
        startTwinsOver();
        for (uint32_t n : c.requests) allocate(n);
        for (size_t which : c.releases) {
            releaseAt(which);
            expectAlike(true, c.name);
            if (HasFatalFailure()) return;
        }
        expectLaterRequestsAlike(c.name);
        if (HasFatalFailure()) return;
    }
}

// Resizes of every kind of neighbourhood: growing into the hole after the
// block, split or taken whole, in the middle or at the end, the biggest
// hole or one beside a stale BigHole; growing past it; shrinking by less
// than a block (which only settles BigHole), before a block in use, a hole,
// the end hole, the terminator; the only block past its Mini-Heap; in an
// earlier Mini-Heap.
TEST_F(TwinHeapTest, ResizesBesideHolesAndBlocks) {
    struct Case {
        const char* name;
        std::vector<uint32_t> requests;  // allocations, then these blocks released,
        std::vector<size_t> releases;    // by the order of their requests,
        size_t which;                    // then this block resized to n
        uint32_t n;
    } cases[] = {
        {"into the end hole, split", {100, 100}, {}, 1, 200},
        {"into the end hole, all of it", {100}, {}, 0, 32708},
        {"into the end hole, less than a block left", {100}, {}, 0, 32700},
        {"into the end hole, a block's room left", {100}, {}, 0, 32696},
        {"into a middle hole, split", {100, 100, 100}, {1}, 0, 150},
        {"into a middle hole, all of it", {100, 100, 100}, {1}, 0, 204},
        {"into a middle hole, less than a block left", {100, 100, 100}, {1}, 0, 200},
        {"into the biggest hole", {100, 300, 100, 100, 100}, {1, 3}, 0, 150},
        {"into the only middle hole, BigHole stale", {100, 100, 100, 300}, {1, 3}, 0, 120},
        {"into the end hole, BigHole stale", {100, 300}, {1}, 0, 150},
        {"past the hole after it", {100, 100, 100}, {1}, 0, 400},
        {"before a block in use, growing", {100, 100}, {}, 0, 200},
        {"by less than a block", {100, 100}, {}, 0, 96},
        {"by less than a block, BigHole stale", {100, 100, 300}, {2}, 0, 96},
        {"to the same size", {100, 100}, {}, 0, 100},
        {"smaller, before a block in use", {100, 100}, {}, 0, 20},
        {"smaller, before a hole", {100, 100, 100}, {1}, 0, 20},
        {"smaller, before the end hole", {100, 100}, {}, 1, 20},
        {"smaller, before the terminator", {32708}, {}, 0, 100},
        {"the only block, past its Mini-Heap", {100}, {}, 0, 40000},
        {"in an earlier Mini-Heap, into a hole", {30000, 100, 100, 2000, 5000}, {3}, 2, 1000},
        {"in an earlier Mini-Heap, smaller", {30000, 100, 100, 2000, 5000}, {}, 2, 10},
    };
    for (const Case& c : cases) {
        startTwinsOver();
        for (uint32_t n : c.requests) allocate(n);
        for (size_t which : c.releases) releaseAt(which);
        expectAlike(true, c.name);
        if (HasFatalFailure()) return;
        resize(c.which, c.n);
        ASSERT_NE(live[c.which], nullptr) << c.name;
        expectAlike(true, c.name);
        if (HasFatalFailure()) return;
        expectLaterRequestsAlike(c.name);
        if (HasFatalFailure()) return;
    }
}

// A block released twice, or an address inside a block, puts the counts
// wrong; the heaps still go wrong alike.
TEST_F(TwinHeapTest, MisusedReleasesGoWrongAlike) {
    struct Case {
        const char* name;
        size_t which;
        uint32_t offset;
    } cases[] = {{"a hole between blocks", 1, 0}, {"a hole merged into the one before", 2, 0}, {"inside a block", 3, 8}};
    for (const Case& c : cases) {
        startTwinsOver();
        for (uint32_t n : {100u, 100u, 100u, 100u, 100u}) allocate(n);
        if (c.offset == 0) {
            if (c.which == 2) releaseAt(1);
            releaseAt(c.which);
        }
        releaseAt(c.which, c.offset);
        expectAlike(true, c.name);
        if (HasFatalFailure()) return;
        resize(0, 150);  // into the misused hole where there is one
        expectAlike(true, c.name);
        if (HasFatalFailure()) return;
        expectLaterRequestsAlike(c.name);
        if (HasFatalFailure()) return;
    }
}

// A long mixed load, with releases that make earlier Mini-Heaps current and
// raise what they offer, reallocs that move and grow blocks, and bursts of
// small requests that fill what earlier Mini-Heaps have left.
TEST_F(TwinHeapTest, MixedLoadEndsAlike) {
    std::mt19937 random(23);
    auto requestSize = [&] {
        uint32_t kind = random() % 100;
        return kind < 2 ? 3000 + random() % 40000 : kind < 30 ? 1 + random() % 16 : 1 + random() % 600;
    };
    for (uint32_t step = 0; step < 30000; ++step) {
        uint32_t action = random() % 10;
        std::string name = "step " + std::to_string(step);
        if (live.empty() || action < 6) {
            allocate(requestSize());
        } else if (action < 9) {
            release(random() % live.size());
        } else {
            size_t which = random() % live.size();
            resize(which, requestSize());
        }
        expectAlike(step % 1000 == 999, name.c_str());
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(miniHeapCount(), 30u);
}

}  // namespace
