/*
 * Sets up a fuzz run's heap choice and file directory, and calls abort() when the directory can't
 * be made, a file can't be opened or a check fails.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "heap/heap_diagnostics.h"

void fuzzChooseHeap() {
    if (!std::getenv("KOB_FUZZ_OWN_HEAP")) heapOption("system");
}

const std::string& fuzzDirectory() {
    static std::string directory;
    if (directory.empty()) {
        // In the run's own directory: a crowded /tmp makes every name lookup slow.
        char pattern[] = "kobfuzzXXXXXX";
        const char* made = mkdtemp(pattern);
        // The path is made absolute once, so it still holds if the working directory changes
        // later; realpath allocates the result, hence the free below.
        char* absolute = made ? realpath(made, nullptr) : nullptr;
        if (!absolute) std::abort();
        directory = std::string(absolute) + "/";
        std::free(absolute);
    }
    return directory;
}

void fuzzWriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
}

void fuzzCheck(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}
