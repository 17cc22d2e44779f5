/*
 * Expands %@, %N$@ and %% in one left-to-right pass over the pattern, copying everything else
 * unchanged.
 */
#include "System/Foundation/StringFormat.h"

namespace sys {

std::string stringWithFormat(const std::string& pattern, const std::vector<std::string>& arguments) {
    std::string out;
    std::size_t next = 0;  // the argument a plain "%@" takes
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A lone trailing % is copied as is.
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            out += pattern[i];
            continue;
        }
        if (pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        if (pattern[i + 1] == '@') {
            // A %@ beyond the last argument is dropped from the output.
            if (next < arguments.size()) out += arguments[next++];
            ++i;
            continue;
        }
        // "%N$@": the N-th argument.
        std::size_t digits = i + 1;
        while (digits < pattern.size() && pattern[digits] >= '0' && pattern[digits] <= '9') ++digits;
        // One to three digits only. With arguments a and b, "%2$@ %1$@" gives "b a"; positional
        // directives do not move the plain %@ counter.
        if (digits > i + 1 && digits - i - 1 <= 3 && digits + 1 < pattern.size() && pattern[digits] == '$' &&
            pattern[digits + 1] == '@') {
            const std::size_t position = std::stoul(pattern.substr(i + 1, digits - i - 1));
            if (position >= 1 && position <= arguments.size()) out += arguments[position - 1];
            i = digits + 1;
            continue;
        }
        // Only the % is written here; the character after it is copied by the next iteration.
        out += '%';  // any other directive stays as written
    }
    return out;
}

}  // namespace sys
