// Colours are resolved at every use: what a named system colour, the kit's pairs that read a
// setting, a conversion to sRGB and a round trip through hexadecimal text cost per drawing.
#include <benchmark/benchmark.h>

#include "CorvaleKit/platform/NSColorExt.h"
#include "System/AppKit/NSColor.h"
#include "bench/ScratchHome.h"

namespace {

void scratchHome() { corvale::bench::scratchHome("color-bench"); }

// Outside any drawing block the system's style decides, read from the defaults each time.
void BM_NamedColourUnderTheSystemAppearance(benchmark::State& state) {
    scratchHome();
    auto color = sys::NSColor::controlBackgroundColor();
    for (auto _ : state) benchmark::DoNotOptimize(color->cgColor());
}
BENCHMARK(BM_NamedColourUnderTheSystemAppearance);

void BM_NamedColourInADrawingBlock(benchmark::State& state) {
    auto color = sys::NSColor::controlBackgroundColor();
    sys::NSAppearance::named(sys::NSAppearance::darkAqua)->performAsCurrentDrawingAppearance([&] {
        for (auto _ : state) benchmark::DoNotOptimize(color->cgColor());
    });
}
BENCHMARK(BM_NamedColourInADrawingBlock);

// The kit's light/dark pairs: one Bool setting read per resolution, and for a pair of texts
// one hexadecimal parse more.
void BM_KitPair(benchmark::State& state) {
    scratchHome();
    auto pair = corvale::NSColorExt::theme(sys::NSColor::colorWithSRGBRed(0.8, 0.8, 0.8, 1), sys::NSColor::black());
    for (auto _ : state) benchmark::DoNotOptimize(pair->cgColor());
}
BENCHMARK(BM_KitPair);

void BM_KitPairOfTexts(benchmark::State& state) {
    scratchHome();
    auto pair = corvale::NSColorExt::theme(std::string("#cccccc"), std::string("#1e1e1e"));
    for (auto _ : state) benchmark::DoNotOptimize(pair->cgColor());
}
BENCHMARK(BM_KitPairOfTexts);

void BM_HexText(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(corvale::hexString(*corvale::NSColorExt::hex("#ff8000", 0.5)));
}
BENCHMARK(BM_HexText);

void BM_GrayToSRGB(benchmark::State& state) {
    auto gray = sys::NSColor::colorWithWhite(0.5, 1);
    const auto srgb = sys::NSColorSpace::sRGB();
    for (auto _ : state) benchmark::DoNotOptimize(gray->usingColorSpace(srgb));
}
BENCHMARK(BM_GrayToSRGB);

}  // namespace
