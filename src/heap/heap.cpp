#include "heap/heap.h"

#include <cstdlib>

// Until the editor's own heap lands these forward to the host allocator.
void* memAlloc(uint32_t size) { return size == 0 ? nullptr : std::malloc(size); }
void memFree(void* address) { std::free(address); }
void* memRealloc(void* address, uint32_t size) {
    if (size == 0) {
        std::free(address);
        return nullptr;
    }
    return std::realloc(address, size);
}
