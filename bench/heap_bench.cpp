// The heap under the loads of a huge file: ten million allocations of 24 to
// 300 bytes with frees and reallocs of random live blocks between them, the
// allocations alone, and the releases when a document is closed.
// The per-operation cost of each million is reported, so that the last
// million (tens of thousands of Mini-Heaps) can be set against the first.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "heap/heap.h"
#include "heap/heap_diagnostics.h"
#include "heap/mini_heap.h"

namespace {

struct Random {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return uint32_t(state >> 16);
    }
    uint32_t below(uint32_t bound) { return uint32_t((uint64_t{next()} * bound) >> 32); }
};

constexpr uint32_t allocations = 10'000'000;
constexpr uint32_t perPhase = 1'000'000;

double nanosecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

// Arg 0: the own heap; 1: the system allocator, for comparison.
void BM_MixedLoad(benchmark::State& state) {
    for (auto _ : state) {
        heap = Heap();  // every run starts from an empty heap
        heapOptions.system = state.range(0) ? 0xFF : 0;
        Random random;
        std::vector<void*> live;
        live.reserve(allocations);
        std::vector<double> costs;
        uint64_t operations = 0;
        auto phaseStart = std::chrono::steady_clock::now();
        for (uint32_t i = 1; i <= allocations; ++i) {
            live.push_back(memAlloc(24 + random.below(277)));
            ++operations;
            uint32_t action = random.below(4);
            if (action == 0) {
                uint32_t which = random.below(uint32_t(live.size()));
                memFree(live[which]);
                live[which] = live.back();
                live.pop_back();
                ++operations;
            } else if (action == 1) {
                uint32_t which = random.below(uint32_t(live.size()));
                live[which] = memRealloc(live[which], 24 + random.below(277));
                ++operations;
            }
            if (i % perPhase == 0) {
                costs.push_back(nanosecondsSince(phaseStart) / double(operations));
                operations = 0;
                phaseStart = std::chrono::steady_clock::now();
            }
        }
        state.counters["first_ns_per_op"] = costs.front();
        state.counters["last_ns_per_op"] = costs.back();
        state.counters["last_over_first"] = costs.back() / costs.front();
        state.counters["mini_heaps"] = double(heap.index.chain.size());
        for (size_t phase = 0; phase < costs.size(); ++phase) {
            state.counters["million_" + std::to_string(phase + 1)] = costs[phase];
        }
        for (void* payload : live) memFree(payload);
        heapOptions.system = 0;
    }
}
BENCHMARK(BM_MixedLoad)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The common case, loading a file: every line a block carved from the end of
// the last Mini-Heap, nothing released.
void BM_LoadOnly(benchmark::State& state) {
    for (auto _ : state) {
        heap = Heap();
        Random random;
        std::vector<double> costs;
        auto phaseStart = std::chrono::steady_clock::now();
        for (uint32_t i = 1; i <= allocations; ++i) {
            benchmark::DoNotOptimize(memAlloc(24 + random.below(277)));
            if (i % perPhase == 0) {
                costs.push_back(nanosecondsSince(phaseStart) / perPhase);
                phaseStart = std::chrono::steady_clock::now();
            }
        }
        state.counters["first_ns_per_op"] = costs.front();
        state.counters["last_ns_per_op"] = costs.back();
        state.counters["last_over_first"] = costs.back() / costs.front();
        state.counters["mini_heaps"] = double(heap.index.chain.size());
    }
}
BENCHMARK(BM_LoadOnly)->Iterations(1)->Unit(benchmark::kMillisecond);

// Closing a file: a million lines of two blocks each, loaded, then released
// in the order they were loaded. Only the releases are timed.
void BM_ReleaseInOrder(benchmark::State& state) {
    constexpr uint32_t lines = 1'000'000;
    std::vector<void*> blocks;
    blocks.reserve(2 * lines);
    for (auto _ : state) {
        state.PauseTiming();
        heap = Heap();
        blocks.clear();
        Random random;
        for (uint32_t i = 0; i < lines; ++i) {
            blocks.push_back(memAlloc(40));
            blocks.push_back(memAlloc(8 + 8 * random.below(32)));
        }
        state.ResumeTiming();
        for (uint32_t i = 0; i < lines; ++i) {
            memFree(blocks[2 * i + 1]);  // the text first, then the line, as a document is closed
            memFree(blocks[2 * i]);
        }
    }
    state.SetItemsProcessed(state.iterations() * 2 * lines);
}
BENCHMARK(BM_ReleaseInOrder)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace


