// The PNG check on several cores must say exactly what the check on one core says, whole or
// damaged, wherever in the stream the damage lies. The pictures are small; the check is told to
// cut them into ranges of a few kilobytes, so every case goes through the ranges (and, where
// the table says so, must be settled there, not handed back to the check on one core).
#include <zlib.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "System/Foundation/Data.h"
#include "System/Foundation/URL.h"
#include "System/Graphics/ImageError.h"
#include "System/Graphics/ImageSource.h"
#include "System/Graphics/detail/DeflateBlockHeader.h"
#include "System/Graphics/detail/PngChunks.h"
#include "System/Graphics/detail/PngParallelCheck.h"
#include "tests/support/PngBytes.h"
#include "tests/support/TempHome.h"

namespace {

using sys::ImageError;
using sys::detail::PngParallelCheck;
using namespace corvale::test;

// Small ranges, so that pictures of a few hundred kilobytes are cut into several.
PngParallelCheck::Settings inRanges(unsigned ranges = 0) {
    PngParallelCheck::Settings s;
    s.smallestFile = 0;
    s.smallestRange = 2048;
    s.scanWindow = 16384;
    s.fewestCompressedPerInflated = 0;
    s.fewestThreads = 2;
    s.mostRanges = ranges;
    return s;
}

class PngParallelCheckTest : public TempHome {
protected:
    void TearDown() override {
        PngParallelCheck::setSettings({});
        TempHome::TearDown();
    }

    // Empty when the file passes, else the message it is refused with.
    static std::string verdict(const std::string& png) {
        try {
            sys::detail::checkPngChunks(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
            return "";
        } catch (const ImageError& error) {
            EXPECT_EQ(error.code(), ImageError::corrupt);
            return error.localizedDescription();
        }
    }
};

constexpr std::uint32_t kWidth = 400, kHeight = 300;
constexpr std::size_t kRowBytes = 1 + kWidth * 3;

// Rows of an RGB picture: filter types cycling through the five, samples of grain, some of
// them repeated so that the stream holds copies as well as literals.
std::string grainRows(std::uint32_t seed = 1) {
    std::mt19937 random(seed);
    std::string raw;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        raw += static_cast<char>(y % 5);
        for (std::size_t i = 1; i < kRowBytes; ++i) raw += static_cast<char>(i % 97 < 20 ? i & 7 : random() & 0xff);
    }
    return raw;
}

// A raw deflate stream (no zlib header or checksum) of `raw`.
std::string rawDeflate(const std::string& raw, int level, int memLevel = 8, int strategy = Z_DEFAULT_STRATEGY,
                       const std::string& dictionary = "") {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, memLevel, strategy), Z_OK);
    if (!dictionary.empty())
        deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()), static_cast<uInt>(dictionary.size()));
    std::string out(deflateBound(&z, raw.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::uint32_t adler(const std::string& raw) {
    return static_cast<std::uint32_t>(adler32(1, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uInt>(raw.size())));
}

// A zlib stream: header, the deflate stream, the checksum of `raw`.
std::string zlibOf(const std::string& deflated, const std::string& raw) {
    return std::string("\x78\x9c", 2) + deflated + bigEndian32(adler(raw));
}

// The picture's file, its data over IDAT chunks of 8 KiB (or of `chunk` bytes).
std::string pngOf(const std::string& zlib, std::uint32_t height = kHeight, std::size_t chunk = 8192) {
    std::vector<std::string> chunks{pngHeaderChunk(kWidth, height, 8, 2)};
    for (std::size_t at = 0; at < zlib.size(); at += chunk) chunks.push_back(pngChunk("IDAT", zlib.substr(at, chunk)));
    return pngFile(chunks);
}

std::string flipBit(std::string bytes, std::size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
    return bytes;
}

TEST_F(PngParallelCheckTest, EveryWholeOrDamagedStreamGetsTheVerdictOfTheCheckOnOneCore) {
    const std::string raw = grainRows();
    const std::string level6 = zlibOf(rawDeflate(raw, 6), raw);
    const std::size_t middle = level6.size() / 2;

    // Our own writer's PNG, deflated in bands on every core.
    const std::string written =
        sys::ImageSource::open(sys::Data::fromString(pngOf(level6)))->encode(sys::ImageFormat::png).string();

    // Stored blocks whose bytes hold a dynamic block header, which the ranges' search finds first.
    const std::string realHeader = rawDeflate(raw, 6).substr(0, 400);
    ASSERT_TRUE(sys::detail::DeflateBlockHeader::isStrictDynamic(reinterpret_cast<const std::uint8_t*>(realHeader.data()),
                                                                 realHeader.size(), 0));
    std::string decoys = raw;
    for (std::size_t row = 0; row < kHeight; ++row) decoys.replace(row * kRowBytes + 1, realHeader.size(), realHeader);
    // Stored between compressed blocks, so that a false start lies before a true one.
    std::string mixed;
    {
        z_stream z{};
        deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        std::string out(2 * decoys.size() + 1024, '\0');
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        const std::size_t third = decoys.size() / 3 / kRowBytes * kRowBytes;
        for (int part = 0; part < 3; ++part) {
            deflateParams(&z, part == 1 ? 0 : 6, Z_DEFAULT_STRATEGY);
            z.next_in = reinterpret_cast<Bytef*>(decoys.data() + part * third);
            z.avail_in = static_cast<uInt>(part == 2 ? decoys.size() - 2 * third : third);
            deflate(&z, part == 2 ? Z_FINISH : Z_SYNC_FLUSH);
        }
        out.resize(z.total_out);
        deflateEnd(&z);
        mixed = zlibOf(out, decoys);
    }

    // A row in the middle whose filter type is none of the five.
    auto badRow = [&](std::size_t row) {
        std::string bad = raw;
        bad[row * kRowBytes] = 9;
        return pngOf(zlibOf(rawDeflate(bad, 6), bad));
    };

    // Copies that reach before the stream's start: a preset dictionary the header does not name.
    // The first part holds literals only; the range after it starts where the copies do. The
    // rows are whole, every filter type one of the five: the copies are the only fault.
    std::string beforeStart;
    {
        std::mt19937 random(7);
        std::string dictionary(32768, '\0'), literals(3000, '\0'), copies;
        for (char& c : dictionary) c = static_cast<char>(random() % 5);
        for (std::size_t i = 0; i < literals.size(); ++i) literals[i] = static_cast<char>(i % kRowBytes ? random() : 0);
        for (std::size_t i = 0; copies.size() < 20000; i += 11) copies += dictionary.substr(20000 + i % 9000, 6) + "\x01\x02";
        copies.resize((literals.size() + copies.size()) / kRowBytes * kRowBytes - literals.size());
        z_stream z{};
        deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()), 32768);
        std::string out(100000, '\0');
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        z.next_in = reinterpret_cast<Bytef*>(literals.data());
        z.avail_in = static_cast<uInt>(literals.size());
        deflate(&z, Z_SYNC_FLUSH);
        z.next_in = reinterpret_cast<Bytef*>(copies.data());
        z.avail_in = static_cast<uInt>(copies.size());
        deflate(&z, Z_FINISH);
        out.resize(z.total_out);
        deflateEnd(&z);
        const std::string all = literals + copies;
        beforeStart = pngOf(zlibOf(out, all), static_cast<std::uint32_t>(all.size() / kRowBytes));
    }

    // Every row the same: the copies never let a range learn its window. Ten times as tall, so
    // that what little it deflates to still makes several ranges.
    std::string sameRows;
    for (std::uint32_t y = 0; y < 10 * kHeight; ++y) sameRows += raw.substr(0, kRowBytes);

    const struct {
        const char* what;
        std::string png;
        bool whole;
        // Whether the ranges must settle it themselves, without the check on one core.
        bool settledInRanges;
    } cases[] = {
        {"zlib, level 1", pngOf(zlibOf(rawDeflate(raw, 1), raw)), true, true},
        {"zlib, level 6", pngOf(level6), true, true},
        {"zlib, level 9", pngOf(zlibOf(rawDeflate(raw, 9), raw)), true, true},
        {"zlib, small blocks", pngOf(zlibOf(rawDeflate(raw, 6, 1), raw)), true, true},
        {"one IDAT chunk", pngOf(level6, kHeight, level6.size()), true, true},
        {"IDAT chunks of 97 bytes", pngOf(level6, kHeight, 97), true, true},
        {"IDAT chunks of 97 bytes, a bit flipped", pngOf(flipBit(level6, middle), kHeight, 97), false, false},
        {"our own writer's", written, true, true},
        {"stored blocks", pngOf(zlibStored(raw)), true, true},
        {"fixed-Huffman blocks", pngOf(zlibOf(rawDeflate(raw, 6, 8, Z_FIXED), raw)), true, true},
        {"false block headers inside stored data", pngOf(zlibOf(rawDeflate(decoys, 0), decoys)), true, true},
        {"false block headers before true ones", pngOf(mixed), true, true},
        {"a flipped bit in the middle range", pngOf(flipBit(level6, middle)), false, false},
        {"a flipped bit near the end", pngOf(flipBit(level6, level6.size() - 40)), false, false},
        {"a wrong Adler-32", pngOf(flipBit(level6, level6.size() - 1)), false, false},
        {"a stream cut short", pngOf(level6.substr(0, level6.size() * 3 / 4)), false, false},
        {"a stream without its checksum", pngOf(level6.substr(0, level6.size() - 4)), false, false},
        {"data after the stream's end", pngOf(level6 + std::string(10, '\0')), false, false},
        {"a row too few", pngOf(level6, kHeight + 1), false, false},
        {"a row too many", pngOf(level6, kHeight - 1), false, false},
        {"an unknown filter type in the middle range", badRow(kHeight / 2), false, false},
        {"an unknown filter type in the last row", badRow(kHeight - 1), false, false},
        {"an unknown filter type a quarter in", badRow(kHeight / 4 + 1), false, false},
        {"copies from before the stream's start", beforeStart, false, false},
        {"a header declaring a 256-byte window", pngOf(std::string("\x08\x1d", 2) + level6.substr(2)), true, false},
        {"a header asking for a preset dictionary", pngOf(std::string("\x78\xbb", 2) + level6.substr(2)), false, false},
        {"a window that never becomes known", pngOf(zlibOf(rawDeflate(sameRows, 9, 1), sameRows), 10 * kHeight), true, true},
    };
    for (unsigned ranges : {2u, 0u}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", ranges " + std::to_string(ranges));
            PngParallelCheck::setSettings({});
            const std::string alone = verdict(c.png);
            EXPECT_FALSE(PngParallelCheck::lastCheckRanInRanges());
            EXPECT_EQ(alone.empty(), c.whole) << alone;

            PngParallelCheck::setSettings(inRanges(ranges));
            EXPECT_EQ(verdict(c.png), alone);
            if (c.settledInRanges) {
                EXPECT_TRUE(PngParallelCheck::lastCheckRanInRanges());
            }
        }
    }
}

TEST_F(PngParallelCheckTest, ABitFlippedAnywhereGetsTheVerdictOfTheCheckOnOneCore) {
    // Most flips are refused by both; some give another stream that still reads, or a row of
    // other bytes whose checksum alone tells. Either way the two checks must agree.
    const std::string raw = grainRows(11);
    const std::string zlib = zlibOf(rawDeflate(raw, 6), raw);
    std::mt19937 random(42);
    for (int i = 0; i < 150; ++i) {
        const std::size_t at = random() % zlib.size();
        std::string damaged = zlib;
        damaged[at] = static_cast<char>(damaged[at] ^ (1u << (random() % 8)));
        const std::string png = pngOf(damaged);
        SCOPED_TRACE("byte " + std::to_string(at));
        PngParallelCheck::setSettings({});
        const std::string alone = verdict(png);
        PngParallelCheck::setSettings(inRanges());
        EXPECT_EQ(verdict(png), alone);
    }
}

TEST_F(PngParallelCheckTest, AFileIsReadWhereItLiesAndChecked) {
    const std::string raw = grainRows(3);
    const std::string png = pngOf(zlibOf(rawDeflate(raw, 6), raw));
    PngParallelCheck::setSettings(inRanges());
    const auto whole = writeFile("whole.png", png);
    EXPECT_NO_THROW(sys::ImageSource::open(sys::URL::fileURLWithPath(whole.string()))->validateStructure());
    EXPECT_TRUE(PngParallelCheck::lastCheckRanInRanges());

    const auto damaged = writeFile("damaged.png", pngOf(flipBit(zlibOf(rawDeflate(raw, 6), raw), png.size() / 2)));
    EXPECT_THROW(sys::ImageSource::open(sys::URL::fileURLWithPath(damaged.string()))->validateStructure(), ImageError);
}

TEST_F(PngParallelCheckTest, ManyChecksAtOnceAllGetTheirVerdict) {
    // More checks than cores share the spare threads; none waits for a thread that never comes.
    const std::string raw = grainRows(5);
    const std::string whole = pngOf(zlibOf(rawDeflate(raw, 6), raw));
    const std::string damaged = pngOf(flipBit(zlibOf(rawDeflate(raw, 6), raw), whole.size() / 3));
    PngParallelCheck::setSettings(inRanges());
    std::vector<std::thread> threads;
    std::atomic<int> right{0};
    for (int i = 0; i < 24; ++i)
        threads.emplace_back([&, i] {
            if (verdict(i % 2 ? damaged : whole).empty() == (i % 2 == 0)) ++right;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(right.load(), 24);
    // Every core they took is given back: the next check has them all again.
    EXPECT_TRUE(verdict(whole).empty());
    EXPECT_TRUE(PngParallelCheck::lastCheckRanInRanges());
}

}  // namespace
