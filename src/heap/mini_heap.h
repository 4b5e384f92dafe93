#pragma once
// The editor's own heap: Mini-Heaps of blocks and holes on DPMI memory
// blocks. Addresses here are 32-bit linear addresses, 0 being null; the
// entry points (heap.h) turn them into host pointers.
#include <cstdint>
#include <cstring>

#include "heap/heap_index.h"

// A Mini-Heap is a DPMI block: the DPMI handle, a reserved word, the header,
// the blocks, a terminator word. A Mini-Heap is known by its header's address.
enum : uint32_t {
    miniHeapHandle = 8,  // below the header
    miniHeapSize = 0,    // header to terminator
    miniHeapPrev = 4,
    miniHeapNext = 8,
    miniHeapRover = 12,
    miniHeapBigHole = 16,
    miniHeapEndHole = 20,
    miniHeapActive = 24,
    miniHeapUnused = 28,
    miniHeapHoleHead = 32,  // the hole list's sentinel, laid out like a hole
    miniHeapHeaderSize = 44,
};
// Every block starts with its size word; a hole adds its two list links.
enum : uint32_t { holePrev = 4, holeNext = 8 };

constexpr uint32_t blockInUse = 1;
constexpr uint32_t blockFlags = 3;
constexpr uint32_t smallestBlock = 12;
constexpr uint32_t terminatorWord = 0xFFFFFFFF;
constexpr uint32_t untrackedEndHole = 0xFFFFFFFF;
constexpr uint32_t largestRequest = 0xFFFFFFD4;
constexpr uint32_t smallestMiniHeap = 32768;
constexpr uint32_t miniHeapGranule = 4096;

struct Heap {
    uint32_t firstMiniHeap = 0;
    uint32_t currentMiniHeap = 0;
    uint8_t holesDirty = 0;
    uint32_t currentPosition = 0;  // currentMiniHeap's place in the chain
    uint32_t bestBefore = 0;       // the best offer of the Mini-Heaps before it
    uint8_t* linearBase = nullptr;  // host address of linear address 0
    HeapIndex index;
};
extern Heap heap;

inline uint32_t loadWord(uint32_t address) {
    uint32_t word;
    std::memcpy(&word, heap.linearBase + address, sizeof word);
    return word;
}
inline void storeWord(uint32_t address, uint32_t word) {
    std::memcpy(heap.linearBase + address, &word, sizeof word);
}
// Words at host addresses, for hot paths that hold the linear base and the
// places they work on as host pointers.
inline uint32_t wordAt(const uint8_t* host) {
    uint32_t word;
    std::memcpy(&word, host, sizeof word);
    return word;
}
inline void setWordAt(uint8_t* host, uint32_t word) { std::memcpy(host, &word, sizeof word); }
inline void* hostAddress(uint32_t address) { return address ? heap.linearBase + address : nullptr; }
// 0 for null and for anything outside the linear address space.
uint32_t linearAddress(const void* host);

// The block size for a request of n bytes (1 to largestRequest).
inline uint32_t blockSizeFor(uint32_t n) { return n + 7 < smallestBlock ? smallestBlock : (n + 7) & ~3u; }
// Whether the address lies inside a Mini-Heap; changes nothing.
uint8_t ownedByMiniHeap(uint32_t address);

uint32_t newMiniHeap(uint32_t previous, uint32_t request);
void rebuildHoles();
// The rebuild after one carve or one release in a Mini-Heap whose hole
// list was clean: what rebuildHoles would make, without its walk.
void rebuildAfterCarve();
void rebuildAfterRelease(uint32_t block);
uint32_t findHole(uint32_t size);
uint32_t carveBlock(uint32_t hole, uint32_t size);
// Loading a file: requests, one after another, that the search would serve
// from the current Mini-Heap's rover hole (none before it can, nor one of
// its other holes), each leaving a hole there. Carves them as carveBlock
// would, one by one, but writes the hole that is left once, after the last;
// the payloads' host addresses go to blocks. Returns how many were carved,
// none with nothing changed; a request of 0 or over largestRequest, or one
// that needs the search, ends the run.
inline int32_t carveRunFromRover(const uint32_t* requests, void** blocks, int32_t count) {
    uint32_t miniHeap = heap.currentMiniHeap;
    if (!miniHeap || heap.holesDirty) return 0;
    uint8_t* base = heap.linearBase;
    uint8_t* header = base + miniHeap;
    uint32_t rover = wordAt(header + miniHeapRover), at = rover;
    uint32_t holeSize = wordAt(base + rover), bigHole = wordAt(header + miniHeapBigHole);
    uint32_t previous = wordAt(base + rover + holePrev), next = wordAt(base + rover + holeNext);
    // Served here: more than the Mini-Heaps before and the BigHole offer,
    // leaving the rover hole a block's room.
    uint32_t servedAbove = bigHole > heap.bestBefore ? bigHole : heap.bestBefore;
    int32_t carved = 0;
    for (; carved < count; ++carved) {
        uint32_t n = requests[carved];
        if (n - 1 >= largestRequest) break;  // 0, or more than a request may ask
        uint32_t size = blockSizeFor(n);
        if (size <= servedAbove || holeSize < size + smallestBlock) break;
        setWordAt(base + at, size | blockInUse);
        blocks[carved] = base + at + 4;
        at += size;
        holeSize -= size;
    }
    if (carved == 0) return 0;
    setWordAt(base + at, holeSize);
    setWordAt(base + at + holePrev, previous);
    setWordAt(base + at + holeNext, next);
    setWordAt(base + previous + holeNext, at);
    setWordAt(base + next + holePrev, at);
    setWordAt(header + miniHeapRover, at);
    if (wordAt(header + miniHeapEndHole) != untrackedEndHole) setWordAt(header + miniHeapEndHole, holeSize);
    setWordAt(header + miniHeapActive, wordAt(header + miniHeapActive) + uint32_t(carved));
    return carved;
}
uint8_t findMiniHeap(uint32_t address);
void releaseBlock(uint32_t address);
void trimBlock(uint32_t block, uint32_t size, uint32_t available);
uint32_t resizeBlock(uint32_t address, uint32_t size);
// A resize that keeps the block where it is, in a Mini-Heap whose hole list
// was clean: what resizeBlock and then the rebuild would make, mostly
// without the rebuild's walk. 0, with nothing changed but which Mini-Heap is
// current, when the block has to move, its Mini-Heap has to grow, or the
// resize fails.
uint32_t resizeInPlace(uint32_t address, uint32_t size);
uint32_t moveBlock(uint32_t address, uint32_t size, uint32_t length);
uint32_t growMiniHeap(uint32_t address, uint32_t extra);
