#pragma once

// Reads the zone rules of a POSIX TZ value ("CET-1CEST,M3.5.0,M10.5.0/3"), for systems set
// up with a rule instead of a zone name. Only .cpp files include it.

#include <memory>
#include <string_view>

#include <unicode/timezone.h>

namespace sys::detail {

// The zone the rule describes, with the rule as its ID; null when the text is no rule this
// reader understands (Mm.w.d and Jn transition dates, times within the day).
std::unique_ptr<icu::TimeZone> zoneFromPOSIXRule(std::string_view rule);

}  // namespace sys::detail
