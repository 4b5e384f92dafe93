#include "platform/dpmi.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

constexpr uint64_t spaceSize = uint64_t{1} << 32;
constexpr uint64_t pageSize = 4096;
constexpr uint64_t firstAddress = pageSize;  // linear 0 stays null
constexpr uint64_t largestReportable = 0x7FFFFFFF;

struct DpmiRange {
    uint64_t start;
    uint64_t length;
};

struct Dpmi {
    uint8_t* base = nullptr;
    // Unused parts of the space, start -> length, coalesced. Blocks move only
    // when a resize finds its neighbour taken, so there are few of them.
    std::map<uint64_t, uint64_t> freeRanges;
    std::vector<DpmiRange> blocks;  // by handle - 1
};
Dpmi dpmi;

bool reserveSpace() {
    if (dpmi.base) return true;
    void* space = mmap(nullptr, spaceSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (space == MAP_FAILED) return false;
    dpmi.base = static_cast<uint8_t*>(space);
    dpmi.freeRanges[firstAddress] = spaceSize - firstAddress;
    return true;
}

uint64_t spaceLimit() {
    const char* text = std::getenv("KOB_DPMI_LIMIT");
    if (!text || !*text) return spaceSize;
    char* end = nullptr;
    unsigned long long limit = std::strtoull(text, &end, 0);
    if (*end != '\0') return spaceSize;
    return std::min<uint64_t>(limit, spaceSize);
}

uint64_t pagesFor(uint32_t size) { return (uint64_t{size} + pageSize - 1) & ~(pageSize - 1); }

bool commit(uint64_t start, uint64_t length) {
    if (mprotect(dpmi.base + start, length, PROT_READ | PROT_WRITE) != 0) return false;
    // The heap fills a block from its start on: its pages are taken in one
    // call rather than one fault each. Where the host cannot, faults do it.
    madvise(dpmi.base + start, length, MADV_POPULATE_WRITE);
    return true;
}

// Gives the pages back to the host and keeps the address range reserved.
void decommit(uint64_t start, uint64_t length) {
    mmap(dpmi.base + start, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
}

uint64_t usableLength(uint64_t start, uint64_t length, uint64_t limit) {
    uint64_t end = std::min(start + length, limit);
    return end > start ? end - start : 0;
}

// Cuts length bytes from the front of the free range at it.
void takeFront(std::map<uint64_t, uint64_t>::iterator it, uint64_t length) {
    uint64_t start = it->first, rest = it->second - length;
    dpmi.freeRanges.erase(it);
    if (rest) dpmi.freeRanges[start + length] = rest;
}

// First fit in address order; 0 when nothing fits below the limit.
uint64_t takeRange(uint64_t length) {
    uint64_t limit = spaceLimit();
    for (auto it = dpmi.freeRanges.begin(); it != dpmi.freeRanges.end(); ++it) {
        if (usableLength(it->first, it->second, limit) >= length) {
            uint64_t start = it->first;
            takeFront(it, length);
            return start;
        }
    }
    return 0;
}

void giveRange(uint64_t start, uint64_t length) {
    decommit(start, length);
    auto next = dpmi.freeRanges.lower_bound(start);
    if (next != dpmi.freeRanges.end() && next->first == start + length) {
        length += next->second;
        next = dpmi.freeRanges.erase(next);
    }
    if (next != dpmi.freeRanges.begin()) {
        auto previous = std::prev(next);
        if (previous->first + previous->second == start) {
            previous->second += length;
            return;
        }
    }
    dpmi.freeRanges[start] = length;
}

bool extendInPlace(DpmiRange& block, uint64_t length) {
    auto after = dpmi.freeRanges.find(block.start + block.length);
    uint64_t extra = length - block.length;
    if (after == dpmi.freeRanges.end() || usableLength(after->first, after->second, spaceLimit()) < extra) {
        return false;
    }
    uint64_t added = after->first;
    takeFront(after, extra);
    if (!commit(added, extra)) {
        giveRange(added, extra);
        return false;
    }
    block.length = length;
    return true;
}

bool moveElsewhere(DpmiRange& block, uint64_t length) {
    uint64_t start = takeRange(length);
    if (!start) return false;
    if (!commit(start, length)) {
        giveRange(start, length);
        return false;
    }
    std::memcpy(dpmi.base + start, dpmi.base + block.start, block.length);
    giveRange(block.start, block.length);
    block = DpmiRange{start, length};
    return true;
}

uint64_t hostAvailableMemory() {
    uint64_t available = 0;
    if (std::FILE* file = std::fopen("/proc/meminfo", "r")) {
        char line[128];
        unsigned long long kilobytes;
        while (std::fgets(line, sizeof line, file)) {
            if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1) {
                available = uint64_t{kilobytes} * 1024;
                break;
            }
        }
        std::fclose(file);
    }
    if (!available) {
        long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
        if (pages > 0 && size > 0) available = uint64_t(pages) * uint64_t(size);
    }
    return available;
}

}  // namespace

bool dpmiGetFreeMemoryInfo(DpmiFreeMemoryInfo* info) {
    if (!reserveSpace()) return false;
    uint64_t limit = spaceLimit(), largest = 0;
    for (const auto& [start, length] : dpmi.freeRanges) {
        largest = std::max(largest, usableLength(start, length, limit));
    }
    largest = std::min({largest, hostAvailableMemory(), largestReportable});
    info->largestFreeBlock = uint32_t(largest);
    std::fill(std::begin(info->unavailable), std::end(info->unavailable), 0xFFFFFFFFu);
    return true;
}

bool dpmiAllocateMemory(uint32_t size, DpmiMemoryBlock* block) {
    if (size == 0 || !reserveSpace()) return false;
    uint64_t length = pagesFor(size);
    uint64_t start = takeRange(length);
    if (!start) return false;
    if (!commit(start, length)) {
        giveRange(start, length);
        return false;
    }
    dpmi.blocks.push_back(DpmiRange{start, length});
    *block = DpmiMemoryBlock{uint32_t(start), uint32_t(dpmi.blocks.size())};
    return true;
}

bool dpmiResizeMemory(uint32_t handle, uint32_t size, DpmiMemoryBlock* block) {
    if (size == 0 || handle == 0 || handle > dpmi.blocks.size()) return false;
    DpmiRange& range = dpmi.blocks[handle - 1];
    uint64_t length = pagesFor(size);
    if (length < range.length) {
        giveRange(range.start + length, range.length - length);
        range.length = length;
    } else if (length > range.length && !extendInPlace(range, length) && !moveElsewhere(range, length)) {
        return false;
    }
    *block = DpmiMemoryBlock{uint32_t(range.start), handle};
    return true;
}

uint8_t* dpmiLinearBase() { return dpmi.base; }
