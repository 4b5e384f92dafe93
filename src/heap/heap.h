#pragma once
// Every allocation of the editor goes through these three entry points. The
// contents of new memory are undefined; a failed resize keeps the old block.
#include <cstdint>

void* memAlloc(uint32_t size);
void memFree(void* address);
void* memRealloc(void* address, uint32_t size);
