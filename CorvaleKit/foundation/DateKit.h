#pragma once

#include <string>
#include <string_view>

namespace corvale {

// Texts of the moment of the call in fixed patterns (current locale and time zone), and two
// tests of now against a calendar day. Keeps no state; any thread may call.
class DateKit {
public:
    DateKit() = delete;

    static std::string getTimeString();               // "yyyyMMdd-HHmmss"
    static std::string getHourStringShort();          // "HH:mm:ss"
    static std::string getTimeStringShort();          // "MMdd-HHmmss"
    static std::string getTimeStringShortNoSeconds(); // "MMdd-HHmm"
    static std::string getTimeString2();              // "yyyy-MM-dd HH:mm:ss"
    static std::string getTimeString3();              // "dd.MM.yyyy HH:mm"
    static std::string getDateString();               // "yyyyMMdd"
    static std::string getDateString2();              // "yyyy-MM-dd"

    // `isoDate` is a day as "yyyy-MM-dd", taken from its start in the current time zone.
    // True when now is later than that; false too when the text is not such a day.
    static bool isGoodDateAfter(std::string_view isoDate);
    // True when now is earlier than the day's start; false when the text is not such a day.
    static bool isGoodDateBefore(std::string_view isoDate);
};

}  // namespace corvale
