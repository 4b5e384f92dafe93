#pragma once
// The DOS extender's memory services (INT 31h) on one 32-bit linear address
// space: 4 GiB of host address space reserved once (under an address-space
// limit the largest power of two down to 64 MiB that the host gives), blocks
// handed out in it.
// A linear address is the offset into that reservation; no block starts below
// 4096, so 0 never names a real block.
//
// KOB_DPMI_LIMIT (bytes) shrinks the space: no block reaches beyond it. It is
// read at every request, so a test can lower it to provoke exhaustion.
#include <cstdint>

// Function 0500h: the 48-byte free memory information block. Only the first
// word is filled in (the largest block that could still be had, bounded by
// the host's available memory and by 0x7FFFFFFF so that it reads as a
// positive 32-bit number); the rest read 0xFFFFFFFF, "not available".
struct DpmiFreeMemoryInfo {
    uint32_t largestFreeBlock;
    uint32_t unavailable[11];
};
bool dpmiGetFreeMemoryInfo(DpmiFreeMemoryInfo* info);  // false: carry set

// A memory block: its linear address and its handle (SI:DI).
struct DpmiMemoryBlock {
    uint32_t address;
    uint32_t handle;
};
// Function 0501h: a new block of size bytes; false (carry) when none fits.
bool dpmiAllocateMemory(uint32_t size, DpmiMemoryBlock* block);
// Function 0503h: resizes the block, keeping its contents; in place when the
// space after it is free, otherwise moved. On failure the block is unchanged.
bool dpmiResizeMemory(uint32_t handle, uint32_t size, DpmiMemoryBlock* block);

// Host address of linear address 0; null until the first block is allocated.
uint8_t* dpmiLinearBase();

// Every block given back and the space released, as before the first request
// (for the tests); whoever held a block must have forgotten it.
void dpmiReset();
