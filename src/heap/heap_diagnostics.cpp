/*
 * Checks the structure of the Mini-Heaps and writes what it finds to standard output, and keeps a
 * log of heap requests with a listing of the blocks after them. The entry points in heap.cpp call
 * in here before and after a request, as the flags in heapOptions say. A check goes Mini-Heap by
 * Mini-Heap along the chain, first over the blocks in address order, then over the hole list in
 * both directions. Findings are only reported: nothing is repaired, and the request goes on.
 */
#include "heap/heap_diagnostics.h"

#include <algorithm>
#include <cstdarg>

#include "heap/mini_heap.h"
#include "platform/console.h"
#include "platform/letter_case.h"

// memAlloc tests walk, log and system before its quick path, so any one of them sends each request
// through the slower path that checks and traces.
HeapOptions heapOptions;

namespace {

const char activeBlockTrashed[] = "Heap error : Structure is trashed (Active Block)!\n";
const char freeBlockTrashed[] = "Heap error : Structure is trashed (Free Block)!\n";
const char terminatorTrashed[] = "Heap error : Structure is trashed (Terminator)!\n";
const char holesNotOrdered[] = "Heap warning : Hole structure is not ordered!\n";
const char activeForward[] = "Heap error : Hole structure contains active partitions (Forward)!\n";
const char notCircularForward[] = "Heap error : Hole structure is not circular (Forward)!\n";
const char activeBackwards[] = "Heap error : Hole structure contains active partitions (Backwards)!\n";
const char notCircularBackwards[] = "Heap error : Hole structure is not circular (Backwards)!\n";
const char addressNotValid[] = "Heap error : Address is not valid!\n";

// The walk and the dump trust nothing in a Mini-Heap: every word they read
// lies inside the memory the Mini-Heap was made with.
struct MiniHeapBounds {
    uint32_t header;
    uint32_t terminator;  // where the terminator belongs
    uint64_t low, high;

    // The sum is made in 64 bits, so an address near the top of the 32-bit range cannot wrap round
    // and pass.
    bool holds(uint32_t address, uint32_t bytes) const {
        return address % 4 == 0 && address >= low && uint64_t{address} + bytes <= high;
    }
};

// The chain is followed by its links, but only through Mini-Heaps the heap
// knows, and never round in a circle.
struct ChainWalk {
    uint32_t miniHeap;
    // Starts at the number of Mini-Heaps in the index, so a chain that links back into itself
    // still ends.
    uint32_t left;

    bool next(MiniHeapBounds* bounds) {
        if (!miniHeap || left == 0) return false;
        uint32_t position = indexOwnerOf(heap.index, miniHeap);
        if (position == noMiniHeap || heap.index.chain[position].header != miniHeap) return false;
        // The upper bound lies 4 bytes past the terminator's address, so the terminator word
        // itself may be read.
        const MiniHeapEntry& entry = heap.index.chain[position];
        *bounds = MiniHeapBounds{entry.header, entry.header + entry.size, entry.header - miniHeapHandle,
                                 uint64_t{entry.header} + entry.size + 4};
        miniHeap = loadWord(miniHeap + miniHeapNext);
        --left;
        return true;
    }
};
ChainWalk walkChain(uint32_t list) { return ChainWalk{list, uint32_t(heap.index.chain.size())}; }

int64_t signedField(uint32_t miniHeap, uint32_t field) { return int32_t(loadWord(miniHeap + field)); }

// How many hole links the list checks follow: Unused, but never more than
// the Mini-Heap could hold.
uint32_t holeSteps(const MiniHeapBounds& bounds) {
    // Read as signed: a trashed count with its top bit set is negative and gives 0 steps, not
    // billions.
    int64_t unused = signedField(bounds.header, miniHeapUnused);
    int64_t most = (bounds.terminator - bounds.header) / smallestBlock + 1;
    return uint32_t(std::clamp<int64_t>(unused, 0, most));
}

// Counts Active and Unused down while stepping from block to block by size. Returns 0xFF when
// target is the payload of an active block, which begins 4 bytes after the block's size word.
uint8_t checkBlocks(const MiniHeapBounds& bounds, uint32_t target) {
    int64_t active = signedField(bounds.header, miniHeapActive);
    int64_t unused = signedField(bounds.header, miniHeapUnused);
    uint8_t found = 0, lost = 0;
    uint32_t block = bounds.header + miniHeapHeaderSize;
    while (block != bounds.terminator) {
        uint32_t word = loadWord(block), size = word & ~blockFlags;
        if (word & blockFlags) {
            if (block + 4 == target) found = 0xFF;
            if (--active < 0) consoleWriteStdout(activeBlockTrashed);
        } else if (--unused < 0) {
            consoleWriteStdout(freeBlockTrashed);
        }
        // A size of 0 would keep the walk in place for ever, and one reaching past the terminator
        // would lead it out of the Mini-Heap. Since both stop it, the walk cannot step over the
        // terminator.
        if (size == 0 || uint64_t{block} + size > bounds.terminator) {
            lost = 0xFF;
            break;
        }
        block += size;
        // With Active 2 and Unused 1, both counts are 0 after three sound blocks, and the next
        // word must then be the terminator. A count that went below 0 never meets this test, so
        // the walk runs on.
        if (active == 0 && unused == 0) break;
    }
    if (lost || loadWord(block) != terminatorWord) consoleWriteStdout(terminatorTrashed);
    // Counts larger than the blocks there are: the walk met the terminator first.
    if (!lost && block == bounds.terminator) {
        if (active > 0) consoleWriteStdout(activeBlockTrashed);
        if (unused > 0) consoleWriteStdout(freeBlockTrashed);
    }
    return found;
}

// Follows Unused links from the list head, each of which must not lead to a lower address. With
// two holes A and B it compares head to A and A to B; the link from B back to the head, which does
// go down, is not followed.
void checkHoleOrder(const MiniHeapBounds& bounds) {
    uint32_t hole = bounds.header + miniHeapHoleHead;
    for (uint32_t step = holeSteps(bounds); step > 0 && bounds.holds(hole, smallestBlock); --step) {
        uint32_t next = loadWord(hole + holeNext);
        if (next < hole) {
            consoleWriteStdout(holesNotOrdered);
            return;
        }
        hole = next;
    }
}

// One pass serves both directions, as link is the offset of either the next or the previous link.
// After Unused steps the walk must be back at the list head: with holes A and B it starts at A,
// and two steps lead over B to the head. With Unused 0 the head must link to itself.
void checkHoleLinks(const MiniHeapBounds& bounds, uint32_t link, const char* activeText, const char* circleText) {
    uint32_t sentinel = bounds.header + miniHeapHoleHead, hole = loadWord(sentinel + link);
    uint8_t inUse = 0, broken = 0;
    for (uint32_t step = holeSteps(bounds); step > 0; --step) {
        if (!bounds.holds(hole, smallestBlock)) {
            broken = 0xFF;
            break;
        }
        if (loadWord(hole) & blockInUse) inUse = 0xFF;
        hole = loadWord(hole + link);
    }
    if (inUse) consoleWriteStdout(activeText);
    if (broken || hole != sentinel) consoleWriteStdout(circleText);
}

void dumpMiniHeap(std::FILE* file, const MiniHeapBounds& bounds) {
    uint32_t header = bounds.header;
    std::fprintf(file, "\nMini-Heap 0x%8.8X\n", header);
    std::fprintf(file, "Size     = 0x%8.8X\n", loadWord(header + miniHeapSize));
    std::fprintf(file, "BigHole  = 0x%8.8X\n", loadWord(header + miniHeapBigHole));
    std::fprintf(file, "EndHole  = 0x%8.8X\n", loadWord(header + miniHeapEndHole));
    std::fprintf(file, "Active   = 0x%8.8X\n", loadWord(header + miniHeapActive));
    std::fprintf(file, "Unused   = 0x%8.8X\n", loadWord(header + miniHeapUnused));
    for (uint32_t block = header + miniHeapHeaderSize; block < bounds.terminator;) {
        uint32_t word = loadWord(block), size = word & ~blockFlags;
        // Printed before the size is tested, so the block with the bad size is the last one
        // listed.
        std::fprintf(file, "0x%8.8X : 0x%8.8X %s\n", block, size, (word & blockFlags) ? "Active" : "Unused");
        if (size == 0 || uint64_t{block} + size > bounds.terminator) break;
        block += size;
    }
}

}  // namespace

void heapOption(const char* word) {
    if (equalsIgnoringCase(word, "walk")) {
        heapOptions.walk = 0xFF;
    } else if (equalsIgnoringCase(word, "system")) {
        // Refused once a Mini-Heap exists: its blocks would otherwise be handed to std::free,
        // which did not allocate them.
        if (!heap.firstMiniHeap) heapOptions.system = 0xFF;
    } else if (equalsIgnoringCase(word, "altrealloc")) {
        heapOptions.altrealloc = 0xFF;
    } else if (equalsIgnoringCase(word, "log")) {
        if (heapOptions.logFile) std::fclose(heapOptions.logFile);
        // Mode "w" empties the file, so giving the option again starts the log afresh.
        heapOptions.logFile = std::fopen("heap.log", "w");
        heapOptions.log = heapOptions.logFile ? 0xFF : 0;
    } else if (equalsIgnoringCase(word, "exit") && heapOptions.log) {
        std::fclose(heapOptions.logFile);
        heapOptions.logFile = nullptr;
        heapOptions.log = 0;
    }
}

void resetHeapOptions() {
    // Closes the log first; the assignment below would lose the open file.
    heapOption("exit");
    heapOptions = HeapOptions();
}

// With the system allocator in use the list is 0, which makes checkHeap and dumpHeap return at
// once.
uint32_t heapList() { return heapOptions.system ? 0 : heap.firstMiniHeap; }

uint8_t checkHeap(uint32_t list, const void* address) {
    if (!list) return 0;
    uint32_t target = linearAddress(address);
    uint8_t found = 0;
    MiniHeapBounds bounds;
    for (ChainWalk chain = walkChain(list); chain.next(&bounds);) {
        // Every Mini-Heap reached is checked, even after the address was found in an earlier one.
        found |= checkBlocks(bounds, target);
        checkHoleOrder(bounds);
        checkHoleLinks(bounds, holeNext, activeForward, notCircularForward);
        checkHoleLinks(bounds, holePrev, activeBackwards, notCircularBackwards);
    }
    if (address && !found) consoleWriteStdout(addressNotValid);
    return found;
}

void dumpHeap(uint32_t list) {
    std::FILE* file = heapOptions.logFile;
    if (!list || !file) return;
    // The platform allocator's rovers: this platform's allocator has none.
    std::fprintf(file, "\nMiniHeapRover      = 0x%8.8X\n", 0u);
    std::fprintf(file, "LargeMiniHeapRover = 0x%8.8X\n", 0u);
    MiniHeapBounds bounds;
    for (ChainWalk chain = walkChain(list); chain.next(&bounds);) dumpMiniHeap(file, bounds);
    std::fputs("*** Event End ***\n\n", file);
    std::fflush(file);
}

void heapTrace(const char* format, ...) {
    if (!heapOptions.logFile) return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(heapOptions.logFile, format, arguments);
    va_end(arguments);
    // Flushed at each call, so that the log still shows the last request if the run ends abruptly
    // in it.
    std::fflush(heapOptions.logFile);
}

unsigned long long heapTraceAddress(const void* address) {
    uint32_t linear = linearAddress(address);
    // Where there is no linear address, the pointer's own value is logged, hence the wide return
    // type.
    return linear ? linear : reinterpret_cast<uintptr_t>(address);
}
