#include "CorvaleKit/foundation/EscapeTable.h"

#include <algorithm>

#include "System/Foundation/StringUnicode.h"

namespace corvale {

EscapeTable::EscapeTable(std::initializer_list<EscapePair> pairs) : pairs_(pairs) {
    std::array<signed char, 256> map;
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
    // Two buffers take turns as source and result, so a long text costs two allocations
    // rather than one fresh block per pair.
    std::string result(text);
    std::string scratch;
    scratch.reserve(text.size() + text.size() / 4);
    for (const auto& pair : pairs_) {
        scratch.clear();
        sys::appendReplacingOccurrences(scratch, result, pair.original, pair.escaped);
        result.swap(scratch);
    }
    return result;
}

std::string EscapeTable::apply(std::string_view text) const {
    // One pair is one pass either way, and the search for a single byte is the faster scan.
    if (!byteMap_ || pairs_.size() < 2) return applyPairByPair(text);
    const auto& map = *byteMap_;
    // First the exact length, so the result is written once into memory of the right size.
    std::size_t length = text.size();
    for (unsigned char c : text)
        if (map[c] >= 0) length += pairs_[static_cast<std::size_t>(map[c])].escaped.size() - 1;
    std::string out(length, '\0');
    char* w = out.data();
    for (char ch : text) {
        const int index = map[static_cast<unsigned char>(ch)];
        if (index < 0) {
            *w++ = ch;
            continue;
        }
        const std::string& escaped = pairs_[static_cast<std::size_t>(index)].escaped;
        w = std::copy(escaped.begin(), escaped.end(), w);
    }
    return out;
}

}  // namespace corvale
