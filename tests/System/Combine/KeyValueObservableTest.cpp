/*
 * Tests KeyValueObservable: observe() registers a callback, and its options decide whether the
 * callback gets the current value at once, later changes, or both. set() tells observers on the
 * calling thread and stays silent when the new value equals the stored one. publisher() exposes
 * the same stream to sink(). An observation ends when it is invalidated or when its handle is
 * destroyed.
 */
#include "System/Combine/KeyValueObservable.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/support/TempHome.h"

namespace {

using sys::KeyValueObservable;
namespace Options = sys::NSKeyValueObservingOptions;

using KeyValueObservableTest = corvale::test::TempHome;

TEST_F(KeyValueObservableTest, TheOptionsDecideWhatTheObserverIsTold) {
    struct Case {
        const char* label;
        unsigned options;
        std::vector<int> expected;
    };
    // Worked trace from a start of 1 with the writes 2, 2, 3: new_ gives {2, 3}, adding initial
    // puts the value 1 read at observe time in front, and initial alone gives just {1}.
    const Case cases[] = {
        {"new", Options::new_, {2, 3}},
        {"initial and new", Options::initial | Options::new_, {1, 2, 3}},
        {"initial only", Options::initial, {1}},
    };
    for (const auto& c : cases) {
        // A fresh observable for each case keeps earlier cases' observers from seeing these
        // writes.
        KeyValueObservable<int> value(1);
        std::vector<int> got;
        auto observation = value.observe(c.options, [&](const int& v) { got.push_back(v); });
        value.set(2);
        value.set(2);  // the same value again: nothing to tell
        value.set(3);
        EXPECT_EQ(got, c.expected) << c.label;
    }
}

TEST_F(KeyValueObservableTest, AnObservationEndsWhenInvalidatedOrDropped) {
    KeyValueObservable<bool> canCheck(false);
    int invalidated = 0, dropped = 0;
    auto observation = canCheck.observe(Options::new_, [&](const bool&) { ++invalidated; });
    { auto gone = canCheck.observe(Options::new_, [&](const bool&) { ++dropped; }); }
    canCheck.set(true);
    EXPECT_TRUE(observation->isValid());
    observation->invalidate();
    EXPECT_FALSE(observation->isValid());
    // After invalidate() this write must not reach the callback, so invalidated keeps only the
    // single call from set(true).
    canCheck.set(false);
    EXPECT_EQ(invalidated, 1);
    EXPECT_EQ(dropped, 0);
}

TEST_F(KeyValueObservableTest, ObserversRunOnTheThreadThatChangesTheValue) {
    KeyValueObservable<bool> canCheck(false);
    std::thread::id seenOn;
    auto observation = canCheck.observe(Options::new_, [&](const bool&) { seenOn = std::this_thread::get_id(); });
    std::thread::id setterId;
    std::thread setter([&] {
        setterId = std::this_thread::get_id();
        canCheck.set(true);
    });
    // join() makes the thread's writes to seenOn and setterId visible before they are compared.
    setter.join();
    EXPECT_EQ(seenOn, setterId);
}

TEST_F(KeyValueObservableTest, ThePublisherStartsWithTheCurrentValueWhenAskedTo) {
    KeyValueObservable<bool> canCheck(true);
    std::vector<bool> withInitial, withoutInitial;
    // With no argument the publisher is expected to start with the current true; the new_ variant
    // sees only the later false.
    auto a = canCheck.publisher().sink([&](bool v) { withInitial.push_back(v); });
    auto b = canCheck.publisher(Options::new_).sink([&](bool v) { withoutInitial.push_back(v); });
    canCheck.set(false);
    EXPECT_EQ(withInitial, (std::vector<bool>{true, false}));
    EXPECT_EQ(withoutInitial, (std::vector<bool>{false}));
}

}  // namespace
