#include "CorvaleKit/foundation/EscapeTable.h"

#include "System/Foundation/StringUnicode.h"

namespace corvale {

EscapeTable::EscapeTable(std::initializer_list<EscapePair> pairs) : pairs_(pairs) {
    std::array<signed char, 128> map;
    map.fill(-1);
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
        const auto& original = pairs_[i].original;
        if (original.size() != 1 || static_cast<unsigned char>(original[0]) >= 128 || i > 127)
            return;
        for (std::size_t j = i + 1; j < pairs_.size(); ++j)
            if (pairs_[i].escaped.find(pairs_[j].original) != std::string::npos) return;
        auto& slot = map[static_cast<unsigned char>(original[0])];
        if (slot < 0) slot = static_cast<signed char>(i);
    }
    byteMap_ = map;
}

std::string EscapeTable::applyPairByPair(std::string_view text) const {
    std::string result(text);
    for (const auto& pair : pairs_) result = sys::replacingOccurrences(result, pair.original, pair.escaped);
    return result;
}

std::string EscapeTable::apply(std::string_view text) const {
    if (!byteMap_) return applyPairByPair(text);
    const auto& map = *byteMap_;
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 128 || map[c] < 0) continue;
        out.append(text, copied, i - copied);
        out += pairs_[static_cast<std::size_t>(map[c])].escaped;
        copied = i + 1;
    }
    out.append(text, copied);
    return out;
}

}  // namespace corvale
