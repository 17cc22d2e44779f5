#include "CorvaleKit/foundation/UIDKit.h"

#include <ctime>

#include "CorvaleKit/foundation/NanoID.h"

namespace corvale {

namespace {

std::string alphabet() {
    return std::string(characters(NanoIDAlphabet::lowercasedLatinLetters)) +
           std::string(characters(NanoIDAlphabet::numbers));
}

// Now in the local time zone. Always Gregorian with ASCII digits whatever the locale:
// these texts become file names and must stay letters-and-digits and sortable.
std::string now(const char* pattern) {
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    char buffer[32];
    const std::size_t length = std::strftime(buffer, sizeof buffer, pattern, &local);
    return std::string(buffer, length);
}

}  // namespace

std::string UIDKit::uuid() { return uuid(10); }
std::string UIDKit::uuid20() { return uuid(20); }
std::string UIDKit::uuid30() { return uuid(30); }
std::string UIDKit::uuid(std::int64_t count) { return NanoID::draw(alphabet(), count); }
std::string UIDKit::datetime10() { return now("%Y%m%d%H%M%S") + "-" + uuid(10); }
std::string UIDKit::date10() { return now("%Y%m%d") + "-" + uuid(10); }
std::string UIDKit::datetimeUuid() { return now("%Y%m%d%H%M%S"); }

}  // namespace corvale
