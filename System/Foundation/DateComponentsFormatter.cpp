/*
 * Turns a signed number of seconds into hours, minutes and seconds text through ICU. string()
 * takes the allowed units from kUnits, rounds the absolute interval to the smallest of them, and
 * splits it largest unit first. Then either positional() drops only leading units and formats a
 * clock value, or string() marks which zero units to keep and spelledUnits() formats each unit
 * alone and joins them with a locale list formatter. A minus sign goes on the final text, and an
 * ICU failure gives nullopt.
 */
#include "System/Foundation/DateComponentsFormatter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <unicode/listformatter.h>
#include <unicode/measfmt.h>
#include <unicode/measure.h>
#include <unicode/measunit.h>
#include <unicode/numberformatter.h>
#include <unicode/rbnf.h>

#include "System/Foundation/detail/ICUSupport.h"

namespace sys {
namespace {

using Style = DateComponentsFormatter::UnitsStyle;
using Zero = DateComponentsFormatter::ZeroFormattingBehavior;

// Links a calendar component to its length in seconds and to the ICU getter for its measure unit.
struct Unit {
    CalendarComponent component;
    std::int64_t seconds;
    icu::MeasureUnit (*measureUnit)();
};

// Ordered largest unit first; string() relies on this to split values in descending order and to
// find the smallest unit at back().
const Unit kUnits[] = {
    {CalendarComponent::hour, 3600, &icu::MeasureUnit::getHour},
    {CalendarComponent::minute, 60, &icu::MeasureUnit::getMinute},
    {CalendarComponent::second, 1, &icu::MeasureUnit::getSecond},
};

// Past this many units a double no longer counts whole seconds exactly.
constexpr double kLargestCount = 9e15;

// The space, no-break space and narrow no-break space that locales put between a number and its
// unit.
bool isSpace(UChar32 c) {
    return c == 0x20 || c == 0xA0 || c == 0x202F;
}

// Measure takes ownership of the unit pointer, so each measure gets its own clone.
icu::Measure measure(const Unit& unit, std::int64_t value, UErrorCode& status) {
    return icu::Measure(icu::Formattable(static_cast<int64_t>(value)),
                        unit.measureUnit().clone(), status);
}

std::optional<std::string> positional(const std::vector<Unit>& units,
                                      const std::vector<std::int64_t>& values, size_t first,
                                      const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out;
    // first is the index of the first unit shown; when only the last unit remains it prints as a
    // bare number, for example 5 seconds as "5".
    if (first + 1 == units.size()) {
        // A lone unit is a plain count; a clock value is never grouped.
        out = icu::number::NumberFormatter::withLocale(locale)
                  .grouping(UNUM_GROUPING_OFF)
                  .formatInt(values.back(), status)
                  .toString(status);
    } else {
        std::vector<icu::Measure> measures;
        for (size_t i = first; i < units.size(); ++i) measures.push_back(measure(units[i], values[i], status));
        // Numeric width writes the values in the locale's clock form: hours, minutes and seconds
        // 1, 2, 5 give "1:02:05" in English.
        icu::MeasureFormat format(locale, UMEASFMT_WIDTH_NUMERIC, status);
        icu::FieldPosition position;
        format.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), out,
                              position, status);
    }
    // status is shared by every ICU call above, so a failure anywhere, including while building a
    // measure, returns nullopt.
    if (U_FAILURE(status)) return std::nullopt;
    return detail::toUtf8(out);
}

// The brief style is the short unit names set against their numbers: "1hr", "2min".
icu::UnicodeString closeUp(const icu::UnicodeString& text, std::int64_t value,
                           const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString number =
        icu::number::NumberFormatter::withLocale(locale).formatInt(value, status).toString(status);
    // The number is formatted the way ICU wrote it into the text so that it can be found; if it is
    // not there, the text comes back unchanged.
    int32_t at = text.indexOf(number);
    if (U_FAILURE(status) || at < 0) return text;
    icu::UnicodeString result = text;
    int32_t after = at + number.length();
    // Only one space is removed, after the number if there is one, else before it: "1 hr" becomes
    // "1hr", and a unit written before its number is joined to it the same way.
    if (after < result.length() && isSpace(result.char32At(after))) {
        result.remove(after, 1);
    } else if (at > 0 && isSpace(result.char32At(at - 1))) {
        result.remove(at - 1, 1);
    }
    return result;
}

std::optional<std::string> spelledUnits(Style style, const std::vector<Unit>& units,
                                        const std::vector<std::int64_t>& values,
                                        const std::vector<bool>& keep,
                                        const icu::Locale& locale) {
    // Abbreviated uses narrow units, short and brief use short units, and full and spellOut use
    // wide units. The list width is chosen separately, so brief pairs short units with a narrow
    // list.
    UMeasureFormatWidth width = style == Style::abbreviated ? UMEASFMT_WIDTH_NARROW
                              : style == Style::short_ || style == Style::brief
                                  ? UMEASFMT_WIDTH_SHORT
                                  : UMEASFMT_WIDTH_WIDE;
    UListFormatterWidth listWidth = style == Style::short_ ? ULISTFMT_WIDTH_SHORT
                                  : style == Style::abbreviated || style == Style::brief
                                      ? ULISTFMT_WIDTH_NARROW
                                      : ULISTFMT_WIDTH_WIDE;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::MeasureFormat> format;
    // For spellOut the MeasureFormat adopts a rule-based spell-out number format, so numbers come
    // out as words, for example 2 as "two" in English.
    if (style == Style::spellOut) {
        // Each measure is formatted alone: in a list ICU spells out only the last number.
        format = std::make_unique<icu::MeasureFormat>(
            locale, width, new icu::RuleBasedNumberFormat(icu::URBNF_SPELLOUT, locale, status), status);
    } else {
        format = std::make_unique<icu::MeasureFormat>(locale, width, status);
    }
    std::vector<icu::UnicodeString> parts;
    for (size_t i = 0; i < units.size(); ++i) {
        // Units marked not to keep are skipped, so the list holds only the kept parts.
        if (!keep[i]) continue;
        icu::Measure one = measure(units[i], values[i], status);
        icu::UnicodeString text;
        icu::FieldPosition position;
        format->formatMeasures(&one, 1, text, position, status);
        parts.push_back(style == Style::brief ? closeUp(text, values[i], locale) : text);
    }
    // The units list type joins the parts the way the locale writes compound measures.
    std::unique_ptr<icu::ListFormatter> list(
        icu::ListFormatter::createInstance(locale, ULISTFMT_TYPE_UNITS, listWidth, status));
    if (U_FAILURE(status)) return std::nullopt;
    icu::UnicodeString out;
    list->format(parts.data(), static_cast<int32_t>(parts.size()), out, status);
    if (U_FAILURE(status)) return std::nullopt;
    return detail::toUtf8(out);
}

}  // namespace

DateComponentsFormatter::DateComponentsFormatter() : locale_(Locale::current()) {}

std::optional<std::string> DateComponentsFormatter::string(double timeInterval) const {
    if (!std::isfinite(timeInterval)) return std::nullopt;
    auto styleValue = static_cast<int>(unitsStyle_);
    if (styleValue < 0 || styleValue > static_cast<int>(UnitsStyle::brief)) return std::nullopt;

    std::vector<Unit> units;
    for (const Unit& unit : kUnits) {
        if (allowedUnits_.empty() || allowedUnits_.count(unit.component)) units.push_back(unit);
    }
    // Fails when allowedUnits_ names a component other than hour, minute or second: {day, hour}
    // keeps only hour, and 1 < 2 returns nullopt. An empty set selects all three units and passes,
    // since 3 >= 1.
    if (units.size() < std::max<size_t>(allowedUnits_.size(), 1)) return std::nullopt;

    // Rounded to the smallest unit shown, half away from zero, then split largest first.
    double count = std::round(std::fabs(timeInterval) / static_cast<double>(units.back().seconds));
    // The limit keeps the count exactly representable and the multiplication below within int64.
    if (count > kLargestCount) return std::nullopt;
    // With all three units, 3725.4 rounds to 3725 seconds and splits into 1 hour, 2 minutes and 5
    // seconds. With only hour and minute, 3725.4 / 60 rounds to 62, rest is 3720, and the split
    // gives 1 hour and 2 minutes.
    std::int64_t rest = static_cast<std::int64_t>(count) * units.back().seconds;
    std::vector<std::int64_t> values;
    for (const Unit& unit : units) {
        values.push_back(rest / unit.seconds);
        rest %= unit.seconds;
    }
    // An interval that rounds to zero, such as -0.4 s, gets no minus sign.
    bool negative = timeInterval < 0 && count > 0;

    auto behavior = static_cast<unsigned>(zeroBehavior_);
    // pad is its own bit and may be combined with drop bits, so it is tested with a mask; none
    // shows every unit too.
    bool showAll = zeroBehavior_ == Zero::none || (behavior & static_cast<unsigned>(Zero::pad));
    size_t firstNonZero = 0;
    while (firstNonZero < values.size() && values[firstNonZero] == 0) ++firstNonZero;

    icu::Locale locale = detail::icuLocale(locale_);
    std::optional<std::string> text;
    if (unitsStyle_ == UnitsStyle::positional) {
        // Positional forms can only drop leading units, and keep minutes and seconds so
        // that the text still reads as a time.
        size_t first = 0;
        if (!showAll) {
            // first stops at the last unit and, with two or more units, at the second to last:
            // values 0, 0, 5 give firstNonZero 2, capped to 1, so minutes and seconds print.
            first = std::min(firstNonZero, values.size() - 1);
            if (values.size() >= 2) first = std::min(first, values.size() - 2);
        }
        text = positional(units, values, first, locale);
    } else {
        std::vector<bool> keep(values.size(), true);
        if (!showAll) {
            // For the spelled styles the default behaviour drops every zero unit.
            unsigned drops = zeroBehavior_ == Zero::default_ ? static_cast<unsigned>(Zero::dropAll)
                                                             : behavior;
            // values.size() stays here when no unit is nonzero.
            size_t lastNonZero = values.size();
            for (size_t i = values.size(); i-- > 0;) {
                if (values[i] != 0) {
                    lastNonZero = i;
                    break;
                }
            }
            bool anyKept = false;
            for (size_t i = 0; i < values.size(); ++i) {
                if (values[i] != 0) {
                    anyKept = true;
                    continue;
                }
                // Zeros before the first nonzero unit are leading, zeros after the last are
                // trailing, and zeros in between are middle. For 1, 0, 5 the minute is middle; for
                // 0, 2, 0 the hour is leading and the second trailing. An all-zero duration makes
                // every unit leading.
                unsigned position = i < firstNonZero   ? static_cast<unsigned>(Zero::dropLeading)
                                  : i > lastNonZero || lastNonZero == values.size()
                                      ? static_cast<unsigned>(Zero::dropTrailing)
                                      : static_cast<unsigned>(Zero::dropMiddle);
                // A zero unit stays unless drops has the bit for its position.
                keep[i] = (drops & position) == 0;
                anyKept = anyKept || keep[i];
            }
            // A zero duration still names its smallest unit: "0s".
            if (!anyKept) keep.back() = true;
        }
        text = spelledUnits(unitsStyle_, units, values, keep, locale);
    }
    // The sign goes before the whole text in every style: -65 s, positional with all units, gives
    // "-1:05".
    if (text && negative) text = "-" + *text;
    return text;
}

}  // namespace sys
