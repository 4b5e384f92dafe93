#pragma once
// Every allocation of the editor goes through memAlloc, memFree and
// memRealloc (memAllocRun being memAlloc for a run of requests). The
// contents of new memory are undefined; a failed resize keeps the old block.
#include <cstdint>

void* memAlloc(uint32_t size);
void memFree(void* address);
void* memRealloc(void* address, uint32_t size);
// count blocks of sizes[i] bytes into blocks, made as count memAlloc calls in
// a row would make them (with the options on, by those calls); it stops at
// the first that fails. Returns how many it made.
int32_t memAllocRun(const uint32_t* sizes, void** blocks, int32_t count);

// Called instead of returning null when memory runs out for a request of a
// size the heap can serve; the editor's callers do not test for null, so the
// action ends the run. Without one the entry points return null.
void memSetFailureAction(void (*action)());
// Before that, the reclaim action may give back memory that the editor can do
// without (0xFF when it gave back any); the request is then tried again.
void memSetReclaimAction(uint8_t (*action)());

// As memAlloc and memRealloc for callers that test for null and cope: a
// request the heap cannot serve returns null, with neither action run.
void* memTryAlloc(uint32_t size);
void* memTryRealloc(void* address, uint32_t size);
// Every request made as memTryAlloc makes it, while on (work that copes
// with null in each of its requests, such as loading a file); returns the
// setting it replaces.
uint8_t memSetTrying(uint8_t trying);
// Requests that found no memory so far.
uint32_t memFailureCount();

// Forgets every block and every Mini-Heap, and both actions, as at start
// (for the tests). Whoever held a block must have forgotten it first; the
// Mini-Heaps' DPMI blocks are not given back (dpmiReset does that).
void resetHeap();
