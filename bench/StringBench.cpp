// Text operations over ASCII and mixed-script texts, reported per character (items are
// user-perceived characters: ns per character = 1e9 / items_per_second).
//
// Cases that build large results also pay for fresh memory, which costs a lot on machines
// with slow page faults; running with MALLOC_TRIM_THRESHOLD_=1000000000
// MALLOC_MMAP_THRESHOLD_=1000000000 keeps the heap warm and shows the text work alone.
#include <map>

#include <benchmark/benchmark.h>
#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include "CorvaleKit/foundation/StringExt.h"
#include "System/Foundation/StringUnicode.h"

namespace {

// Appends whole copies of `unit` until the length reaches `bytes`, so the result can overshoot by
// up to one unit less a byte (a 64-byte unit with bytes = 100 gives 128 bytes); reserving
// `unit.size()` extra covers that overshoot. `unit` must be non-empty, since an empty one never
// grows `text`.
std::string repeatTo(const std::string& unit, std::size_t bytes) {
    std::string text;
    text.reserve(bytes + unit.size());
    while (text.size() < bytes) text += unit;
    return text;
}

// Builds each size once and keeps it in a static map; map nodes never move, so the returned
// reference stays valid across later calls with other sizes.
const std::string& asciiText(std::size_t bytes) {
    static std::map<std::size_t, std::string> cache;
    auto& text = cache[bytes];
    if (text.empty())
        text = repeatTo("The quick brown fox jumps over the lazy dog, again and again.\r\n", bytes);
    return text;
}

// Same cache as the ASCII text, but the unit holds characters made of several code points
// (combining accents, joined emoji sequences, a flag pair), so bytes, code points and characters
// all differ.
const std::string& mixedText(std::size_t bytes) {
    static std::map<std::size_t, std::string> cache;
    auto& text = cache[bytes];
    if (text.empty())
        text = repeatTo(
            "Caf\u00E9 e\u0301te\u0301. \u65E5\u672C\u8A9E\u306E\u6587\u3002 \u05E9\u05DC\u05D5\u05DD "
            "\u0645\u0631\u062D\u0628\u0627 \U0001F468\u200D\U0001F469\u200D\U0001F467 "
            "\U0001F44D\U0001F3FD \U0001F1E9\U0001F1EA ok!\n",
            bytes);
    return text;
}

// range(0) picks the script (0 gives ASCII, any other value the mixed text) and range(1) gives the
// size in bytes.
const std::string& text(const benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(1));
    return state.range(0) == 0 ? asciiText(bytes) : mixedText(bytes);
}

// Counts characters once, after the timed loop, so the count's own cost stays out of the timing;
// items are characters and bytes are UTF-8 bytes, both scaled by iterations.
void countItems(benchmark::State& state, const std::string& t) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * sys::characterCount(t)));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * t.size()));
    state.SetLabel(state.range(0) == 0 ? "ascii" : "mixed");
}

void BM_characterCount(benchmark::State& state) {
    const auto& t = text(state);
    for (auto _ : state) benchmark::DoNotOptimize(sys::characterCount(t));
    countItems(state, t);
}

// What counting costs with ICU's break iterator alone, for comparison with the shortcuts.
void BM_characterCountICUOnly(benchmark::State& state) {
    const auto& t = text(state);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    for (auto _ : state) {
        // A fresh UText each iteration, since opening it is part of what a caller pays;
        // utext_openUTF8 reads the string in place.
        UText utext = UTEXT_INITIALIZER;
        utext_openUTF8(&utext, t.data(), static_cast<int64_t>(t.size()), &status);
        it->setText(&utext, status);
        std::size_t n = 0;
        // first() sets the position to 0 and each successful next() ends one character, so n
        // equals the character count; an empty text gives n = 0.
        for (it->first(); it->next() != icu::BreakIterator::DONE;) ++n;
        utext_close(&utext);
        benchmark::DoNotOptimize(n);
    }
    countItems(state, t);
}

// A non-ASCII character at the end keeps the all-ASCII count from applying, so this is the
// walker's per-character shortcut.
void BM_characterCountWalker(benchmark::State& state) {
    // The copy with the added character is made outside the loop, and countItems uses it, so the
    // extra character is counted too.
    std::string t = text(state) + "\u00E9";
    for (auto _ : state) benchmark::DoNotOptimize(sys::characterCount(t));
    countItems(state, t);
}

void BM_prefixHalf(benchmark::State& state) {
    const auto& t = text(state);
    // Half the characters, computed once outside the loop; items are set to this half, since only
    // the prefix is produced.
    const auto half = static_cast<std::ptrdiff_t>(sys::characterCount(t) / 2);
    for (auto _ : state) benchmark::DoNotOptimize(sys::prefix(t, half));
    state.SetItemsProcessed(state.iterations() * half);
}

void BM_suffixHalf(benchmark::State& state) {
    const auto& t = text(state);
    // As for the prefix, only the kept half of the characters is reported as items.
    const auto half = static_cast<std::ptrdiff_t>(sys::characterCount(t) / 2);
    for (auto _ : state) benchmark::DoNotOptimize(sys::suffix(t, half));
    state.SetItemsProcessed(state.iterations() * half);
}

void BM_uppercased(benchmark::State& state) {
    const auto& t = text(state);
    for (auto _ : state) benchmark::DoNotOptimize(sys::uppercased(t));
    countItems(state, t);
}

void BM_truncatedMiddle(benchmark::State& state) {
    const auto& t = text(state);
    // Keeps about half the characters with "..." in the middle; items still count the whole input
    // text.
    const auto limit = static_cast<std::int64_t>(sys::characterCount(t) / 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(corvale::truncated(t, limit, corvale::TruncationPosition::middle, "..."));
    countItems(state, t);
}

void BM_trimWhitespacesAndNewlines(benchmark::State& state) {
    // Whitespace at both ends gives the trim work to do on each side; the padded copy is built
    // before timing.
    const std::string t = "  \n" + text(state) + " \t\n";
    for (auto _ : state) benchmark::DoNotOptimize(corvale::trimWhitespacesAndNewlines(t));
    countItems(state, t);
}

void BM_cutContentToFileName(benchmark::State& state) {
    const auto& t = text(state);
    // 1 << 30 is 1073741824, above every text size used here (at most 1 MiB).
    for (auto _ : state) benchmark::DoNotOptimize(corvale::cutContentToFileName(t, 1 << 30));
    countItems(state, t);
}

void BM_encodeUrl(benchmark::State& state) {
    const auto& t = text(state);
    for (auto _ : state) benchmark::DoNotOptimize(corvale::encodeUrl(t));
    countItems(state, t);
}

void BM_numberOfLines(benchmark::State& state) {
    const auto& t = text(state);
    for (auto _ : state) benchmark::DoNotOptimize(corvale::numberOfLines(t));
    countItems(state, t);
}

void BM_toBase64(benchmark::State& state) {
    const auto& t = text(state);
    for (auto _ : state) benchmark::DoNotOptimize(corvale::toBase64(t));
    countItems(state, t);
}

void BM_sysGetLanguageWords(benchmark::State& state) {
    const auto& t = text(state);
    for (auto _ : state) benchmark::DoNotOptimize(corvale::sysGetLanguageWords(t));
    countItems(state, t);
}

void BM_sysGetLanguageSentence(benchmark::State& state) {
    const auto& t = text(state);
    for (auto _ : state) benchmark::DoNotOptimize(corvale::sysGetLanguageSentence(t));
    countItems(state, t);
}

void BM_matchesWords(benchmark::State& state) {
    const auto& t = text(state);
    // The C++ literal is the pattern \w+, one match per run of word characters.
    for (auto _ : state) benchmark::DoNotOptimize(corvale::matches(t, "\\w+"));
    countItems(state, t);
}

// kMiB is 1048576 bytes.
constexpr int64_t kKiB = 1024;
constexpr int64_t kMiB = 1024 * kKiB;

// Registers two cases per benchmark, ASCII and mixed at 65536 bytes each, reported in
// microseconds.
void textSizes(benchmark::internal::Benchmark* b) {
    for (int64_t script : {0, 1}) b->Args({script, 64 * kKiB});
    b->Unit(benchmark::kMicrosecond);
}

// Segmentation and regex cases run on 1 MiB texts, sixteen times the size in textSizes, and report
// milliseconds.
void segmentationSizes(benchmark::internal::Benchmark* b) {
    for (int64_t script : {0, 1}) b->Args({script, kMiB});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_characterCount)->Apply(textSizes);
BENCHMARK(BM_characterCountWalker)->Apply(textSizes);
BENCHMARK(BM_characterCountICUOnly)->Apply(textSizes);
BENCHMARK(BM_prefixHalf)->Apply(textSizes);
BENCHMARK(BM_suffixHalf)->Apply(textSizes);
BENCHMARK(BM_uppercased)->Apply(textSizes);
BENCHMARK(BM_truncatedMiddle)->Apply(textSizes);
BENCHMARK(BM_trimWhitespacesAndNewlines)->Apply(textSizes);
BENCHMARK(BM_cutContentToFileName)->Apply(textSizes);
BENCHMARK(BM_encodeUrl)->Apply(textSizes);
BENCHMARK(BM_numberOfLines)->Apply(textSizes);
BENCHMARK(BM_toBase64)->Apply(textSizes);
// The last three take the larger segmentation sizes; all the others share textSizes.
BENCHMARK(BM_sysGetLanguageWords)->Apply(segmentationSizes);
BENCHMARK(BM_sysGetLanguageSentence)->Apply(segmentationSizes);
BENCHMARK(BM_matchesWords)->Apply(segmentationSizes);
