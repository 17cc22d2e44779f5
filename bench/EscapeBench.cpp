// The escape tables over large texts: each pass must stay linear in the text's length.
#include <benchmark/benchmark.h>

#include "CorvaleKit/foundation/StringEscapeExt.h"

namespace {

// Prose with every character the tables escape, at a density of about one in eight.
std::string sample(std::size_t bytes) {
    // Mixes the ASCII characters the tables escape with multi-byte UTF-8 text, including an emoji
    // followed by a skin-tone modifier.
    const std::string unit =
        "Say \"hi\" & <wave>\tit's C:\\path\\file\r\nnext line: caf\u00E9 \U0001F44D\U0001F3FD ";
    std::string text;
    // Reserves one unit beyond the target because the last append may overshoot before resize
    // trims the text to exactly bytes.
    text.reserve(bytes + unit.size());
    while (text.size() < bytes) text += unit;
    text.resize(bytes);
    return text;
}

// Maps the first benchmark argument to a table: 0 to 2 pick the first three, and any other value,
// 3 included, picks the XML table.
const corvale::EscapeTable& table(int64_t which) {
    switch (which) {
    case 0: return corvale::escapeSequences();
    case 1: return corvale::escapeSequences1();
    case 2: return corvale::escapeSequencesCsv();
    default: return corvale::escapeSequencesXML();
    }
}

// Indexed by the same argument as table(), so each label names the table measured; the order must
// match the switch.
const char* kNames[] = {"escapeSequences", "escapeSequences1", "escapeSequencesCsv", "escapeSequencesXML"};

void BM_apply(benchmark::State& state) {
    const auto& t = table(state.range(0));
    const std::string text = sample(static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(t.apply(text));
    state.SetBytesProcessed(state.iterations() * state.range(1));
    state.SetLabel(kNames[state.range(0)]);
}

// The same tables run as the plain sequence of passes, one per pair.
void BM_applyPairByPair(benchmark::State& state) {
    const auto& t = table(state.range(0));
    const std::string text = sample(static_cast<std::size_t>(state.range(1)));
    // The same table and text as BM_apply, so the pair of rows shows what apply gains over one
    // pass per pair.
    for (auto _ : state) benchmark::DoNotOptimize(t.applyPairByPair(text));
    state.SetBytesProcessed(state.iterations() * state.range(1));
    state.SetLabel(kNames[state.range(0)]);
}

void BM_escapeFFmpegFileName(benchmark::State& state) {
    const std::string text = sample(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(corvale::escapeFFmpegFileName(text));
    state.SetBytesProcessed(state.iterations() * state.range(0));
    // Together with Complexity(oN) below, this lets the library fit time against size across 256
    // KiB, 1 MiB and 4 MiB and report how far growth departs from linear.
    state.SetComplexityN(state.range(0));
}

constexpr int64_t kMiB = 1024 * 1024;

// Twelve runs per benchmark: four tables times three sizes (256 KiB, 1 MiB, 4 MiB), with times
// reported in milliseconds.
void tablesAndSizes(benchmark::internal::Benchmark* b) {
    for (int64_t which = 0; which < 4; ++which)
        for (int64_t size : {kMiB / 4, kMiB, 4 * kMiB}) b->Args({which, size});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

// Both table benchmarks share this argument grid, so their results pair up by table and size.
BENCHMARK(BM_apply)->Apply(tablesAndSizes);
BENCHMARK(BM_applyPairByPair)->Apply(tablesAndSizes);
BENCHMARK(BM_escapeFFmpegFileName)
    ->Arg(kMiB / 4)
    ->Arg(kMiB)
    ->Arg(4 * kMiB)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
