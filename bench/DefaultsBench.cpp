// User defaults and property lists: what a settings read, a burst of writes and a parse cost.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "System/Foundation/PropertyList.h"
#include "System/Foundation/UserDefaults.h"
#include "bench/ScratchHome.h"

namespace {

void scratchHome() { corvale::bench::scratchHome("defaults-bench"); }

// Values alternate types so both integer and text entries are written and parsed: every third key
// holds the integer i, the rest the text "value i"; e.g. key-99 holds 99 and key-100 holds "value
// 100".
sys::PlistDictionary manyKeys(int count) {
    sys::PlistDictionary values;
    for (int i = 0; i < count; ++i)
        values["key-" + std::to_string(i)] =
            i % 3 == 0 ? sys::PropertyList(i) : sys::PropertyList("value " + std::to_string(i));
    return values;
}

// A read checks the file for another writer's changes each time.
void BM_ReadInteger(benchmark::State& state) {
    scratchHome();
    sys::UserDefaults defaults("com.example.bench.read");
    // Filled and synchronized before timing, so the loop measures reads of an already stored
    // value; key-99 is an integer entry because 99 is a multiple of three.
    for (const auto& [key, value] : manyKeys(200)) defaults.setObject(value, key);
    defaults.synchronize();
    for (auto _ : state) benchmark::DoNotOptimize(defaults.integerForKey("key-99"));
}
BENCHMARK(BM_ReadInteger);

// A burst of sets is coalesced into few locked, merged, atomic writes.
void BM_SetBurstThenSynchronize(benchmark::State& state) {
    scratchHome();
    sys::UserDefaults defaults("com.example.bench.write");
    // round shifts each iteration's values, so every pass sets integers different from the
    // previous pass's.
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i)
            defaults.setInteger(round + i, "key-" + std::to_string(i));
        benchmark::DoNotOptimize(defaults.synchronize());
        ++round;
    }
    // One item per set, so Arg(1) and Arg(100) compare the per-key cost of a lone write against a
    // burst of a hundred sets followed by one synchronize.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetBurstThenSynchronize)->Arg(1)->Arg(100);

void BM_ParseBinaryList(benchmark::State& state) {
    // Encoded once outside the loop, so only reading is timed; bytes per second use the encoded
    // size, which differs between the binary and XML forms of the same 1000 keys.
    sys::Data bytes = sys::PropertyList(manyKeys(static_cast<int>(state.range(0)))).binaryData();
    for (auto _ : state) benchmark::DoNotOptimize(sys::PropertyList::read(bytes));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.count()));
}
BENCHMARK(BM_ParseBinaryList)->Arg(1000);

void BM_ParseXMLList(benchmark::State& state) {
    sys::Data bytes = sys::PropertyList(manyKeys(static_cast<int>(state.range(0)))).xmlData();
    for (auto _ : state) benchmark::DoNotOptimize(sys::PropertyList::read(bytes));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.count()));
}
BENCHMARK(BM_ParseXMLList)->Arg(1000);

}  // namespace
