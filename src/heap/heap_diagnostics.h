#pragma once
// The heap's debugging aids: the options, the consistency walk, the dump and
// the trace into "heap.log".
#include <cstdint>
#include <cstdio>

struct HeapOptions {
    uint8_t walk = 0;
    uint8_t system = 0;
    uint8_t altrealloc = 0;
    uint8_t log = 0;
    std::FILE* logFile = nullptr;
};
extern HeapOptions heapOptions;

// "walk", "system", "altrealloc", "log" or "exit", in any letter case; other
// words are ignored. "system" is ignored once the own heap holds memory, so
// that no block of one heap reaches the other's release.
void heapOption(const char* word);
// Every option off and the trace closed, as at start (for the tests).
void resetHeapOptions();

// The list the walk and the dump work on: the Mini-Heap chain, or in system
// mode the platform allocator's chain, which this platform does not expose
// (an empty list: the walk and the dump then report nothing).
uint32_t heapList();

// Walks the list; 0xFF when address is the payload of a block in use.
// A null address asks for no address check. Messages go to the standard output.
uint8_t checkHeap(uint32_t list, const void* address);
// Writes the dump of the list into "heap.log" while tracing is on.
void dumpHeap(uint32_t list);
// Writes into "heap.log" while tracing is on.
void heapTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// How the trace shows an address: its linear address in the own heap,
// otherwise the host address.
unsigned long long heapTraceAddress(const void* address);
