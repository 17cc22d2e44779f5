#include "System/Combine/KeyValueObservable.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include "tests/support/TempHome.h"

namespace {

using sys::KeyValueObservable;
using sys::NSKeyValueObservedChange;
using Options = sys::NSKeyValueObservingOptions;

using KeyValueObservableTest = corvale::test::TempHome;

TEST_F(KeyValueObservableTest, TheOptionsDecideWhatTheObserverIsTold) {
    struct Case {
        const char* label;
        unsigned options;
        std::vector<std::pair<std::optional<int>, std::optional<int>>> expected;  // (new, old)
    };
    const Case cases[] = {
        {"new", Options::newValue, {{2, std::nullopt}, {3, std::nullopt}}},
        {"initial and new", Options::initial | Options::newValue, {{1, std::nullopt}, {2, std::nullopt}, {3, std::nullopt}}},
        {"old", Options::oldValue, {{std::nullopt, 1}, {std::nullopt, 2}}},
        {"new and old", Options::newValue | Options::oldValue, {{2, 1}, {3, 2}}},
        {"initial only", Options::initial, {{std::nullopt, std::nullopt}, {std::nullopt, std::nullopt}, {std::nullopt, std::nullopt}}},
    };
    for (const auto& c : cases) {
        KeyValueObservable<int> value(1);
        std::vector<std::pair<std::optional<int>, std::optional<int>>> got;
        auto observation = value.observe(c.options, [&](const NSKeyValueObservedChange<int>& change) {
            got.emplace_back(change.newValue, change.oldValue);
        });
        value = 2;
        value = 3;
        EXPECT_EQ(got, c.expected) << c.label;
    }
}

TEST_F(KeyValueObservableTest, AnInvalidatedObservationHearsNothingMore) {
    KeyValueObservable<bool> canCheck(false);
    int calls = 0;
    auto observation = canCheck.observe(Options::newValue, [&](const auto&) { ++calls; });
    canCheck = true;
    EXPECT_TRUE(observation.isValid());
    observation.invalidate();
    EXPECT_FALSE(observation.isValid());
    canCheck = false;
    EXPECT_EQ(calls, 1);
}

TEST_F(KeyValueObservableTest, ObserversRunOnTheThreadThatChangesTheValue) {
    KeyValueObservable<bool> canCheck(false);
    std::thread::id seenOn;
    auto observation = canCheck.observe(Options::newValue, [&](const auto&) { seenOn = std::this_thread::get_id(); });
    std::thread::id setterId;
    std::thread setter([&] {
        setterId = std::this_thread::get_id();
        canCheck = true;
    });
    setter.join();
    EXPECT_EQ(seenOn, setterId);
}

TEST_F(KeyValueObservableTest, ThePublisherStartsWithTheCurrentValueWhenAskedTo) {
    KeyValueObservable<bool> canCheck(true);
    std::vector<bool> withInitial, withoutInitial;
    auto a = canCheck.publisher().sink([&](bool v) { withInitial.push_back(v); });
    auto b = canCheck.publisher(Options::newValue).sink([&](bool v) { withoutInitial.push_back(v); });
    canCheck = false;
    EXPECT_EQ(withInitial, (std::vector<bool>{true, false}));
    EXPECT_EQ(withoutInitial, (std::vector<bool>{false}));
}

}  // namespace
