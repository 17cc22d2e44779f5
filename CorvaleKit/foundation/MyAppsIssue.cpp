/*
 * Maps each MyAppsIssue case to its tracker address through one array indexed by the enum's value,
 * so the array must follow the enum's declaration order. fromRawValue searches that same array.
 */
#include "CorvaleKit/foundation/MyAppsIssue.h"

#include <array>

namespace corvale {

namespace {

const std::array<std::string, 8>& addresses() {
    static const std::array<std::string, 8> all{
        "https://github.com/torvane/lumeno/issues",  "https://github.com/torvane/marquin/issues",
        "https://github.com/torvane/nimbrel/issues", "https://github.com/torvane/ondrell/issues",
        "https://github.com/torvane/pavisto/issues", "https://github.com/torvane/quillet/issues",
        "https://github.com/torvane/tessary/issues", "https://github.com/torvane/velloq/issues",
    };
    return all;
}

}  // namespace

std::optional<MyAppsIssue> MyAppsIssue::fromRawValue(std::string_view address) {
    const auto& all = addresses();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == address) return MyAppsIssue(static_cast<Value>(i));
    return std::nullopt;
}

const std::string& MyAppsIssue::rawValue() const { return addresses()[value_]; }

}  // namespace corvale
