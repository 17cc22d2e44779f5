// The PNG check's inflater against the others Debian offers, on the PNGs people copy: a
// photograph saved by an image editor and a picture of grain (which barely compresses, the
// slowest to inflate per byte). A check must not hold the decoded picture: the streaming
// inflaters go through a 64 KiB window; libdeflate only inflates into a buffer the size of
// the whole picture, shown as held_MB. zlib-ng is not in Debian 12. The first rows are the
// check itself (every chunk's checksum, the rows counted), through the public API: on one core
// (ISA-L, as a check of a small file runs) and in ranges on every core (what a large file gets;
// ranges=1 when it was settled that way), timed by the wall clock. Run with
// --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true so that the two take
// turns on a shared machine.
#include <benchmark/benchmark.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <vips/vips8>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "System/Foundation/Data.h"
#include "System/Foundation/URL.h"
#include "System/Graphics/ImageSource.h"
#include "System/Graphics/detail/PngParallelCheck.h"

namespace {

constexpr std::size_t kWindow = std::size_t{64} << 10;

struct Sample {
    sys::Data file;
    std::vector<std::uint8_t> zlib;  // the IDAT chunks' data, joined
    std::size_t inflated = 0;        // what the header implies
};

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

enum Kind { photo, grain, smallGrain };

Sample makeSample(Kind kind) {
    if (VIPS_INIT("bench")) vips_error_exit(nullptr);
    const bool grain = kind != photo;
    // The small one: about 1.3 MB, the size of a screenshot.
    const int width = kind == smallGrain ? 820 : 4000, height = kind == smallGrain ? 600 : 3000;
    vips::VImage rgb;
    if (grain) {
        auto band = [&] { return vips::VImage::gaussnoise(width, height, vips::VImage::option()->set("sigma", 30.0)->set("mean", 128.0)); };
        rgb = band().bandjoin(band()).bandjoin(band());
    } else {
        auto xyz = vips::VImage::xyz(width, height);
        auto x = xyz.extract_band(0), y = xyz.extract_band(1);
        auto noise = vips::VImage::gaussnoise(width, height, vips::VImage::option()->set("sigma", 6.0));
        rgb = (x * (255.0 / width) + noise).bandjoin(y * (255.0 / height) + noise).bandjoin((x + y) * (255.0 / 7000) + noise);
    }
    rgb = rgb.cast(VIPS_FORMAT_UCHAR).copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    void* buffer = nullptr;
    std::size_t length = 0;
    // An image editor's usual setting: zlib level 6, adaptive filters.
    rgb.write_to_buffer(".png", &buffer, &length, vips::VImage::option()->set("compression", 6));
    Sample sample;
    sample.file = sys::Data(buffer, length);
    g_free(buffer);
    const auto* bytes = sample.file.bytes();
    for (std::size_t at = 8; at + 12 <= length;) {
        const std::uint32_t n = be32(bytes + at);
        if (std::memcmp(bytes + at + 4, "IDAT", 4) == 0) sample.zlib.insert(sample.zlib.end(), bytes + at + 8, bytes + at + 8 + n);
        at += 12 + n;
    }
    sample.inflated = static_cast<std::size_t>(height) * (1 + static_cast<std::size_t>(width) * 3);
    return sample;
}

const Sample& sample(std::int64_t kind) {
    static const Sample photograph = makeSample(photo), noise = makeSample(grain), small = makeSample(smallGrain);
    return kind == photo ? photograph : kind == grain ? noise : small;
}

void report(benchmark::State& state, const Sample& s, std::size_t held) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.inflated));
    state.counters["held_MB"] = static_cast<double>(held) / 1e6;
}

// Argument 1: 0 on one core, 1 in ranges where the file is large enough. Argument 2: 0 from
// memory, 1 from a file (as Rivelle reads it: the file is read where it lies, in pieces).
void BM_Check(benchmark::State& state) {
    const Sample& s = sample(state.range(0));
    using sys::detail::PngParallelCheck;
    auto settings = PngParallelCheck::settings();
    const auto usual = settings;
    if (state.range(1) == 0) settings.smallestFile = ~std::uint64_t{0};
    PngParallelCheck::setSettings(settings);
    std::string path;
    if (state.range(2)) {
        char name[] = "/tmp/PngInflateBench-XXXXXX";
        const int fd = ::mkstemp(name);
        path = name;
        const bool written = fd >= 0 && ::write(fd, s.file.bytes(), s.file.count()) == static_cast<ssize_t>(s.file.count());
        if (fd >= 0) ::close(fd);
        if (!written) state.SkipWithError("cannot write the sample");
    }
    for (auto _ : state) {
        if (path.empty())
            sys::ImageSource::open(s.file)->validateStructure();
        else
            sys::ImageSource::open(sys::URL::fileURLWithPath(path))->validateStructure();
    }
    if (!path.empty()) ::unlink(path.c_str());
    state.counters["ranges"] = PngParallelCheck::lastCheckRanInRanges() ? 1 : 0;
    state.counters["file_MB"] = static_cast<double>(s.file.count()) / 1e6;
    PngParallelCheck::setSettings(usual);
    report(state, s, kWindow);
}

void BM_IsalStreaming(benchmark::State& state) {
    const Sample& s = sample(state.range(0));
    auto window = std::make_unique<std::uint8_t[]>(kWindow);
    for (auto _ : state) {
        inflate_state inflater;
        isal_inflate_init(&inflater);
        inflater.crc_flag = ISAL_ZLIB;
        inflater.next_in = const_cast<std::uint8_t*>(s.zlib.data());
        inflater.avail_in = static_cast<std::uint32_t>(s.zlib.size());
        do {
            inflater.next_out = window.get();
            inflater.avail_out = kWindow;
            if (isal_inflate(&inflater) != ISAL_DECOMP_OK) state.SkipWithError("ISA-L failed");
        } while (inflater.block_state != ISAL_BLOCK_FINISH && state.error_occurred() == false);
    }
    report(state, s, kWindow);
}

void BM_ZlibStreaming(benchmark::State& state) {
    const Sample& s = sample(state.range(0));
    auto window = std::make_unique<std::uint8_t[]>(kWindow);
    for (auto _ : state) {
        z_stream stream{};
        inflateInit(&stream);
        stream.next_in = const_cast<std::uint8_t*>(s.zlib.data());
        stream.avail_in = static_cast<uInt>(s.zlib.size());
        int result;
        do {
            stream.next_out = window.get();
            stream.avail_out = kWindow;
            result = inflate(&stream, Z_NO_FLUSH);
        } while (result == Z_OK);
        if (result != Z_STREAM_END) state.SkipWithError("zlib failed");
        inflateEnd(&stream);
    }
    report(state, s, kWindow);
}

void BM_LibdeflateWhole(benchmark::State& state) {
    const Sample& s = sample(state.range(0));
    std::vector<std::uint8_t> picture(s.inflated);
    auto* inflater = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        std::size_t got = 0;
        if (libdeflate_zlib_decompress(inflater, s.zlib.data(), s.zlib.size(), picture.data(), picture.size(), &got) !=
                LIBDEFLATE_SUCCESS ||
            got != s.inflated)
            state.SkipWithError("libdeflate failed");
    }
    libdeflate_free_decompressor(inflater);
    report(state, s, picture.size());
}

// Argument 0: the photograph; 1: grain; 2: grain of 1.3 MB.
BENCHMARK(BM_Check)->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsalStreaming)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibdeflateWhole)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibStreaming)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
