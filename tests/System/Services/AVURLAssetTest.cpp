/*
 * Tests an asset that reports the duration of a media file at a URL. Generated WAV files must give
 * their length in seconds and mark the "duration" key loaded. Text, empty, broken, missing and
 * remote files must give NaN and a failed status with an error. A load can also run
 * asynchronously, with its callback on another thread. Several threads reading the duration at
 * once must each get the right value. Every file is written under the temporary home that the
 * TempHome base provides.
 */
#include "System/Services/AVURLAsset.h"
#include "System/Services/detail/MediaReader.h"

#include "tests/support/TempHome.h"
#include "tests/support/WaveFile.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <thread>
#include <vector>

using corvale::test::TempHome;
using corvale::test::waveFile;

namespace {

class AVURLAssetTest : public TempHome {
protected:
    // Writes the bytes under the temporary home and returns a file URL to what was written.
    sys::URL file(const std::string& name, const std::string& bytes) {
        return sys::URL::fileURLWithPath(writeFile(name, bytes).string());
    }
};

TEST_F(AVURLAssetTest, DurationOfGeneratedWaveFiles) {
    struct Case {
        std::uint32_t rate;
        std::uint16_t channels, bits;
        std::uint32_t frames;
        // The expected seconds are frames divided by rate: 55125 / 22050 = 2.5. Channels and bits
        // do not enter it.
        double seconds;
    };
    const Case cases[] = {
        {8000, 1, 16, 12000, 1.5},
        {44100, 2, 16, 44100, 1.0},
        {22050, 1, 8, 55125, 2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        auto asset = sys::AVURLAsset::assetWithURL(
            file("tone.wav", waveFile(c.rate, c.channels, c.bits, c.frames)));
        EXPECT_NEAR(sys::CMTimeGetSeconds(asset->duration()), c.seconds, 0.01);
        EXPECT_EQ(asset->statusOfValue("duration"), sys::AVKeyValueStatus::loaded);
    }
}

TEST_F(AVURLAssetTest, AsynchronousLoadCompletesOnceOffTheCallingThread) {
    auto asset = sys::AVURLAsset::assetWithURL(file("a.wav", waveFile(8000, 1, 16, 8000)));
    // Before any load is asked for, the status is unknown.
    EXPECT_EQ(asset->statusOfValue("duration"), sys::AVKeyValueStatus::unknown);
    std::promise<std::thread::id> done;
    auto finished = done.get_future();
    asset->loadValuesAsynchronously({"duration"}, [&] { done.set_value(std::this_thread::get_id()); });
    // Waits at most ten seconds, so a callback that never runs fails the test instead of hanging
    // it.
    ASSERT_EQ(finished.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_NE(finished.get(), std::this_thread::get_id());
    sys::ErrorPtr error;
    EXPECT_EQ(asset->statusOfValue("duration", &error), sys::AVKeyValueStatus::loaded);
    EXPECT_EQ(error, nullptr);
    EXPECT_NEAR(sys::CMTimeGetSeconds(asset->duration()), 1.0, 0.01);
}

TEST_F(AVURLAssetTest, WhatIsNotMediaFailsWithAnError) {
    const std::pair<const char*, std::string> files[] = {
        {"notes.txt", "Shopping list: apples, pears.\nAnd some bread.\n"},
        {"empty.wav", ""},
        {"picture.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(64, '\0')},
        {"broken.mp3", std::string(512, '\x5a')},
        {"list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nhttp://127.0.0.1:9/a.ts\n"
                      "#EXT-X-ENDLIST\n"},
    };
    std::vector<sys::URL> urls;
    for (const auto& [name, bytes] : files) urls.push_back(file(name, bytes));
    // Two URLs whose files are never written here, a missing local path and an https address, must
    // fail the same way as the written ones.
    urls.push_back(sys::URL::fileURLWithPath((home() / "missing.wav").string()));
    urls.push_back(*sys::URL::string("https://example.org/song.mp3"));
    for (const auto& url : urls) {
        SCOPED_TRACE(url.absoluteString());
        auto asset = sys::AVURLAsset::assetWithURL(url);
        // A failed load gives a time that CMTimeGetSeconds turns into NaN, as the invalid time
        // does in the CMTime test.
        EXPECT_TRUE(std::isnan(sys::CMTimeGetSeconds(asset->duration())));
        sys::ErrorPtr error;
        EXPECT_EQ(asset->statusOfValue("duration", &error), sys::AVKeyValueStatus::failed);
        ASSERT_NE(error, nullptr);
        EXPECT_FALSE(error->localizedDescription().empty());
    }
}

// Without the media module a real sound file gets the very answer a file that is no media gets.
TEST_F(AVURLAssetTest, WithoutTheMediaModuleEveryFileAnswersAsNoMedia) {
    const sys::URL url = file("tone.wav", "Shopping list: apples, pears.\n");
    const auto notMedia = sys::AVURLAsset::assetWithURL(url);
    EXPECT_TRUE(std::isnan(sys::CMTimeGetSeconds(notMedia->duration())));
    sys::ErrorPtr expected;
    ASSERT_EQ(notMedia->statusOfValue("duration", &expected), sys::AVKeyValueStatus::failed);
    ASSERT_NE(expected, nullptr);

    // The same path now holds a real WAV. Read with nullptr as the second argument, it must still
    // fail with the same domain, code and message as the text file did.
    file("tone.wav", waveFile(8000, 1, 16, 8000));
    auto [duration, error] = sys::detail::readMediaDuration(url, nullptr);
    EXPECT_FALSE(duration.valid);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->domain(), expected->domain());
    EXPECT_EQ(error->code(), expected->code());
    EXPECT_EQ(error->localizedDescription(), expected->localizedDescription());
}

TEST_F(AVURLAssetTest, UnknownKeysFail) {
    auto asset = sys::AVURLAsset::assetWithURL(file("a.wav", waveFile(8000, 1, 16, 800)));
    sys::ErrorPtr error;
    // "tracks" is refused with a failed status and an error, although the file itself reads.
    EXPECT_EQ(asset->statusOfValue("tracks", &error), sys::AVKeyValueStatus::failed);
    EXPECT_NE(error, nullptr);
}

TEST_F(AVURLAssetTest, ConcurrentReadersShareOneLoad) {
    auto asset = sys::AVURLAsset::assetWithURL(file("a.wav", waveFile(8000, 1, 16, 4000)));
    std::vector<double> seconds(6);
    std::vector<std::thread> threads;
    // The vector is sized before any thread starts, so each reference stays valid. Each thread
    // writes only its own element.
    for (auto& s : seconds)
        threads.emplace_back([&] { s = sys::CMTimeGetSeconds(asset->duration()); });
    for (auto& t : threads) t.join();
    // 4000 frames at 8000 Hz are 0.5 seconds.
    for (double s : seconds) EXPECT_NEAR(s, 0.5, 0.01);
}

TEST(CMTime, Seconds) {
    // make(3, 2) is 3 / 2 = 1.5 seconds.
    EXPECT_DOUBLE_EQ(sys::CMTimeGetSeconds(sys::CMTime::make(3, 2)), 1.5);
    EXPECT_TRUE(std::isnan(sys::CMTimeGetSeconds(sys::CMTime::invalid())));
    EXPECT_TRUE(std::isnan(sys::CMTimeGetSeconds(sys::CMTime::indefiniteTime())));
}

}  // namespace
