// Colours are resolved at every use: what a named system colour, a dynamic pair that reads a
// setting, and a conversion to sRGB cost per drawing.
#include <benchmark/benchmark.h>

#include "System/AppKit/NSColor.h"
#include "System/Foundation/UserDefaults.h"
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

// The kit's light/dark pairs: one Bool setting read per resolution.
void BM_PairReadingASetting(benchmark::State& state) {
    scratchHome();
    auto light = sys::NSColor::colorWithSRGBRed(0.8, 0.8, 0.8, 1);
    auto dark = sys::NSColor::black();
    auto pair = sys::NSColor::colorWithName(std::nullopt, [light, dark](const sys::NSAppearance&) {
        return sys::UserDefaults::standard().boolForKey("color_scheme_light") ? light : dark;
    });
    for (auto _ : state) benchmark::DoNotOptimize(pair->cgColor());
}
BENCHMARK(BM_PairReadingASetting);

void BM_GrayToSRGB(benchmark::State& state) {
    auto gray = sys::NSColor::colorWithWhite(0.5, 1);
    const auto srgb = sys::NSColorSpace::sRGB();
    for (auto _ : state) benchmark::DoNotOptimize(gray->usingColorSpace(srgb));
}
BENCHMARK(BM_GrayToSRGB);

}  // namespace
