#include "platform/dpmi.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

// The whole 32-bit space when the host gives it; under an address-space limit
// the largest power of two it gives, down to the smallest worth running in.
constexpr uint64_t largestSpace = uint64_t{1} << 32;
constexpr uint64_t smallestSpace = uint64_t{64} << 20;
constexpr uint64_t pageSize = 4096;
constexpr uint64_t firstAddress = pageSize;  // linear 0 stays null
constexpr uint64_t largestReportable = 0x7FFFFFFF;

struct DpmiRange {
    uint64_t start;
    uint64_t length;
};

// Pages are made usable 2 MiB at a time: the heap grows its Mini-Heaps in
// small steps, and each change of protection splits or joins the host's
// mapping (loading a 7 MB file took 376 of them). A granule stays usable
// while any block has a page in it. Huge pages are not asked for: taking
// fresh ones made loading a 1 GB file slower, and a small file no faster.
constexpr uint64_t granuleSize = uint64_t{2} << 20;
constexpr uint64_t granuleCount = (largestSpace - firstAddress + granuleSize - 1) / granuleSize;

struct Dpmi {
    uint8_t* base = nullptr;
    uint64_t spaceSize = 0;
    uint16_t committedPages[granuleCount] = {};  // per granule
    // Unused parts of the space, start -> length, coalesced. Blocks move only
    // when a resize finds its neighbour taken, so there are few of them.
    std::map<uint64_t, uint64_t> freeRanges;
    std::vector<DpmiRange> blocks;  // by handle - 1
};
Dpmi dpmi;

bool reserveSpace() {
    if (dpmi.base) return true;
    for (uint64_t size = largestSpace; size >= smallestSpace; size /= 2) {
        void* space = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (space == MAP_FAILED) continue;
        dpmi.base = static_cast<uint8_t*>(space);
        dpmi.spaceSize = size;
        dpmi.freeRanges[firstAddress] = size - firstAddress;
        return true;
    }
    return false;
}

uint64_t spaceLimit() {
    const char* text = std::getenv("KOB_DPMI_LIMIT");
    if (!text || !*text) return dpmi.spaceSize;
    char* end = nullptr;
    unsigned long long limit = std::strtoull(text, &end, 0);
    if (*end != '\0') return dpmi.spaceSize;
    return std::min<uint64_t>(limit, dpmi.spaceSize);
}

uint64_t pagesFor(uint32_t size) { return (uint64_t{size} + pageSize - 1) & ~(pageSize - 1); }

struct GranulePart {
    uint64_t granule, start, length;
};

// The part of [start, start + length) in each granule, in address order.
template <typename Visit>
bool forEachGranulePart(uint64_t start, uint64_t length, Visit visit) {
    for (uint64_t at = start, end = start + length; at < end;) {
        uint64_t granule = (at - firstAddress) / granuleSize;
        uint64_t next = std::min(end, firstAddress + (granule + 1) * granuleSize);
        if (!visit(GranulePart{granule, at, next - at})) return false;
        at = next;
    }
    return true;
}

void granuleBounds(uint64_t granule, uint64_t* start, uint64_t* length) {
    *start = firstAddress + granule * granuleSize;
    *length = std::min(granuleSize, dpmi.spaceSize - *start);
}

bool openGranule(uint64_t granule) {
    uint64_t start, length;
    granuleBounds(granule, &start, &length);
    return mprotect(dpmi.base + start, length, PROT_READ | PROT_WRITE) == 0;
}

// Gives the granule's pages back to the host and keeps the range reserved.
void closeGranule(uint64_t granule) {
    uint64_t start, length;
    granuleBounds(granule, &start, &length);
    mmap(dpmi.base + start, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED, -1, 0);
}

bool commit(uint64_t start, uint64_t length) {
    uint64_t opened = start;
    bool done = forEachGranulePart(start, length, [&](GranulePart part) {
        if (!dpmi.committedPages[part.granule] && !openGranule(part.granule)) return false;
        opened = part.start + part.length;
        return true;
    });
    if (!done) {
        forEachGranulePart(start, opened - start, [](GranulePart part) {
            if (!dpmi.committedPages[part.granule]) closeGranule(part.granule);
            return true;
        });
        return false;
    }
    forEachGranulePart(start, length, [](GranulePart part) {
        dpmi.committedPages[part.granule] += uint16_t(part.length / pageSize);
        return true;
    });
    // The heap fills a block from its start on: its pages are taken in one
    // call rather than one fault each. Where the host cannot, faults do it.
    madvise(dpmi.base + start, length, MADV_POPULATE_WRITE);
    return true;
}

// Gives the pages back to the host; a later commit finds them zero again.
void decommit(uint64_t start, uint64_t length) {
    forEachGranulePart(start, length, [](GranulePart part) {
        dpmi.committedPages[part.granule] -= uint16_t(part.length / pageSize);
        if (dpmi.committedPages[part.granule]) {
            madvise(dpmi.base + part.start, part.length, MADV_DONTNEED);
        } else {
            closeGranule(part.granule);
        }
        return true;
    });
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

void returnRange(uint64_t start, uint64_t length) {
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

void giveRange(uint64_t start, uint64_t length) {
    decommit(start, length);
    returnRange(start, length);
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
        returnRange(added, extra);
        return false;
    }
    block.length = length;
    return true;
}

bool moveElsewhere(DpmiRange& block, uint64_t length) {
    uint64_t start = takeRange(length);
    if (!start) return false;
    if (!commit(start, length)) {
        returnRange(start, length);
        return false;
    }
    std::memcpy(dpmi.base + start, dpmi.base + block.start, block.length);
    giveRange(block.start, block.length);
    block = DpmiRange{start, length};
    return true;
}

// The status row asks at every document switch: the kernel's figure is read
// with one read, MemAvailable being among the first lines.
uint64_t hostAvailableMemory() {
    uint64_t available = 0;
    int fd = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char text[1024];
        ssize_t length = read(fd, text, sizeof text - 1);
        close(fd);
        text[length > 0 ? length : 0] = '\0';
        constexpr char key[] = "\nMemAvailable:";
        if (const char* at = std::strstr(text, key)) {
            char* end;
            unsigned long long kilobytes = std::strtoull(at + sizeof key - 1, &end, 10);
            if (end != at + sizeof key - 1) available = uint64_t{kilobytes} * 1024;
        }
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
        returnRange(start, length);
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

void dpmiReset() {
    if (dpmi.base) munmap(dpmi.base, dpmi.spaceSize);
    dpmi = Dpmi();
}
