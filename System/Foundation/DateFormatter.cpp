#include "System/Foundation/DateFormatter.h"

#include <memory>
#include <unordered_map>

#include <unicode/smpdtfmt.h>

#include "System/Foundation/detail/ICUSupport.h"

namespace sys {
namespace {

// Building an ICU formatter loads locale data and costs far more than formatting, and
// callers commonly make a formatter per call. Each thread keeps the ICU formatters it
// built, keyed by everything that shapes their output, so reuse needs no lock. Formatting
// and parsing leave no state behind in an ICU formatter, so a reused one answers exactly
// as a new one would.
class FormatterCache {
public:
    icu::SimpleDateFormat* get(const std::string& pattern, const Locale& locale,
                               const TimeZone& zone, const std::optional<std::string>& calendar,
                               bool lenient) {
        std::string key = pattern;
        for (const std::string* part : {&locale.identifier(), &zone.identifier()}) {
            key += '\x1f';
            key += *part;
        }
        key += '\x1f';
        key += calendar.value_or("");
        key += lenient ? "\x1fL" : "\x1fS";
        if (auto found = entries_.find(key); found != entries_.end()) return found->second.get();

        icu::Locale icuLocale = calendar ? detail::icuLocale(locale, *calendar)
                                         : detail::icuLocale(locale);
        UErrorCode status = U_ZERO_ERROR;
        auto formatter = std::make_unique<icu::SimpleDateFormat>(
            detail::toUnicode(pattern), icuLocale, status);
        if (U_FAILURE(status)) return nullptr;
        formatter->adoptTimeZone(detail::icuTimeZone(zone).release());
        formatter->setLenient(lenient);
        // A program that walks through many patterns or zones must not grow without bound.
        if (entries_.size() >= kCapacity) entries_.clear();
        return entries_.emplace(std::move(key), std::move(formatter)).first->second.get();
    }

private:
    static constexpr size_t kCapacity = 64;
    std::unordered_map<std::string, std::unique_ptr<icu::SimpleDateFormat>> entries_;
};

FormatterCache& cache() {
    thread_local FormatterCache instance;
    return instance;
}

}  // namespace

DateFormatter::DateFormatter() : locale_(Locale::current()), timeZone_(TimeZone::current()) {}

std::string DateFormatter::string(const Date& date) const {
    icu::SimpleDateFormat* formatter =
        cache().get(dateFormat_, locale_, timeZone_, calendarIdentifier_, lenient_);
    if (!formatter) return {};
    icu::UnicodeString out;
    formatter->format(detail::toUDate(date), out);
    return detail::toUtf8(out);
}

std::optional<Date> DateFormatter::date(std::string_view text) const {
    if (text.empty()) return std::nullopt;
    icu::SimpleDateFormat* formatter =
        cache().get(dateFormat_, locale_, timeZone_, calendarIdentifier_, lenient_);
    if (!formatter) return std::nullopt;
    icu::UnicodeString input = detail::toUnicode(text);
    icu::ParsePosition position(0);
    UDate parsed = formatter->parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) {
        return std::nullopt;
    }
    return detail::fromUDate(parsed);
}

}  // namespace sys
