#include "platform/dpmi.h"

#include <unistd.h>

bool dpmiGetFreeMemoryInfo(uint32_t info[12]) {
    for (int i = 0; i < 12; ++i) info[i] = 0xFFFFFFFF;
    long pages = sysconf(_SC_AVPHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pages < 0 || pageSize < 0) return false;
    unsigned long long bytes = static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize);
    info[0] = bytes > 0x7FFFFFFFull ? 0x7FFFFFFFu : static_cast<uint32_t>(bytes);
    return true;
}
