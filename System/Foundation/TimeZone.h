#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "System/Foundation/Date.h"

namespace sys {

// A time zone named by its identifier ("Europe/Berlin", "UTC", "GMT+01:00"). Value type.
class TimeZone {
public:
    // TimeZone(identifier:): nullopt for a name the zone database does not know.
    static std::optional<TimeZone> withIdentifier(std::string_view identifier);
    // TimeZone(secondsFromGMT:): a fixed offset, named like "GMT+0100"; nullopt beyond
    // eighteen hours either way.
    static std::optional<TimeZone> withSecondsFromGMT(int seconds);
    static TimeZone gmt();

    // The zone of the process: TZ when it is set (a zone name, a path into the zone
    // database or a POSIX rule), else the system's /etc/localtime. Read once and kept.
    static TimeZone current();
    // Forgets the kept zone; the next current() reads the environment again.
    static void resetSystemTimeZone();

    const std::string& identifier() const { return identifier_; }
    int secondsFromGMT(const Date& date = Date::now()) const;
    bool isDaylightSavingTime(const Date& date = Date::now()) const;

    bool operator==(const TimeZone& other) const = default;

private:
    explicit TimeZone(std::string identifier) : identifier_(std::move(identifier)) {}
    std::string identifier_;
};

}  // namespace sys
