/*
 * Checks how the notification center routes and queues deliveries. Observers are added with a
 * name, a sender, an optional queue and a block. post calls the blocks that match, and the token
 * that addObserver returns removes that observer again.
 */
#include "System/Foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "System/Dispatch/RunLoop.h"

namespace {

using sys::Notification;
using sys::NotificationCenter;

TEST(NotificationCenter, DeliversByNameAndSender) {
    NotificationCenter center;
    int sender = 0;
    int other = 0;
    std::vector<std::string> seen;
    auto named = center.addObserver("a", &sender, std::nullopt,
                                    [&](const Notification& n) { seen.push_back("named " + n.name); });
    // An empty name and a null sender together match every notification.
    auto any = center.addObserver("", nullptr, std::nullopt,
                                  [&](const Notification& n) { seen.push_back("any " + n.name); });
    center.post({"a", &sender});
    center.post({"a", &other});
    center.post({"b", &sender});
    // Blocks run in the order their observers were added, so the named observer hears "a" from
    // sender before the catch-all does.
    EXPECT_EQ(seen, (std::vector<std::string>{"named a", "any a", "any a", "any b"}));
    center.removeObserver(named);
    center.removeObserver(any);
    center.post({"a", &sender});
    EXPECT_EQ(seen.size(), 4u);
}

TEST(NotificationCenter, QueuedBlockOfARemovedObserverDoesNotRun) {
    NotificationCenter center;
    int calls = 0;
    sys::NotificationObserverToken second;
    // The first observer removes the second before the main queue gets to either.
    auto first = center.addObserver("n", nullptr, sys::DispatchQueue::main(), [&](const Notification&) {
        ++calls;
        center.removeObserver(second);
    });
    second = center.addObserver("n", nullptr, sys::DispatchQueue::main(),
                                [&](const Notification&) { calls += 100; });
    center.post({"n", nullptr});
    EXPECT_EQ(calls, 0);  // queued, not run on the posting thread
    // The main queue runs in order: once this block ran, both deliveries had their turn.
    bool drained = false;
    sys::DispatchQueue::main().async([&] { drained = true; });
    ASSERT_TRUE(sys::RunLoop::main().runUntil([&] { return drained; }, std::chrono::seconds(5)));
    // Only the first block ran: it removed the second observer, and the second's queued delivery
    // was dropped rather than adding 100.
    EXPECT_EQ(calls, 1);
    center.removeObserver(first);
}

}  // namespace
