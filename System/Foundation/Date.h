/*
 * Represents an instant as a double count of seconds from a reference date. It converts to and
 * from the Unix epoch by the fixed offset kIntervalBetween1970And2001, and all arithmetic and
 * comparison act on that one field.
 */
#pragma once

#include <chrono>
#include <compare>

namespace sys {

// A point in time, kept as seconds since the reference date 2001-01-01 00:00:00 UTC, as the
// platform's Date is; sub-second precision is a double's.
class Date {
public:
    static constexpr double kIntervalBetween1970And2001 = 978307200.0;

    Date() : Date(now()) {}
    static Date now() {
        using namespace std::chrono;
        // duration<double> turns the clock's ticks into fractional seconds since 1970, which the
        // offset then shifts: a reading of 978307200 s gives 0.
        auto since1970 = duration<double>(system_clock::now().time_since_epoch()).count();
        return fromTimeIntervalSince1970(since1970);
    }
    static Date fromTimeIntervalSince1970(double seconds) {
        return Date(seconds - kIntervalBetween1970And2001, 0);
    }
    static Date fromTimeIntervalSinceReferenceDate(double seconds) { return Date(seconds, 0); }
    static Date distantPast() { return Date(-63114076800.0, 0); }
    static Date distantFuture() { return Date(63113904000.0, 0); }

    double timeIntervalSinceReferenceDate() const { return sinceReference_; }
    double timeIntervalSince1970() const { return sinceReference_ + kIntervalBetween1970And2001; }
    double timeIntervalSince(const Date& other) const {
        return sinceReference_ - other.sinceReference_;
    }
    // Negative for dates in the past: a date ten seconds ago gives about -10.
    double timeIntervalSinceNow() const { return timeIntervalSince(now()); }
    Date addingTimeInterval(double seconds) const { return Date(sinceReference_ + seconds, 0); }

    // Compares only sinceReference_; as a double comparison it yields std::partial_ordering, so a
    // NaN date is unordered with every date.
    auto operator<=>(const Date&) const = default;

private:
    // The int argument is unused and only marks this private raw-seconds constructor; callers
    // build dates through the named factories.
    Date(double sinceReference, int) : sinceReference_(sinceReference) {}
    double sinceReference_ = 0;
};

}  // namespace sys
