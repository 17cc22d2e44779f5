#pragma once

#include <cstdint>
#include <string>

namespace sys {

// Writes a byte count for people: "Zero KB", "1 byte", "12 bytes", "1 KB", "1.5 MB",
// "2.25 GB". Kilobytes show whole numbers, megabytes one fraction digit, larger units two,
// trailing zeros dropped; values round half up, and a value that rounds up to 1000 of a
// unit moves to the next one ("1 MB", not "1,000 KB"). Words and digits follow the current
// locale; the unit abbreviations are the same in every language.
class ByteCountFormatter {
public:
    // The platform's raw values. file and decimal count 1000 bytes to the kilobyte; memory
    // and binary 1024.
    enum class CountStyle { file = 0, memory = 1, decimal = 2, binary = 3 };

    // string(fromByteCount:countStyle:). Negative counts read like positive ones with a
    // minus sign.
    static std::string string(std::int64_t byteCount, CountStyle countStyle);
};

}  // namespace sys
