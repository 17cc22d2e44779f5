// The kit's digest against a bare OpenSSL EVP loop on the same bytes, so the cost of the
// wrapper (context set-up, encoding, the optional) shows beside the algorithm's own.
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "CorvaleKit/foundation/DataHashExt.h"

namespace {

using corvale::HashOutputType;
using corvale::HashType;

// Deterministic bytes that vary along the buffer: byte i is the low eight bits of i*131+7, e.g.
// byte 0 is 7 and byte 2 is 269 mod 256 = 13.
sys::Data payload(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
    return sys::Data(std::move(bytes));
}

// The second benchmark argument carries the HashType as its integer value; kMD5 and kSHA256 below
// supply those values.
HashType typeOf(const benchmark::State& state) { return static_cast<HashType>(state.range(1)); }

void BM_KitHashed(benchmark::State& state) {
    const sys::Data data = payload(static_cast<std::size_t>(state.range(0)));
    const HashType type = typeOf(state);
    for (auto _ : state) benchmark::DoNotOptimize(corvale::hashed(data, type, HashOutputType::hex));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_PlainEVP(benchmark::State& state) {
    const sys::Data data = payload(static_cast<std::size_t>(state.range(0)));
    const EVP_MD* md = typeOf(state) == HashType::md5 ? EVP_md5() : EVP_sha256();
    // Sized for the largest digest EVP can produce, so either algorithm fits.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_Digest(data.bytes(), data.count(), out, &length, md, nullptr);
        // The digest stays raw here, unlike the kit's hex output, so the gap between the two
        // benchmarks includes encoding as well as set-up.
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

constexpr std::int64_t kSmall = 1024;
// 64 << 20 is 67,108,864 bytes (64 MiB), against 1024 bytes for kSmall.
constexpr std::int64_t kLarge = 64 << 20;
constexpr std::int64_t kMD5 = static_cast<std::int64_t>(HashType::md5);
constexpr std::int64_t kSHA256 = static_cast<std::int64_t>(HashType::sha256);

// ArgsProduct runs all four size and type pairs, and both benchmarks get the same grid, so their
// rows compare one to one.
BENCHMARK(BM_KitHashed)->ArgNames({"bytes", "type"})->ArgsProduct({{kSmall, kLarge}, {kMD5, kSHA256}});
BENCHMARK(BM_PlainEVP)->ArgNames({"bytes", "type"})->ArgsProduct({{kSmall, kLarge}, {kMD5, kSHA256}});

}  // namespace
