#pragma once

#include <cstdint>
#include <string>

namespace corvale {

// Lower-case random identifiers for names of files and records, optionally after the
// local date and time. Letters a-z and digits only, so they sort and travel safely.
class UIDKit {
public:
    static std::string uuid();    // 10 characters
    static std::string uuid20();
    static std::string uuid30();
    // `count` characters; throws AppError when count is negative.
    static std::string uuid(std::int64_t count);
    static std::string datetime10();    // "yyyyMMddHHmmss-" and 10 characters
    static std::string date10();        // "yyyyMMdd-" and 10 characters
    static std::string datetimeUuid();  // "yyyyMMddHHmmss"
};

}  // namespace corvale
