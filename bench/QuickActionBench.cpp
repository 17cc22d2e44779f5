// The quick action over N large images, from beginRequest to completion, in-process.
// Reported apart: the pauses the action takes after each write (100 ms per image when there
// are two or more), the time left for the work itself, and the time merely to read the files;
// then the CPU time of all threads (above the wall time when images are handled side by side)
// and the number of image encodes (none for PNG sources, one per image for the others).
#include <benchmark/benchmark.h>
#include <vips/vips8>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "Rivelle/ActionRequestHandler.h"
#include "System/Dispatch/RunLoop.h"
#include "System/Extension/NSExtensionContext.h"
#include "System/Foundation/Data.h"
#include "System/Graphics/ImageSource.h"

namespace {

namespace fs = std::filesystem;
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// A photograph-like picture: smooth gradients with grain, so that it compresses as real
// pictures do rather than as flat colour.
fs::path makeImages(const std::string& extension, int count) {
    fs::path dir = fs::temp_directory_path() / ("corvale-bench-" + extension);
    fs::create_directories(dir);
    for (int i = 0; i < count; ++i) {
        fs::path file = dir / ("image" + std::to_string(i) + "." + extension);
        if (fs::exists(file)) continue;
        auto xyz = vips::VImage::xyz(kWidth, kHeight);
        auto x = xyz.extract_band(0), y = xyz.extract_band(1);
        auto grain = vips::VImage::gaussnoise(kWidth, kHeight, vips::VImage::option()->set("sigma", 6.0));
        auto r = (x * (255.0 / kWidth) + grain + i * 10).cast(VIPS_FORMAT_UCHAR);
        auto g = (y * (255.0 / kHeight) + grain).cast(VIPS_FORMAT_UCHAR);
        auto b = ((x + y) * (255.0 / (kWidth + kHeight)) + grain).cast(VIPS_FORMAT_UCHAR);
        auto rgb = r.bandjoin(g).bandjoin(b).copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        rgb.write_to_file(file.c_str());
    }
    return dir;
}

// CPU time of every thread of the process, so that work done side by side shows as CPU time
// above the wall time.
double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::vector<sys::URL> imageURLs(const fs::path& dir, int count, const std::string& extension) {
    std::vector<sys::URL> urls;
    for (int i = 0; i < count; ++i)
        urls.push_back(sys::URL::fileURLWithPath((dir / ("image" + std::to_string(i) + "." + extension)).string()));
    return urls;
}

void runQuickAction(benchmark::State& state, const std::string& extension) {
    const int count = static_cast<int>(state.range(0));
    auto urls = imageURLs(makeImages(extension, count), count, extension);
    // The pasteboard lives in a private runtime folder for the run.
    fs::path runtime = fs::temp_directory_path() / ("corvale-bench-run-" + std::to_string(::getpid()));
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    double readSeconds = 0, totalSeconds = 0, cpuSeconds = 0;
    const auto encodesBefore = sys::ImageSource::encodeCount();
    for (auto _ : state) {
        auto readStart = std::chrono::steady_clock::now();
        for (const auto& url : urls) benchmark::DoNotOptimize(sys::Data::contentsOf(url));
        readSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - readStart).count();

        auto item = std::make_shared<sys::NSExtensionItem>();
        std::vector<sys::NSItemProviderPtr> providers;
        for (const auto& url : urls) providers.push_back(sys::NSItemProvider::contentsOf(url));
        item->attachments = providers;
        auto context = std::make_shared<sys::NSExtensionContext>(std::vector<sys::NSExtensionItemPtr>{item});
        auto start = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds();
        rivelle::ActionRequestHandler().beginRequest(context);
        sys::RunLoop::main().runUntil([&] { return context->hasEnded(); }, std::chrono::minutes(10));
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuSeconds += processCpuSeconds() - cpuStart;
        totalSeconds += seconds;
        state.SetIterationTime(seconds);
        if (!context->outcome() || !context->outcome()->completed) state.SkipWithError("request not completed");
    }
    const double iterations = static_cast<double>(state.iterations());
    const double pauses = count >= 2 ? 0.1 * count : 0.0;
    state.counters["total_ms"] = 1000 * totalSeconds / iterations;
    state.counters["pauses_ms"] = 1000 * pauses;
    state.counters["work_ms"] = 1000 * (totalSeconds / iterations - pauses);
    state.counters["read_files_ms"] = 1000 * readSeconds / iterations;
    state.counters["cpu_ms"] = 1000 * cpuSeconds / iterations;
    state.counters["encodes"] = static_cast<double>(sys::ImageSource::encodeCount() - encodesBefore) / iterations;
    fs::remove_all(runtime);
}

void BM_QuickActionPNG(benchmark::State& state) { runQuickAction(state, "png"); }
void BM_QuickActionJPEG(benchmark::State& state) { runQuickAction(state, "jpg"); }

BENCHMARK(BM_QuickActionPNG)->Arg(1)->Arg(8)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickActionJPEG)->Arg(1)->Arg(8)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
