#pragma once
// Every allocation of the editor goes through these three entry points.
#include <cstdint>

void* memAlloc(uint32_t size);
void memFree(void* address);
void* memRealloc(void* address, uint32_t size);
