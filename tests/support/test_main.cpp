#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>

#include "app/main_loop.h"
#include "heap/heap_diagnostics.h"

// KOB_HEAP holds heap option words ("system", "walk walk", "walk,log" ...),
// applied before any test allocates.
static void applyHeapOptions() {
    const char* words = std::getenv("KOB_HEAP");
    if (!words) return;
    std::string word;
    for (const char* p = words;; ++p) {
        if (std::isalpha(static_cast<unsigned char>(*p))) {
            word += *p;
            continue;
        }
        if (!word.empty()) heapOption(word.c_str());
        word.clear();
        if (!*p) break;
    }
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    applyHeapOptions();
    connectLowerLayers();
    return RUN_ALL_TESTS();
}
