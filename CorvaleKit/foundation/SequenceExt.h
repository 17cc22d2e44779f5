#pragma once

#include <concepts>
#include <future>
#include <iterator>
#include <ranges>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace corvale {

// The distinct elements in the order of their first occurrence.
template <std::ranges::input_range Sequence>
auto uniqued(const Sequence& sequence) {
    using T = std::ranges::range_value_t<Sequence>;
    std::unordered_set<T> seen;
    std::vector<T> result;
    for (const auto& element : sequence)
        if (seen.insert(element).second) result.push_back(element);
    return result;
}

// Runs the operation on each element in order, one after the other: an operation that
// answers a future (work it started elsewhere) is waited for before the next one starts.
// The first error, thrown by the operation or carried by its future, stops the loop and
// reaches the caller.
template <std::ranges::input_range Sequence, class Operation>
void asyncForEach(const Sequence& sequence, Operation&& operation) {
    for (const auto& element : sequence) {
        if constexpr (std::is_void_v<std::invoke_result_t<Operation&, decltype(element)>>) {
            operation(element);
        } else {
            operation(element).get();
        }
    }
}

}  // namespace corvale
