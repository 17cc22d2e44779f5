/*
 * Turns a signed byte count into text in the current locale. Zero becomes a spelled-out word with
 * "KB", and counts under one kilo become a localized byte measure. Larger counts are scaled to the
 * first unit whose rounded value stays under one kilo. Rounding is done in 128-bit integers, and
 * the exact decimal string is handed to ICU only for the locale's digits and separators.
 */
#include "System/Foundation/ByteCountFormatter.h"

#include <memory>

#include <unicode/measfmt.h>
#include <unicode/measure.h>
#include <unicode/measunit.h>
#include <unicode/numberformatter.h>
#include <unicode/rbnf.h>

#include "System/Foundation/detail/ICUSupport.h"
#include "System/Foundation/Locale.h"

namespace sys {
namespace {

using u128 = unsigned __int128;

// The index is shared with kFractionDigits, and string() multiplies the divisor by kilo for each
// step, so the order must run smallest to largest.
constexpr const char* kUnitNames[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
// Fraction digits shown for each unit above.
constexpr int kFractionDigits[] = {0, 1, 2, 2, 2, 2};

// Capitalizing for the start of a sentence gives "Zero" in English; an ICU failure or empty word
// falls back to "0 KB".
std::string zeroText(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::RuleBasedNumberFormat spellOut(icu::URBNF_SPELLOUT, locale, status);
    spellOut.setContext(UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE, status);
    icu::UnicodeString word;
    spellOut.format(static_cast<int32_t>(0), word);
    if (U_FAILURE(status) || word.isEmpty()) return "0 KB";
    return detail::toUtf8(word) + " KB";
}

// Receives the signed count, so plural forms and the minus sign come from ICU; on failure it falls
// back to a plain English form.
std::string bytesText(std::int64_t count, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::MeasureFormat format(locale, UMEASFMT_WIDTH_WIDE, status);
    icu::Measure measure(icu::Formattable(static_cast<int64_t>(count)),
                         icu::MeasureUnit::getByte().clone(), status);
    icu::UnicodeString out;
    icu::FieldPosition position;
    format.formatMeasures(&measure, 1, out, position, status);
    if (U_FAILURE(status)) return std::to_string(count) + " bytes";
    // Some languages' data join number and word with a no-break space for one plural form
    // and a plain one for another; one plain space throughout, as between number and "KB".
    out.findAndReplace(icu::UnicodeString(static_cast<UChar>(0xA0)), icu::UnicodeString(" "));
    out.findAndReplace(icu::UnicodeString(static_cast<UChar>(0x202F)), icu::UnicodeString(" "));
    return detail::toUtf8(out);
}

// scaled / 10^digits written in the locale, trailing zeros dropped.
std::string decimalText(bool negative, u128 scaled, int digits, const icu::Locale& locale) {
    std::string whole;
    u128 divisor = 1;
    // divisor is 10^digits; e.g. scaled 105 with digits 2 gives whole "1" and fraction "5", padded
    // to "05", so "1.05".
    for (int i = 0; i < digits; ++i) divisor *= 10;
    u128 integer = scaled / divisor;
    do {
        // The whole part is written by hand one digit at a time because std::to_string has no
        // 128-bit overload.
        whole.insert(whole.begin(), static_cast<char>('0' + static_cast<int>(integer % 10)));
        integer /= 10;
    } while (integer > 0);
    std::string decimal = (negative ? "-" : "") + whole;
    if (digits > 0) {
        // The remainder is below 10^digits, so it fits an unsigned long long.
        std::string fraction = std::to_string(static_cast<unsigned long long>(scaled % divisor));
        fraction.insert(0, static_cast<size_t>(digits) - fraction.size(), '0');
        decimal += "." + fraction;
    }
    UErrorCode status = U_ZERO_ERROR;
    // maxFraction drops trailing zeros: scaled 150 with 2 digits is passed as "1.50" and comes out
    // as "1.5".
    icu::UnicodeString out = icu::number::NumberFormatter::withLocale(locale)
                                 .precision(icu::number::Precision::maxFraction(digits))
                                 .formatDecimal(decimal.c_str(), status)
                                 .toString(status);
    // On failure the unlocalized decimal string, with a period, is returned.
    if (U_FAILURE(status)) return decimal;
    return detail::toUtf8(out);
}

}  // namespace

std::string ByteCountFormatter::string(std::int64_t byteCount, CountStyle countStyle) {
    icu::Locale locale = detail::icuLocale(Locale::current());
    if (byteCount == 0) return zeroText(locale);
    bool negative = byteCount < 0;
    // The magnitude as unsigned, so the most negative count has one too.
    u128 magnitude = negative ? u128(0) - static_cast<u128>(static_cast<__int128>(byteCount))
                              : static_cast<u128>(byteCount);
    u128 kilo = countStyle == CountStyle::memory || countStyle == CountStyle::binary ? 1024 : 1000;
    // Below one kilo no unit scaling applies; e.g. 1023 with the binary style is still written in
    // bytes.
    if (magnitude < kilo) return bytesText(byteCount, locale);

    u128 divisor = kilo;
    for (size_t unit = 0; unit < std::size(kUnitNames); ++unit, divisor *= kilo) {
        int digits = kFractionDigits[unit];
        u128 tens = 1;
        for (int i = 0; i < digits; ++i) tens *= 10;
        // Half up in whole numbers: no binary fraction can tip a tie the wrong way.
        u128 scaled = (magnitude * tens * 2 + divisor) / (divisor * 2);
        bool last = unit + 1 == std::size(kUnitNames);
        // E.g. 999,999 with kilo 1000 rounds to 1000 KB, fails this test and becomes 10 tenths of
        // a MB, shown as "1 MB".
        if (scaled < kilo * tens || last) {
            return decimalText(negative, scaled, digits, locale) + " " + kUnitNames[unit];
        }
    }
    // The loop always returns on its last unit, so this is never reached.
    return {};
}

}  // namespace sys
