#pragma once

#include <optional>
#include <set>
#include <string>

#include "System/Foundation/DateComponents.h"
#include "System/Foundation/Locale.h"

namespace sys {

// Writes a duration in hours, minutes and seconds: "1:02:05", "1h 2m 5s",
// "1 hr, 2 min, 5 sec", "1 hour, 2 minutes, 5 seconds", "one hour, two minutes, five
// seconds", "1hr 2min 5sec". The duration is rounded to the smallest allowed unit. A const
// formatter may be shared between threads.
class DateComponentsFormatter {
public:
    // The platform's raw values.
    enum class UnitsStyle { positional = 0, abbreviated = 1, short_ = 2, full = 3, spellOut = 4, brief = 5 };
    // Which zero units are left out; bits with the platform's values.
    enum class ZeroFormattingBehavior : unsigned {
        none = 0,
        // Positional: leading zero units dropped (minutes and seconds always shown);
        // other styles: every zero unit dropped.
        default_ = 1,
        dropLeading = 2,
        dropMiddle = 4,
        dropTrailing = 8,
        dropAll = 14,
        // Every allowed unit shown; positional pads them to two digits after the first.
        pad = 0x10000,
    };

    DateComponentsFormatter();

    UnitsStyle unitsStyle() const { return unitsStyle_; }
    void setUnitsStyle(UnitsStyle style) { unitsStyle_ = style; }
    // Of the calendar units only hour, minute and second are formatted; empty means all three.
    const std::set<CalendarComponent>& allowedUnits() const { return allowedUnits_; }
    void setAllowedUnits(std::set<CalendarComponent> units) { allowedUnits_ = std::move(units); }
    ZeroFormattingBehavior zeroFormattingBehavior() const { return zeroBehavior_; }
    void setZeroFormattingBehavior(ZeroFormattingBehavior behavior) { zeroBehavior_ = behavior; }
    const Locale& locale() const { return locale_; }
    void setLocale(Locale locale) { locale_ = std::move(locale); }

    // The duration in seconds as text; nullopt for NaN, infinities, durations too long to
    // count, a style outside the enumeration or units other than hour, minute and second.
    std::optional<std::string> string(double timeInterval) const;

private:
    UnitsStyle unitsStyle_ = UnitsStyle::positional;
    std::set<CalendarComponent> allowedUnits_;
    ZeroFormattingBehavior zeroBehavior_ = ZeroFormattingBehavior::default_;
    Locale locale_;
};

constexpr DateComponentsFormatter::ZeroFormattingBehavior operator|(
    DateComponentsFormatter::ZeroFormattingBehavior a,
    DateComponentsFormatter::ZeroFormattingBehavior b) {
    return static_cast<DateComponentsFormatter::ZeroFormattingBehavior>(
        static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

}  // namespace sys
