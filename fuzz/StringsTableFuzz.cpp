// Strings tables of any bytes: the parse ends in entries and at most one fault, and every
// text it yields is UTF-8 without a NUL, as the lookups hand it on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "System/Foundation/StringUnicode.h"
#include "System/Foundation/StringsTable.h"

namespace {

bool isText(const std::string& s) {
    return s.find('\0') == std::string::npos && sys::isValidUTF8(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto result = sys::StringsTable::parse(data, size);
    if (result.error && result.errorLine == 0) std::abort();
    for (const auto& [key, value] : result.entries)
        if (!isText(key) || !isText(value)) std::abort();
    return 0;
}
