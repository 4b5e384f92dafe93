#pragma once
// Finds, without walking the chain, the first Mini-Heap (in chain order) that
// can serve a request and the Mini-Heap that owns an address. Lives in host
// memory; it allocates only when a Mini-Heap is added or moves.
#include <cstdint>
#include <vector>

struct MiniHeapEntry {
    uint32_t header;  // linear address of the Mini-Heap's header
    uint32_t size;    // its Size as made or grown, independent of the header word
};

struct HeapIndex {
    std::vector<MiniHeapEntry> chain;  // by chain position
    // Max-tree over each Mini-Heap's best offer (the larger of BigHole and its
    // rover hole's size); leaves start at `leaves`, a power of two.
    std::vector<uint32_t> offers;
    uint32_t leaves = 0;
    // Per 4 KiB page of the linear address space: the chain position + 1 of
    // the Mini-Heap whose DPMI block holds it, 0 for none.
    std::vector<uint32_t> pageOwners;
};

constexpr uint32_t noMiniHeap = 0xFFFFFFFF;

uint32_t indexAppend(HeapIndex& index, uint32_t header, uint32_t size);  // -> its position
void indexMove(HeapIndex& index, uint32_t position, uint32_t header, uint32_t size);
void indexSetOffer(HeapIndex& index, uint32_t position, uint32_t offer);
// The first position from `from` on whose offer is at least size, or noMiniHeap.
uint32_t indexFirstOffering(const HeapIndex& index, uint32_t from, uint32_t size);
// The largest offer of the positions before this one.
uint32_t indexBestBefore(const HeapIndex& index, uint32_t position);
// The position of the Mini-Heap whose DPMI block holds the address, or noMiniHeap.
uint32_t indexOwnerOf(const HeapIndex& index, uint32_t address);
