#pragma once
// A fresh, empty own heap for one test, whatever the process did before; the
// previous heap and options come back afterwards, with the line index, whose
// blocks are in the heap. Tests that trace work in a
// directory of their own, so that parallel tests never share a "heap.log".
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "heap/heap.h"
#include "heap/heap_diagnostics.h"
#include "heap/mini_heap.h"
#include "platform/headless/headless.h"
#include "text/line_index.h"
#include "support/scratch_dir.h"

class FreshHeap : public testing::Test {
protected:
    void SetUp() override {
        std::swap(savedHeap, heap);
        std::swap(savedOptions, heapOptions);
        std::swap(savedLineIndex, lineIndexState);
        headlessReset();
    }
    void TearDown() override {
        heapOption("exit");
        std::swap(savedHeap, heap);
        std::swap(savedOptions, heapOptions);
        lineIndexState = savedLineIndex;  // what the test's lines had went with its heap
        if (!directory.empty()) {
            std::remove("heap.log");
            EXPECT_EQ(chdir(previousDirectory), 0);
            rmdir(directory.c_str());
        }
    }

    // Starts over with an empty heap within the test (for tables of cases).
    static void startOver() {
        heapOption("exit");
        heap = Heap();
        heapOptions = HeapOptions();
        lineIndexState = LineIndex();
        headlessReset();
    }
    void useOwnDirectory() {
        ASSERT_NE(getcwd(previousDirectory, sizeof previousDirectory), nullptr);
        directory = scratch::makeDir("kheap");
        ASSERT_FALSE(directory.empty());
        ASSERT_EQ(chdir(directory.c_str()), 0);
    }
    static std::string heapLog() {
        std::ifstream file("heap.log", std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    static uint32_t linear(const void* payload) { return linearAddress(payload); }
    static uint32_t field(uint32_t miniHeap, uint32_t offset) { return loadWord(miniHeap + offset); }
    static uint32_t first(uint32_t offset) { return field(heap.firstMiniHeap, offset); }
    // The size word of the block whose payload this is.
    static uint32_t blockWord(const void* payload) { return loadWord(linear(payload) - 4); }
    static uint32_t blockSize(const void* payload) { return blockWord(payload) & ~blockFlags; }
    static size_t miniHeapCount() { return heap.index.chain.size(); }
    static uint32_t ownerOf(const void* payload) {
        uint32_t position = indexOwnerOf(heap.index, linear(payload));
        return position == noMiniHeap ? 0 : heap.index.chain[position].header;
    }

private:
    Heap savedHeap;
    HeapOptions savedOptions;
    LineIndex savedLineIndex;
    std::string directory;
    char previousDirectory[PATH_MAX];
};
