#include "heap/heap.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "heap/heap_diagnostics.h"
#include "heap/mini_heap.h"

namespace {

struct FailureActions {
    void (*fail)();
    uint8_t (*reclaim)();
    uint8_t trying;  // a memTry call: neither runs
};
FailureActions failure;
uint32_t failureCount = 0;

// Memory given back by the reclaim action: the request is worth a second try.
bool reclaimed(void* result, uint32_t size) {
    if (result || size == 0 || size > largestRequest || failure.trying || !failure.reclaim) return false;
    failure.trying = 0xFF;  // what the action frees must not reclaim in turn
    uint8_t freed = failure.reclaim();
    failure.trying = 0;
    return freed != 0;
}

// The failure action runs once: what it does must not come back here.
void* failedUnlessServed(void* result, uint32_t size) {
    if (result || size == 0) return result;
    ++failureCount;
    if (size > largestRequest || failure.trying || !failure.fail) return nullptr;
    void (*action)() = failure.fail;
    failure.fail = nullptr;
    action();
    return nullptr;
}

uint32_t allocateBlock(uint32_t size) {
    uint32_t hole = findHole(size);
    return hole ? carveBlock(hole, size) : 0;
}

uint32_t resizedBlock(uint32_t address, uint32_t size) {
    if (uint32_t kept = resizeInPlace(address, size)) return kept;
    return resizeBlock(address, size);
}

void rebuildIfDirty() {
    if (heap.holesDirty) rebuildHoles();
}

void traceResult(const void* result) {
    heapTrace(" => 0x%8.8llX\n", heapTraceAddress(result));
    dumpHeap(heapList());
}

size_t payloadSize(void* address) {
    if (heapOptions.system) return malloc_usable_size(address);
    uint32_t linear = linearAddress(address);
    if (!ownedByMiniHeap(linear)) return 0;
    return (loadWord(linear - 4) & ~blockFlags) - 4;
}

// Allocate, copy and release. A failed allocation keeps the old block.
void* copyingRealloc(void* address, uint32_t size) {
    void* fresh = memAlloc(size);
    if (!fresh && size && address) return nullptr;
    if (fresh && address) std::memcpy(fresh, address, std::min<size_t>(size, payloadSize(address)));
    memFree(address);
    return fresh;
}

// memAlloc, every step; out of line, so that the common case saves no registers.
[[gnu::noinline]] void* allocateAndObserve(uint32_t size) {
    if (heapOptions.walk) checkHeap(heapList(), nullptr);
    if (heapOptions.log) heapTrace("malloc(0x%8.8X)", size);
    void* result;
    if (heapOptions.system) {
        result = std::malloc(size);
    } else {
        if (size == 0 || size > largestRequest) return nullptr;
        result = hostAddress(allocateBlock(blockSizeFor(size)));
        if (heap.holesDirty) rebuildAfterCarve();  // the list was clean before this request
    }
    if (reclaimed(result, size)) return memAlloc(size);
    if (heapOptions.walk) checkHeap(heapList(), result);
    if (heapOptions.log) traceResult(result);
    return failedUnlessServed(result, size);
}

}  // namespace

// The common case, no option on and a request that the current Mini-Heap's
// rover serves, is over before the rest is looked at.
void* memAlloc(uint32_t size) {
    void* payload;
    if (!(heapOptions.walk | heapOptions.log | heapOptions.system) && carveRunFromRover(&size, &payload, 1)) {
        return payload;
    }
    return allocateAndObserve(size);
}

int32_t memAllocRun(const uint32_t* sizes, void** blocks, int32_t count) {
    int32_t made = 0;
    while (made < count) {
        if (!(heapOptions.walk | heapOptions.log | heapOptions.system)) {
            made += carveRunFromRover(sizes + made, blocks + made, count - made);
            if (made == count) break;
        }
        if (!(blocks[made] = memAlloc(sizes[made]))) break;
        ++made;
    }
    return made;
}

void memFree(void* address) {
    if (heapOptions.walk) checkHeap(heapList(), address);
    if (heapOptions.log) heapTrace("free(0x%8.8llX)", heapTraceAddress(address));
    if (heapOptions.system) {
        std::free(address);
    } else {
        uint32_t linear = linearAddress(address);
        releaseBlock(linear);
        if (heap.holesDirty) rebuildAfterRelease(linear - 4);  // the list was clean before this request
    }
    if (heapOptions.walk) checkHeap(heapList(), nullptr);
    if (heapOptions.log) {
        heapTrace("\n");
        dumpHeap(heapList());
    }
}

void* memRealloc(void* address, uint32_t size) {
    if (heapOptions.altrealloc) return copyingRealloc(address, size);
    if (heapOptions.walk) checkHeap(heapList(), address);
    if (heapOptions.log) heapTrace("realloc(0x%8.8llX,0x%8.8X)", heapTraceAddress(address), size);
    void* result = nullptr;
    if (heapOptions.system) {
        result = std::realloc(address, size);
    } else {
        uint32_t linear = linearAddress(address);
        if (size == 0) {
            releaseBlock(linear);
        } else if (size <= largestRequest) {
            // An oversized request fails like one that finds no memory: the block stays.
            result = hostAddress(address ? resizedBlock(linear, blockSizeFor(size)) : allocateBlock(blockSizeFor(size)));
        }
        rebuildIfDirty();
    }
    if (size && reclaimed(result, size)) return memRealloc(address, size);
    if (heapOptions.walk) checkHeap(heapList(), result);
    if (heapOptions.log) traceResult(result);
    return failedUnlessServed(result, size);
}

void memSetFailureAction(void (*action)()) { failure.fail = action; }
void memSetReclaimAction(uint8_t (*action)()) { failure.reclaim = action; }

void* memTryAlloc(uint32_t size) {
    uint8_t was = failure.trying;
    failure.trying = 0xFF;
    void* result = memAlloc(size);
    failure.trying = was;
    return result;
}

void* memTryRealloc(void* address, uint32_t size) {
    uint8_t was = failure.trying;
    failure.trying = 0xFF;
    void* result = memRealloc(address, size);
    failure.trying = was;
    return result;
}

uint8_t memSetTrying(uint8_t trying) { return std::exchange(failure.trying, trying); }

uint32_t memFailureCount() { return failureCount; }

void resetHeap() {
    failure = FailureActions{};
    failureCount = 0;
    heap = Heap();
}
