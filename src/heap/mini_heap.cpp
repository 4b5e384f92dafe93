#include "heap/mini_heap.h"

#include <algorithm>

#include "platform/dpmi.h"

Heap heap;

namespace {

uint32_t sentinelOf(uint32_t miniHeap) { return miniHeap + miniHeapHoleHead; }
uint32_t currentField(uint32_t field) { return loadWord(heap.currentMiniHeap + field); }
void setCurrentField(uint32_t field, uint32_t value) { storeWord(heap.currentMiniHeap + field, value); }
void addToCurrentField(uint32_t field, int32_t change) {
    setCurrentField(field, currentField(field) + uint32_t(change));
}

// The index keeps, per Mini-Heap, the largest request its search could
// serve. Only the current Mini-Heap changes, so its entry is brought up to
// date when another becomes current, or before the index is asked past it.
void flushOffer() {
    if (!heap.currentMiniHeap) return;
    uint32_t offer = std::max(currentField(miniHeapBigHole), loadWord(currentField(miniHeapRover)));
    indexSetOffer(heap.index, heap.currentPosition, offer);
}

void makeCurrent(uint32_t position) {
    if (!heap.currentMiniHeap || position != heap.currentPosition) {
        flushOffer();
        heap.currentPosition = position;
        heap.bestBefore = indexBestBefore(heap.index, position);
    }
    heap.currentMiniHeap = heap.index.chain[position].header;
}

// DPMI size for a Mini-Heap of `bytes`; 0 when it cannot be had in 32 bits.
uint32_t dpmiSizeFor(uint64_t bytes) {
    uint64_t size = (bytes + miniHeapGranule - 1) & ~uint64_t{miniHeapGranule - 1};
    size = std::max<uint64_t>(size, smallestMiniHeap);
    return size > 0xFFFFFFFF ? 0 : uint32_t(size);
}

// The block after the one at `block`; the terminator counts as a free block of size 0.
struct NextBlock {
    uint8_t free;
    uint32_t size;
};
NextBlock blockAfter(uint32_t block) {
    uint32_t word = loadWord(block + (loadWord(block) & ~blockFlags));
    if (word == terminatorWord) return NextBlock{0xFF, 0};
    return NextBlock{uint8_t((word & blockInUse) ? 0 : 0xFF), word & ~blockFlags};
}

}  // namespace

uint32_t linearAddress(const void* host) {
    if (!host || !heap.linearBase) return 0;
    uintptr_t offset = reinterpret_cast<uintptr_t>(host) - reinterpret_cast<uintptr_t>(heap.linearBase);
    return offset > 0xFFFFFFFF ? 0 : uint32_t(offset);
}

uint8_t ownedByMiniHeap(uint32_t address) {
    uint32_t position = indexOwnerOf(heap.index, address);
    if (position == noMiniHeap) return 0;
    uint32_t header = heap.index.chain[position].header;
    return header < address && uint64_t{header} + loadWord(header + miniHeapSize) > address ? 0xFF : 0;
}

uint32_t newMiniHeap(uint32_t previous, uint32_t request) {
    uint32_t dpmiSize = dpmiSizeFor(uint64_t{request} + 60);
    DpmiMemoryBlock block;
    if (!dpmiSize || !dpmiAllocateMemory(dpmiSize, &block)) return 0;
    heap.linearBase = dpmiLinearBase();
    storeWord(block.address, block.handle);
    storeWord(block.address + 4, 0);
    uint32_t header = block.address + miniHeapHandle, size = dpmiSize - 12;
    uint32_t hole = header + miniHeapHeaderSize, sentinel = sentinelOf(header);
    storeWord(header + miniHeapSize, size);
    storeWord(header + miniHeapPrev, previous);
    storeWord(header + miniHeapNext, 0);
    storeWord(header + miniHeapRover, hole);
    storeWord(header + miniHeapBigHole, 0);
    storeWord(header + miniHeapEndHole, untrackedEndHole);
    storeWord(header + miniHeapActive, 0);
    storeWord(header + miniHeapUnused, 1);
    storeWord(sentinel, 0);
    storeWord(sentinel + holePrev, hole);
    storeWord(sentinel + holeNext, hole);
    storeWord(hole, size - miniHeapHeaderSize);
    storeWord(hole + holePrev, sentinel);
    storeWord(hole + holeNext, sentinel);
    storeWord(header + size, terminatorWord);
    if (previous) {
        storeWord(previous + miniHeapNext, header);
        storeWord(previous + miniHeapEndHole, loadWord(loadWord(previous + miniHeapRover)));
    }
    uint32_t position = indexAppend(heap.index, header, size);
    indexSetOffer(heap.index, position, size - miniHeapHeaderSize);
    return header;
}

void rebuildHoles() {
    uint32_t miniHeap = heap.currentMiniHeap;
    if (!miniHeap) return;
    // The hot walk of the heap: plain words through one base pointer.
    uint8_t* base = heap.linearBase;
    auto word = [base](uint32_t address) {
        uint32_t value;
        std::memcpy(&value, base + address, sizeof value);
        return value;
    };
    auto setWord = [base](uint32_t address, uint32_t value) { std::memcpy(base + address, &value, sizeof value); };
    uint32_t sentinel = sentinelOf(miniHeap), last = sentinel, bigHole = 0;
    uint32_t unused = word(miniHeap + miniHeapUnused);
    uint32_t block = unused ? miniHeap + miniHeapHeaderSize : 0;
    // Each step waits for the size word it steps by: fetch the memory ahead.
    uint32_t fetched = block, end = miniHeap + word(miniHeap + miniHeapSize);
    while (block) {
        for (; fetched < end && fetched < block + 1024; fetched += 64) __builtin_prefetch(base + fetched);
        uint32_t size = word(block);
        if (size & blockInUse) {
            block += size & ~blockFlags;
            if (word(block) == terminatorWord) break;
            continue;
        }
        setWord(last + holeNext, block);
        setWord(block + holePrev, last);
        last = block;
        for (;;) {
            uint32_t next = word(block + size);
            if (next == terminatorWord) {
                block = 0;  // a hole at the end is the rover's, not a BigHole
                break;
            }
            bigHole = std::max(bigHole, size);
            if (next & blockInUse) {
                block += size;
                break;
            }
            size += next;
            setWord(block, size);
            --unused;
        }
    }
    // With no hole left the list is emptied too, so that nothing links into blocks.
    setWord(last + holeNext, sentinel);
    setWord(sentinel + holePrev, last);
    setWord(miniHeap + miniHeapUnused, unused);
    setWord(miniHeap + miniHeapRover, last);
    setWord(miniHeap + miniHeapBigHole, bigHole);
    heap.holesDirty = 0;
}

namespace {

// A walk along a hole list that the rebuild would make as it is: in address
// order, no two holes side by side, so that only the last can end at the
// terminator and the rebuild counts every other in BigHole. `holes` is
// brokenList when the list is not in address order, holds the address
// given, or does not close after at most `limit` holes.
constexpr uint32_t brokenList = 0xFFFFFFFF;
struct HoleWalk {
    uint32_t holes, last, bigHole, below;  // below: the last hole below the address, or the sentinel
};
HoleWalk walkHoles(uint32_t limit, uint32_t address) {
    uint32_t sentinel = sentinelOf(heap.currentMiniHeap);
    HoleWalk walk{0, sentinel, 0, sentinel};
    uint32_t size = 0;
    for (uint32_t hole = loadWord(sentinel + holeNext); hole != sentinel; hole = loadWord(hole + holeNext)) {
        if (++walk.holes > limit || hole == address || (walk.last != sentinel && hole <= walk.last)) {
            return HoleWalk{brokenList, 0, 0, 0};
        }
        walk.bigHole = std::max(walk.bigHole, size);
        if (hole < address) walk.below = hole;
        walk.last = hole;
        size = loadWord(hole);
    }
    if (loadWord(sentinel + holePrev) != walk.last) return HoleWalk{brokenList, 0, 0, 0};
    if (walk.last != sentinel && loadWord(walk.last + size) != terminatorWord) walk.bigHole = std::max(walk.bigHole, size);
    return walk;
}

void setRoverAndBigHole(uint32_t rover, uint32_t bigHole) {
    setCurrentField(miniHeapRover, rover);
    setCurrentField(miniHeapBigHole, bigHole);
    heap.holesDirty = 0;
}

}  // namespace

// After a carve the list is as the rebuild makes it: only rover and BigHole
// are to be found again.
void rebuildAfterCarve() {
    uint32_t unused = currentField(miniHeapUnused);
    HoleWalk walk = walkHoles(unused, 0);
    if (walk.holes != unused) return rebuildHoles();
    setRoverAndBigHole(walk.last, walk.bigHole);
}

// The released block joins the holes beside it and takes its place in the
// list, as the rebuild's walk would make it; nothing else changes. The words
// this relies on are checked first: the list as above and as long as Unused
// says, and the block where the blocks after the hole before it lead.
// Anything else gets the rebuild, and so does a long list: one that a search
// has not just read costs a cache miss for every hole, where the rebuild
// streams through the blocks.
constexpr uint32_t shortHoleList = 16;
void rebuildAfterRelease(uint32_t block) {
    uint32_t miniHeap = heap.currentMiniHeap, sentinel = sentinelOf(miniHeap), unused = currentField(miniHeapUnused);
    if (unused == 0 || unused > shortHoleList) return rebuildHoles();
    HoleWalk walk = walkHoles(unused - 1, block);
    if (walk.holes == brokenList || walk.holes + 1 != unused) return rebuildHoles();
    uint32_t before = walk.below, size = loadWord(block), end = miniHeap + currentField(miniHeapSize);
    uint32_t at = before == sentinel ? miniHeap + miniHeapHeaderSize : before + loadWord(before);
    while (at < block) {
        uint32_t word = loadWord(at);
        if (word == terminatorWord || !(word & blockInUse) || (word & ~blockFlags) == 0) return rebuildHoles();
        at += word & ~blockFlags;
    }
    if (at != block || (size & blockFlags) || size < smallestBlock || size > end - block) return rebuildHoles();
    uint32_t after = loadWord(before + holeNext), next = loadWord(block + size);
    uint8_t joinsAfter = next != terminatorWord && !(next & blockInUse);
    if (joinsAfter && after != block + size) return rebuildHoles();
    uint32_t survivor = block, total = size, lastPiece = size;
    if (before != sentinel && before + loadWord(before) == block) {
        survivor = before;
        total += loadWord(before);
        --unused;
    } else {
        storeWord(before + holeNext, block);
        storeWord(block + holePrev, before);
    }
    if (joinsAfter) {
        lastPiece = next;
        total += next;
        after = loadWord(after + holeNext);
        --unused;
    }
    storeWord(survivor, total);
    storeWord(survivor + holeNext, after);
    storeWord(after + holePrev, survivor);
    setCurrentField(miniHeapUnused, unused);
    // The rebuild counts a run of holes at each merge, before the merge: the
    // run short of its last piece counts even where the whole run, ending at
    // the terminator, does not. The holes that joined counted no more than
    // the run does.
    uint32_t bigHole = std::max(walk.bigHole, total != size ? total - lastPiece : 0);
    if (loadWord(survivor + total) != terminatorWord) bigHole = std::max(bigHole, total);
    setRoverAndBigHole(loadWord(sentinel + holePrev), bigHole);
}

// The hole a block grows into gives way to its rest, or leaves the list
// when the block takes all of it; the rest lies between the grown block and
// what followed the hole, so nothing merges and the list keeps its order,
// as after a carve. The hole's links are checked before the words it held
// are reused, and a list without a walk behind it (Unused 0) is left to the
// rebuild.
uint32_t resizeInPlace(uint32_t address, uint32_t size) {
    if (heap.holesDirty || !findMiniHeap(address)) return 0;
    uint32_t block = address - 4, word = loadWord(block);
    if (!(word & blockInUse)) return 0;
    uint32_t have = word & ~blockFlags;
    if (have >= size) {
        addToCurrentField(miniHeapUnused, 1);
        trimBlock(block, size, have);
        if (have - size < smallestBlock) {
            rebuildAfterCarve();
        } else {
            rebuildAfterRelease(block + size);
        }
        return address;
    }
    NextBlock next = blockAfter(block);
    uint32_t hole = block + have, available = have + next.size;
    if (!next.free || next.size == 0 || available < size) return 0;
    uint32_t previous = loadWord(hole + holePrev), following = loadWord(hole + holeNext);
    if (currentField(miniHeapUnused) == 0 || loadWord(previous + holeNext) != hole ||
        loadWord(following + holePrev) != hole) {
        return 0;
    }
    trimBlock(block, size, available);
    uint32_t rest = available - size < smallestBlock ? following : block + size;
    if (rest != following) {
        storeWord(rest + holePrev, previous);
        storeWord(rest + holeNext, following);
    }
    storeWord(previous + holeNext, rest);
    storeWord(following + holePrev, rest == following ? previous : rest);
    rebuildAfterCarve();
    return address;
}

namespace {

// Later Mini-Heaps grow with the chain, 32 KiB doubled every 128 of them up
// to 2 MiB: loading 1 GB took 32 000 Mini-Heaps of 32 KiB, each a DPMI call,
// an index entry and a new start of the rover's run. Near the end of the
// memory the request alone is tried.
constexpr size_t miniHeapsPerDoubling = 128;

uint32_t appendMiniHeap(uint32_t size) {
    size_t doublings = std::min<size_t>(heap.index.chain.size() / miniHeapsPerDoubling, 6);
    uint32_t room = (smallestMiniHeap << doublings) - 60;
    uint32_t header = room > size ? newMiniHeap(heap.currentMiniHeap, room) : 0;
    return header ? header : newMiniHeap(heap.currentMiniHeap, size);
}

}  // namespace

uint32_t findHole(uint32_t size) {
    if (!heap.firstMiniHeap) {
        heap.firstMiniHeap = newMiniHeap(0, size);
        if (!heap.firstMiniHeap) return 0;
    }
    if (heap.holesDirty) rebuildHoles();
    // The chain is visited from the first Mini-Heap on; the index skips
    // those that cannot serve, which a visit would only pass by. When none
    // before the current one can serve, the current one is the first visit.
    uint32_t from = heap.currentMiniHeap && size > heap.bestBefore ? heap.currentPosition : 0;
    for (;;) {
        uint32_t position = from;
        if (!heap.currentMiniHeap || from != heap.currentPosition) {
            flushOffer();
            position = indexFirstOffering(heap.index, from, size);
        }
        if (position == noMiniHeap) {
            makeCurrent(uint32_t(heap.index.chain.size() - 1));
            if (!appendMiniHeap(size)) return 0;
            position = uint32_t(heap.index.chain.size() - 1);
        }
        makeCurrent(position);
        if (currentField(miniHeapBigHole) >= size) {
            uint32_t sentinel = sentinelOf(heap.currentMiniHeap);
            for (uint32_t hole = loadWord(sentinel + holeNext); hole != sentinel; hole = loadWord(hole + holeNext)) {
                if (loadWord(hole) >= size) {
                    heap.holesDirty = 0xFF;
                    return hole;
                }
            }
            rebuildHoles();
        } else {
            uint32_t rover = currentField(miniHeapRover);
            if (loadWord(rover) >= size) return rover;
        }
        from = position + 1;
    }
}

uint32_t carveBlock(uint32_t hole, uint32_t size) {
    uint32_t holeSize = loadWord(hole), previous = loadWord(hole + holePrev), next = loadWord(hole + holeNext);
    if (uint64_t{holeSize} < uint64_t{size} + smallestBlock) {
        storeWord(hole, holeSize | blockInUse);
        storeWord(previous + holeNext, next);
        storeWord(next + holePrev, previous);
        addToCurrentField(miniHeapUnused, -1);
        heap.holesDirty = 0xFF;
    } else {
        uint32_t rest = hole + size;
        storeWord(rest, holeSize - size);
        storeWord(rest + holePrev, previous);
        storeWord(rest + holeNext, next);
        storeWord(previous + holeNext, rest);
        storeWord(next + holePrev, rest);
        storeWord(hole, size | blockInUse);
        if (!heap.holesDirty) {
            setCurrentField(miniHeapRover, rest);
            if (currentField(miniHeapEndHole) != untrackedEndHole) setCurrentField(miniHeapEndHole, holeSize - size);
        }
    }
    addToCurrentField(miniHeapActive, 1);
    return hole + 4;
}

uint8_t findMiniHeap(uint32_t address) {
    if (!heap.firstMiniHeap) return 0;
    if (heap.holesDirty) rebuildHoles();
    if (!ownedByMiniHeap(address)) return 0;
    makeCurrent(indexOwnerOf(heap.index, address));
    return 0xFF;
}

void releaseBlock(uint32_t address) {
    if (!findMiniHeap(address)) return;
    storeWord(address - 4, loadWord(address - 4) & ~blockInUse);
    addToCurrentField(miniHeapUnused, 1);
    addToCurrentField(miniHeapActive, -1);
    heap.holesDirty = 0xFF;
}

void trimBlock(uint32_t block, uint32_t size, uint32_t available) {
    if (available - size < smallestBlock) {
        storeWord(block, available | blockInUse);
        addToCurrentField(miniHeapUnused, -1);
    } else {
        storeWord(block, size | blockInUse);
        storeWord(block + size, available - size);
    }
    heap.holesDirty = 0xFF;
}

uint32_t resizeBlock(uint32_t address, uint32_t size) {
    if (!findMiniHeap(address)) return 0;
    uint32_t block = address - 4, word = loadWord(block);
    if (!(word & blockInUse)) return 0;
    uint32_t have = word & ~blockFlags;
    NextBlock next = blockAfter(block);
    if (have >= size) {
        addToCurrentField(miniHeapUnused, 1);
        trimBlock(block, size, have);
        return address;
    }
    if (next.free && uint64_t{have} + next.size >= size) {
        trimBlock(block, size, have + next.size);
        return address;
    }
    if (!next.free || int32_t(currentField(miniHeapActive)) > 1) return moveBlock(address, size, have - 4);
    // The only block in use: its Mini-Heap may grow and move, since no other
    // pointer into it can exist.
    address = growMiniHeap(address, size - (have + next.size));
    if (!address) return 0;
    block = address - 4;
    next = blockAfter(block);
    if (!next.free || uint64_t{have} + next.size < size) return 0;
    trimBlock(block, size, have + next.size);
    heap.holesDirty = 0xFF;
    return address;
}

// When no memory can be had the old block stays as it was and the result is
// null: callers keep their data.
uint32_t moveBlock(uint32_t address, uint32_t size, uint32_t length) {
    uint32_t hole = findHole(size);
    if (!hole) return 0;
    uint32_t moved = carveBlock(hole, size);
    std::memcpy(hostAddress(moved), hostAddress(address), length);
    releaseBlock(address);
    return moved;
}

uint32_t growMiniHeap(uint32_t address, uint32_t extra) {
    uint32_t oldHeader = heap.currentMiniHeap, oldSize = currentField(miniHeapSize);
    uint32_t dpmiSize = dpmiSizeFor(uint64_t{oldSize} + extra + 12);
    DpmiMemoryBlock block;
    if (!dpmiSize || !dpmiResizeMemory(loadWord(oldHeader - miniHeapHandle), dpmiSize, &block)) return 0;
    storeWord(block.address, block.handle);
    uint32_t header = block.address + miniHeapHandle, size = dpmiSize - 12;
    address += header - oldHeader;
    indexMove(heap.index, heap.currentPosition, header, size);
    makeCurrent(heap.currentPosition);
    uint32_t previous = currentField(miniHeapPrev), next = currentField(miniHeapNext);
    if (previous) storeWord(previous + miniHeapNext, header);
    if (next) storeWord(next + miniHeapPrev, header);
    if (heap.firstMiniHeap == oldHeader) heap.firstMiniHeap = header;
    storeWord(header + oldSize, size - oldSize);
    setCurrentField(miniHeapSize, size);
    storeWord(header + size, terminatorWord);
    addToCurrentField(miniHeapUnused, 1);
    rebuildHoles();
    return address;
}
