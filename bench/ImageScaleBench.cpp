// The kit's image work on a 4000 x 3000 photograph against libvips doing the same alone, in
// the same run: the Lanczos resize to 1000 x 750, and PNG and JPEG writing. Each kit case
// starts from the encoded file, as libvips' does, which opens it for sequential access (the
// way its own tools do). The resize is also set against `vips thumbnail` as a whole process,
// what a person would run at a prompt. Peak memory: run one case per process, e.g.
// `/usr/bin/time -v bench/ImageScaleBench --benchmark_filter=VipsResize`.
#include <benchmark/benchmark.h>
#include <vips/vips8>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "CorvaleKit/platform/CIImageExt.h"
#include "CorvaleKit/platform/NSImageExt.h"
#include "System/AppKit/NSImage.h"
#include "System/Graphics/CGImage.h"
#include "System/Foundation/URL.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// A photograph-like picture: gradients with grain, compressing as real pictures do.
const fs::path& photo() {
    static const fs::path file = [] {
        // libvips is started once per process, here or by the codec module, whichever is first.
        if (VIPS_INIT("ImageScaleBench") != 0) vips_error_exit(nullptr);
        fs::path dir = fs::temp_directory_path() / "corvale-bench-scale";
        fs::create_directories(dir);
        fs::path path = dir / "photo.jpg";
        if (!fs::exists(path)) {
            auto xyz = vips::VImage::xyz(kWidth, kHeight);
            auto x = xyz.extract_band(0), y = xyz.extract_band(1);
            auto grain = vips::VImage::gaussnoise(kWidth, kHeight, vips::VImage::option()->set("sigma", 6.0));
            auto r = (x * (255.0 / kWidth) + grain).cast(VIPS_FORMAT_UCHAR);
            auto g = (y * (255.0 / kHeight) + grain).cast(VIPS_FORMAT_UCHAR);
            auto b = ((x + y) * (255.0 / (kWidth + kHeight)) + grain).cast(VIPS_FORMAT_UCHAR);
            r.bandjoin(g).bandjoin(b)
                .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
                .write_to_file(path.c_str(), vips::VImage::option()->set("Q", 90));
        }
        return path;
    }();
    return file;
}

sys::URL output(const char* name) {
    return sys::URL::fileURLWithPath((fs::temp_directory_path() / "corvale-bench-scale" / name).string());
}

void KitLanczosResize(benchmark::State& state) {
    for (auto _ : state) {
        auto image = sys::NSImage::contentsOf(sys::URL::fileURLWithPath(photo().string()));
        auto small = corvale::resize(corvale::asCIImage(*image), 1000, 750);
        benchmark::DoNotOptimize(small->rgba().data());
        if (small->width() != 1000 || small->height() != 750) state.SkipWithError("wrong size");
    }
}

// The same from an image already open and checked: the resize alone, with its decode.
void KitLanczosResizeOpenImage(benchmark::State& state) {
    auto image = sys::NSImage::contentsOf(sys::URL::fileURLWithPath(photo().string()));
    for (auto _ : state) {
        auto small = corvale::resize(corvale::asCIImage(*image), 1000, 750);
        benchmark::DoNotOptimize(small->rgba().data());
    }
}

void VipsResizeSequential(benchmark::State& state) {
    photo();
    for (auto _ : state) {
        auto image =
            vips::VImage::new_from_file(photo().c_str(), vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        auto small = image.resize(0.25, vips::VImage::option()->set("kernel", VIPS_KERNEL_LANCZOS3));
        size_t size = 0;
        void* pixels = small.write_to_memory(&size);
        benchmark::DoNotOptimize(pixels);
        g_free(pixels);
    }
}

// `vips thumbnail` started, run and waited for, writing the small picture in libvips' own
// uncompressed format, so no encoder weighs on it.
void VipsThumbnailProcess(benchmark::State& state) {
    const std::string in = photo().string();
    const std::string out = (fs::temp_directory_path() / "corvale-bench-scale" / "thumbnail.v").string();
    const char* argv[] = {"vips", "thumbnail", in.c_str(), out.c_str(), "1000", "--height", "750", nullptr};
    for (auto _ : state) {
        pid_t child = 0;
        if (::posix_spawnp(&child, "vips", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("vips is not installed");
            return;
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("vips thumbnail failed");
            return;
        }
    }
}

void KitPNGWrite(benchmark::State& state) {
    for (auto _ : state) {
        auto image = sys::NSImage::contentsOf(sys::URL::fileURLWithPath(photo().string()));
        corvale::savePngTo(*image, output("kit.png"));
    }
}

void VipsPNGWrite(benchmark::State& state) {
    photo();
    for (auto _ : state)
        vips::VImage::new_from_file(photo().c_str(), vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL))
            .write_to_file((fs::temp_directory_path() / "corvale-bench-scale" / "vips.png").c_str());
}

void KitJPEGWrite(benchmark::State& state) {
    for (auto _ : state) {
        auto image = sys::NSImage::contentsOf(sys::URL::fileURLWithPath(photo().string()));
        corvale::writeImage(*image, output("kit.jpg"), 0.9);
    }
}

void VipsJPEGWrite(benchmark::State& state) {
    photo();
    for (auto _ : state)
        vips::VImage::new_from_file(photo().c_str(), vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL))
            .write_to_file((fs::temp_directory_path() / "corvale-bench-scale" / "vips.jpg").c_str(),
                           vips::VImage::option()->set("Q", 90));
}

}  // namespace

// One use (its pixels taken, as a window's painter takes them) of the photograph resized to
// 1000 x 750: drawn on demand (resizeImageV2, which draws again at each use, so a change of
// the source shows) against drawn once (resizeImage, whose later uses cost nothing).
void KitResizeOnDemandOneUse(benchmark::State& state) {
    auto image = sys::NSImage::contentsOf(sys::URL::fileURLWithPath(photo().string()));
    auto small = corvale::resizeImageV2(image, 1000, 750);
    for (auto _ : state) {
        auto pixels = small->cgImage();
        if (!pixels || pixels->width() != 1000) state.SkipWithError("wrong size");
        benchmark::DoNotOptimize(pixels.get());
    }
}

void KitResizeOnceOneUse(benchmark::State& state) {
    auto image = sys::NSImage::contentsOf(sys::URL::fileURLWithPath(photo().string()));
    auto small = corvale::resizeImage(*image, 1000, 750);
    for (auto _ : state) {
        auto pixels = small->cgImage();
        if (!pixels || pixels->width() != 1000) state.SkipWithError("wrong size");
        benchmark::DoNotOptimize(pixels.get());
    }
}

BENCHMARK(KitLanczosResize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KitResizeOnDemandOneUse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KitResizeOnceOneUse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KitLanczosResizeOpenImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VipsResizeSequential)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VipsThumbnailProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KitPNGWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VipsPNGWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KitJPEGWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VipsJPEGWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
