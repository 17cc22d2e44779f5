#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <tuple>

namespace sys {

// The explicit identity of a view among its siblings (ForEach's element ids, .id()): a whole
// number or a text. Two views with the same id at the same place are the same view.
class ViewID {
public:
    ViewID() = default;
    template <std::integral I>
    ViewID(I value) : kind_(Kind::number), number_(static_cast<std::int64_t>(value)) {}
    ViewID(std::string value) : kind_(Kind::text), text_(std::move(value)) {}
    ViewID(const char* value) : kind_(Kind::text), text_(value) {}

    bool isNone() const { return kind_ == Kind::none; }
    bool operator==(const ViewID&) const = default;
    bool operator<(const ViewID& other) const {
        return std::tie(kind_, number_, text_) < std::tie(other.kind_, other.number_, other.text_);
    }

private:
    enum class Kind { none, number, text };
    Kind kind_ = Kind::none;
    std::int64_t number_ = 0;
    std::string text_;
};

}  // namespace sys
