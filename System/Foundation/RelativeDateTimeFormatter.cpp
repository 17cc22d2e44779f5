/*
 * Turns the gap between two dates into localized words with ICU. The calendar splits the gap into
 * signed components, and the first non-zero one in the table below picks the unit and amount. A
 * formatter built anew on each call from the locale and both styles then renders it. Any ICU
 * failure gives an empty string.
 */
#include "System/Foundation/RelativeDateTimeFormatter.h"

#include <cmath>
#include <utility>

#include <unicode/rbnf.h>
#include <unicode/reldatefmt.h>

#include "System/Foundation/detail/ICUSupport.h"

namespace sys {

RelativeDateTimeFormatter::RelativeDateTimeFormatter()
    : locale_(Locale::current()), calendar_(Calendar::current()) {}

std::string RelativeDateTimeFormatter::localizedString(const Date& date,
                                                       const Date& referenceDate) const {
    using C = Calendar::Component;
    // Largest unit first, so the loop stops at the coarsest non-zero part; weekOfMonth stands for
    // ICU's week unit.
    static constexpr std::pair<C, URelativeDateTimeUnit> units[] = {
        {C::year, UDAT_REL_UNIT_YEAR},     {C::month, UDAT_REL_UNIT_MONTH},
        {C::weekOfMonth, UDAT_REL_UNIT_WEEK}, {C::day, UDAT_REL_UNIT_DAY},
        {C::hour, UDAT_REL_UNIT_HOUR},     {C::minute, UDAT_REL_UNIT_MINUTE},
        {C::second, UDAT_REL_UNIT_SECOND},
    };
    // Components run from referenceDate to date, so they are negative when date is earlier.
    // Smaller parts are dropped: 1 day 23 hours ahead gives day = 1 and reads as in 1 day.
    DateComponents difference = calendar_.dateComponents(
        {C::year, C::month, C::weekOfMonth, C::day, C::hour, C::minute, C::second},
        referenceDate, date);
    // Nothing whole: 0 seconds, in the direction of the date ("0 seconds ago" just past).
    double amount = date < referenceDate ? -0.0 : 0.0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (auto [component, icuUnit] : units) {
        std::int64_t value = difference.value(component).value_or(0);
        if (value != 0) {
            amount = static_cast<double>(value);
            unit = icuUnit;
            break;
        }
    }

    icu::Locale locale = detail::icuLocale(locale_);
    UErrorCode status = U_ZERO_ERROR;
    icu::NumberFormat* numbers = nullptr;
    if (unitsStyle_ == UnitsStyle::spellOut) {
        // ICU adopts this spelled-out number format; left null, it formats with the locale's
        // default digits.
        numbers = new icu::RuleBasedNumberFormat(icu::URBNF_SPELLOUT, locale, status);
    }
    // spellOut keeps the long width; only its numbers differ from full.
    UDateRelativeDateTimeFormatterStyle width = unitsStyle_ == UnitsStyle::short_ ? UDAT_STYLE_SHORT
                                              : unitsStyle_ == UnitsStyle::abbreviated
                                                  ? UDAT_STYLE_NARROW
                                                  : UDAT_STYLE_LONG;
    icu::RelativeDateTimeFormatter formatter(locale, numbers, width, UDISPCTX_CAPITALIZATION_NONE,
                                             status);
    icu::UnicodeString out;
    if (dateTimeStyle_ == DateTimeStyle::named) {
        formatter.format(amount, unit, out, status);
    } else {
        formatter.formatNumeric(amount, unit, out, status);
    }
    // One status runs through every ICU step, so a failure at any of them lands here.
    if (U_FAILURE(status)) return {};
    return detail::toUtf8(out);
}

std::string RelativeDateTimeFormatter::localizedString(double timeInterval) const {
    // One reading of now serves as both ends, so the gap is exactly the interval.
    Date now = Date::now();
    return localizedString(now.addingTimeInterval(timeInterval), now);
}

}  // namespace sys
