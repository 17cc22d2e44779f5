#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "System/Foundation/Date.h"
#include "System/Foundation/TimeZone.h"

namespace sys {

// Formats and parses the ISO 8601 forms of a date ("2025-01-02T00:01:02Z" by default) in
// the Gregorian calendar with ASCII digits, whatever the user's locale.
class ISO8601DateFormatter {
public:
    // Bits of formatOptions, with the platform's values.
    enum Options : unsigned {
        withYear = 1u << 0,
        withMonth = 1u << 1,
        withDay = 1u << 4,
        withTime = 1u << 5,
        withTimeZone = 1u << 6,
        withSpaceBetweenDateAndTime = 1u << 7,
        withDashSeparatorInDate = 1u << 8,
        withColonSeparatorInTime = 1u << 9,
        withColonSeparatorInTimeZone = 1u << 10,
        withFractionalSeconds = 1u << 11,
        withFullDate = withYear | withMonth | withDay | withDashSeparatorInDate,
        withFullTime = withTime | withColonSeparatorInTime | withTimeZone |
                       withColonSeparatorInTimeZone,
        withInternetDateTime = withFullDate | withFullTime,
    };

    ISO8601DateFormatter() = default;

    unsigned formatOptions() const { return options_; }
    void setFormatOptions(unsigned options) { options_ = options; }
    // GMT unless set; the zone the text is written in, and read in when it names none.
    const TimeZone& timeZone() const { return timeZone_; }
    void setTimeZone(TimeZone zone) { timeZone_ = std::move(zone); }

    std::string string(const Date& date) const;
    // nullopt unless the whole text has the form the options describe.
    std::optional<Date> date(std::string_view text) const;

    // The Unicode date pattern the options describe.
    std::string pattern() const;

private:
    unsigned options_ = withInternetDateTime;
    TimeZone timeZone_ = TimeZone::gmt();
};

}  // namespace sys
