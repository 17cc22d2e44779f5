/*
 * Parses a POSIX TZ rule into an ICU SimpleTimeZone. Reader walks the text once with a single
 * cursor; each of its methods consumes what it recognises and answers nothing on a mismatch, after
 * which the whole rule is rejected with null. zoneFromPOSIXRule reads the standard name and
 * offset, then optionally a daylight name, offset and two transitions, and must reach the end of
 * the text for any result.
 */
#include "System/Foundation/detail/POSIXTimeZoneRule.h"

#include <cctype>
#include <optional>

#include <unicode/simpletz.h>

#include "System/Foundation/detail/ICUSupport.h"

namespace sys::detail {
namespace {

constexpr int kMsPerHour = 3600 * 1000;

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool atEnd() const { return pos_ == text_.size(); }
    bool take(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // A zone abbreviation: three or more letters, or anything between '<' and '>'.
    bool name() {
        if (take('<')) {
            size_t end = text_.find('>', pos_);
            // The bracketed form needs at least three characters between the brackets; pos_ then
            // moves past '>'.
            if (end == std::string_view::npos || end - pos_ < 3) return false;
            pos_ = end + 1;
            return true;
        }
        size_t start = pos_;
        while (pos_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        return pos_ - start >= 3;
    }

    // Reads one or more digits and fails as soon as the running value passes `most`, so "25" with
    // most 24 fails at its second digit.
    std::optional<int> number(int most) {
        size_t start = pos_;
        int value = 0;
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            value = value * 10 + (text_[pos_++] - '0');
            if (value > most) return std::nullopt;
        }
        if (pos_ == start) return std::nullopt;
        return value;
    }

    // [+-]hh[:mm[:ss]] in milliseconds.
    std::optional<int> time(int mostHours) {
        int sign = take('-') ? -1 : (take('+'), 1);
        auto hours = number(mostHours);
        if (!hours) return std::nullopt;
        int ms = *hours * kMsPerHour;
        // Minutes then seconds, each 0-59 and each only after a ':'; "5:30" gives 5*3600000 +
        // 30*60000 = 19800000.
        for (int unit : {60 * 1000, 1000}) {
            if (!take(':')) break;
            auto part = number(59);
            if (!part) return std::nullopt;
            ms += *part * unit;
        }
        return sign * ms;
    }

    struct Transition {
        int month;           // 0-11
        int dayOfWeekInMonth;  // 1-4, -1 for the last; or the day of the month
        int dayOfWeek;       // UCAL_SUNDAY..; 0 when dayOfWeekInMonth is the day of the month
        int timeMs = 2 * kMsPerHour;
    };

    // Mm.w.d or Jn, then an optional /time.
    std::optional<Transition> transition() {
        Transition result{};
        if (take('M')) {
            auto month = number(12);
            if (!month || *month < 1 || !take('.')) return std::nullopt;
            auto week = number(5);
            if (!week || *week < 1 || !take('.')) return std::nullopt;
            auto day = number(6);
            if (!day) return std::nullopt;
            // Week 5 means the last such weekday, stored as -1; day 0-6 counts from Sunday, so
            // "M3.5.0" gives month 2 (March), week -1, Sunday.
            result = {*month - 1, *week == 5 ? -1 : *week, *day + UCAL_SUNDAY};
        } else if (take('J')) {
            // Day 1-365, February 29 never counted.
            auto day = number(365);
            if (!day || *day < 1) return std::nullopt;
            static constexpr int kMonthLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            int month = 0;
            int rest = *day;
            while (rest > kMonthLengths[month]) rest -= kMonthLengths[month++];
            result = {month, rest, 0};
        } else {
            return std::nullopt;
        }
        if (take('/')) {
            auto at = time(24);
            // Hours up to 24 are taken; a negative transition time is rejected.
            if (!at || *at < 0) return std::nullopt;
            result.timeMs = *at;
        }
        return result;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace

std::unique_ptr<icu::TimeZone> zoneFromPOSIXRule(std::string_view rule) {
    Reader reader(rule);
    if (!reader.name()) return nullptr;
    auto standard = reader.time(24);
    if (!standard) return nullptr;
    // POSIX counts hours west of Greenwich; ICU counts east.
    int rawOffset = -*standard;
    icu::UnicodeString id = toUnicode(rule);
    // A rule with only a standard part gives a zone without daylight time.
    if (reader.atEnd()) return std::make_unique<icu::SimpleTimeZone>(rawOffset, id);

    if (!reader.name()) return nullptr;
    int savings = kMsPerHour;
    bool hasDates = reader.take(',');
    if (!hasDates && !reader.atEnd()) {
        auto daylight = reader.time(24);
        if (!daylight) return nullptr;
        // The daylight offset is west-positive too: "EST5EDT4" gives rawOffset -18000000 and
        // savings -14400000 + 18000000 = 3600000. Without it the savings stay one hour.
        savings = -*daylight - rawOffset;
        hasDates = reader.take(',');
        if (!hasDates && !reader.atEnd()) return nullptr;
    }
    // Without dates the C library takes the US rule; so do we.
    Reader::Transition start{2, 2, UCAL_SUNDAY};
    Reader::Transition end{10, 1, UCAL_SUNDAY};
    if (hasDates) {
        auto first = reader.transition();
        if (!first || !reader.take(',')) return nullptr;
        auto second = reader.transition();
        if (!second || !reader.atEnd()) return nullptr;
        start = *first;
        end = *second;
    }
    // A daylight offset that is not ahead of standard time is rejected before ICU sees it.
    if (savings <= 0) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    auto zone = std::make_unique<icu::SimpleTimeZone>(
        rawOffset, id, static_cast<int8_t>(start.month), static_cast<int8_t>(start.dayOfWeekInMonth),
        static_cast<int8_t>(start.dayOfWeek), start.timeMs, icu::SimpleTimeZone::WALL_TIME,
        static_cast<int8_t>(end.month), static_cast<int8_t>(end.dayOfWeekInMonth),
        static_cast<int8_t>(end.dayOfWeek), end.timeMs, icu::SimpleTimeZone::WALL_TIME, savings,
        status);
    if (U_FAILURE(status)) return nullptr;
    return zone;
}

}  // namespace sys::detail
