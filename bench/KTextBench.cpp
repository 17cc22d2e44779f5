// A kit text read after the first should cost a copy of the stored text, no lookup.
// Compared with a fresh lookup through the kit bundle and with a plain string copy.
#include <benchmark/benchmark.h>

#include <string>

#include "CorvaleKit/foundation/KText.h"
#include "CorvaleKit/foundation/KitLocalizedString.h"
#include "System/Foundation/Bundle.h"
#include "System/Foundation/URL.h"

namespace {

// The assembled application carries the kit bundle in its resources.
void useBuiltApplication() {
    static const bool once = [] {
        sys::Bundle::overrideMainBundleForTesting(
            sys::URL::fileURLWithPath(CORVALE_BUILD_DIR "/Lumeno.app", true));
        return true;
    }();
    (void)once;
}

void BM_KTextReadAfterFirst(benchmark::State& state) {
    useBuiltApplication();
    std::string text = corvale::KText::sysCancel();  // the first read resolves it
    for (auto _ : state) {
        text = corvale::KText::sysCancel();
        benchmark::DoNotOptimize(text);
    }
}

void BM_PlainStringCopy(benchmark::State& state) {
    const std::string stored = corvale::KText::sysCancel();
    std::string text;
    for (auto _ : state) {
        text = stored;
        benchmark::DoNotOptimize(text);
    }
}

void BM_KitLookupEveryTime(benchmark::State& state) {
    useBuiltApplication();
    for (auto _ : state) benchmark::DoNotOptimize(corvale::kitLocalizedString("sysCancel"));
}

BENCHMARK(BM_KTextReadAfterFirst);
BENCHMARK(BM_PlainStringCopy);
BENCHMARK(BM_KitLookupEveryTime);

}  // namespace
