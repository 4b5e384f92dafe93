/*
 * Keeps two lookups beside the chain of Mini-Heaps: a max-tree of offers in one array, where node
 * n has children 2n and 2n + 1, and a table from page to owner. Appending and moving update the
 * chain and the pages, but a new offer enters only through indexSetOffer, so a search is as
 * current as the last offer stored there.
 */
#include "heap/heap_index.h"

#include <algorithm>

namespace {

void growTree(HeapIndex& index) {
    uint32_t leaves = index.leaves ? index.leaves * 2 : 64;
    std::vector<uint32_t> offers(size_t{leaves} * 2, 0);
    for (uint32_t i = 0; i < index.leaves; ++i) offers[leaves + i] = index.offers[index.leaves + i];
    // Children have higher numbers than their parent, so counting down finds both already final.
    for (uint32_t node = leaves - 1; node > 0; --node) {
        offers[node] = std::max(offers[2 * node], offers[2 * node + 1]);
    }
    index.offers.swap(offers);
    index.leaves = leaves;
}

constexpr uint32_t pageShift = 12;

// A Mini-Heap's DPMI block: the handle and the reserved word below its
// header, its Size, the terminator; always whole pages.
void markPages(HeapIndex& index, const MiniHeapEntry& entry, uint32_t owner) {
    // With header 0x10008 and size 32756, the block starts at 0x10000 and fills pages 16 to 23.
    uint32_t first = (entry.header - 8) >> pageShift, end = first + ((entry.size + 12) >> pageShift);
    if (end > index.pageOwners.size()) index.pageOwners.resize(std::max<size_t>(end, index.pageOwners.size() * 2));
    std::fill(index.pageOwners.begin() + first, index.pageOwners.begin() + end, owner);
}

}  // namespace

uint32_t indexAppend(HeapIndex& index, uint32_t header, uint32_t size) {
    uint32_t position = uint32_t(index.chain.size());
    if (position == index.leaves) growTree(index);
    index.chain.push_back(MiniHeapEntry{header, size});
    markPages(index, index.chain.back(), position + 1);
    return position;
}

void indexMove(HeapIndex& index, uint32_t position, uint32_t header, uint32_t size) {
    MiniHeapEntry& entry = index.chain[position];
    // The old pages are cleared first: the new range may overlap them, and clearing later would
    // wipe its marks.
    markPages(index, entry, 0);
    entry = MiniHeapEntry{header, size};
    markPages(index, entry, position + 1);
}

void indexSetOffer(HeapIndex& index, uint32_t position, uint32_t offer) {
    uint32_t node = index.leaves + position;
    if (index.offers[node] == offer) return;
    index.offers[node] = offer;
    for (node /= 2; node > 0; node /= 2) {
        uint32_t best = std::max(index.offers[2 * node], index.offers[2 * node + 1]);
        // An unchanged maximum leaves every ancestor unchanged too.
        if (index.offers[node] == best) break;
        index.offers[node] = best;
    }
}

uint32_t indexFirstOffering(const HeapIndex& index, uint32_t from, uint32_t size) {
    if (from >= index.chain.size()) return noMiniHeap;
    uint32_t node = index.leaves + from;
    for (;;) {
        if (index.offers[node] >= size) {
            while (node < index.leaves) node = index.offers[2 * node] >= size ? 2 * node : 2 * node + 1;
            return node - index.leaves;
        }
        while (node & 1) node /= 2;  // a right child: its parent's range ends here too
        // Climbing from the right edge passes the root, 1, and ends at 0.
        if (node == 0) return noMiniHeap;
        ++node;                      // the subtree just to the right
    }
}

uint32_t indexBestBefore(const HeapIndex& index, uint32_t position) {
    uint32_t best = 0;
    // For position 5 of 64 leaves this reads node 68, then node 16, which covers leaves 64 to 67.
    for (uint32_t low = index.leaves, high = index.leaves + position; low < high; low /= 2, high /= 2) {
        if (low & 1) best = std::max(best, index.offers[low++]);
        if (high & 1) best = std::max(best, index.offers[--high]);
    }
    return best;
}

uint32_t indexOwnerOf(const HeapIndex& index, uint32_t address) {
    uint32_t page = address >> pageShift;
    // An unowned page holds 0, and 0 - 1 wraps to noMiniHeap.
    return page < index.pageOwners.size() ? index.pageOwners[page] - 1 : noMiniHeap;
}
