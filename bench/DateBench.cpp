// Date and number formatting per call. The kit makes a date formatter for every call; the
// ICU formatter beneath is kept per thread and pattern, and the "Fresh" cases show what each
// call would cost without that.

#include <memory>

#include <benchmark/benchmark.h>
#include <unicode/smpdtfmt.h>

#include "CorvaleKit/foundation/DateExt.h"
#include "CorvaleKit/foundation/DateKit.h"
#include "CorvaleKit/foundation/DoubleExt.h"
#include "CorvaleKit/foundation/IntExt.h"
#include "System/Foundation/Date.h"
#include "System/Foundation/DateFormatter.h"

namespace {

const sys::Date kMoment = sys::Date::fromTimeIntervalSince1970(1735772462);

void BM_FormatTimeStringShow(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(corvale::formatTimeStringShow(kMoment));
}
BENCHMARK(BM_FormatTimeStringShow);

void BM_DateKitGetTimeString(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(corvale::DateKit::getTimeString());
}
BENCHMARK(BM_DateKitGetTimeString);

// Every call a new ICU formatter, as a formatter made per call costs without the cache.
void BM_FormatFreshICUFormatter(benchmark::State& state) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        icu::SimpleDateFormat formatter(icu::UnicodeString("yyyy-MM-dd HH:mm"), icu::Locale::getUS(),
                                        status);
        formatter.setTimeZone(*zone);
        icu::UnicodeString out;
        formatter.format(kMoment.timeIntervalSince1970() * 1000, out);
        std::string text;
        benchmark::DoNotOptimize(out.toUTF8String(text));
    }
}
BENCHMARK(BM_FormatFreshICUFormatter);

void BM_FormatKeptICUFormatter(benchmark::State& state) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(icu::UnicodeString("yyyy-MM-dd HH:mm"), icu::Locale::getUS(), status);
    for (auto _ : state) {
        icu::UnicodeString out;
        formatter.format(kMoment.timeIntervalSince1970() * 1000, out);
        std::string text;
        benchmark::DoNotOptimize(out.toUTF8String(text));
    }
}
BENCHMARK(BM_FormatKeptICUFormatter);

// Patterns taking turns, as a caller mixing several getters does.
void BM_FormatRotatingPatterns(benchmark::State& state) {
    const char* patterns[] = {"yyyyMMdd-HHmmss", "HH:mm:ss", "yyyy-MM-dd", "dd.MM.yyyy HH:mm"};
    size_t i = 0;
    for (auto _ : state) {
        sys::DateFormatter formatter;
        formatter.setDateFormat(patterns[i++ % 4]);
        benchmark::DoNotOptimize(formatter.string(kMoment));
    }
}
BENCHMARK(BM_FormatRotatingPatterns);

void BM_IsGoodDateAfter(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(corvale::DateKit::isGoodDateAfter("2025-01-02"));
}
BENCHMARK(BM_IsGoodDateAfter);

void BM_FormatTimeStringCustomWeekday(benchmark::State& state) {
    // Three days ago: the weekday branch, which needs no kit text.
    sys::Date date = sys::Date::now().addingTimeInterval(-3 * 86400);
    for (auto _ : state) benchmark::DoNotOptimize(corvale::formatTimeStringCustom(date));
}
BENCHMARK(BM_FormatTimeStringCustomWeekday);

void BM_TimeAgoDisplay(benchmark::State& state) {
    sys::Date date = sys::Date::now().addingTimeInterval(-3 * 3600);
    for (auto _ : state) benchmark::DoNotOptimize(corvale::timeAgoDisplay(date));
}
BENCHMARK(BM_TimeAgoDisplay);

void BM_AsPositionalTime(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(corvale::asPositionalTime(3725));
}
BENCHMARK(BM_AsPositionalTime);

void BM_AsPercent11(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(corvale::asPercent11(0.256));
}
BENCHMARK(BM_AsPercent11);

void BM_FileSizeStr(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(corvale::fileSizeStr(1'234'567'890));
}
BENCHMARK(BM_FileSizeStr);

}  // namespace
