#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sys {

// A span of a UTF-8 text, in bytes. The platform counts its ranges in UTF-16 units; this
// layer's texts are UTF-8, so its ranges index the std::string they came from directly and a
// range always starts and ends on a scalar boundary of that text.
struct TextRange {
    static constexpr std::size_t notFound = SIZE_MAX;

    std::size_t location = notFound;
    std::size_t length = 0;

    bool isFound() const { return location != notFound; }
    std::size_t end() const { return location + length; }
    // The text the range covers; empty when the range is not found or lies outside `text`.
    std::string_view of(std::string_view text) const {
        if (!isFound() || location > text.size() || length > text.size() - location) return {};
        return text.substr(location, length);
    }
    bool operator==(const TextRange&) const = default;
};

}  // namespace sys
