// Property lists at the nesting bound and past it: what the deepest list read costs, and what
// refusing a hostile one costs (the scan ahead of the parsing library, which never sees it).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "System/Foundation/Error.h"
#include "System/Foundation/PropertyList.h"
#include "tests/support/PropertyListBytes.h"

namespace {

using namespace corvale::test;

void read(benchmark::State& state, const std::string& bytes, bool accepted) {
    const sys::Data data = sys::Data::fromString(bytes);
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(sys::PropertyList::read(data));
            if (!accepted) std::abort();
        } catch (const sys::Error&) {
            if (accepted) std::abort();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

const std::size_t kBound = sys::PropertyList::maxDepth;

void BM_XMLDeepestAccepted(benchmark::State& state) {
    read(state, nestedXMLArrays(kBound, true), true);
}
void BM_XMLOnePastTheBound(benchmark::State& state) {
    read(state, nestedXMLArrays(kBound + 1, true), false);
}
// The reproducer that overflowed the library's stack: 1.26 MB of unclosed arrays.
void BM_XMLUnclosed180000Deep(benchmark::State& state) {
    read(state, nestedXMLArrays(180000, false), false);
}
void BM_BinaryDeepestAccepted(benchmark::State& state) {
    read(state, nestedBinaryCollections(kBound), true);
}
void BM_BinaryOnePastTheBound(benchmark::State& state) {
    read(state, nestedBinaryCollections(kBound + 1), false);
}
// Parsed in 15 to 21 s (quadratic) before the scan, and a crash a little deeper.
void BM_BinaryNested87500Deep(benchmark::State& state) {
    read(state, nestedBinaryCollections(87500), false);
}
// 712 bytes standing for 2^40 values through shared arrays.
void BM_BinarySharedArrayBomb(benchmark::State& state) { read(state, sharedArrayBomb(40), false); }

// A long flat array: elements were found by index, each in time linear in the index, so
// reading 200,000 of them took minutes.
void BM_BinaryLongArray(benchmark::State& state) {
    sys::PlistArray items;
    for (int i = 0; i < state.range(0); ++i) items.emplace_back(i);
    read(state, sys::PropertyList(std::move(items)).binaryData().string(), true);
}

BENCHMARK(BM_XMLDeepestAccepted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XMLOnePastTheBound)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XMLUnclosed180000Deep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BinaryDeepestAccepted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BinaryOnePastTheBound)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BinaryNested87500Deep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BinarySharedArrayBomb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BinaryLongArray)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
