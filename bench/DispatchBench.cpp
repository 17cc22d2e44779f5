#include "System/Dispatch/DispatchGroup.h"
#include "System/Dispatch/DispatchQueue.h"

#include <atomic>
#include <cstdint>

#include <benchmark/benchmark.h>

namespace {

using sys::DispatchGroup;
using sys::DispatchQueue;

// Blocks per second through one serial queue, waited for with a final sync.
void serialAsync(benchmark::State& state) {
    DispatchQueue queue("bench.serial");
    const auto blocks = state.range(0);
    long sum = 0;
    for (auto _ : state) {
        for (int64_t i = 0; i < blocks; ++i) queue.async([&sum] { ++sum; });
        queue.sync([] {});
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * blocks);
}
BENCHMARK(serialAsync)->Arg(1000)->Arg(10000)->UseRealTime();

// Blocks per second through the global queue, counted by a group.
void globalAsync(benchmark::State& state) {
    const auto blocks = state.range(0);
    std::atomic<long> sum{0};
    for (auto _ : state) {
        DispatchGroup group;
        for (int64_t i = 0; i < blocks; ++i) {
            group.async(DispatchQueue::global(), [&sum] { sum.fetch_add(1, std::memory_order_relaxed); });
        }
        group.wait();
    }
    state.SetItemsProcessed(state.iterations() * blocks);
}
BENCHMARK(globalAsync)->Arg(1000)->Arg(10000)->UseRealTime();

// Round trip of an uncontended sync on a serial queue.
void serialSync(benchmark::State& state) {
    DispatchQueue queue("bench.sync");
    int value = 0;
    for (auto _ : state) benchmark::DoNotOptimize(queue.syncResult([&] { return ++value; }));
}
BENCHMARK(serialSync);

}  // namespace
