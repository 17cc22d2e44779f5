#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvale {

// The issue tracker of each product of the catalogue (none for `unset`); the raw value is
// the tracker's web address.
class MyAppsIssue {
public:
    enum Value { lumeno, marquin, nimbrel, ondrell, pavisto, quillet, tessary, velloq };

    constexpr MyAppsIssue(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // The case whose address is exactly the text (no case folding, no trailing "/").
    static std::optional<MyAppsIssue> fromRawValue(std::string_view address);
    const std::string& rawValue() const;

private:
    Value value_;
};

}  // namespace corvale

template <>
struct std::hash<corvale::MyAppsIssue> {
    std::size_t operator()(corvale::MyAppsIssue issue) const noexcept {
        return std::hash<std::string>{}(issue.rawValue());
    }
};
