/*
 * Looks up a symbol's width for a height of 1 in a fixed table built on the first call. A name
 * missing from the table gives none.
 */
#include "System/UI/SystemSymbol.h"

#include <map>

namespace sys {

std::optional<CGFloat> SystemSymbol::aspectRatio(const std::string& name) {
    static const std::map<std::string, CGFloat> ratios = {
        {"info.circle", 1.0},
        {"exclamationmark.circle", 1.0},
        {"exclamationmark.triangle", 1.12},
        {"exclamationmark.triangle.fill", 1.12},
        {"exclamationmark.icloud", 1.4},
    };
    auto found = ratios.find(name);
    if (found == ratios.end()) return std::nullopt;
    return found->second;
}

}  // namespace sys
