/*
 * Looks up time-zone identifiers through ICU, builds fixed-offset zones named by their offset, and
 * keeps the process's current zone. current() works the zone out from TZ or from the host once and
 * keeps it under currentMutex until resetSystemTimeZone clears it, so later changes to TZ go
 * unseen until then. Offsets for each date are asked of the ICU zone behind a TimeZone.
 */
#include "System/Foundation/TimeZone.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "System/Foundation/detail/ICUSupport.h"
#include "System/Foundation/detail/POSIXTimeZoneRule.h"

namespace sys {
namespace {

std::mutex currentMutex;
// Empty until the first call to current(), and empty again after a reset.
std::optional<TimeZone> currentZone;

std::optional<std::string> knownIdentifier(std::string_view name) {
    if (name.empty()) return std::nullopt;
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(detail::toUnicode(name)));
    // ICU returns its unknown zone rather than null for a name it does not know, so both cases are
    // rejected.
    if (!zone || *zone == icu::TimeZone::getUnknown()) return std::nullopt;
    icu::UnicodeString id;
    zone->getID(id);
    return detail::toUtf8(id);
}

std::string hostZoneIdentifier() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    if (!zone || *zone == icu::TimeZone::getUnknown()) return "GMT";
    icu::UnicodeString id;
    zone->getID(id);
    return detail::toUtf8(id);
}

std::string zoneFromEnvironment() {
    const char* tz = std::getenv("TZ");
    // With TZ unset the host's zone is used; when ICU cannot detect one, "GMT".
    if (!tz) return hostZoneIdentifier();
    std::string value = tz;
    if (!value.empty() && value.front() == ':') value.erase(0, 1);
    // An empty TZ means UTC to the C library; keep the two in step.
    if (value.empty()) return "UTC";
    if (auto pos = value.find("zoneinfo/"); value.front() == '/' && pos != std::string::npos) {
        // An absolute path such as /usr/share/zoneinfo/Europe/Berlin is cut down to the part after
        // "zoneinfo/" (9 characters): Europe/Berlin.
        value = value.substr(pos + 9);
    }
    if (auto id = knownIdentifier(value)) return *id;
    // A POSIX rule such as "CET-1CEST,M3.5.0,M10.5.0/3" names itself.
    if (detail::zoneFromPOSIXRule(value)) return value;
    return hostZoneIdentifier();
}

// The zone's standard offset and its daylight-saving addition at the date, in milliseconds;
// zero both when ICU cannot say.
std::pair<int32_t, int32_t> offsetsAt(const TimeZone& zone, const Date& date) {
    int32_t raw = 0;
    int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // false tells ICU that the date is in UTC, not local time.
    detail::icuTimeZone(zone)->getOffset(detail::toUDate(date), false, raw, dst, status);
    if (U_FAILURE(status)) return {0, 0};
    return {raw, dst};
}

}  // namespace

std::optional<TimeZone> TimeZone::withIdentifier(std::string_view identifier) {
    if (!knownIdentifier(identifier)) return std::nullopt;
    // The name stays as the caller gave it, as the platform keeps it.
    return TimeZone(std::string(identifier));
}

std::optional<TimeZone> TimeZone::withSecondsFromGMT(int seconds) {
    constexpr int limit = 18 * 3600;
    // Offsets beyond ±18 hours are refused.
    if (seconds < -limit || seconds > limit) return std::nullopt;
    int magnitude = seconds < 0 ? -seconds : seconds;
    char name[24];
    // Seconds appear in the name only when they are not zero: -3600 gives "GMT-0100", 19800 gives
    // "GMT+0530" and 3661 gives "GMT+010101".
    if (magnitude % 60 == 0) {
        std::snprintf(name, sizeof name, "GMT%c%02d%02d", seconds < 0 ? '-' : '+',
                      magnitude / 3600, magnitude / 60 % 60);
    } else {
        std::snprintf(name, sizeof name, "GMT%c%02d%02d%02d", seconds < 0 ? '-' : '+',
                      magnitude / 3600, magnitude / 60 % 60, magnitude % 60);
    }
    return TimeZone(name);
}

TimeZone TimeZone::gmt() {
    return TimeZone("GMT");
}

TimeZone TimeZone::current() {
    std::lock_guard lock(currentMutex);
    if (!currentZone) currentZone = TimeZone(zoneFromEnvironment());
    return *currentZone;
}

void TimeZone::resetSystemTimeZone() {
    std::lock_guard lock(currentMutex);
    currentZone.reset();
}

int TimeZone::secondsFromGMT(const Date& date) const {
    auto [raw, dst] = offsetsAt(*this, date);
    // Milliseconds become seconds by integer division, which truncates toward zero.
    return (raw + dst) / 1000;
}

bool TimeZone::isDaylightSavingTime(const Date& date) const {
    return offsetsAt(*this, date).second != 0;
}

}  // namespace sys
